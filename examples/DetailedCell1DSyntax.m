% The cell of DetailedPn1D written in the "1D detailed homojunction cell" syntax: a 180 um
% p-type silicon wafer with a phosphorus emitter (erfc, 0.4 um, 1e20 cm-3) at the front and a
% boron back surface field (gauss, 1 um, 1e19 cm-3) at the rear, both fully contacted, under
% AM1.5g with the Text-Z model. The syntax builds the two detailed skins, contacts and metals
% itself; the user writes each side's doping, surface and contact under "Front." and "Rear.".
% The devices agree, so the figures are DetailedPn1D's: Voc 0.6367 V, Jsc 36.03 mA/cm2,
% FF 83.50 %, eta 19.15 %.
%
% Run:      ./scripts/run-example.sh DetailedCell1DSyntax
% Expect:   the banner, the meshing line, the light JV sweep and the summary line
%           "Voc = 0.6367 V, Jsc = 36.03 mA/cm2, FF = 83.50 %, eta = 19.15 %".

Syntax = '1D detailed homojunction cell';
CellThickness = 180;                  % um
Mesh.Quality = 'coarse';
Thermal.T = 298.15;                   % K

Bulk.Material = 'Si';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'light JV-curve';
Solver.JVCurve.VtermStepSize = 'standard';
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.VocGuess = 0.68;

Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'global-lumped';
Optical.TextZ.FrontText.Global.Type = 'const';
Optical.TextZ.FrontText.Global.Const = 0.96;
Optical.TextZ.FrontText.Global.FacetAngle = 54.7;
Optical.TextZ.FrontZ.Type = 'global-4n2-limit';
Optical.ScaleGeneration = 1;

% The emitter.
Front.DopingProfile.Type = 'erfc';
Front.DopingProfile.DopingType = 'n-type';
Front.DopingProfile.Depth = 0.4;      % um
Front.DopingProfile.Npeak = 1e20;     % cm-3
Front.DopingProfile.Offset = 0;       % um
Front.Surface.RecombinationModel = 'S';
Front.Surface.Sn = 1e7;               % cm/s
Front.Surface.Sp = 1e7;
Front.Surface.Et_Ei = 0;              % eV, midgap
Front.MetalPolarity = 'n-type';

% The back surface field.
Rear.DopingProfile.Type = 'gauss';
Rear.DopingProfile.DopingType = 'p-type';
Rear.DopingProfile.Depth = 1;         % um
Rear.DopingProfile.Npeak = 1e19;      % cm-3
Rear.DopingProfile.Offset = 0;
Rear.Surface.RecombinationModel = 'S';
Rear.Surface.Sn = 1e7;
Rear.Surface.Sp = 1e7;
Rear.Surface.Et_Ei = 0;
Rear.MetalPolarity = 'p-type';
