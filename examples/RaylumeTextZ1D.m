% The LightJV1D cell with its optics taken from a ray tracer's export file: RaylumeTextZ1D.json.gz
% beside this file, a gzip-compressed JSON export in the format of the Raylume ray tracer. It
% holds the Text-Z data of the front: an external transmission of 96 % with facets of 54.7
% degrees, and a path-length enhancement Z over the absorption coefficient equal to the 4 n^2
% limit of silicon (4 n^2 at each wavelength of the shipped n&k table, from 380 nm to 1450 nm).
% The tracer lit the front at normal incidence, so the automatic choice takes the Text-Z data,
% not a generation profile, and the file's thickness (180 um) and temperature (298.15 K) fit.
% The front skin then takes its transmission from the file instead of its own keys.
%
% Run:      ./scripts/run-example.sh RaylumeTextZ1D
% Expect:   the same console as LightJV1D and its figures (Voc 0.6956 V, Jsc 42.65 mA/cm2,
%           FF 84.48 %, eta 25.07 %) to the printed digits: the file's Z is the built-in 4 n^2
%           limit as a table, which differs from it only by the interpolation between the
%           table's points. RaylumeTextZ1D_results.h5 beside this file holds the figures under
%           "/Scalars".

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 1;
Domain.Wz = 180;                      % wafer thickness in um
Thermal.T = 298.15;                   % K

Bulk.Material = 'Si';
Bulk.Electrical.CarrierTransport = 'quasineutral';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'light JV-curve';
Solver.JVCurve.VtermStepSize = 'standard';
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.VocGuess = 0.68;                  % V, start of the open-circuit search
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;        % cm-3, the J0 values below refer to it

% AM1.5g from the front, 100 mW/cm2; Text and Z come from the export file.
Optical.GenerationModelType = 'Raylume';
Optical.Raylume.File = 'RaylumeTextZ1D.json.gz';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.ScaleGeneration = 1;

SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).ElectricalModelType = 'lumped';
SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(1).Lumped.Electrical.Rsheet = 100;      % Ohm/sq
SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 2e-14;     % A/cm2
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 2e-14;

SkinFeature(2).Name = 'back surface field';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).ElectricalModelType = 'lumped';
SkinFeature(2).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(2).Lumped.Electrical.Rsheet = 50;       % Ohm/sq
SkinFeature(2).Lumped.Electrical.ConductionType = 'p-type';
SkinFeature(2).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0 = 3e-14;
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0 = 3e-14;

% Along one dimension every feature covers its whole side.
ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
ContactFeature(1).OhmicResistivity = 1e-3;          % Ohm cm2
ContactFeature(2).Name = 'rear contact';
ContactFeature(2).Geometry.Plane = 'rear';
ContactFeature(2).OhmicResistivity = 1e-3;          % Ohm cm2
MetalFeature(1).Name = 'front metal';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Electrical.Polarity = 'n-type';
MetalFeature(1).Optical.ShadingFraction = 0;        % in 1-D metal shades nothing (2-D and 3-D only)
MetalFeature(2).Name = 'rear metal';
MetalFeature(2).Geometry.Plane = 'rear';
MetalFeature(2).Electrical.Polarity = 'p-type';
MetalFeature(2).Optical.ShadingFraction = 0;
