// Front metal shading in whole runs of the shipped one-dimensional cell made two-dimensional: a
// metal over the whole width shades like a cut of the generation, a shading fraction of 0 gives
// the one-dimensional figures and a tiny one moves them by as little, and a finger's edge moves
// the short-circuit current as smoothly as it moves the generation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

struct Figures {
  double voc = 0.0;   // V
  double jsc = 0.0;   // mA/cm2
  double ff = 0.0;    // %
  double eta = 0.0;   // %
  double jgen = 0.0;  // mA/cm2
};

// LightJV1D with `extra` assignments; fails the calling test when the run does not end well.
Figures RunCell(const std::vector<std::string>& extra, const std::string& tag) {
  const ExampleRun r = RunExampleWith("LightJV1D", extra, tag);
  EXPECT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  // A short-circuit point has no open-circuit voltage, fill factor or efficiency: NaN.
  const auto scalar = [&file](const std::string& name) {
    return file.Exists("/Scalars/" + name) ? ScalarOf(file, name) : std::nan("");
  };
  Figures f;
  f.voc = scalar("Voc");
  f.jsc = scalar("Jsc");
  f.ff = scalar("FF");
  f.eta = scalar("eta");
  const std::vector<double> jgen = file.Doubles("/CLA/Jgen");
  f.jgen = jgen.size() == 1 ? jgen[0] : std::nan("");
  return f;
}

// The cell 500 um wide in two dimensions, every feature over the whole width, with the front
// metal's shading fraction `shading`.
std::vector<std::string> FullWidth(const std::string& shading, std::vector<std::string> more = {}) {
  std::vector<std::string> lines = {"Domain.Dimensions=2",
                                    "Domain.Wx=500",
                                    "Solver.Electrical.MetalModelType='constant-potential'",
                                    "SkinFeature(1).Geometry.Shape='full'",
                                    "SkinFeature(2).Geometry.Shape='full'",
                                    "ContactFeature(1).Geometry.Shape='full'",
                                    "ContactFeature(2).Geometry.Shape='full'",
                                    "MetalFeature(1).Geometry.Shape='full'",
                                    "MetalFeature(2).Geometry.Shape='full'",
                                    "MetalFeature(1).Optical.ShadingFraction=" + shading};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

void ExpectSameFigures(const Figures& a, const Figures& b, double relative, const std::string& what) {
  EXPECT_NEAR(a.voc, b.voc, relative * b.voc) << what;
  EXPECT_NEAR(a.jsc, b.jsc, relative * b.jsc) << what;
  EXPECT_NEAR(a.ff, b.ff, relative * b.ff) << what;
  EXPECT_NEAR(a.eta, b.eta, relative * b.eta) << what;
}

TEST(ShadedCellRun, FullWidthMetalShadesLikeAGenerationCut) {
  const Figures oneD = RunCell({}, "1d");
  const Figures clear = RunCell(FullWidth("0"), "clear");
  const Figures tiny = RunCell(FullWidth("1e-6"), "tiny");
  const Figures shaded = RunCell(FullWidth("0.03"), "shaded");
  const Figures cut = RunCell(FullWidth("0", {"Optical.ScaleGeneration=0.97"}), "cut");

  // A cover that lets everything through is no cover: the one-dimensional cell.
  ExpectSameFigures(clear, oneD, 1e-6, "shading fraction 0");
  EXPECT_NEAR(clear.jgen, oneD.jgen, 1e-9 * oneD.jgen);

  // One part per million less light: one part per million less generation and current, not the
  // near-surface generation moved to the rear.
  EXPECT_NEAR(tiny.jgen / clear.jgen - 1.0, -1e-6, 1e-9);
  EXPECT_NEAR(tiny.jsc / clear.jsc - 1.0, -1e-6, 1e-7);
  EXPECT_NEAR(tiny.voc, clear.voc, 1e-6);

  // 3 % shading of the whole front is 3 % less generation with the same depth profile; the
  // incident power is not cut by the shading, so the efficiency falls by the shaded share as well.
  EXPECT_NEAR(shaded.jgen, 0.97 * clear.jgen, 1e-9 * clear.jgen);
  EXPECT_NEAR(shaded.jgen, cut.jgen, 1e-9 * cut.jgen);
  EXPECT_NEAR(shaded.voc, cut.voc, 1e-6 * cut.voc);
  EXPECT_NEAR(shaded.jsc, cut.jsc, 1e-6 * cut.jsc);
  EXPECT_NEAR(shaded.ff, cut.ff, 1e-6 * cut.ff);
  EXPECT_NEAR(shaded.eta, 0.97 * cut.eta, 1e-6 * cut.eta);
}

TEST(ShadedCellRun, FingerEdgeMovesTheCurrentSmoothly) {
  // An opaque front finger over a 30 um contact line at the west edge, its edge moved a
  // micrometre at a time from 20 to 23 um, past a face of the mesh's lateral cells (near 21.7 um):
  // each step takes the same generation, and the current follows it (the collection beside a
  // finger does not change over a micrometre).
  const auto finger = [](double width) {
    return FullWidth(
        "1", {"ContactFeature(1).Geometry.Shape='rectangle'", "ContactFeature(1).Geometry.PositionX=0",
              "ContactFeature(1).Geometry.PositionY=0", "ContactFeature(1).Geometry.SizeX=30",
              "ContactFeature(1).Geometry.SizeY=1e4", "MetalFeature(1).Geometry.Shape='rectangle'",
              "MetalFeature(1).Geometry.PositionX=0", "MetalFeature(1).Geometry.PositionY=0",
              "MetalFeature(1).Geometry.SizeX=" + std::to_string(width), "MetalFeature(1).Geometry.SizeY=1e4",
              "Solver.SolutionType='single JV-point'", "Solver.SingleJVPoint.Type='Jsc'"});
  };
  // The finger is centred on the west edge: half its width lies in the 500 um of the cell.
  std::vector<Figures> runs;
  for (int width = 40; width <= 46; width += 2)
    runs.push_back(RunCell(finger(width), "w" + std::to_string(width)));
  const double unshaded = runs[0].jgen / (1.0 - 20.0 / 500.0);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const double lostGeneration = runs[i - 1].jgen - runs[i].jgen;
    const double lostCurrent = runs[i - 1].jsc - runs[i].jsc;
    EXPECT_NEAR(lostGeneration, unshaded / 500.0, 1e-6 * unshaded) << "step " << i;
    EXPECT_NEAR(lostCurrent, lostGeneration, 0.02 * lostGeneration) << "step " << i;
  }
}

}  // namespace
