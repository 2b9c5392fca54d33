% The electroluminescence spectrum of the shipped one-dimensional cell (the wafer, skins and
% contacts of LightJV1D.m), in the dark at a terminal voltage of 0.65 V. Every depth node emits
% by the generalised Planck law from its quasi-Fermi-level splitting; the lumped internal-
% reflection model (internal reflectances 92 % at the textured front, 95 % Lambertian at the
% rear) gives the share that escapes through the front into an ideal sensor over the whole
% sphere (acceptance 4 pi = 12.5664). The spectrum peaks at 1150 nm, at the band gap of silicon:
% shorter wavelengths are emitted less (their photon energy lies further above the splitting),
% longer ones are hardly absorbed and so hardly emitted.
%
% Run:      ./scripts/run-example.sh EL1D
% Expect:   "simulating at a fixed Vterm ...", "Average luminescence signal: 5.24e+14 s-1cm-2"
%           and "Vterm = 0.65 V, Jterm = 7.27 mA/cm2". EL1D_results.h5 holds "LumiIntensity"
%           under "/Scalars" and the curves "LumiWavelength", "LumiSpectrum" and
%           "LumiSpectrumNormalized" (1 at 1150 nm) under "/Curves".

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

Solver.SolutionType = 'EL-PL';
Solver.ELPL.Type = 'EL-Vterm';
Solver.ELPL.Vterm = 0.65;                           % V
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;        % cm-3, the J0 values below refer to it

% The luminescence seen from the front by an ideal sensor behind ideal optics.
Optical.Luminescence.Type = 'local-lumped';
Optical.Luminescence.Scale = 1;
Optical.Luminescence.OpticsAcceptanceAngle = 12.5664;   % 4 pi: every direction
Optical.Luminescence.OpticsTransmission.Type = 'const';
Optical.Luminescence.OpticsTransmission.Const = 1;
Optical.Luminescence.SensorEQE.Type = 'const';
Optical.Luminescence.SensorEQE.Const = 1;
Optical.Luminescence.DetectionSide = 'front';
Optical.Luminescence.WavelengthRange = [950:10:1250];   % nm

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
SkinFeature(1).Lumped.Optical.Text.Type = 'const';
SkinFeature(1).Lumped.Optical.Text.Const = 0.96;
SkinFeature(1).Lumped.Optical.FacetAngle = 54.7;
SkinFeature(1).Lumped.Optical.Internal.AverageReflectance = 0.92;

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
SkinFeature(2).Lumped.Optical.Internal.AverageReflectance = 0.95;
SkinFeature(2).Lumped.Optical.Internal.LambertianFraction = 1;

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
