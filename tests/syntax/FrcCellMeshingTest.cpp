// The geometry the front and rear contact unit cell syntax derives, seen where it ends up: the
// built program meshes the shipped example and the boundary features in its results file cover
// the fractions of the front and rear that the cell's widths and pitches design.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"
#include "syntax/MeshExample.h"

namespace {

struct Coverage {
  double fraction = 0.0;   // covered width over the cell width
  double tolerance = 0.0;  // the widest mesh cell at an edge of the covered part, over the width
};

// The part of the side that the cells flagged non-zero cover, from the face positions.
Coverage Covered(const std::vector<double>& faces, const std::vector<double>& flags) {
  Coverage c;
  const double width = faces.back() - faces.front();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const double cell = faces[i + 1] - faces[i];
    if (flags[i] != 0.0) c.fraction += cell / width;
    const bool edge = (i > 0 && (flags[i - 1] != 0.0) != (flags[i] != 0.0)) ||
                      (i + 1 < flags.size() && (flags[i + 1] != 0.0) != (flags[i] != 0.0));
    if (edge) c.tolerance = std::max(c.tolerance, cell / width);
  }
  return c;
}

TEST(FrcCellMeshing, FeaturesCoverTheFractionsTheCellDesigns) {
  ProcessRun run;
  const std::string dir = MeshExample("FrcUnitCellLines2D", run);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

  ResultsFileReader file(dir + "cell_results.h5");
  ASSERT_TRUE(file.Valid());
  const std::vector<double> faces = file.Doubles("/Spatial/XFace");
  ASSERT_GT(faces.size(), 2u);
  // The unit cell is half the least common multiple of the 1000 um and 500 um pitches.
  EXPECT_NEAR(faces.back() - faces.front(), 0.05, 1e-9);
  struct Case {
    const char* dataset;
    double designed;
    const char* why;
  };
  const Case cases[] = {
      {"/Spatial/BoundaryFeatures/Front/Metal", 20.0 / 500.0, "half a 40 um finger at each front line"},
      {"/Spatial/BoundaryFeatures/Front/Contact", 15.0 / 500.0, "half a 30 um line under it"},
      {"/Spatial/BoundaryFeatures/Rear/Contact", 60.0 / 500.0, "two halves of 60 um lines at both edges"},
      {"/Spatial/BoundaryFeatures/Rear/Metal", 1.0, "a full rear metal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<double> flags = file.Doubles(c.dataset);
    ASSERT_EQ(flags.size() + 1, faces.size());
    const Coverage covered = Covered(faces, flags);
    // A feature covers whole mesh cells, so its edge is known to the width of the cell there.
    EXPECT_NEAR(covered.fraction, c.designed, covered.tolerance + 1e-12);
    EXPECT_LT(covered.tolerance, 0.02);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
