% The quantum efficiency of the two-dimensional local-rear-contact cell of LocalRearContact2D.m (same wafer, skins,
% contacts and optics): the cell is held at short circuit under AM1.5g and a weak monochromatic
% light of 0.1 mA/cm2 is added at 19 wavelengths from 1200 nm down to 300 nm; the change of the
% terminal current gives the external quantum efficiency EQE, the internal one IQE (EQE over the
% light that enters, Teff = (1 - shading) x transmission), and the collection efficiency CE.
%
% Run:      ./scripts/run-example.sh QECurve2D
% Expect:   "simulating a quantum efficiency curve ...", the Jsc sweep, "sweeping wavelength for
%           QE-curve ..." with one "finished ... %, lambda = ... nm (EQE = ...%)" line per
%           wavelength and the summary line "Jsc = ...". The IQE is close to 100 % from 300 to
%           900 nm, since the lumped front skin collects what it absorbs, and falls towards
%           1200 nm where silicon hardly absorbs; the EQE is the IQE times Teff, the light not
%           shaded by the front finger that the texture lets in. QECurve2D_results.h5 holds
%           "QEWavelength", "EQE", "IQE", "CE" and "Teff" under "/Curves".

Syntax = 'generic';
Domain.DeviceType = 'semiconductor device';
Domain.Dimensions = 2;
Domain.Wz = 180;                      % um
Domain.Wx = 500;                      % um, half the finger pitch
Bulk.Mesh.Quality = 'standard';
Thermal.T = 298.15;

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
Solver.Electrical.MetalModelType = 'finite-differences';
Solver.Electrical.VocGuess = 0.68;
Solver.Electrical.SkinJ0nieff.Type = 'user-const';
Solver.Electrical.SkinJ0nieff.Const = 8.6e9;

Optical.GenerationModelType = 'Text-Z';
Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';
Optical.TextZ.FrontText.Type = 'local-lumped';
Optical.TextZ.FrontZ.Type = 'global-4n2-limit';
Optical.ScaleGeneration = 1;

SkinFeature(1).Name = 'emitter';
SkinFeature(1).Geometry.Plane = 'front';
SkinFeature(1).Geometry.Shape = 'full';
SkinFeature(1).ElectricalModelType = 'lumped';
SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(1).Lumped.Electrical.Rsheet = 100;
SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 1e-12;
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';
SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 2e-14;
SkinFeature(1).Lumped.Optical.Text.Type = 'const';
SkinFeature(1).Lumped.Optical.Text.Const = 0.96;
SkinFeature(1).Lumped.Optical.FacetAngle = 54.7;

% The passivated rear everywhere, with the local back surface field under the contact line
% declared after it (a later feature on the same place wins).
SkinFeature(2).Name = 'rear passivation';
SkinFeature(2).Geometry.Plane = 'rear';
SkinFeature(2).Geometry.Shape = 'full';
SkinFeature(2).ElectricalModelType = 'lumped';
SkinFeature(2).Lumped.Electrical.RsheetEnable = 0;
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'Seff';
SkinFeature(2).Lumped.Electrical.NonContactedRecombination.Seff = 10;   % cm/s

SkinFeature(3).Name = 'local back surface field';
SkinFeature(3).Geometry.Plane = 'rear';
SkinFeature(3).Geometry.Shape = 'rectangle';
SkinFeature(3).Geometry.PositionX = 250;
SkinFeature(3).Geometry.SizeX = 60;
SkinFeature(3).ElectricalModelType = 'lumped';
SkinFeature(3).Lumped.Electrical.RsheetEnable = 1;
SkinFeature(3).Lumped.Electrical.Rsheet = 30;
SkinFeature(3).Lumped.Electrical.ConductionType = 'p-type';
SkinFeature(3).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';
SkinFeature(3).Lumped.Electrical.ContactedRecombination.J0 = 5e-13;

% The front finger at the cell's edge X = 0 (half of a 40 um finger); the rear contact line
% in the middle, repeated once only.
ContactFeature(1).Name = 'front contact';
ContactFeature(1).Geometry.Plane = 'front';
ContactFeature(1).Geometry.Shape = 'rectangle';
ContactFeature(1).Geometry.PositionX = 0;
ContactFeature(1).Geometry.SizeX = 40;
ContactFeature(1).OhmicResistivity = 1e-3;          % Ohm cm2
ContactFeature(2).Name = 'local rear contact';
ContactFeature(2).Geometry.Plane = 'rear';
ContactFeature(2).Geometry.Shape = 'rectangle';
ContactFeature(2).Geometry.PositionX = 250;
ContactFeature(2).Geometry.SizeX = 60;
ContactFeature(2).Geometry.RepetitionsX = 1;
ContactFeature(2).Geometry.DepthType = 'auto';
ContactFeature(2).OhmicResistivity = 5e-3;          % Ohm cm2

MetalFeature(1).Name = 'finger';
MetalFeature(1).Geometry.Plane = 'front';
MetalFeature(1).Geometry.Shape = 'rectangle';
MetalFeature(1).Geometry.PositionX = 0;
MetalFeature(1).Geometry.SizeX = 40;
MetalFeature(1).Electrical.Rsheet = 0.004;          % Ohm/sq
MetalFeature(1).Electrical.Polarity = 'n-type';
MetalFeature(2).Name = 'rear metal';
MetalFeature(2).Geometry.Plane = 'rear';
MetalFeature(2).Geometry.Shape = 'full';
MetalFeature(2).Electrical.Rsheet = 0.001;
MetalFeature(2).Electrical.Polarity = 'p-type';
MetalFeature(2).Optical.ShadingFraction = 0;

% The terminals: the current leaves the front grid at the finger's end and the rear metal
% everywhere.
PadFeature(1).Name = 'front terminal';
PadFeature(1).Geometry.Plane = 'front';
PadFeature(1).Geometry.Shape = 'rectangle';
PadFeature(1).Geometry.PositionX = 0;
PadFeature(1).Geometry.SizeX = 40;
PadFeature(1).Electrical.ContactResistivity = 1e-4;
PadFeature(1).Electrical.Polarity = 'n-type';
PadFeature(2).Name = 'rear terminal';
PadFeature(2).Geometry.Plane = 'rear';
PadFeature(2).Geometry.Shape = 'full';
PadFeature(2).Electrical.ContactResistivity = 1e-4;
PadFeature(2).Electrical.Polarity = 'p-type';
PadFeature(2).Optical.ShadingFraction = 0;
