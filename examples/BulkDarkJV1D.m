% A one-dimensional p-type silicon wafer with the quasi-neutral bulk model, swept over the
% internal voltage in the dark: the smallest complete settings file, and a tour of the
% settings language (numbers, quoted texts, vectors with ranges, lin spacing and a factor).
%
% Run:      ./scripts/run-example.sh BulkDarkJV1D
% Expect:   exit status 0. The program reads this file and the command line into its
%           settings map and echoes every entry; the vectors below come back expanded.
%           Ranges are built by repeated addition: [0:0.05:0.7] ends at 0.65 (fourteen
%           values), since the sum after 0.65 lands just above 0.7; [0:0.05:0.701] would
%           include it.

Syntax = 'generic';
Domain.DeviceType = 'semiconductor';
Domain.Dimensions = 1;
Domain.Wz = 180;                      % wafer thickness in um

Bulk.Material = 'Si';
Bulk.Electrical.BackgroundDoping.Type = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm

Solver.SolutionType = 'dark-JV';
Solver.Illumination.Enable = 0;
Solver.DarkJV.Vintern = [0:0.05:0.7];                % V
Solver.Temperatures = lin[290 310 3];                % K
ExternalCircuit.Rseries = [1 2 5]*1e-3;              % Ohm cm2
