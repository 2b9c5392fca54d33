% A three-dimensional unit cell of a cell with rear point contacts: a 150 um p-type wafer with
% the quasi-neutral bulk model, a full-area phosphorus emitter, a front finger along one edge of
% the cell, and at the rear a passivated surface with one circular contact (60 um across) under
% a local back surface field in the middle of a 200 um x 200 um cell. Lit with AM1.5g under the
% Text-Z model; the metal is solved by finite differences and leaves the cell through a pad at
% the finger's end and the rear metal. Light JV-curve.
%
% Run:      ./scripts/run-example.sh PointContacts3D
% Expect:   the banner, "meshing domain finished, mesh size = ..." (some eight thousand nodes:
%           the largest example, the one that shows the solver's speed), the light JV sweep and
%           the summary line "Voc = ... V, Jsc = ... mA/cm2, FF = ... %, eta = ... %".

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 3;
Domain.Wz = 150;                      % um
Domain.Wx = 200;                      % um
Domain.Wy = 200;                      % um
Bulk.Mesh.Quality = 'coarse';
Thermal.T = 298.15;

Bulk.Material = 'Si';
Bulk.Electrical.CarrierTransport = 'quasineutral';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'light JV-curve';
Solver.JVCurve.VtermStepSize = 'coarse';
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.MetalModelType = 'finite-differences';
Solver.Electrical.VocGuess = 0.68;
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;

Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'local-lumped';
Optical.TextZ.FrontZ.Type = 'global-4n2-limit';
Optical.ScaleGeneration = 1;

SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).Geometry.Shape = 'full';
SkinFeature(1).ElectricalModelType = 'lumped';
SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(1).Lumped.Electrical.Rsheet = 100;
SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 1e-12;
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 2e-14;
SkinFeature(1).Lumped.Optical.Text.Type = 'const';
SkinFeature(1).Lumped.Optical.Text.Const = 0.96;
SkinFeature(1).Lumped.Optical.FacetAngle = 54.7;

SkinFeature(2).Name = 'rear passivation';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).Geometry.Shape = 'full';
SkinFeature(2).ElectricalModelType = 'lumped';
SkinFeature(2).Lumped.Electrical.RsheetEnable = 0;
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'Seff';
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.Seff = 10;   % cm/s

SkinFeature(3).Name = 'local back surface field';
SkinFeature(3).Geometry.Plane = 'rear';
SkinFeature(3).Geometry.Shape = 'circle';
SkinFeature(3).Geometry.PositionX = 100;
SkinFeature(3).Geometry.PositionY = 100;
SkinFeature(3).Geometry.SizeX = 60;                 % diameter in um
SkinFeature(3).ElectricalModelType = 'lumped';
SkinFeature(3).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(3).Lumped.Electrical.Rsheet = 30;
SkinFeature(3).Lumped.Electrical.ConductionType = 'p-type';
SkinFeature(3).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(3).Lumped.Electrical.ContactedRecombination.J0 = 5e-13;

% Half of a 40 um finger along the edge X = 0, over the whole length of the cell.
ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
ContactFeature(1).Geometry.Shape = 'rectangle';
ContactFeature(1).Geometry.PositionX = 0;
ContactFeature(1).Geometry.PositionY = 100;
ContactFeature(1).Geometry.SizeX = 40;
ContactFeature(1).Geometry.SizeY = 200;
ContactFeature(1).OhmicResistivity = 1e-3;          % Ohm cm2
ContactFeature(2).Name = 'rear point contact';
ContactFeature(2).Geometry.Plane = 'rear';
ContactFeature(2).Geometry.Shape = 'circle';
ContactFeature(2).Geometry.PositionX = 100;
ContactFeature(2).Geometry.PositionY = 100;
ContactFeature(2).Geometry.SizeX = 60;
ContactFeature(2).OhmicResistivity = 5e-3;          % Ohm cm2

MetalFeature(1).Name = 'finger';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Geometry.Shape = 'rectangle';
MetalFeature(1).Geometry.PositionX = 0;
MetalFeature(1).Geometry.PositionY = 100;
MetalFeature(1).Geometry.SizeX = 40;
MetalFeature(1).Geometry.SizeY = 200;
MetalFeature(1).Electrical.Rsheet = 0.004;          % Ohm/sq
MetalFeature(1).Electrical.Polarity = 'n-type';
MetalFeature(2).Name = 'rear metal';
MetalFeature(2).Geometry.Plane = 'rear';
MetalFeature(2).Geometry.Shape = 'full';
MetalFeature(2).Electrical.Rsheet = 0.001;
MetalFeature(2).Electrical.Polarity = 'p-type';
MetalFeature(2).Optical.ShadingFraction = 0;

PadFeature(1).Name = 'front terminal';
PadFeature(1).Geometry.Plane = 'front';
PadFeature(1).Geometry.Shape = 'rectangle';
PadFeature(1).Geometry.PositionX = 0;
PadFeature(1).Geometry.PositionY = 190;
PadFeature(1).Geometry.SizeX = 40;
PadFeature(1).Geometry.SizeY = 20;
PadFeature(1).Electrical.ContactResistivity = 1e-4;
PadFeature(1).Electrical.Polarity = 'n-type';
PadFeature(2).Name = 'rear terminal';
PadFeature(2).Geometry.Plane = 'rear';
PadFeature(2).Geometry.Shape = 'full';
PadFeature(2).Electrical.ContactResistivity = 1e-4;
PadFeature(2).Electrical.Polarity = 'p-type';
PadFeature(2).Optical.ShadingFraction = 0;
