% A diffused phosphorus emitter characterised on its own, as a "semiconductor skin": the skin
% solver meshes the emitter (an erfc profile, 0.4 um deep, 1e20 cm-3 at the surface, diffused
% into a 1 Ohm cm p-type wafer) down to just beyond its junction, holds a quasi-Fermi-level
% splitting of 0.6 V at that inner end and searches the majority-carrier drop across the skin at
% which 10 mA/cm2 leave through the fully contacted surface (a contact that recombines at the
% thermal velocity). Dark. Skin single point.
%
% Run:      ./scripts/run-example.sh EmitterSkinPoint
% Expect:   "meshing emitter ...", "meshing finished, mesh size = ..." (a few tens of nodes) and
%           the summary "main lumped parameters for n-type skin: Rsheet = ... Ohm, J0skin = ...
%           A/cm2 ...": a sheet resistance of about 32 Ohm (the integral of q mu_n N over the
%           profile), a J0 of about 220 fA/cm2 (a heavily doped emitter under a contact that
%           recombines everything reaching it), a skin resistivity of about 1.5 mOhm cm2 (the
%           drop across the emitter's depth) and an ideal contact of no resistivity.

Syntax = 'generic';
Domain.DeviceType = 'semiconductor skin';
Thermal.T = 298.15;                   % K

% The wafer the emitter is diffused into: its doping lies under the diffusion.
Bulk.Material = 'Si';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'skin single-point';
Solver.Illumination.Enable = 0;
Solver.Skin.QFPsplit = 0.6;           % V, at the skin's inner end
Solver.Skin.Jterm = 10;               % mA/cm2 of majority current through the contact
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
