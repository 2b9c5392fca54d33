% The one-dimensional silicon cell of LightJV1D.m with a lumped series resistance of
% 0.5 Ohm cm2 in its external circuit, and its series resistance at the maximum power point by
% three methods that a measurement lab uses: the double-light method (0.5 % more light), the
% light JV-curve against a suns-Voc point (the open-circuit voltage at the light whose
% short-circuit current is the MPP current) and the light JV-curve against the dark JV-curve.
%
% Run:      ./scripts/run-example.sh RsMPP1D
% Expect:   "simulating Rs at maximum power point ...", the light JV-curve, then "DLM",
%           "suns-Voc light-JV" and "dark-JV light-JV" with their searches and the summary line
%           "Rs (DLM) = ..., Rs (dark-light-JV) = ..., Rs (sunsVoc-light-JV) = ..., Rs (ohmic
%           losses) = ... Ohmcm2": all near the external 0.5 Ohm cm2 plus the few mOhm cm2 of
%           the skins and contacts. RsMPP1D_results.h5 holds "RsDLM", "RsDarkLightJV",
%           "RsSunsVocLightJV" and "RsLoss" under "/Scalars".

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

Solver.SolutionType = 'Rs-MPP';

Solver.ExternalCircuit.Enable = 1;
ExternalCircuit.Rseries = 0.5;                     % Ohm cm2
ExternalCircuit.Rshunt = 1e30;                     % Ohm cm2, no shunt
ExternalCircuit.DiodeJ0 = 0;                       % A/cm2, no second diode
ExternalCircuit.DiodeIdeality = 1;
Solver.Electrical.VocGuess = 0.68;                  % V, start of the open-circuit search
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;        % cm-3, the J0 values below refer to it

% AM1.5g from the front, 100 mW/cm2, through the skins' own transmission.
Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'local-lumped';
Optical.TextZ.FrontZ.Type = 'global-4n2-limit';
Optical.ScaleGeneration = 1;

SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).ElectricalModelType = 'lumped';
SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(1).Lumped.Electrical.Rsheet = 100;      % Ohm/sq
SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 2e-14;     % A/cm2
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 2e-14;
SkinFeature(1).Lumped.Optical.Text.Type = 'const';
SkinFeature(1).Lumped.Optical.Text.Const = 0.96;
SkinFeature(1).Lumped.Optical.FacetAngle = 54.7;

SkinFeature(2).Name = 'back surface field';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).ElectricalModelType = 'lumped';
SkinFeature(2).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(2).Lumped.Electrical.Rsheet = 50;       % Ohm/sq
SkinFeature(2).Lumped.Electrical.ConductionType = 'p-type';
SkinFeature(2).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0 = 3e-14;
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0 = 3e-14;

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
MetalFeature(1).Optical.ShadingFraction = 0;        % in 1-D metal shades nothing (2-D and 3-D only)
MetalFeature(2).Name = 'rear metal';
MetalFeature(2).Geometry.Plane = 'rear';
MetalFeature(2).Electrical.Polarity = 'p-type';
MetalFeature(2).Optical.ShadingFraction = 0;
