// The bulk mesh presets on whole runs: a 1-D cell gets more nodes at every step up in quality,
// and its light JV figures at "standard" agree with those of the finest preset within the
// tolerances that hold the shipped examples (1 mV, 0.05 mA/cm2, 0.1 % absolute).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

// The node count of the "meshing domain finished, mesh size = N" line, -1 when it is missing.
// Read by hand, not std::regex, which GCC 12 warns about in the sanitizer build.
int MeshSizeOf(const std::string& out) {
  const std::string key = "mesh size = ";
  const std::size_t at = out.find(key);
  if (at == std::string::npos) return -1;
  std::size_t end = at + key.size();
  while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
  if (end == at + key.size()) return -1;
  return std::stoi(out.substr(at + key.size(), end - at - key.size()));
}

struct Figures {
  double voc;  // V
  double jsc;  // mA/cm2
  double ff;   // %
};

}  // namespace

TEST(MeshQualityRun, HigherBulkQualityRefinesAndConverges) {
  struct Case {
    const char* example;
    // Held at one quality in every run, so that only the bulk preset changes.
    std::vector<std::string> fixed;
  };
  const Case cases[] = {
      {"LightJV1D", {}},
      {"DetailedPn1D",
       {"SkinFeature(1).Detailed.Mesh.Quality='standard'",
        "SkinFeature(2).Detailed.Mesh.Quality='standard'"}},
  };
  const char* qualities[] = {"coarse", "standard", "fine", "very-fine"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    int previous = 0;
    std::vector<Figures> figures;
    for (const char* quality : qualities) {
      SCOPED_TRACE(quality);
      std::vector<std::string> extra = c.fixed;
      extra.push_back(std::string("Bulk.Mesh.Quality='") + quality + "'");
      const ExampleRun r = RunExampleWith(c.example, extra, quality);
      ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
      const int nodes = MeshSizeOf(r.run.out);
      EXPECT_GT(nodes, previous);
      previous = nodes;
      const ResultsFileReader file(r.results);
      ASSERT_TRUE(file.Valid());
      figures.push_back({ScalarOf(file, "Voc"), ScalarOf(file, "Jsc"), ScalarOf(file, "FF")});
    }
    const Figures& standard = figures[1];
    const Figures& finest = figures.back();
    EXPECT_NEAR(standard.voc, finest.voc, 1e-3);
    EXPECT_NEAR(standard.jsc, finest.jsc, 0.05);
    EXPECT_NEAR(standard.ff, finest.ff, 0.1);
  }
}
