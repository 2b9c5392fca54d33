% A one-dimensional p-i-n perovskite cell with mobile anions: 400 nm of intrinsic MAPbI3 with
% thin doped regions at both ends (n-type at the front, the sunward side, p-type at the rear),
% each contacted through a transport layer: an electron transport layer whose conduction band
% lines up with the absorber's at the front, a hole transport layer whose valence band lines up
% at the rear. The iodide vacancies (the anions here) move; the cations stay where they are and
% compensate them on average. Lit with AM1.5g, the absorption from the shipped perovskite table.
% Light JV-curve in the steady state: at every voltage the anions take their Boltzmann
% distribution in the potential, with their total held at the given mean of 1e17 cm-3. The ions
% screen the built-in field, which costs fill factor: with Solver.IonModelType = 'off' the same
% cell gives FF near 87 %.
%
% Run:      ./scripts/run-example.sh PerovskitePin1D
% Expect:   the banner, the warning that only one ion species moves (deliberately: the cations
%           are fixed), the meshing line (about 60 nodes), the light JV sweep and the summary
%           line "Voc = 1.085 V, Jsc = 21.57 mA/cm2, FF = 82.59 %, eta = 19.32 %".

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 1;
Domain.Wz = 0.4;                      % um
Thermal.T = 298.15;                   % K

Bulk.Material = 'MAPbI3';
Bulk.Electrical.CarrierTransport = 'fullsemicon';
Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';
Bulk.Electrical.BackgroundDoping.NA = 0;            % cm-3: intrinsic
Bulk.Electrical.BackgroundDoping.ND = 0;
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1;    % us
Bulk.Electrical.EnableIons = 1;
Material.MAPbI3.AnionMobility = 1e-10;             % cm2/Vs
Material.MAPbI3.CationMobility = 0;
Material.MAPbI3.N0an = 1e17;                        % cm-3
Material.MAPbI3.N0cat = 1e17;
Solver.IonModelType = 'full';

Solver.SolutionType = 'light JV-curve';
Solver.JVCurve.VtermStepSize = 'standard';
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.VocGuess = 1.1;

Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'global-lumped';
Optical.TextZ.FrontText.Global.Type = 'const';
Optical.TextZ.FrontText.Global.Const = 0.95;
Optical.TextZ.FrontText.Global.FacetAngle = 0;
Optical.TextZ.FrontZ.Type = 'global-user';
Optical.TextZ.FrontZ.Global.Type = 'const';
Optical.TextZ.FrontZ.Global.Const = 2;
Optical.ScaleGeneration = 1;

SkinFeature(1).Name = 'electron transport side';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).Geometry.DepthType = 'user';
SkinFeature(1).Geometry.DepthUser = 0.05;                             % um
SkinFeature(1).ElectricalModelType = 'detailed';
SkinFeature(1).Detailed.Layer(1).Name = 'n region';
SkinFeature(1).Detailed.Layer(1).Type = 'near-surface';
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Type = 'gauss';
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.DopingType = 'n-type';
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Depth = 0.02;   % um
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 1e18;   % cm-3
SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Offset = 0;
SkinFeature(1).Detailed.Electrical.ContactedSurface.RecombinationModel = 'S';
SkinFeature(1).Detailed.Electrical.ContactedSurface.Sn = 1e3;             % cm/s
SkinFeature(1).Detailed.Electrical.ContactedSurface.Sp = 1e3;
SkinFeature(1).Detailed.Electrical.ContactedSurface.Et_Ei = 0;

SkinFeature(2).Name = 'hole transport side';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).Geometry.DepthType = 'user';
SkinFeature(2).Geometry.DepthUser = 0.05;                             % um
SkinFeature(2).ElectricalModelType = 'detailed';
SkinFeature(2).Detailed.Layer(1).Name = 'p region';
SkinFeature(2).Detailed.Layer(1).Type = 'near-surface';
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Type = 'gauss';
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.DopingType = 'p-type';
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Depth = 0.02;   % um
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 1e18;   % cm-3
SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Offset = 0;
SkinFeature(2).Detailed.Electrical.ContactedSurface.RecombinationModel = 'S';
SkinFeature(2).Detailed.Electrical.ContactedSurface.Sn = 1e3;
SkinFeature(2).Detailed.Electrical.ContactedSurface.Sp = 1e3;
SkinFeature(2).Detailed.Electrical.ContactedSurface.Et_Ei = 0;

ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
ContactFeature(1).OhmicResistivity = 1e-3;          % Ohm cm2
ContactFeature(1).CurrentTransportModel = 'transport layer';
ContactFeature(1).BarrierHeightType = 'from transport layer';
ContactFeature(1).TransportLayer.Thickness = 0.03;             % um
ContactFeature(1).TransportLayer.RelPermittivity = 10;
ContactFeature(1).TransportLayer.DopingDensity = 1e18;         % cm-3
ContactFeature(1).TransportLayer.DensityOfStates = 2e18;       % cm-3
ContactFeature(1).TransportLayer.ElectronAffinity = 4.0;       % eV
ContactFeature(1).TransportLayer.BandGap = 3.2;                % eV
ContactFeature(2).Name = 'rear contact';
ContactFeature(2).Geometry.Plane = 'rear';
ContactFeature(2).OhmicResistivity = 1e-3;
ContactFeature(2).CurrentTransportModel = 'transport layer';
ContactFeature(2).BarrierHeightType = 'from transport layer';
ContactFeature(2).TransportLayer.Thickness = 0.03;
ContactFeature(2).TransportLayer.RelPermittivity = 3;
ContactFeature(2).TransportLayer.DopingDensity = 1e18;
ContactFeature(2).TransportLayer.DensityOfStates = 2e18;
ContactFeature(2).TransportLayer.ElectronAffinity = 2.4;
ContactFeature(2).TransportLayer.BandGap = 3.0;
MetalFeature(1).Name = 'front metal';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Electrical.Polarity = 'n-type';
MetalFeature(1).Optical.ShadingFraction = 0;
MetalFeature(2).Name = 'rear metal';
MetalFeature(2).Geometry.Plane = 'rear';
MetalFeature(2).Electrical.Polarity = 'p-type';
MetalFeature(2).Optical.ShadingFraction = 0;
