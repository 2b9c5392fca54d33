% The collection efficiency of the phosphorus emitter of EmitterSkinPoint over the wavelength:
% the skin QE-curve. At a splitting of half the Voc guess (0.32 V) and no terminal current, each
% wavelength's monochromatic generation in the emitter is switched on alone, and the part of it
% that does not recombine in the skin (CE) is what the bulk below would collect.
%
% Run:      ./scripts/run-example.sh EmitterSkinQE
% Expect:   "sweeping wavelength for QE-curve ...", then "finished ... %, lambda = ... nm (CE =
%           ...%)" from 1200 nm down to 300 nm: about 85 % in the infrared, where the little light the emitter absorbs
%           is generated near its junction, falling to a few per cent at 300 nm, whose light is
%           absorbed within nanometres of the contacted surface, where it recombines.

Syntax = 'generic';
Domain.DeviceType = 'semiconductor skin';
Thermal.T = 298.15;                   % K

% The wafer the emitter is diffused into: its doping lies under the diffusion.
Bulk.Material = 'Si';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'skin QE-curve';
Solver.Illumination.Enable = 1;
Solver.Electrical.VocGuess = 0.64;    % V: the curve runs at a splitting of half of it
Solver.QECurve.JgenMonochromatic = 1; % mA/cm2
Solver.QECurve.WavelengthStepSize = 'coarse';   % 1200 nm down to 300 nm in steps of 50 nm
% Read by every skin type; the QE curve sets its own splitting and current.
Solver.Skin.QFPsplit = 0.6;
Solver.Skin.Jterm = 0;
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

% The light the emitter's generation comes from, textured and anti-reflection coated.
Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'global-lumped';
Optical.TextZ.FrontText.Global.Type = 'const';
Optical.TextZ.FrontText.Global.Const = 0.96;
Optical.TextZ.FrontText.Global.FacetAngle = 54.7;
Optical.ScaleGeneration = 1;

ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Name = 'front metal';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Electrical.Polarity = 'n-type';
