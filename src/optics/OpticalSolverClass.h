#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array2D.h"
#include "core/Array3D.h"
#include "core/ErrorClass.h"
#include "core/SplineClass.h"
#include "optics/CombinationSkinTotals.h"
#include "optics/IlluminationSide.h"
#include "optics/SurfaceOpticsRecord.h"

class MeshClass;
class ResultsClass;
class SettingsClass;
class SkinSolverClass;
struct NkTable;

// One optical solver of the domain: the generation under the configured illumination, the
// monochromatic generation of one quantum-efficiency point, or the luminescence of the device.
// The domain holds one of each kind per domain; a solver is created for the mesh of a sweep point
// by one of the three creators and released by Destroy at the point's tear-down.
//
// Geometry: the mesh's axis X is the depth (node 0 at the rear surface), Y and Z the lateral
// axes along Domain.Wx and Domain.Wy. Per-cell arrays are indexed [iz][iy][ix] like the mesh's
// generation, depth fastest; per-combination profiles [combination][ix]. A lateral cell belongs to
// the surface combination of its front and rear skin features; the surface records are indexed by
// the skin's slot among the skins present on that side.
//
// Units: generation arrays hold the current of a mesh cell (A), profiles the absorbed photon flux
// per depth node (cm-2 s-1), current densities are A/cm2, lengths cm, wavelengths nm.
//
// Ownership: the solver owns its arrays, records and splines; the mesh, the settings and the skin
// solvers it is told about belong to the domain.
class OpticalSolverClass {
 public:
  // Codes of `mode`.
  static constexpr std::int32_t kGenerationMode = 0;  // generation or QE
  static constexpr std::int32_t kLuminescenceMode = 1;
  // Sides of the illumination and of the surface records.
  static constexpr int kFrontSide = 0;
  static constexpr int kRearSide = 1;

  OpticalSolverClass() = default;
  OpticalSolverClass(const OpticalSolverClass&) = delete;
  OpticalSolverClass& operator=(const OpticalSolverClass&) = delete;
  ~OpticalSolverClass() = default;

  // Creation and release (one sweep point).
  ErrorClass CreateGeneration(MeshClass& mesh);
  ErrorClass CreateQE(MeshClass& mesh);
  ErrorClass CreateLuminescence(MeshClass& mesh);
  // Releases the arrays of the sweep point. A solver that is not created prints
  // "Error: internal: trying to destry an already destroyed optical solver" and keeps everything.
  void Destroy();

  // Optical properties on the wavelength grid.
  ErrorClass SetOpticalProperties(MeshClass& mesh);
  // One kind of data ("Text", "colleff", "InternalFront", "InternalRear") into the surface record
  // of every skin feature present on `side`.
  ErrorClass ReadUserOpticalCurve(const std::string& name, MeshClass& mesh, int side);
  // The Z splines of every surface combination for `side`.
  ErrorClass ReadUserZ(MeshClass& mesh, int side);
  // The local-lumped Z splines of every combination for `side` into `splines`.
  ErrorClass SetInternalReflectance(MeshClass& mesh, std::vector<SplineClass>& splines, int side);
  // The lumped internal-reflection model from its input fields into its result fields.
  void UpdateInternalReflection();

  // Generation models.
  ErrorClass SolveGeneration(MeshClass& mesh);
  ErrorClass ComputeDefinedGeneration(MeshClass& mesh, int combination);
  ErrorClass ComputeTextZGeneration(MeshClass& mesh, int combination, int side);
  // Adds one wavelength's absorption to the detailed meshes of the skin solvers of `skinFeature`.
  void AddBeerLambertProfile(int skinFeature, bool reverse, double pathFactor,
                             std::vector<std::vector<double>>& vectors, double startPath, double uniformTerm,
                             double alpha, double transmittedFlux) const;
  // Total generation current densities from the per-cell generation.
  void SumGeneration(MeshClass& mesh);

