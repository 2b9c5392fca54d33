% The quantum efficiency of the one-dimensional silicon cell of LightJV1D.m (same wafer, skins,
% contacts and optics): the cell is held at short circuit under AM1.5g and a weak monochromatic
% light of 0.1 mA/cm2 is added at 19 wavelengths from 1200 nm down to 300 nm; the change of the
% terminal current gives the external quantum efficiency EQE, the internal one IQE (EQE over the
% light that enters, Teff = (1 - shading) x transmission), and the collection efficiency CE.
%
% Run:      ./scripts/run-example.sh QECurve1D
% Expect:   "simulating a quantum efficiency curve ...", the Jsc sweep, "sweeping wavelength for
%           QE-curve ..." with one "finished ... %, lambda = ... nm (EQE = ...%)" line per
%           wavelength and the summary line "Jsc = ...". The IQE is close to 100 % from 300 to
%           900 nm, since the lumped front skin collects what it absorbs, and falls towards
%           1200 nm where silicon hardly absorbs; the EQE is the IQE times Teff = 96 %. QECurve1D_results.h5 holds
%           "QEWavelength", "EQE", "IQE", "CE" and "Teff" under "/Curves".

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

Solver.SolutionType = 'QE-curve';
Solver.QECurve.Type = 'biased';                   % on top of the AM1.5g bias light
Solver.QECurve.Side = 'front';
Solver.QECurve.JgenMonochromatic = 0.1;           % mA/cm2, a weak probe
Solver.QECurve.WavelengthStepSize = 'coarse';     % 1200 nm down to 300 nm in steps of 50 nm
Solver.ExternalCircuit.Enable = 0;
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
