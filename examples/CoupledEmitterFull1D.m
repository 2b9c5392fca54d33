% The cell of CoupledEmitter1D with its emitter coupled into the quasi-neutral bulk in full
% coupling: the skin's J0, collection efficiency, vertical resistivity and sheet resistance are
% tabulated over both the QFPsplit and the majority-carrier drop across the skin, rows of detailed
% solves added as the bulk's QFPsplit moves and points along a row as its drop does. The coupling
% quality 0.5 doubles the steps of the tables (20 mV rows) to keep the run short. Light JV-curve.
%
% Run:      ./scripts/run-example.sh CoupledEmitterFull1D
% Expect:   "initializing full coupling @ QFPsplit = ...", then "adding QFP row @ ..." and
%           "adding full coupling point @ ..." lines as the sweep moves, and the summary
%           "Voc = ... V, Jsc = ... mA/cm2, FF = ... %, eta = ... %" in some 20 s: Voc and Jsc those
%           of CoupledEmitter1D within 0.1 mV and 0.01 mA/cm2 (the emitter's J0 is the same whichever
%           way it is tabulated), and an FF within a few 0.01 %: the vertical path of this emitter is
%           far below the cell's series resistance in either mode.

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
Solver.Electrical.MultiScaleQuality = 0.5;    % steps of the coupling tables twice the base
Solver.JVCurve.VtermStepSize = 'standard';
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

% The emitter as a detailed skin: the skin solver meshes the diffusion (an erfc profile, 0.4 um
% deep, 1e20 cm-3 at the surface) down to just beyond its junction and answers the bulk's
% queries from a grid of detailed solves over the QFPsplit at its inner end.
SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).Geometry.DepthType = 'auto';
SkinFeature(1).ElectricalModelType = 'detailed';
SkinFeature(1).Detailed.Electrical.Multiscale.ModelType = 'full coupling';
SkinFeature(1).Detailed.Electrical.Multiscale.TextureMultiplierContacted = 1;
SkinFeature(1).Detailed.Layer(1).Name = 'phosphorus diffusion';
SkinFeature(1).Detailed.Layer(1).Type = 'near-surface';
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Type = 'erfc';
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.DopingType = 'n-type';
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Depth = 0.4;    % um
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 1e20;   % cm-3
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Offset = 0;     % um
SkinFeature(1).Detailed.Electrical.ContactedSurface.RecombinationModel = 'S';
SkinFeature(1).Detailed.Electrical.ContactedSurface.Sn = 1e7;             % cm/s
SkinFeature(1).Detailed.Electrical.ContactedSurface.Sp = 1e7;
SkinFeature(1).Detailed.Electrical.ContactedSurface.Et_Ei = 0;           % eV, midgap
SkinFeature(1).Lumped.Optical.Text.Type = 'const';
SkinFeature(1).Lumped.Optical.Text.Const = 0.96;
SkinFeature(1).Lumped.Optical.FacetAngle = 54.7;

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
