#pragma once

// The perovskite p-i-n cell of the shipped example PerovskitePin1D, meshed with its solver as a
// run meshes it, in the dark (the optics are not run), with lines of the test's own appended.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "electrical/ElectricalSolverClass.h"
#include "model/DetailedMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "simulation/DomainClass.h"
#include "simulation/RunContext.h"
#include "simulation/SweepFixture.h"

struct PerovskiteCell {
  PerovskiteCell() = default;
  PerovskiteCell(const PerovskiteCell&) = delete;
  PerovskiteCell& operator=(const PerovskiteCell&) = delete;
  ~PerovskiteCell() { domain.Destroy(); }

  bool Mesh(const std::vector<std::string>& extra) {
    std::vector<std::string> lines = {
        "Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'Vintern';",
        "Solver.SingleJVPoint.Vintern = 0.5;", "Solver.Illumination.Enable = 0;"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    RunContext context;
    ReadExample(s, context, lines, "PerovskitePin1D");
    if (::testing::Test::HasFatalFailure()) return false;
    const ErrorClass meshed = domain.MeshDomain(s);
    EXPECT_FALSE(meshed.hasErrors) << FirstError(meshed);
    if (meshed.hasErrors) return false;
    mesh = dynamic_cast<DetailedMeshClass*>(domain.mainMesh);
    solver = domain.electricalSolver;
    EXPECT_NE(mesh, nullptr);
    EXPECT_NE(solver, nullptr);
    return mesh != nullptr && solver != nullptr && mesh->ionTransport;
  }

  // The operating point at `vintern` with the ions searched; the first one in the initialisation
  // phase.
  ErrorClass Solve(double vintern, bool first) {
    mesh->vintern = vintern;
    solver->initPhase = first;
    return solver->SolveCarrierTransport();
  }

  SettingsClass s;
  DomainClass domain;
  DetailedMeshClass* mesh = nullptr;
  ElectricalSolverClass* solver = nullptr;
};
