// The geometry the L-shaped FRC syntax builds, seen where it ends up: the built program meshes
// the shipped example and the front metal in its results file covers the area that the L-shaped
// finger and the two busbars design.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"
#include "syntax/MeshExample.h"

namespace {

TEST(LShapedMeshing, FrontMetalCoversTheDesignedArea) {
  ProcessRun run;
  const std::string dir = MeshExample("LShapedCorner3D", run);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

  ResultsFileReader file(dir + "cell_results.h5");
  ASSERT_TRUE(file.Valid());
  const std::vector<double> xf = file.Doubles("/Spatial/XFace");
  const std::vector<double> yf = file.Doubles("/Spatial/YFace");
  const std::vector<double> flags = file.Doubles("/Spatial/BoundaryFeatures/Front/Metal");
  const std::size_t nx = xf.size() - 1;
  const std::size_t ny = yf.size() - 1;
  ASSERT_EQ(flags.size(), nx * ny);
  // The domain is A/2 + P = 1500 um square.
  EXPECT_NEAR(xf.back() - xf.front(), 0.15, 1e-9);
  EXPECT_NEAR(yf.back() - yf.front(), 0.15, 1e-9);

  // Covered area of the cells whose centres the metal covers. Where two neighbouring cells
  // differ, the metal's edge lies between their centres: the face between them is off by at most
  // half the wider cell, over the face's length.
  double covered = 0.0;
  double bound = 0.0;
  const auto flag = [&](std::size_t j, std::size_t i) { return flags[j * nx + i] != 0.0; };
  const auto dx = [&](std::size_t i) { return xf[i + 1] - xf[i]; };
  const auto dy = [&](std::size_t j) { return yf[j + 1] - yf[j]; };
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t i = 0; i < nx; ++i) {
      if (flag(j, i)) covered += dx(i) * dy(j);
      if (i + 1 < nx && flag(j, i) != flag(j, i + 1)) bound += dy(j) * std::max(dx(i), dx(i + 1)) / 2.0;
      if (j + 1 < ny && flag(j, i) != flag(j + 1, i)) bound += dx(i) * std::max(dy(j), dy(j + 1)) / 2.0;
    }
  }
  const double total = 0.15 * 0.15;
  // One L of 50 um arms from its corner at 250 um to the active area's edge at 500 um (two arms
  // of 50 x 275 um sharing a 50 um square), and two 100 um busbars of 600 um sharing a 100 um
  // square: 25000 + 110000 um2 of the 2.25 mm2 corner.
  const double designed = (25000.0 + 110000.0) / 2.25e6;
  EXPECT_NEAR(covered / total, designed, bound / total + 1e-12);

  // Cell by cell: the metal flags a cell exactly when its centre lies in the designed L or on a
  // busbar (x0, x1, y0, y1 in um).
  const double rectangles[][4] = {
      {225, 275, 225, 500}, {225, 500, 225, 275}, {500, 600, 0, 600}, {0, 600, 500, 600}};
  int mismatches = 0;
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t i = 0; i < nx; ++i) {
      const double x = (xf[i] + xf[i + 1]) / 2.0 * 1e4;
      const double y = (yf[j] + yf[j + 1]) / 2.0 * 1e4;
      bool inside = false;
      for (const auto& r : rectangles) inside = inside || (x > r[0] && x < r[1] && y > r[2] && y < r[3]);
      if (inside != flag(j, i)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
