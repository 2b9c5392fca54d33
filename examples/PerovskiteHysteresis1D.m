% A JV hysteresis scan of the perovskite p-i-n cell of PerovskitePin1D (400 nm MAPbI3 with mobile
% iodide vacancies, transport layers at both contacts), lit with AM1.5g. The cell starts in its
% steady state at short circuit (the anions in their Boltzmann distribution at 0 V); the internal
% voltage is then ramped from 0 to 1.2 V over 100 s (the forward scan) and back to 0 V over the
% next 100 s (the reverse scan), a two-ramp table of the voltage over time. The anions drift on
% the time scale of the scan (minutes across the absorber at 1e-10 cm2/Vs), so the reverse scan
% meets them where the forward scan at high voltage left them, and its current differs from the
% forward scan's at the same voltage; with Solver.IonModelType = 'off' both scans give one
% curve. Every step is 1 s (MaxInitialTimeStep and MaxTimeStep; MaxChange is set so high that
% the carriers' admissible step, at times below a nanosecond, does not shorten it), so both
% scans visit the same voltages; the backward scheme (theta 1) damps the carriers' fast modes
% within each step.
%
% Run:      ./scripts/run-example.sh PerovskiteHysteresis1D
% Expect:   the banner, the one-ion-species warning, the meshing line, the steady-state ion
%           search at 0 V, "starting time integration ...", the progress lines, "simulation
%           finished!" and "Vterm = 0 V, Jterm = ... mA/cm2" (under a second). The curves
%           over time hold both scans in time order, 201 points a second apart: at 0.6 V the
%           forward scan gives Jterm -20.73 mA/cm2 (element 50) and the reverse scan
%           -21.29 mA/cm2 (element 150); at 0 V the cell starts at -21.59 and ends at
%           -21.65 mA/cm2. "TransientEndTime" is the span, 2e8 us.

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

Solver.SolutionType = 'transient';
Solver.Transient.TimeSpan = 200e6;                    % us: two scans of 100 s
Solver.Transient.JVType = 'Vintern';
Solver.Transient.JVInput.Type = 'XY';
Solver.Transient.JVInput.X = [0 100e6 200e6];         % us
Solver.Transient.JVInput.Y = [0 1.2 0];               % V
Solver.Transient.GenerationScale.Type = 'const';
Solver.Transient.GenerationScale.Const = 1;
Solver.Transient.Theta = 1;
Solver.Transient.MaxTimeStep = 1e6;                   % us
Solver.Transient.MaxChange = 1e12;                    % see above
Solver.Transient.MaxInitialTimeStep = 1e6;            % us
Solver.Illumination.Enable = 1;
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
