% Photon recycling in a cell close to its intrinsic limit: the wafer of LightJV1D.m at 10 Ohm cm,
% with intrinsic (Auger and radiative) recombination only and skins of J0 = 1e-16 A/cm2, at open
% circuit under AM1.5g. Part of the radiative recombination is emitted back into the wafer and
% absorbed there again (the lumped re-absorption between the 92 % front and 95 % rear internal
% reflectances); that re-absorbed light is added to the generation and the point is solved
% again, five times. At open circuit the device recombines the generation of the light plus the
% re-absorbed 2.95 mA/cm2 (the CLA "Domain: Recombination" 45.77 mA/cm2 against "Jgen"
% 42.82 mA/cm2), which raises Voc by 1.2 mV over the same cell without photon recycling
% (run it with Solver.PhotonRecycling.Enable=0: Voc = 0.7504 V).
%
% Run:      ./scripts/run-example.sh PhotonRecycling1D
% Expect:   "simulating open circuit conditions ...", "Average luminescence signal: 2.80e+16
%           s-1cm-2" and "Voc = 0.7516 V". PhotonRecycling1D_results.h5 holds Voc and
%           LumiIntensity under "/Scalars" and the power balance under "/FELA".

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 1;
Domain.Wz = 180;                      % wafer thickness in um
Thermal.T = 298.15;                   % K

Bulk.Material = 'Si';
Bulk.Electrical.CarrierTransport = 'quasineutral';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 10;  % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic';

Solver.SolutionType = 'single JV-point';
Solver.SingleJVPoint.Type = 'OC';
Solver.PhotonRecycling.Enable = 1;
Solver.PhotonRecycling.Iterations = 5;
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
Optical.Luminescence.WavelengthRange = [900:10:1300];   % nm

SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).ElectricalModelType = 'lumped';
SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(1).Lumped.Electrical.Rsheet = 100;      % Ohm/sq
SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 1e-16;     % A/cm2
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 1e-16;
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
SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0 = 1e-16;
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0 = 1e-16;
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
