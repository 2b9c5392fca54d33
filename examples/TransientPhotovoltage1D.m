% A transient photovoltage decay of the one-dimensional silicon pn cell of DetailedPn1D (full
% drift-diffusion, erfc emitter, gauss BSF, contacted on both sides). The cell starts in the dark
% at equilibrium; a short 800 nm laser pulse of 1e-7 J/cm2 puts its excess carriers into the
% cell (about 2e13 cm-3 on average, low injection in the 1 Ohm cm base), and the cell is then
% held at open circuit (zero terminal current) in the dark while the carriers recombine. The
% time integration grows its step by at most 1.3 per step, within the solver's admissible step
% (femtoseconds right after the pulse, microseconds at the end), and lands exactly on the
% snapshot times and on the span.
%
% Run:      ./scripts/run-example.sh TransientPhotovoltage1D
% Expect:   the banner, the meshing line, "starting time integration ...", the progress lines
%           "time integration running, t = ... s (current deltat = ... s)" and, after some
%           10 s, "simulation finished!". The curves over time ("time" in us, "Vterm",
%           "Jterm", "DeltanAvg", "QFSplitAvg", "QFSplitMax", "GenerationScale") are in the
%           results file and the spreadsheet; the scalar "TransientEndTime" is the span, 100 us.
%           The curve begins at t = 0 where the dark cell sits at open circuit, at 0 V and zero
%           current, just before the pulse's carriers move. The open-circuit voltage falls as the excess carriers recombine (the emitter's
%           contacted surface takes most of them): at the snapshots 0.585 V at 1 us, 0.560 V at
%           10 us, 0.539 V at 30 us and 0.479 V at 100 us, where the average excess density is
%           6.8e11 cm-3. The first few picoseconds are not meaningful: the pulse leaves excess
%           holes at the contacted, strongly recombining emitter surface, whose recombination
%           current only a large voltage balances in this quasi-static model at femtosecond
%           steps; the open-circuit search then ends on its bound of 5 VocGuess or its iteration
%           limit, Vterm reads 2 to 3 V until about 3 ps, and the console ends with a warning
%           that names the time steps (up to about 0.2 ps) whose voltage is not at open circuit.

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

Solver.SolutionType = 'transient';
Solver.Transient.TimeSpan = 100;                  % us
Solver.Transient.SnapshotTimes = [0 1 10 30 100]; % us
Solver.Transient.JVType = 'Jintern';
Solver.Transient.JVInput.Type = 'const';
Solver.Transient.JVInput.Const = 0;               % mA/cm2: open circuit
Solver.Transient.StartType = 'laser pulse';
Solver.Transient.LaserPulse.Wavelength = 800;     % nm
Solver.Transient.LaserPulse.Energy = 1e-7;        % J/cm2
Solver.Illumination.Enable = 1;
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.VocGuess = 0.6;

% The pulse enters through the front texture; no other optical setting is read for it.
Optical.TextZ.FrontText.Type = 'global-lumped';
Optical.TextZ.FrontText.Global.Type = 'const';
Optical.TextZ.FrontText.Global.Const = 0.96;
Optical.TextZ.FrontText.Global.FacetAngle = 54.7;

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
