// A mesh too large for the machine is refused while it is being planned, before its arrays exist:
// the run ends at once with exit status 255 and an error that names the setting behind it, the
// node count and the limit, instead of exhausting the memory or overflowing a count.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "simulation/ChildProcess.h"

namespace {

TEST(MeshRefusal, HugeDomainsNameTheSettingTheCountAndTheLimit) {
  struct Case {
    const char* example;
    std::vector<std::string> settings;
    std::string start;  // the error up to the limit, which depends on the machine
    std::string end;
    const char* why;
  };
  const Case cases[] = {
      {"LightJV1D",
       {"Domain.Wz=1e300"},
       "the bulk mesh along Domain.Wz (1e+300 um with Bulk.Mesh.Quality 'coarse') would need 5.0e+295 nodes, "
       "more "
       "than the ",
       "; reduce Domain.Wz",
       "1-D: the depth of the quasi-neutral bulk"},
      {"LocalRearContact2D",
       {"Domain.Wx=1e300", "Bulk.Mesh.Quality='coarse'"},
       "the bulk mesh along Domain.Wx (1e+300 um with Bulk.Mesh.Quality 'coarse') would need ",
       "; reduce Domain.Wx",
       "2-D: the lateral axis"},
      {"PointContacts3D",
       {"Domain.Wy=1e308"},
       "the bulk mesh along Domain.Wy (1e+308 um with Bulk.Mesh.Quality 'coarse') would need 1.0e+304 nodes, "
       "more "
       "than the ",
       "; reduce Domain.Wy",
       "3-D: the second lateral axis, near the largest double"},
      {"PointContacts3D",
       {"Domain.Wx=1e9", "Domain.Wy=1e9"},
       "the bulk mesh of 16 x ",
       "; reduce the domain",
       "3-D: every axis fits, their product does not (and overflows an int)"},
      {"DetailedPn1D",
       {"Domain.Wz=1e300"},
       "the detailed mesh of Domain.Wz (1e+300 um) would need 2.0e+299 nodes, more than the ",
       "; reduce Domain.Wz or choose a coarser Bulk.Mesh.Quality",
       "1-D detailed cell: the coarse bulk steps 5 um"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string dir = ::testing::TempDir() + "kelvor3_mesh_refusal/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/" + std::string(c.example) + ".m", dir + "run.m");
    std::vector<std::string> arguments = {"settingsfile='run.m'"};
    arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
    const ProcessRun run = RunProgramIn(dir, arguments);
    EXPECT_EQ(run.exitStatus, 255);
    const std::string error = FirstErrorLine(run.out);
    EXPECT_EQ(error.substr(0, c.start.size()), c.start) << error;
    EXPECT_NE(error.find(" nodes that this machine's "), std::string::npos) << error;
    EXPECT_NE(error.find(c.end), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir + "run_results.xls"));
  }
}

}  // namespace