  // Luminescence spectra and re-absorbed generation of the splitting stored on the mesh; `recycle`
  // asks for the re-absorbed generation (a solver created with photon recycling only).
  ErrorClass SolveLuminescence(MeshClass& mesh, bool recycle);
  // The lumped probability that light emitted at each node escapes through the detection side
  // towards the sensor, per combination, node and wavelength.
  ErrorClass ComputeLumpedEscape(MeshClass& mesh);
  // Spectra and intensity of every lateral cell, the detected spectrum and, with `recycle`, the
  // re-absorbed generation.
  ErrorClass ComputeLuminescenceSpectra(MeshClass& mesh, bool recycle);

  // Scaling, shading, illumination shape and the generation on the mesh.
  ErrorClass ApplyUserJgenCorrection(MeshClass& mesh);
  ErrorClass ApplyShadingAndIlluminationShape(MeshClass& mesh);
  // Writes the generation into the mesh, adding to what it holds when `add` is set.
  void SetGenerationOnMesh(MeshClass& mesh, bool add);
  // cm2 of lateral cell (iy, iz) shaded on `side`: the largest shading of any metal (and, with
  // the finite-difference metal model, pad) copy, with or without the shading fractions.
  double GetShadedArea(int side, int iy, int iz, const MeshClass& mesh, bool withShadingFractions) const;
  // cm2 of lateral cell (iy, iz) inside the illuminated area of `side`.
  double GetIlluminatedArea(int side, int iy, int iz, const MeshClass& mesh) const;

  // The optical entries of a sweep point's result record.
  ErrorClass AddOpticalResults(MeshClass& mesh, ResultsClass& results);

