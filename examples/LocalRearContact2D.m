% A two-dimensional cross-section of a cell with a local rear contact (a PERC-like rear): a
% 180 um p-type wafer with the quasi-neutral bulk model, a full-area phosphorus emitter and a
% front finger at the left edge, and at the rear a passivated surface with one contact line in
% the middle under a local back surface field. The cross-section is one half pitch of the front
% fingers wide (500 um); its symmetry edges carry no current. Lit with AM1.5g under the Text-Z
% model; the front metal grid is solved by finite differences. Light JV-curve.
%
% Run:      ./scripts/run-example.sh LocalRearContact2D
% Expect:   the banner, "meshing domain finished, mesh size = ..." (a few thousand nodes, refined
%           towards the finger and the rear contact), the light JV sweep and the summary line
%           "Voc = ... V, Jsc = ... mA/cm2, FF = ... %, eta = ... %". The lateral current
%           crowding towards the rear contact lowers the fill factor below that of LightJV1D.

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 2;
Domain.Wz = 180;                      % um
Domain.Wx = 500;                      % um, half the finger pitch
Bulk.Mesh.Quality = 'standard';
Thermal.T = 298.15;

Bulk.Material = 'Si';
Bulk.Electrical.CarrierTransport = 'quasineutral';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'light JV-curve';
Solver.JVCurve.VtermStepSize = 'standard';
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

% The passivated rear everywhere, with the local back surface field under the contact line
% declared after it (a later feature on the same place wins).
SkinFeature(2).Name = 'rear passivation';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).Geometry.Shape = 'full';
SkinFeature(2).ElectricalModelType = 'lumped';
SkinFeature(2).Lumped.Electrical.RsheetEnable = 0;
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'Seff';
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.Seff = 10;   % cm/s

SkinFeature(3).Name = 'local back surface field';
SkinFeature(3).Geometry.Plane = 'rear';
SkinFeature(3).Geometry.Shape = 'rectangle';
SkinFeature(3).Geometry.PositionX = 250;
SkinFeature(3).Geometry.SizeX = 60;
SkinFeature(3).ElectricalModelType = 'lumped';
SkinFeature(3).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(3).Lumped.Electrical.Rsheet = 30;
SkinFeature(3).Lumped.Electrical.ConductionType = 'p-type';
SkinFeature(3).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(3).Lumped.Electrical.ContactedRecombination.J0 = 5e-13;

% The front finger at the cell's edge X = 0 (half of a 40 um finger); the rear contact line
% in the middle, repeated once only.
ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
ContactFeature(1).Geometry.Shape = 'rectangle';
ContactFeature(1).Geometry.PositionX = 0;
ContactFeature(1).Geometry.SizeX = 40;
ContactFeature(1).OhmicResistivity = 1e-3;          % Ohm cm2
ContactFeature(2).Name = 'local rear contact';
ContactFeature(2).Geometry.Plane = 'rear';
ContactFeature(2).Geometry.Shape = 'rectangle';
ContactFeature(2).Geometry.PositionX = 250;
ContactFeature(2).Geometry.SizeX = 60;
ContactFeature(2).Geometry.RepetitionsX = 1;
ContactFeature(2).Geometry.DepthType = 'auto';
ContactFeature(2).OhmicResistivity = 5e-3;          % Ohm cm2

MetalFeature(1).Name = 'finger';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Geometry.Shape = 'rectangle';
MetalFeature(1).Geometry.PositionX = 0;
MetalFeature(1).Geometry.SizeX = 40;
MetalFeature(1).Electrical.Rsheet = 0.004;          % Ohm/sq
MetalFeature(1).Electrical.Polarity = 'n-type';
MetalFeature(2).Name = 'rear metal';
MetalFeature(2).Geometry.Plane = 'rear';
MetalFeature(2).Geometry.Shape = 'full';
MetalFeature(2).Electrical.Rsheet = 0.001;
MetalFeature(2).Electrical.Polarity = 'p-type';
MetalFeature(2).Optical.ShadingFraction = 0;

% The terminals: the current leaves the front grid at the finger's end and the rear metal
% everywhere.
PadFeature(1).Name = 'front terminal';
PadFeature(1).Geometry.Plane = 'front';
PadFeature(1).Geometry.Shape = 'rectangle';
PadFeature(1).Geometry.PositionX = 0;
PadFeature(1).Geometry.SizeX = 40;
PadFeature(1).Electrical.ContactResistivity = 1e-4;
PadFeature(1).Electrical.Polarity = 'n-type';
PadFeature(2).Name = 'rear terminal';
PadFeature(2).Geometry.Plane = 'rear';
PadFeature(2).Geometry.Shape = 'full';
PadFeature(2).Electrical.ContactResistivity = 1e-4;
PadFeature(2).Electrical.Polarity = 'p-type';
PadFeature(2).Optical.ShadingFraction = 0;
