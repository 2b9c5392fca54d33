% The corner of a small cell in the "L-shaped FRC" syntax: a 1 mm square active area (its
% corner quarter simulated) inside a 1 mm perimeter strip, a 180 um p-type wafer with the
% quasi-neutral bulk model. The front has one L-shaped finger (two arms, 30 um contact under
% 50 um metal) running from its corner at 250 um on the diagonal out to two 100 um busbars along
% the edges of the active area; the rear is fully metallised. The full-area emitter and back
% surface field take their conduction types from the metal polarities. Lit with AM1.5g under the
% Text-Z model; the metal is at a constant potential. Light JV-curve, three-dimensional.
%
% Run:      ./scripts/run-example.sh LShapedCorner3D
% Expect:   the banner, "meshing domain finished, mesh size = ...", the light JV sweep and the
%           summary line "Voc = 0.6456 V, Jsc = 38.89 mA/cm2, FF = 76.96 %, eta = 19.32 %".
%           The busbars shade a large part of so small a cell, so Jsc lies below LightJV1D's;
%           the lit but uncontacted perimeter strip recombines and its current flows up to
%           1 mm through the emitter, which lowers Voc and FF.

Syntax = 'L-shaped FRC';
FrontMetalPolarity = 'n-type';
RearMetalPolarity = 'p-type';
CellThickness = 180;                 % um
ActiveCellSize = 1000;               % um
PerimeterSize = 1000;                % um
FrontBusbarWidth = 100;              % um
RearBusbarWidth = 100;               % um, unused by a full rear
FrontMetalShape = 'line';
RearMetalShape = 'full';
FrontFingerNumber = 2;               % arms: one L
FrontContactWidth = 30;              % um
FrontFingerWidth = 50;               % um
FrontContact.OhmicResistivity = 1e-3;   % Ohm cm2
RearContact.OhmicResistivity = 5e-3;    % Ohm cm2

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
Solver.Electrical.MetalModelType = 'constant-potential';
Solver.Electrical.VocGuess = 0.68;
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;

Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'local-lumped';
Optical.TextZ.FrontZ.Type = 'global-4n2-limit';
Optical.ScaleGeneration = 1;

FullFrontSkin.ElectricalModelType = 'lumped';
FullFrontSkin.Lumped.Electrical.RsheetEnable = 1;
FullFrontSkin.Lumped.Electrical.Rsheet = 100;       % Ohm/sq
FullFrontSkin.Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
FullFrontSkin.Lumped.Electrical.ContactedRecombination.J0 = 1e-12;
FullFrontSkin.Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
FullFrontSkin.Lumped.Electrical.NonContactedRecombination.J0 = 2e-14;
FullFrontSkin.Lumped.Optical.Text.Type = 'const';
FullFrontSkin.Lumped.Optical.Text.Const = 0.96;
FullFrontSkin.Lumped.Optical.FacetAngle = 54.7;
FullRearSkin.ElectricalModelType = 'lumped';
FullRearSkin.Lumped.Electrical.RsheetEnable = 1;
FullRearSkin.Lumped.Electrical.Rsheet = 300;        % Ohm/sq
FullRearSkin.Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
FullRearSkin.Lumped.Electrical.ContactedRecombination.J0 = 5e-13;
FullRearSkin.Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
FullRearSkin.Lumped.Electrical.NonContactedRecombination.J0 = 3e-14;
