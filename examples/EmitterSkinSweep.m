% The phosphorus emitter of EmitterSkinPoint characterised over the quasi-Fermi-level splitting:
% the skin QFPsplit sweep. For each of 5 splittings at the skin's inner end (0.7 V, then down in
% steps of 0.7 / 5 V to 0.14 V) the skin solver first searches the majority-carrier drop that
% carries 10 mA/cm2 out through the contact, then the drop of 100 mA/cm2, and solves 5 evenly
% spaced drops between the two. Dark. The 30 points are written as "2D scatter" curves (their
% lumped values: drops, J0, sheet, skin and contact resistivities, currents, balance error) and
% appear on the spreadsheet's "Curves" worksheet.
%
% Run:      ./scripts/run-example.sh EmitterSkinSweep
% Expect:   "solved skin at QFPsplit = 0.7 V and Jterm = 10 mA/cm2 (0 %)" and 29 more such lines
%           up to "(100 %)". At high splittings J0 is that of the single point (about 220
%           fA/cm2) and the sheet resistance about 32 Ohm at every point; towards low splittings
%           the majority current has to cross the emitter's junction, so J0 as Jrec / (exp(V / Vt)
%           - 1) and the skin resistivity rise by orders of magnitude.

Syntax = 'generic';
Domain.DeviceType = 'semiconductor skin';
Thermal.T = 298.15;                   % K

% The wafer the emitter is diffused into: its doping lies under the diffusion.
Bulk.Material = 'Si';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'skin QFPsplit-Jterm-variation';
Solver.Skin.Resolution = 5;           % splittings 0.7, 0.56 ... 0.14 V, 5 drop steps each
Solver.Illumination.Enable = 0;
Solver.Skin.QFPsplit = 0.7;           % V, the largest splitting of the sweep
Solver.Skin.Jterm = -10;              % mA/cm2: the first point of each splitting carries 10 mA/cm2 out
Solver.Skin.iSkinFeature = 1;
Solver.Skin.iContactFeature = 1;
Solver.Skin.iMetalFeature = 1;

SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).Geometry.DepthType = 'auto';
SkinFeature(1).ElectricalModelType = 'detailed';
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

ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Name = 'front metal';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Electrical.Polarity = 'n-type';
