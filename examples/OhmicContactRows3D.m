% A transfer-length test structure: two rows of square contacts on a conductive front sheet
% (100 Ohm/sq) over a thin, nearly insulating bulk, solved with the ohmic model. The rows are
% 300 um apart (centre to centre); each holds four 100 um contacts at a 100 um pitch, so that they
% touch and form one contact strip 400 um long. The simulated domain is one quarter of the
% structure; the plane halfway between the rows is held at 0 V by anti-symmetry.
%
% Run:      ./scripts/run-example.sh OhmicContactRows3D
% Expect:   "Resistance = ... Ohm". With the strip as wide as the domain the current is
%           one-dimensional, and the resistance of the quarter (which is also that of the whole
%           structure between the rows: twice the voltage over twice the current) is the
%           transfer-length form
%             R = Rsheet * (gap / 2 - size / 2) / Wy + sqrt(Rsheet * rhoc) / Wy * coth(size / LT),
%           with Wy = 200 um the half strip length and LT = sqrt(rhoc / Rsheet) = 31.6 um:
%           R = 50 Ohm + 15.86 Ohm * 1.0036 = 65.9 Ohm. The bulk's sheet resistance,
%           1e5 Ohm cm / 20 um = 5e7 Ohm/sq, carries a share of the current below 1e-5.

Syntax = 'ohmic test structure: pair of contact rows';
bulk.include = 1;
bulk.resistivity = 1e5;                        % Ohm cm
bulk.width = 20;                               % um
front.conductive = 1;
front.Rsheet = 100;                            % Ohm/sq
rear.conductive = 0;
contacts.shape = 'square';
contacts.size = 100;                           % um
contacts.number = 4;
contacts.pitch = 100;                          % um
rhoc = 1e-3;                                   % Ohm cm2
gap = 300;                                     % um, centre to centre of the rows
distanceLineCenterToBoundary = 50;             % um, the strip ends at the domain's edge
distanceLastContactCenterToBoundary = 50;      % um
meshquality = 2;
