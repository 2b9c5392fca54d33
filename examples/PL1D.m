% Photoluminescence over the splitting: the one-dimensional cell of LightJV1D.m at open circuit
% under ten illumination levels from 5 suns down to 1e-4 suns (a suns-Voc curve), with the
% luminescence seen from the front as in EL1D.m. At open circuit the splitting is nearly uniform
% over the wafer and equals the open-circuit voltage, so the signal follows
% exp(Voc / (k T / q)): every step of the curve (a factor 3.33 in light) raises Voc by about
% 31 mV and the signal by the same factor exp(31 mV / 25.7 mV).
%
% Run:      ./scripts/run-example.sh PL1D
% Expect:   "simulating a suns-Voc curve ...", one "finished ... %, suns = ..." line per level
%           and "Voc @ 1sun = 0.6956 V, Jsc = 42.65 mA/cm2, pFF = 84.59 %". PL1D_results.h5
%           holds the curves "Suns", "Voc" and "LumiIntensity" (1.59e16 s-1cm-2 at 5 suns down
%           to 3.08e11 s-1cm-2 at 1e-4 suns) under "/Curves".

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

Solver.SolutionType = 'sunsVoc-curve';
Solver.SunsVocCurve.SunsStepSize = 'standard';   % 10 levels, 5 suns to 1e-4 suns
Solver.Luminescence.Enable = 1;
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.VocGuess = 0.68;                  % V, start of the open-circuit search
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;        % cm-3, the J0 values below refer to it

% AM1.5g from the front, 100 mW/cm2, through the skins' own transmission.
Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'local-lumped';
Optical.TextZ.FrontZ.Type = 'global-4n2-limit';
Optical.ScaleGeneration = 1;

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
