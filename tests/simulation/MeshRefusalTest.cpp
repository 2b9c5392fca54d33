// A mesh too large for the process is refused while it is being planned, before its arrays exist:
// the run ends at once with exit status 255 and an error that names the setting behind it, the
// node count, the memory it would need and the limit, instead of exhausting the memory or
// overflowing a count.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"

namespace {

// Mesh steps of the user quality with a growth of 1.5 and three cells per layer; the steps of
// each case follow.
std::vector<std::string> UserMesh(std::vector<std::string> steps) {
  steps.insert(steps.begin(),
               {"Bulk.Mesh.Quality='user'", "Bulk.Mesh.inflation=1.5", "Bulk.Mesh.resolution=3"});
  return steps;
}

// Sizes the device models accept (Domain.Wz up to 10 cm, the widths up to 10 m) still make meshes
// of any size with steps fine enough: each is refused at the axis or the product that first
// passes the limit, with the memory the mesh would need.
TEST(MeshRefusal, HugeMeshesNameTheSettingTheCountAndTheLimit) {
  struct Case {
    const char* example;
    std::vector<std::string> settings;
    std::string start;  // the error up to the limit, which depends on the machine
    std::string end;
    const char* why;
  };
  const Case cases[] = {
      {"LightJV1D", UserMesh({"Bulk.Mesh.dzmin=1e-300", "Bulk.Mesh.dzmax=1e-300"}),
       "the bulk mesh along Domain.Wz (180 um with Bulk.Mesh.Quality 'user') would need 9.0e+301 nodes and "
       "about ",
       " per node (the quasi-neutral model in 1-D); reduce Domain.Wz or choose a coarser Bulk.Mesh.Quality",
       "1-D: the depth of the quasi-neutral bulk"},
      {"LocalRearContact2D",
       UserMesh(
           {"Bulk.Mesh.dzmin=0.1", "Bulk.Mesh.dzmax=10", "Bulk.Mesh.dxmin=1e-300", "Bulk.Mesh.dxmax=1e-300"}),
       "the bulk mesh along Domain.Wx (500 um with Bulk.Mesh.Quality 'user') would need 2.0e+301 nodes and "
       "about ",
       " per node (the quasi-neutral model in 2-D); reduce Domain.Wx", "2-D: the lateral axis"},
      {"PointContacts3D",
       UserMesh({"Bulk.Mesh.dzmin=0.5", "Bulk.Mesh.dzmax=10", "Bulk.Mesh.dxmin=2", "Bulk.Mesh.dxmax=10",
                 "Bulk.Mesh.dymin=1e-300", "Bulk.Mesh.dymax=1e-300"}),
       "the bulk mesh along Domain.Wy (200 um with Bulk.Mesh.Quality 'user') would need 7.0e+301 nodes and "
       "about ",
       " per node (the quasi-neutral model in 3-D); reduce Domain.Wy", "3-D: the second lateral axis"},
      {"PointContacts3D",
       UserMesh({"Bulk.Mesh.dzmin=0.5", "Bulk.Mesh.dzmax=10", "Bulk.Mesh.dxmin=0.005",
                 "Bulk.Mesh.dxmax=0.005", "Bulk.Mesh.dymin=0.005", "Bulk.Mesh.dymax=0.005"}),
       "the bulk mesh of 40 x 28070 x 28070 nodes (from Domain.Wz, Domain.Wx and Domain.Wy with "
       "Bulk.Mesh.Quality) would need 31,516,996,000 nodes and about 180341.7 GiB of memory, more than the ",
       "; reduce the domain", "3-D: every axis fits, their product does not (and overflows an int)"},
      {"PointContacts3D",
       UserMesh({"Bulk.Mesh.dzmin=0.5", "Bulk.Mesh.dzmax=10", "Bulk.Mesh.dxmin=0.1", "Bulk.Mesh.dxmax=0.1",
                 "Bulk.Mesh.dymin=0.1", "Bulk.Mesh.dymax=0.1"}),
       "the bulk mesh of 40 x 1442 x 1442 nodes (from Domain.Wz, Domain.Wx and Domain.Wy with "
       "Bulk.Mesh.Quality) would need 83,174,560 nodes and about 475.9 GiB of memory, more than the ",
       " KiB per node (the quasi-neutral model in 3-D); reduce the domain",
       "3-D: within the solver's indices, beyond the memory of any machine that runs the tests"},
      {"DetailedPn1D", UserMesh({"Bulk.Mesh.dzmin=1e-300", "Bulk.Mesh.dzmax=1e-300"}),
       "the detailed mesh of Domain.Wz (180 um) would need 1.8e+302 nodes and about ",
       " per node (the detailed model in 1-D); reduce Domain.Wz or choose a coarser Bulk.Mesh.Quality",
       "1-D detailed cell"},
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
    // The limit of the process: its physical memory, or its address-space limit under ulimit -v.
    EXPECT_NE(error.find(" left to this process "), std::string::npos) << error;
    EXPECT_NE(error.find(c.end), std::string::npos) << error;
    // The run had begun its results file: it stands, with no point and the refusal as its error.
    const ResultsFileReader file(dir + "run_results.h5");
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
    EXPECT_EQ(file.IntAttribute("/", "PointsSaved"), 0);
    EXPECT_EQ(file.TextAttribute("/", "StopError"), error);
  }
}

}  // namespace
