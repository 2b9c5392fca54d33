% A standard unit cell of a cell contacted on both sides with line contacts, written in the
% simplified "front and rear contact unit cell" syntax instead of numbered feature groups: a
% 180 um p-type wafer with the quasi-neutral bulk model, a full-area phosphorus emitter under
% front fingers (1000 um pitch, 30 um contact lines under 40 um fingers) and a full-area boron
% back surface field under rear contact lines (500 um pitch, 60 um wide) and a full rear metal.
% The translation picks the unit cell itself: half the least common multiple of the two pitches,
% 500 um wide, two-dimensional because no side has dots or dashes; the emitter and the back
% surface field take their conduction types from the metal polarities. Lit with AM1.5g under the
% Text-Z model; the metal is at a constant potential. Light JV-curve.
%
% Run:      ./scripts/run-example.sh FrcUnitCellLines2D
% Expect:   the banner, "meshing domain finished, mesh size = ..." (some six hundred nodes), the
%           light JV sweep and the summary line "Voc = ... V, Jsc = ... mA/cm2, FF = ... %,
%           eta = ... %". The fingers shade 4 % of the front, so Jsc lies about 4 % below that of
%           LightJV1D; the lateral paths to the lines lower the fill factor.

Syntax = 'front and rear contact unit cell';
UnitCellType = 'standard';
FrontMetalPolarity = 'n-type';       % the front metal collects electrons: an n-type emitter
RearMetalPolarity = 'p-type';
CellThickness = 180;                 % um
FrontContactShape = 'line';
FrontMetalShape = 'H-pattern';
FrontContactPitch = 1000;            % um
FrontContactWidth = 30;              % um
FrontFingerWidth = 40;               % um, shades the front
RearContactShape = 'line';
RearMetalShape = 'full';
RearContactPitch = 500;              % um
RearContactWidth = 60;               % um
FrontContact.OhmicResistivity = 1e-3;   % Ohm cm2, every front contact line
RearContact.OhmicResistivity = 5e-3;    % Ohm cm2

Bulk.Mesh.Quality = 'standard';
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
