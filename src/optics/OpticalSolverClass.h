#pragma once

#include <cstdint>
#include <vector>

#include "core/ErrorClass.h"

class MeshClass;
class SkinSolverClass;

// One optical solver of the domain: the generation under the configured illumination, the
// monochromatic generation of one quantum-efficiency point, or the luminescence of the device.
//
// This class holds so far only what the domain calls, with the fields the meshing sets; every
// computing operation is an internal "not available yet" error, Destroy is harmless. The real
// optical solver replaces it in place, keeping these names and signatures.
class OpticalSolverClass {
 public:
  // Codes of `mode`.
  static constexpr std::int32_t kGenerationMode = 0;  // generation or QE
  static constexpr std::int32_t kLuminescenceMode = 1;

  OpticalSolverClass() = default;
  OpticalSolverClass(const OpticalSolverClass&) = delete;
  OpticalSolverClass& operator=(const OpticalSolverClass&) = delete;
  ~OpticalSolverClass() = default;

  ErrorClass CreateGeneration(MeshClass& mesh);
  ErrorClass CreateQE(MeshClass& mesh);
  ErrorClass CreateLuminescence(MeshClass& mesh);
  // The optical properties on the wavelength grid.
  ErrorClass SetOpticalProperties(MeshClass& mesh);
  // The generation of every cell of the mesh.
  ErrorClass SolveGeneration(MeshClass& mesh);
  // Writes the generation into the mesh, adding to what it holds when `add` is set.
  void SetGenerationOnMesh(MeshClass& mesh, bool add);
  // Releases the arrays of the sweep point; harmless on a solver that holds none.
  void Destroy();

  std::int32_t mode = kGenerationMode;
  bool verbose = false;        // progress lines of the generation solve
  double incidentPower = 0.0;  // W/cm2
  double generationScale = 1.0;
  bool isQE = false;
  // Per skin feature, the multiscale skin solvers whose skins this solver's generation reaches;
  // not owned (the domain's list owns them).
  std::vector<std::vector<SkinSolverClass*>> skinSolvers;
};
