// The start-up within the test process (PETSc is initialised already, so its initialisation
// here changes nothing): the run-wide fields it hands the context and the global domain object,
// and the PETSc monitor switch, whose options every nonlinear solver created later takes up.

#include <gtest/gtest.h>
#include <petscsys.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSimulation.h"
#include "simulation/RunContext.h"
#include "simulation/SweepFixture.h"

namespace {

bool PetscOptionSet(const char* name) {
  PetscBool set = PETSC_FALSE;
  EXPECT_EQ(PetscOptionsHasName(nullptr, nullptr, name, &set), 0);
  return set == PETSC_TRUE;
}

TEST(InitializeSimulation, RunWideFieldsAndTheMonitorSwitch) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    int groupA;
    int groupB;
    bool progress;
    bool monitor;
  };
  const Case cases[] = {
      {"one point", {}, 1, 1, true, false},
      {"a sweep of two by three",
       {"Solver.Sweep.Enable = 1;", "Sweep.NGroups = 2;", "Sweep.GroupA(1).Parameter = 'Domain.Wz';",
        "Sweep.GroupA(1).Values = [100 150];", "Sweep.GroupB(1).Parameter = 'Thermal.T';",
        "Sweep.GroupB(1).Values = [290 300 310];"},
       2,
       3,
       false,
       false},
      {"monitor lines", {"DisplayPETSCResiduals = 1;"}, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = WriteSettingsFile("startup_fields.m", c.lines);
    const std::string assignment = "settingsfile='" + path + "'";
    std::string program = "kelvor3";
    std::string argument = assignment;
    char* argv[] = {program.data(), argument.data(), nullptr};
    SettingsClass settings;
    ASSERT_FALSE(settings.ReadCommandLine(2, argv).hasErrors);
    RunContext context;
    ::testing::internal::CaptureStdout();
    const ErrorClass status = InitializeSimulation(context, 2, argv, settings);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_FALSE(status.hasWarnings);
    EXPECT_EQ(out.rfind("\nKelvor3-core " + std::string(kProgramVersion) + " (local version)\n\n", 0), 0u);
    EXPECT_EQ(context.versionText, std::string(kProgramVersion) + " (local version)");
    EXPECT_EQ(context.groupASize, c.groupA);
    EXPECT_EQ(context.groupBSize, c.groupB);
    EXPECT_EQ(context.sweepPointCount, c.groupA * c.groupB);
    EXPECT_EQ(context.processRank, 0);
    EXPECT_EQ(context.processCount, 1);
    EXPECT_GT(context.startTime, 0.0);
    const DomainClass& domain = GlobalDomain();
    EXPECT_EQ(domain.sweepPointCount, c.groupA * c.groupB);
    EXPECT_EQ(domain.progress, c.progress);
    EXPECT_EQ(domain.processCount, 1);
    EXPECT_EQ(PetscOptionSet("-snes_monitor"), c.monitor);
    EXPECT_EQ(PetscOptionSet("-snes_converged_reason"), c.monitor);
    // The options database outlives the case: leave it as the other tests expect it.
    EXPECT_EQ(PetscOptionsClearValue(nullptr, "-snes_monitor"), 0);
    EXPECT_EQ(PetscOptionsClearValue(nullptr, "-snes_converged_reason"), 0);
  }
}

}  // namespace