  std::int32_t mode = kGenerationMode;
  bool verbose = false;        // progress lines of the generation solve
  double incidentPower = 0.0;  // W/cm2
  double temperature = 0.0;    // K
  std::int32_t modelType = 0;  // Optical.GenerationModelType: 0 defined generation, 1 Text-Z
  bool isQE = false;
  bool photonRecycling = false;    // luminescence: the re-absorbed generation array exists
  double qeWavelength = 0.0;       // nm, of the current QE point
  double qeScale = 1.0;            // normalisation of the monochromatic generation
  double frontTransmission = 0.0;  // area-weighted external transmission at the last wavelength
  double rearTransmission = 0.0;
  double qeTargetJgen = 0.0;  // A/cm2
  std::int32_t qeSide = 0;    // 0 front, 1 rear
  double frontShadedFraction = 0.0;
  double rearShadedFraction = 0.0;
  double frontIlluminatedArea = 0.0;  // cm2
  double rearIlluminatedArea = 0.0;
  Array3D<double> frontGeneration;     // A per cell, [iz][iy][ix], front light
  Array3D<double> rearGeneration;      // rear light
  Array3D<double> recycledGeneration;  // luminescence: re-absorbed luminescence
  Array2D<double> frontProfiles;       // cm-2 s-1, [combination][ix], front light
  Array2D<double> rearProfiles;
  // Scratch sums of one combination and side, A/cm2.
  double rearSkinCollected = 0.0;
  double frontSkinCollected = 0.0;
  double rearSkinGeneration = 0.0;
  double frontSkinGeneration = 0.0;
  double recycledCurrent = 0.0;  // A/cm2
  double jgen = 0.0;             // A/cm2, total generation current density
  double jgenRear = 0.0;
  double jgenFront = 0.0;
  double reflectionLoss = 0.0;  // scratch, A/cm2
  double escapeLoss = 0.0;      // scratch, A/cm2
  double generationScale = 1.0;
  std::vector<SurfaceOpticsRecord> frontSurfaceOptics;  // by front surface index
  std::vector<SurfaceOpticsRecord> rearSurfaceOptics;
  SurfaceOpticsRecord frontAverageOptics;  // area-weighted mean reflectances of the front
  SurfaceOpticsRecord rearAverageOptics;
  std::vector<SplineClass> frontZSplines;  // Z over ln alpha, per combination
  std::vector<SplineClass> rearZSplines;
  std::vector<CombinationSkinTotals> combinationTotals;
  // Per skin feature, the multiscale skin solvers whose skins this solver's generation reaches;
  // not owned (the domain's list owns them).
  std::vector<std::vector<SkinSolverClass*>> skinSolvers;
  // Per skin feature and skin solver: the absorbed photon flux of every node of its mesh
  // (cm-2 s-1) and the generation current density of the solver (A/cm2).
  std::vector<std::vector<std::vector<double>>> skinGenerationFront;
  std::vector<std::vector<std::vector<double>>> skinGenerationRear;
  std::vector<std::vector<double>> skinTotalFront;
  std::vector<std::vector<double>> skinTotalRear;
  // Luminescence.
  Array3D<double> lumiSpectra;         // s-1 cm-2 nm-1, [iz][iy][wavelength]
  Array3D<double> lumiEscape;          // [combination][ix][wavelength]
  Array2D<double> lumiIntensity;       // s-1 cm-2, [iz][iy]
  double lumiTotal = 0.0;              // s-1 cm-2
  std::vector<double> lumiSpectrum;    // s-1 cm-2 nm-1
  std::vector<double> lumiWavelength;  // nm
  std::vector<double> lumiAlpha;       // 1/cm
  std::vector<double> lumiIndex;
  std::vector<double> lumiDetection;  // optics transmission x sensor EQE
  std::int32_t lumiCount = 0;
  // Results of UpdateInternalReflection (angles in radians).
  double refractionAngle = 0.0;
  double firstPassAngle = 0.0;
  double mixedAngle = 0.0;
  double lambertianAngle = 0.0;
  double firstPassTransmission = 0.0;
  double reflectedWeight = 0.0;
  double lambertianTransmission = 0.0;
  // Inputs and results of UpdateInternalReflection.
  double farSpecular = 0.0;
  double farAverage = 0.0;
  double farAverageCopy = 0.0;
  double farLambertian = 0.0;
  double nearSpecular = 0.0;
  double nearEffective = 0.0;
  double nearAverage = 0.0;
  double alphaW = 0.0;
  double index = 0.0;
  double facetAngle = 0.0;        // degrees
  SplineClass transmissionTable;  // Lambertian slab transmission over alpha W
  IlluminationSide front;
  IlluminationSide rear;
  std::vector<double> depthWidths;  // cm, the depth widths of the mesh nodes as the optics uses them
  double startTime = 0.0;           // s
  double endTime = 0.0;             // s
  double lastTransmission = 0.0;    // external transmission at the last wavelength of the Text-Z model
  double frontScale = 1.0;
  double rearScale = 1.0;
  bool created = false;

 private:
  ErrorClass Create(MeshClass& mesh);
  ErrorClass AllocateSide(MeshClass& mesh, int side, IlluminationSide& record);
  // Fills the side's wavelength grid with the bulk's optical constants and reads its skin data.
  ErrorClass SetSideProperties(MeshClass& mesh, int side);
  ErrorClass SetLuminescenceProperties(MeshClass& mesh);
  // The Lambertian slab transmission over alpha W from the shipped table, clamped to its ends.
  ErrorClass BuildTransmissionTable(const NkTable& nk);
  // The bulk tables at the device temperature.
  ErrorClass BuildBulkTables(const SettingsClass& s);
  double AlphaAt(double lambda) const;
  double IndexAt(double lambda) const;
  // Skin-node widths of one combination in `depthWidths`.
  void SetSkinNodeWidths(const MeshClass& mesh, int frontSkin, int rearSkin);
  void ShadeSide(MeshClass& mesh, int side);
  void ShadeLuminescence(MeshClass& mesh);

  // Linear tables of the bulk's alpha, n and their temperature coefficients.
  SplineClass alphaTable_;
  SplineClass indexTable_;
  SplineClass alphaCoefficientTable_;
  SplineClass indexCoefficientTable_;
};
