% The legacy-syntax unit cell of LegacyCell2D.m with its internal transmission on the lit side
% read from a data file instead of given as a fixed value ("generation.transmission =
% 'ext_file'"): LegacyCellExtFile2D.txt beside this file holds two columns, wavelength (nm) and
% transmission, here 0.96 from 300 to 1200 nm (beyond its ends the transmission keeps its end
% values). A 180 um p-type wafer with a full-area front emitter under a 40 um finger and a local
% back surface field under a 60 um rear line, both at a 1 mm pitch; light JV-curve.
%
% Run:      ./scripts/run-example.sh LegacyCellExtFile2D
% Expect:   the light JV sweep and "Voc = ... V, Jsc = ... mA/cm2, FF = ... %, eta = ... %": the
%           figures of LegacyCell2D.m, whose fixed transmission has the same value 0.96.

Syntax = 'Kelvor 2.2.5 FRC';
circuit.terminal = 'light_IV_auto';
circuit.IV_accuracy = 1;
circuit.Voc_guess = 0.68;
circuit.Rseries = 0;
circuit.Rshunt = 1e30;

geom.dimensions = 2;
geom.Wz = 180;                         % um
geom.Wxfront = 500;                    % um, half the finger pitch
geom.Wxrear = 500;                     % um, half the rear-contact pitch
geom.meshquality = 2;
geom.frontcont.shape = 'line';
geom.frontcont.wx = 20;                % um, half the finger's contact width
geom.rearcont.shape = 'line';
geom.rearcont.position = [1];
geom.rearcont.wx = 30;                 % um, half the rear line's width

bulk.T = 298.15;
bulk.type = 'p-type';
bulk.rho = 1;                          % Ohm cm
bulk.taubfixed = 1000;                 % us
bulk.SRH.midgap.taun0 = 1e6;           % us: no mid-gap defect to speak of
bulk.SRH.midgap.taup0 = 1e6;

generation.type = '1D_model';
generation.facet_angle = 54.7;         % degrees
generation.transmission = 'ext_file';
generation.transmission_filename = 'LegacyCellExtFile2D.txt';  % nm, 0 to 1
generation.Z = 'limit_4n2';
generation.spectrum = 'AM1.5g';
generation.suns = 1;
generation.illum_side = 'front';
generation.shading_width = 20;         % um, half the finger's width

% The emitter everywhere on the front, the passivation everywhere on the rear, and the local
% back surface field under the rear line (declared after the passivation, so it wins there).
bound.conduct{1}.location = 'front';
bound.conduct{1}.shape = 'full';
bound.conduct{1}.Rsheet = 100;         % Ohm/sq
bound.conduct{1}.noncont.rec = 'J0';
bound.conduct{1}.noncont.J0 = 2e-14;   % A/cm2
bound.conduct{1}.cont.rec = 'J0';
bound.conduct{1}.cont.rc = 1e-3;       % Ohm cm2
bound.conduct{1}.cont.J0 = 1e-12;
bound.nonconduct{1}.location = 'rear';
bound.nonconduct{1}.noncont.rec = 'S';
bound.nonconduct{1}.noncont.S = 10;    % cm/s
bound.conduct{2}.location = 'rear';
bound.conduct{2}.shape = 'contact';
bound.conduct{2}.Rsheet = 30;
bound.conduct{2}.cont.rec = 'J0';
bound.conduct{2}.cont.rc = 5e-3;
bound.conduct{2}.cont.J0 = 5e-13;
