% The emitter of EmitterSkinPoint written in the "near-surface skin" syntax: a phosphorus
% diffusion (erfc, 0.4 um deep, 1e20 cm-3 at the surface) in a 1 Ohm cm p-type wafer, fully
% contacted (the contact recombines at the thermal velocity). The syntax builds the skin, its
% contact and its n-type metal itself; the short groups "DopingProfile.", "Surface.",
% "BackgroundDoping." and "Recombination." stand for the skin's and the bulk's full groups. The
% skin solver holds a quasi-Fermi-level splitting of 0.6 V at the skin's inner end and searches
% the drop at which 10 mA/cm2 leave through the contact. Dark. Skin single point.
%
% Run:      ./scripts/run-example.sh NearSurfaceEmitterPoint
% Expect:   "meshing finished, mesh size = ..." and the summary "main lumped parameters for
%           n-type skin: Rsheet = ... Ohm, J0skin = ... A/cm2 ...". The skin is EmitterSkinPoint's,
%           so are its figures: Rsheet about 32 Ohm, J0skin about 220 fA/cm2, a skin resistivity
%           of about 1.5 mOhm cm2.

Syntax = 'near-surface skin';
Material = 'Si';
Thermal.T = 298.15;                   % K

BackgroundDoping.DopingType = 'p-type';
BackgroundDoping.Resistivity = 1;     % Ohm cm
Recombination.Type = 'intrinsic plus fixed-lifetime';
Recombination.FixedLifetime = 1000;   % us

Solver.SolutionType = 'skin single-point';
Solver.Illumination.Enable = 0;
Solver.Skin.QFPsplit = 0.6;           % V, at the skin's inner end
Solver.Skin.Jterm = 10;               % mA/cm2 of majority current through the contact
Solver.Skin.iSkinFeature = 1;
Solver.Skin.iContactFeature = 1;
Solver.Skin.iMetalFeature = 1;

% The depth follows the diffusion ("DepthType" absent: automatic).
DopingProfile.Type = 'erfc';
DopingProfile.DopingType = 'n-type';
DopingProfile.Depth = 0.4;            % um
DopingProfile.Npeak = 1e20;           % cm-3
DopingProfile.Offset = 0;             % um
Surface.RecombinationModel = 'S';
Surface.Sn = 1e7;                     % cm/s
Surface.Sp = 1e7;
Surface.Et_Ei = 0;                    % eV, midgap

Contact.Enable = 1;
MetalPolarity = 'n-type';
