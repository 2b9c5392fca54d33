% A full cell of 20 x 20 mm with an H-pattern metallisation on both sides, written in the
% simplified "front and rear contact full cell" syntax and simulated as a multi-domain device: the
% translation replaces the cell by three small sub-domains (the inner unit cell, the edge strip
% beyond the last finger and the strip at the busbar ends) whose results are combined with their
% area weights; the inner sub-domain is the reference of the edge loss. A 180 um p-type wafer with
% the quasi-neutral bulk model, 21 front lines of 30 um under 40 um fingers, 41 rear lines of
% 60 um under 80 um fingers, two busbars per side, a phosphorus emitter and a boron back surface
% field taking their conduction types from the metal polarities. Lit with AM1.5g under the
% Text-Z model; the metal is at a constant potential. Light JV-curve.
%
% Run:      ./scripts/run-example.sh FullCellHPattern
% Expect:   the banner, "meshing domain finished, mesh size = ..." (the sum over the three
%           sub-domains, some fifteen thousand nodes), the light JV sweep and the summary line
%           "Voc = ... V, Jsc = ... mA/cm2, FF = ... %, eta = ... %". The results file holds the
%           group "/SubDomains" with one group per sub-domain (its weight and its own Scalars, FELA
%           and CLA) and the scalar "EdgeLoss": the maximum power of the inner sub-domain alone less
%           that of the whole cell (negative here: the edge strips carry less metal, so they shade
%           less than the inner cell and deliver more power).

Syntax = 'front and rear contact full cell';
FullCellDomainType = 'multi-domain';
FrontMetalPolarity = 'n-type';
RearMetalPolarity = 'p-type';
CellThickness = 180;
CellSizeX = 20000;
CellSizeY = 20000;
FrontEdgeDistanceX = 500;
RearEdgeDistanceX = 500;
FrontEdgeDistanceY = 500;
RearEdgeDistanceY = 500;
RedundantLineEnable = 0;
FrontBusbarWidth = 800;
RearBusbarWidth = 800;
FrontBusbarContactEnable = 0;
RearBusbarContactEnable = 0;
FrontContactShape = 'line';
RearContactShape = 'line';
FrontMetalShape = 'H-pattern';
RearMetalShape = 'H-pattern';
BusbarNumber = 2;
FrontContactNumber = 21;
RearContactNumber = 41;
FrontContactWidth = 30;
RearContactWidth = 60;
FrontFingerWidth = 40;
RearFingerWidth = 80;
FrontContact.OhmicResistivity = 1e-3;
RearContact.OhmicResistivity = 5e-3;
Optical.RearIllumination.Enable = 0;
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

% The skins under their fixed group names; their conduction types follow the polarities.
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
