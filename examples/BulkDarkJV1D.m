% A one-dimensional p-type silicon wafer with the quasi-neutral bulk model, an n-type front
% emitter described as a lumped skin, a contact on each side, swept over the terminal voltage in
% the dark: the smallest complete settings file of the generic syntax, and a short tour of the
% settings language (numbers, quoted texts, a vector built from a range).
%
% Run:      ./scripts/run-example.sh BulkDarkJV1D
% Expect:   the banner, then the start-up reads this file and the command line, builds the model
%           description (two skins, two contacts, two metals) and creates BulkDarkJV1D_results.h5
%           beside this file. The run then meshes the wafer ("meshing domain finished, mesh
%           size = 16"), solves one operating point per user step ("solving at Vterm = ... V ...")
%           and saves the dark curve (Jterm, Iterm, Vterm, DeltanAvg under "/Curves"); the run
%           ends with "all finished!" and exit status 0. Ranges are built by repeated
%           addition: [0:0.05:0.7] ends at 0.65 (fourteen values), since the sum after 0.65
%           lands just above 0.7; [0:0.05:0.701] would include it.

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 1;
Domain.Wz = 180;                      % wafer thickness in um
Thermal.T = 298.15;                   % K

Bulk.Material = 'Si';
Bulk.Electrical.CarrierTransport = 'quasineutral';
Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';
Bulk.Electrical.BackgroundDoping.Resistivity = 1;   % Ohm cm
Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';
Bulk.Electrical.Recombination.FixedLifetime = 1000; % us

Solver.SolutionType = 'dark JV-curve';
Solver.JVCurve.VtermStepSize = 'user';
Solver.JVCurve.VtermUserSteps = [0:0.05:0.7];       % V
Solver.ExternalCircuit.Enable = 0;
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;        % cm-3, the J0 below refers to it

% The emitter: a sheet of 100 Ohm/sq whose recombination is given by its J0 (A/cm2).
SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).ElectricalModelType = 'lumped';
SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(1).Lumped.Electrical.Rsheet = 100;
SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 1e-13;
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 1e-13;

% The quasi-neutral bulk needs a skin on both sides: at the rear a back surface field whose
% lateral conduction is switched off in effect by a very high sheet resistance (a contacted
% skin must be conductive).
SkinFeature(2).Name = 'back surface field';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).ElectricalModelType = 'lumped';
SkinFeature(2).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(2).Lumped.Electrical.Rsheet = 1e10;
SkinFeature(2).Lumped.Electrical.ConductionType = 'p-type';
SkinFeature(2).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0 = 1e-13;
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0 = 1e-13;

% Along one dimension every feature covers its whole side.
ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
ContactFeature(1).OhmicResistivity = 1e-3;          % Ohm cm2
ContactFeature(2).Name = 'rear contact';
ContactFeature(2).Geometry.Plane = 'rear';
ContactFeature(2).OhmicResistivity = 1e-3;          % Ohm cm2
MetalFeature(1).Name = 'front metal';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Electrical.Polarity = 'n-type';
MetalFeature(1).Optical.ShadingFraction = 0;        % dark: nothing to shade
MetalFeature(2).Name = 'rear metal';
MetalFeature(2).Geometry.Plane = 'rear';
MetalFeature(2).Electrical.Polarity = 'p-type';
