% A one-dimensional silicon pn cell solved with the full drift-diffusion model: a 180 um p-type
% wafer with a diffused phosphorus emitter (erfc profile, 0.4 um deep, 1e20 cm-3 at the
% surface) at the front and a diffused boron back surface field (gauss profile, 1 um deep) at
% the rear. Each diffusion is a near-surface layer of a detailed skin; their surfaces are fully
% contacted (a contact recombines at the thermal velocity). Lit with AM1.5g under the Text-Z
% model. Light JV-curve. Compared with LightJV1D, where the same kind of cell is reduced to a
% quasi-neutral bulk between two lumped skins, this one resolves the junctions themselves.
%
% Run:      ./scripts/run-example.sh DetailedPn1D
% Expect:   the banner, "meshing domain finished, mesh size = ..." (about a hundred nodes, dense
%           in the two diffusions), the light JV sweep and the summary line "Voc = ... V,
%           Jsc = ... mA/cm2, FF = ... %, eta = ... %".

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 1;
Domain.Wz = 180;                      % um
Thermal.T = 298.15;                   % K

Bulk.Material = 'Si';
Bulk.Electrical.CarrierTransport = 'fullsemicon';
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

% The emitter: the first 0.4 um of the wafer, with the diffusion added to the bulk doping.
SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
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

SkinFeature(2).Name = 'back surface field';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).ElectricalModelType = 'detailed';
SkinFeature(2).Detailed.Layer(1).Name = 'boron diffusion';
SkinFeature(2).Detailed.Layer(1).Type = 'near-surface';
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Type = 'gauss';
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.DopingType = 'p-type';
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Depth = 1;      % um
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 1e19;   % cm-3
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Offset = 0;
SkinFeature(2).Detailed.Electrical.ContactedSurface.RecombinationModel = 'S';
SkinFeature(2).Detailed.Electrical.ContactedSurface.Sn = 1e7;
SkinFeature(2).Detailed.Electrical.ContactedSurface.Sp = 1e7;
SkinFeature(2).Detailed.Electrical.ContactedSurface.Et_Ei = 0;           % eV, midgap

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
