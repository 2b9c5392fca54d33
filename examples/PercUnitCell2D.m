% A PERC cell written in the deprecated "conventional / PERC unit cell" syntax: a 180 um p-type
% wafer with the quasi-neutral bulk model, a full-area phosphorus emitter under front fingers
% (1.0 mm pitch, 30 um contact openings under 40 um fingers), and a passivated rear contacted
% through 60 um line openings at a 0.5 mm pitch, with a local back surface field under each
% opening and a full rear metal. The unit cell is the least common multiple of the half pitches,
% 500 um wide, two-dimensional because the rear has lines. The skins take their conduction
% types from FrontType and RearType. Lit with AM1.5g under the Text-Z model; the metal is at a
% constant potential. Light JV-curve.
%
% Run:      ./scripts/run-example.sh PercUnitCell2D
% Expect:   the banner, the deprecation warning once, "meshing domain finished, mesh size = ...",
%           the light JV sweep and the summary line "Voc = 0.6770 V, Jsc = 40.84 mA/cm2,
%           FF = 83.43 %, eta = 23.07 %". The fingers shade 4 % of the front, so Jsc lies about
%           4 % below that of LightJV1D; the passivated rear gives a Voc above FrcUnitCellLines2D's.

Syntax = 'conventional / PERC unit cell';
UnitCellType = 'standard';
FrontType = 'n-type';                % the emitter and the front metal
RearType = 'p-type';
CellThickness = 180;                 % um
RearContactShape = 'lines';
FingerPitch = 1.0;                   % mm
FingerWidth = 40;                    % um, shades the front
FingerShadingFraction = 1;
FrontContactWidth = 30;              % um
FrontContactResistivity = 1e-3;      % Ohm cm2
RearContactPitch = 0.5;              % mm
RearContactWidth = 60;               % um
RearContactResistivity = 5e-3;       % Ohm cm2
SelectiveFrontSkin.Enable = 0;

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
% The local back surface field under the openings, and the passivated rear between them.
ContactedRearSkin.ElectricalModelType = 'lumped';
ContactedRearSkin.Lumped.Electrical.RsheetEnable = 1;
ContactedRearSkin.Lumped.Electrical.Rsheet = 300;   % Ohm/sq
ContactedRearSkin.Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
ContactedRearSkin.Lumped.Electrical.ContactedRecombination.J0 = 5e-13;
NonContactedRearSkin.ElectricalModelType = 'lumped';
NonContactedRearSkin.Lumped.Electrical.RsheetEnable = 0;
NonContactedRearSkin.Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
NonContactedRearSkin.Lumped.Electrical.NonContactedRecombination.J0 = 1e-14;
