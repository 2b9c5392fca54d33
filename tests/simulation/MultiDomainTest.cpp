// Multi-domain devices end to end: the shipped two-dimensional cross-section with a local rear
// contact (LocalRearContact2D, on a coarse mesh, one operating point) split into weighted
// sub-domains by a sub-domain table that the test fills in, as the full-cell syntax fills it.
// A sub-domain with an east inset is a narrower cut of the same cross-section, so it must
// behave like the single-domain device of that width: the device is checked against single
// domains, not against its own sums.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "settings/FeatureGeometry.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "simulation/CollectPointResults.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/RunContext.h"
#include "simulation/SearchVintern.h"
#include "simulation/SolveSolutionType.h"
#include "simulation/SweepFixture.h"

namespace {

constexpr double kUm = 1e-4;      // cm
constexpr double kWidth = 500.0;  // um, Domain.Wx of the example
constexpr double kVintern = 0.6;  // V, near the maximum power point of the example

// One row of the sub-domain table; insets in um. Every sub-domain keeps the west edge, where
// the front finger and its terminal lie, so that each one has contacts of both polarities.
struct SubDomain {
  std::string name;
  double weight;
  double eastInset;
};

void SetTable(SettingsClass& s, const std::vector<SubDomain>& rows, int reference = -1) {
  s.multiDomain = true;
  s.subDomainCount = static_cast<std::int32_t>(rows.size());
  s.subDomainNames.clear();
  s.subDomainWeights.clear();
  for (std::vector<double>& insets : s.domainSideOffsets) insets.assign(rows.size(), 0.0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    s.subDomainNames.push_back(rows[i].name);
    s.subDomainWeights.push_back(rows[i].weight);
    s.domainSideOffsets[FeatureGeometry::kEast][i] = rows[i].eastInset * kUm;
  }
  s.edgeLossReferenceDomain = reference;
}

// A wide sub-domain (the whole cross-section) and a narrow one (its western half).
const std::vector<SubDomain> kWideAndNarrow = {{"wide", 0.75, 0.0}, {"narrow", 0.25, 250.0}};

// A shipped example (by default the 2-D cross-section) on a coarse mesh, as a single operating
// point, meshed into `domain`.
struct Device {
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() { domain.Destroy(); }

  // Reads the example with the test's lines; false (the test failed) when it cannot be read.
  bool Read(const std::vector<std::string>& extra = {}, const std::string& example = "LocalRearContact2D") {
    std::vector<std::string> lines = {
        "Bulk.Mesh.Quality = 'coarse';",          "Solver.SolutionType = 'single JV-point';",
        "Solver.SingleJVPoint.Type = 'Vintern';", "Solver.SingleJVPoint.Vintern = 0.6;",
        "Solver.Illumination.Enable = 1;",
    };
    lines.insert(lines.end(), extra.begin(), extra.end());
    RunContext context;
    ReadExample(s, context, lines, example);
    return !::testing::Test::HasFatalFailure();
  }
  // Meshes the device; false (the test failed) when the meshing reports an error.
  bool Mesh() {
    const ErrorClass meshed = domain.MeshDomain(s);
    EXPECT_FALSE(meshed.hasErrors) << FirstError(meshed);
    return !meshed.hasErrors;
  }
  // Solves the operating point at `vintern`; false (the test failed) on an error.
  bool SolveAt(double vintern) {
    domain.vintern = vintern;
    domain.initialisation = true;
    const ErrorClass solved = domain.SolveOperatingPoint();
    EXPECT_FALSE(solved.hasErrors) << FirstError(solved);
    return !solved.hasErrors;
  }
  // The solver initialisation of the solution type (optical properties, curve vectors); false
  // (the test failed) on an error.
  bool Prepared() {
    const ErrorClass prepared = InitializeSolver(domain);
    EXPECT_FALSE(prepared.hasErrors) << FirstError(prepared);
    return !prepared.hasErrors;
  }
  // A whole device: read, meshed and solved at `vintern`.
  bool Solved(const std::vector<std::string>& extra, double vintern) {
    return Read(extra) && Mesh() && Prepared() && SolveAt(vintern);
  }

  SettingsClass s;
  DomainClass domain;
};

TEST(MultiDomainMeshing, EverySubDomainIsMeshedWithItsWeightAndTheMeshSizeIsTheirSum) {
  Device device;
  ASSERT_TRUE(device.Read());
  SetTable(device.s, kWideAndNarrow);
  ASSERT_TRUE(device.Mesh());
  DomainClass& d = device.domain;
  ASSERT_EQ(d.domainMeshes.size(), 2u);
  EXPECT_EQ(d.domainCount, 2);
  EXPECT_EQ(d.domainSolvers.size(), 2u);
  EXPECT_EQ(d.domainGenerationOptics.size(), 2u);
  double weights = 0.0;
  std::int32_t nodes = 0;
  for (std::size_t i = 0; i < kWideAndNarrow.size(); ++i) {
    SCOPED_TRACE(kWideAndNarrow[i].name);
    const BulkMeshClass& mesh = *d.domainMeshes[i];
    EXPECT_EQ(mesh.domainIndex, static_cast<std::int32_t>(i));
    EXPECT_EQ(mesh.domainWeight, kWideAndNarrow[i].weight);
    // The mesh's lateral axis (its second) spans Domain.Wx less the insets.
    EXPECT_NEAR(mesh.wy, (kWidth - kWideAndNarrow[i].eastInset) * kUm, 1e-12);
    EXPECT_TRUE(mesh.contacted);
    weights += mesh.domainWeight;
    nodes += mesh.nodeCount;
  }
  EXPECT_DOUBLE_EQ(weights, 1.0);
  EXPECT_EQ(d.meshSize, nodes);
  EXPECT_EQ(d.mainMesh->nodeCount, nodes);
  // The device's area is Domain.Wx times 1 cm along the Y direction a 2-D device lacks.
  EXPECT_NEAR(d.cellArea, kWidth * kUm * 1.0, 1e-15);

  // The narrow sub-domain is the cross-section cut at 250 um: meshed as the single device of
  // that width.
  Device narrow;
  ASSERT_TRUE(narrow.Read({"Domain.Wx = 250;"}));
  ASSERT_TRUE(narrow.Mesh());
  EXPECT_EQ(d.domainMeshes[1]->nodeCount, narrow.domain.meshSize);
}

TEST(MultiDomainMeshing, EverySweepPointMeshesAfreshAfterTheTearDownOfTheLast) {
  Device device;
  ASSERT_TRUE(device.Read());
  SetTable(device.s, kWideAndNarrow, 0);
  std::vector<double> jterm;
  for (int point = 0; point < 3; ++point) {
    SCOPED_TRACE(point);
    ASSERT_TRUE(device.Mesh());
    ASSERT_TRUE(device.Prepared());
    ASSERT_TRUE(device.SolveAt(kVintern));
    jterm.push_back(device.domain.jterm);
    device.domain.Destroy();
    // Nothing of the point is left: no sub-domain mesh, solver or optics.
    EXPECT_TRUE(device.domain.domainMeshes.empty());
    EXPECT_TRUE(device.domain.domainSolvers.empty());
    EXPECT_TRUE(device.domain.domainGenerationOptics.empty());
    EXPECT_EQ(device.domain.mainMesh, nullptr);
  }
  // The same device at every point.
  EXPECT_DOUBLE_EQ(jterm[1], jterm[0]);
  EXPECT_DOUBLE_EQ(jterm[2], jterm[0]);
}

TEST(MultiDomainMeshing, LuminescenceGetsOneOpticsPerSubDomain) {
  Device device;
  ASSERT_TRUE(device.Read(
      {"Solver.Luminescence.Enable = 1;", "Optical.Luminescence.Type = 'local-lumped';",
       "Optical.Luminescence.Scale = 1;", "Optical.Luminescence.OpticsAcceptanceAngle = 30;",
       "Optical.Luminescence.OpticsTransmission.Type = 'const';",
       "Optical.Luminescence.OpticsTransmission.Const = 1;", "Optical.Luminescence.SensorEQE.Type = 'const';",
       "Optical.Luminescence.SensorEQE.Const = 1;", "Optical.Luminescence.DetectionSide = 'front';",
       "Optical.Luminescence.WavelengthRange = [900:100:1200];"}));
  SetTable(device.s, kWideAndNarrow);
  ASSERT_TRUE(device.Mesh());
  DomainClass& d = device.domain;
  ASSERT_EQ(d.domainLuminescenceOptics.size(), 2u);
  for (const auto& optics : d.domainLuminescenceOptics) {
    EXPECT_TRUE(optics->created);
    EXPECT_FALSE(optics->verbose);
  }
  // The domain-level optics serve a single domain only.
  EXPECT_FALSE(d.luminescenceOptics.created);
  d.Destroy();
  EXPECT_TRUE(d.domainLuminescenceOptics.empty());
}

TEST(MultiDomainMeshing, TheCloudPreparationCountsTheSubDomainNodesAndCreatesNothingElse) {
  Device full;
  ASSERT_TRUE(full.Read());
  SetTable(full.s, kWideAndNarrow);
  ASSERT_TRUE(full.Mesh());
  Device counted;
  ASSERT_TRUE(counted.Read());
  SetTable(counted.s, kWideAndNarrow);
  counted.s.cloudPreparation = true;
  ASSERT_TRUE(counted.Mesh());
  EXPECT_EQ(counted.domain.meshSize, full.domain.meshSize);
  EXPECT_EQ(counted.domain.domainMeshes.size(), 2u);
  EXPECT_TRUE(counted.domain.domainSolvers.empty());
  EXPECT_TRUE(counted.domain.domainGenerationOptics.empty());
  counted.domain.Destroy();
  EXPECT_TRUE(counted.domain.domainMeshes.empty());
  EXPECT_EQ(counted.domain.mainMesh, nullptr);
}

TEST(MultiDomainMeshing, ThreeDimensionalSubDomainsSpanTheDomainLessTheirInsetsInXAndY) {
  // The shipped 3-D unit cell (200 x 200 um, a front finger along Y at the west edge with its
  // terminal at the north end, a rear point contact in the middle) cut like the full cell's
  // three sub-domains: the whole cell, one without its eastern and southern strips, one
  // without its eastern strip only. Insets in um: west, east, south, north.
  struct Cut {
    const char* name;
    double weight;
    double west, east, south, north;
  };
  const Cut cuts[] = {{"inner_domain", 0.5, 0, 0, 0, 0},
                      {"edge_domain_1", 0.3, 0, 50, 60, 0},
                      {"edge_domain_2", 0.2, 0, 60, 0, 0}};
  constexpr double kSide = 200.0;  // um, Domain.Wx and Domain.Wy
  Device device;
  ASSERT_TRUE(device.Read({}, "PointContacts3D"));
  SettingsClass& s = device.s;
  s.multiDomain = true;
  s.subDomainCount = 3;
  s.subDomainNames.clear();
  s.subDomainWeights.clear();
  for (std::vector<double>& insets : s.domainSideOffsets) insets.assign(3, 0.0);
  for (std::size_t i = 0; i < 3; ++i) {
    s.subDomainNames.push_back(cuts[i].name);
    s.subDomainWeights.push_back(cuts[i].weight);
    s.domainSideOffsets[FeatureGeometry::kWest][i] = cuts[i].west * kUm;
    s.domainSideOffsets[FeatureGeometry::kEast][i] = cuts[i].east * kUm;
    s.domainSideOffsets[FeatureGeometry::kSouth][i] = cuts[i].south * kUm;
    s.domainSideOffsets[FeatureGeometry::kNorth][i] = cuts[i].north * kUm;
  }
  s.edgeLossReferenceDomain = 0;
  ASSERT_TRUE(device.Mesh());
  const DomainClass& d = device.domain;
  ASSERT_EQ(d.domainMeshes.size(), 3u);
  std::int32_t nodes = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(cuts[i].name);
    const BulkMeshClass& mesh = *d.domainMeshes[i];
    // The mesh's second axis runs along Domain.Wx, its third along Domain.Wy, in the device's
    // coordinates.
    ASSERT_FALSE(mesh.yFace.empty());
    ASSERT_FALSE(mesh.zFace.empty());
    EXPECT_NEAR(mesh.yFace.front(), cuts[i].west * kUm, 1e-12);
    EXPECT_NEAR(mesh.yFace.back(), (kSide - cuts[i].east) * kUm, 1e-12);
    EXPECT_NEAR(mesh.zFace.front(), cuts[i].south * kUm, 1e-12);
    EXPECT_NEAR(mesh.zFace.back(), (kSide - cuts[i].north) * kUm, 1e-12);
    EXPECT_NEAR(mesh.cellArea,
                (kSide - cuts[i].west - cuts[i].east) * (kSide - cuts[i].south - cuts[i].north) * kUm * kUm,
                1e-15);
    nodes += mesh.nodeCount;
  }
  EXPECT_EQ(d.meshSize, nodes);
  EXPECT_NEAR(d.cellArea, kSide * kSide * kUm * kUm, 1e-15);
}

TEST(MultiDomainMeshing, BadSubDomainTablesAreRefusedByTheMeshingAndTheResultsWriter) {
  struct Case {
    const char* why;
    std::function<void(SettingsClass&)> change;
    std::string error;
  };
  const Case cases[] = {
      {"negative weight",
       [](SettingsClass& s) {
         s.subDomainWeights = {1.1, -0.1};
       },
       "sub-domain 'narrow' has the weight -0.1 (SubDomainWeights), below 0: the edge distances are too wide "
       "for the cell size"},
      {"insets that meet",
       [](SettingsClass& s) { s.domainSideOffsets[FeatureGeometry::kEast][1] = 500 * kUm; },
       "sub-domain 'narrow' is empty along Domain.Wx (500 um): its west inset 0 um and east inset 500 um "
       "leave "
       "no width; the edge distances are too wide for the cell size"},
      {"insets that cross",
       [](SettingsClass& s) { s.domainSideOffsets[FeatureGeometry::kWest][0] = 600 * kUm; },
       "sub-domain 'wide' is empty along Domain.Wx (500 um): its west inset 600 um and east inset 0 um leave "
       "no width; the edge distances are too wide for the cell size"},
      {"an inset outside the domain",
       [](SettingsClass& s) { s.domainSideOffsets[FeatureGeometry::kEast][0] = -10 * kUm; },
       "sub-domain 'wide' is empty along Domain.Wx (500 um): its west inset 0 um and east inset -10 um leave "
       "no width; the edge distances are too wide for the cell size"},
      {"weights that miss 1",
       [](SettingsClass& s) {
         s.subDomainWeights = {0.5, 0.4};
       },
       "internal: the sub-domain weights sum to 0.9, not 1"},
      {"a list too short", [](SettingsClass& s) { s.subDomainNames.pop_back(); },
       "internal: the sub-domain names, weights and side insets must hold one entry per sub-domain (2)"},
      {"no sub-domain", [](SettingsClass& s) { s.subDomainCount = 0; },
       "internal: a multi-domain device needs at least one sub-domain, SubDomainCount is 0"},
      {"a reference beyond the table", [](SettingsClass& s) { s.edgeLossReferenceDomain = 2; },
       "internal: EdgeLossReferenceDomain 2 names no sub-domain (0 to 1, or -1 for none)"},
      {"two equal names",
       [](SettingsClass& s) {
         s.subDomainNames = {"wide", "wide"};
       },
       "internal: the sub-domain name 'wide' can not name a group of the results file"},
      {"a name with a path separator", [](SettingsClass& s) { s.subDomainNames[0] = "inner/edge"; },
       "internal: the sub-domain name 'inner/edge' can not name a group of the results file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Device device;
    ASSERT_TRUE(device.Read());
    SetTable(device.s, kWideAndNarrow);
    c.change(device.s);
    const ErrorClass meshed = device.domain.MeshDomain(device.s);
    ASSERT_EQ(meshed.errors.size(), 1u) << FirstError(meshed);
    EXPECT_EQ(meshed.errors.front(), c.error);
    EXPECT_TRUE(device.domain.domainMeshes.empty());

    PostProcessingClass writer;
    device.s.settingsFile = ::testing::TempDir() + "multidomain_refused.m";
    const ErrorClass initialized = writer.Initialize(device.s);
    ASSERT_EQ(initialized.errors.size(), 1u) << FirstError(initialized);
    EXPECT_EQ(initialized.errors.front(), c.error);
  }
}

// Relative agreement of two current densities that come from the same solves: rounding only.
constexpr double kSameSolves = 1e-12;

TEST(MultiDomainPhysics, IdenticalSubDomainsGiveTheSingleDomainDevice) {
  Device single;
  ASSERT_TRUE(single.Solved({}, kVintern));
  for (const double w : {0.3, 0.5, 0.9}) {
    SCOPED_TRACE(w);
    Device multi;
    ASSERT_TRUE(multi.Read());
    SetTable(multi.s, {{"first", w, 0.0}, {"second", 1.0 - w, 0.0}});
    ASSERT_TRUE(multi.Mesh());
    ASSERT_TRUE(multi.Prepared());
    ASSERT_TRUE(multi.SolveAt(kVintern));
    const DomainClass& a = single.domain;
    const DomainClass& b = multi.domain;
    EXPECT_NEAR(b.jterm, a.jterm, kSameSolves * std::fabs(a.jterm));
    EXPECT_NEAR(b.cellCurrent, a.cellCurrent, kSameSolves * std::fabs(a.cellCurrent));
    EXPECT_NEAR(b.totalGenerationCurrent, a.totalGenerationCurrent, kSameSolves * a.totalGenerationCurrent);
    EXPECT_NEAR(b.cellArea, a.cellArea, 1e-15);
    EXPECT_NEAR(b.deltanAvg, a.deltanAvg, kSameSolves * a.deltanAvg);
    EXPECT_EQ(b.meshSize, 2 * a.meshSize);
  }
}

TEST(MultiDomainPhysics, TheTerminalCurrentIsTheWeightedSumOfTheSubDomainCurrents) {
  // Each sub-domain alone: the single devices of its width.
  Device wide;
  ASSERT_TRUE(wide.Solved({}, kVintern));
  Device narrow;
  ASSERT_TRUE(narrow.Solved({"Domain.Wx = 250;"}, kVintern));
  // The two widths differ in their share of rear contact and finger: different current
  // densities, so that the weights show.
  ASSERT_GT(std::fabs(wide.domain.jterm - narrow.domain.jterm), 1e-4 * std::fabs(wide.domain.jterm));

  Device multi;
  ASSERT_TRUE(multi.Read());
  SetTable(multi.s, kWideAndNarrow);
  ASSERT_TRUE(multi.Mesh());
  ASSERT_TRUE(multi.Prepared());
  ASSERT_TRUE(multi.SolveAt(kVintern));
  const double w0 = kWideAndNarrow[0].weight;
  const double w1 = kWideAndNarrow[1].weight;
  // The narrow sub-domain and the narrow device are the same mesh and equations.
  const double expected = w0 * wide.domain.jterm + w1 * narrow.domain.jterm;
  EXPECT_NEAR(multi.domain.jterm, expected, 1e-9 * std::fabs(expected));
  const double generation =
      w0 * wide.domain.totalGenerationCurrent + w1 * narrow.domain.totalGenerationCurrent;
  EXPECT_NEAR(multi.domain.totalGenerationCurrent, generation, 1e-9 * generation);
  // The terminal current is the device's current density over the whole device's area.
  EXPECT_NEAR(multi.domain.iterm, expected * kWidth * kUm, 1e-9 * std::fabs(expected * kWidth * kUm));
}

}  // namespace

namespace {

// A parabola of power over the internal voltage, W/cm2: its largest value lies at 0.6 V.
double ReferencePower(double v) { return 0.02 - 0.5 * (v - 0.6) * (v - 0.6); }

TEST(EdgeLoss, IsTheReferenceSubDomainsMaximumPowerLessTheDevicesAndNeedsItsCurve) {
  struct Case {
    const char* why;
    bool multiDomain;
    int reference;
    bool matchingCurve;
    double edgeLoss;  // W/cm2, expected; 7 the value left in place
    std::string error;
  };
  const Case cases[] = {
      {"the reference sub-domain's maximum less the device's", true, 0, true, 0.02 - 0.019, ""},
      {"no reference sub-domain", true, -1, true, 7.0, ""},
      {"a single domain", false, 0, true, 7.0, ""},
      {"a power curve that misses points", true, 0, false, 7.0,
       "internal: the edge loss needs one reference-domain power per solved point (6 powers, 7 internal "
       "voltages)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.edgeLossReferenceDomain = c.reference;
    DomainClass domain;
    domain.settings = &s;
    domain.multiDomain = c.multiDomain;
    domain.edgeLoss = 7.0;
    domain.pmax = 0.019;
    domain.vterm = 0.59;
    // A search solved 0.6 V twice: the voltages are not unique.
    domain.vinternCurve = {0.5, 0.55, 0.6, 0.62, 0.65, 0.6, 0.7};
    for (const double v : domain.vinternCurve) domain.referencePowerCurve.push_back(ReferencePower(v));
    if (!c.matchingCurve) domain.referencePowerCurve.pop_back();
    const ErrorClass status = ComputeEdgeLoss(domain);
    if (!c.error.empty()) {
      ASSERT_EQ(status.errors.size(), 1u);
      EXPECT_EQ(status.errors.front(), c.error);
    } else {
      EXPECT_FALSE(status.hasErrors) << FirstError(status);
    }
    // The maximiser stops within 1 mV of the top, where the parabola is 5e-7 W/cm2 lower; the
    // spline through seven points of a parabola is near it.
    EXPECT_NEAR(domain.edgeLoss, c.edgeLoss, 2e-6);
    // The figures of the device stay.
    EXPECT_EQ(domain.pmax, 0.019);
    EXPECT_EQ(domain.vterm, 0.59);
  }
}

TEST(EdgeLoss, IsWhatTheEdgesCostAgainstTheReferenceSubDomainAtTheMaximumPowerPoint) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the maximum-power point", {"Solver.SingleJVPoint.Type = 'MPP';"}},
      {"the light JV-curve", {"Solver.SolutionType = 'light JV-curve';"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The reference sub-domain alone: the whole cross-section as a single device.
    Device wide;
    ASSERT_TRUE(wide.Read(c.lines));
    ASSERT_TRUE(wide.Mesh());
    ASSERT_TRUE(wide.Prepared());
    ErrorClass status = SolveSolutionType(wide.domain);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);

    Device multi;
    ASSERT_TRUE(multi.Read(c.lines));
    SetTable(multi.s, kWideAndNarrow, 0);
    ASSERT_TRUE(multi.Mesh());
    ASSERT_TRUE(multi.Prepared());
    status = SolveSolutionType(multi.domain);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // One reference power per solved point.
    EXPECT_EQ(multi.domain.referencePowerCurve.size(), multi.domain.vinternCurve.size());
    const double expected = wide.domain.pmax - multi.domain.pmax;
    // The narrow half is the worse cell (about 0.3 mW/cm2 of 23 here), so the edges cost power.
    EXPECT_GT(expected, 0.005 * wide.domain.pmax);
    // Both maxima are found to 1e-4 of the power: the device's by its search, the reference's
    // on the spline through the device's points.
    EXPECT_NEAR(multi.domain.edgeLoss, expected, 1e-4 * wide.domain.pmax);
  }
}

}  // namespace

namespace {

// The road of one sweep point through the results writer, as the start-up and the sweep driver
// take it: the writer initialised, the device meshed and solved, its results collected and
// saved. The status of the first step that failed.
ErrorClass SolveAndSave(Device& device, PostProcessingClass& writer) {
  writer.saveAfterEachPoint = true;
  ErrorClass status = writer.Initialize(device.s);
  if (status.hasErrors) return status;
  status = device.domain.MeshDomain(device.s);
  if (!status.hasErrors) status = InitializeSolver(device.domain);
  if (!status.hasErrors) status = SolveSolutionType(device.domain);
  std::ostringstream console;
  if (!status.hasErrors) status = CollectPointResults(device.domain, writer.Record(), console);
  if (!status.hasErrors) status = writer.SaveSweepPoint(writer.Record());
  return status;
}

TEST(MultiDomainResults, TheSubDomainsTheirWeightsAndTheirOwnTablesAreInTheResultsFile) {
  Device multi;
  ASSERT_TRUE(multi.Read());
  SetTable(multi.s, kWideAndNarrow, 0);
  PostProcessingClass writer;
  writer.spatialRequested = true;
  ErrorClass status = SolveAndSave(multi, writer);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);

  ResultsFileReader file(writer.FileName());
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(file.IntAttribute("/SubDomains", "NSubDomain"), 2);
  EXPECT_EQ(file.IntAttribute("/SubDomains", "EdgeLossReferenceDomain"), 0);
  EXPECT_EQ(file.IntAttribute("/Spatial", "isMultiDomain"), 1);
  double weights = 0.0;
  double jgen = 0.0;
  double nodes = 0.0;
  for (std::size_t i = 0; i < kWideAndNarrow.size(); ++i) {
    const std::string& name = kWideAndNarrow[i].name;
    SCOPED_TRACE(name);
    EXPECT_EQ(file.TextAttribute("/SubDomains", "SubDomain" + std::to_string(i)), name);
    const std::string group = "/SubDomains/" + name;
    EXPECT_EQ(file.IntAttribute(group, "Index"), static_cast<int>(i));
    const double weight = file.DoubleAttribute(group, "Weight");
    EXPECT_EQ(weight, kWideAndNarrow[i].weight);
    weights += weight;
    // Each sub-domain's own generation, before the weighted sum.
    const std::vector<double> own = file.Doubles(group + "/CLA/Jgen");
    ASSERT_EQ(own.size(), 1u);
    jgen += weight * own[0];
    // Its grid in the device's coordinates: X from the west edge to Domain.Wx less the east inset.
    const std::string spatial = "/Spatial/" + name;
    const std::vector<double> xFace = file.Doubles(spatial + "/XFace");
    ASSERT_FALSE(xFace.empty());
    EXPECT_NEAR(xFace.front(), 0.0, 1e-12);
    EXPECT_NEAR(xFace.back(), (kWidth - kWideAndNarrow[i].eastInset) * kUm, 1e-12);
    nodes += static_cast<double>(file.Doubles(spatial + "/Z").size() * file.Doubles(spatial + "/X").size());
    EXPECT_TRUE(file.Exists(spatial + "/BoundaryFeatures/Front"));
  }
  EXPECT_DOUBLE_EQ(weights, 1.0);
  const std::vector<double> total = file.Doubles("/CLA/Jgen");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_NEAR(total[0], jgen, 1e-12 * jgen);
  const std::vector<double> meshSize = file.Doubles("/Scalars/MeshSize");
  ASSERT_EQ(meshSize.size(), 1u);
  EXPECT_EQ(meshSize[0], nodes);
  // The device's terminal current density is the one reported.
  const std::vector<double> jterm = file.Doubles("/Scalars/Jterm");
  ASSERT_EQ(jterm.size(), 1u);
  EXPECT_NEAR(jterm[0], 1000.0 * multi.domain.jterm, 1e-12 * std::fabs(jterm[0]));

  // The spreadsheet of the run reads the device's entries back.
  status = writer.WriteXlsResults(multi.s);
  EXPECT_FALSE(status.hasErrors) << FirstError(status);
}

TEST(MultiDomainResults, WithoutSpatialOutputTheSubDomainTablesAreWrittenAlone) {
  Device multi;
  ASSERT_TRUE(multi.Read());
  SetTable(multi.s, kWideAndNarrow);
  PostProcessingClass writer;
  writer.spatialRequested = false;
  const ErrorClass status = SolveAndSave(multi, writer);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ResultsFileReader file(writer.FileName());
  ASSERT_TRUE(file.Valid());
  EXPECT_FALSE(file.Exists("/Spatial"));
  EXPECT_EQ(file.IntAttribute("/SubDomains", "EdgeLossReferenceDomain"), -1);
  for (const SubDomain& row : kWideAndNarrow) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(file.Doubles("/SubDomains/" + row.name + "/CLA/Jgen").size(), 1u);
    EXPECT_TRUE(file.Exists("/SubDomains/" + row.name + "/FELA"));
  }
  const std::vector<double> meshSize = file.Doubles("/Scalars/MeshSize");
  ASSERT_EQ(meshSize.size(), 1u);
  EXPECT_EQ(meshSize[0], multi.domain.meshSize);
  // Without a reference sub-domain there is no edge loss to report.
  EXPECT_FALSE(file.Exists("/Scalars/EdgeLoss"));
}

TEST(MultiDomainResults, TheMaximumPowerPointReportsTheEdgeLoss) {
  Device multi;
  ASSERT_TRUE(multi.Read({"Solver.SingleJVPoint.Type = 'MPP';"}));
  SetTable(multi.s, kWideAndNarrow, 0);
  PostProcessingClass writer;
  const ErrorClass status = SolveAndSave(multi, writer);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ResultsFileReader file(writer.FileName());
  ASSERT_TRUE(file.Valid());
  const std::vector<double> edgeLoss = file.Doubles("/Scalars/EdgeLoss");
  ASSERT_EQ(edgeLoss.size(), 1u);
  EXPECT_EQ(file.Unit("/Scalars/EdgeLoss"), "mW/cm2");
  EXPECT_NEAR(edgeLoss[0], 1000.0 * multi.domain.edgeLoss, 1e-12);
  // The narrow half is the worse cell: the edges cost power.
  EXPECT_GT(edgeLoss[0], 0.0);
}

TEST(MultiDomainResults, ASweepPointWithOtherSubDomainsThanTheResultsFileIsRefused) {
  struct Case {
    const char* why;
    bool recordMultiDomain;
    int recordDomains;
    std::string error;
  };
  const Case cases[] = {
      {"a single-domain results file", false, 0,
       "the sub-domains of a multi-domain device must be the same at every sweep point: this point has 2, "
       "the "
       "results file 0 (do not sweep settings that change FullCellDomainType or the shingles)"},
      {"three sub-domains in the results file", true, 3,
       "the sub-domains of a multi-domain device must be the same at every sweep point: this point has 2, "
       "the "
       "results file 3 (do not sweep settings that change FullCellDomainType or the shingles)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Device multi;
    ASSERT_TRUE(multi.Read());
    SetTable(multi.s, kWideAndNarrow);
    ASSERT_TRUE(multi.Mesh());
    ResultsClass record;
    record.isMultiDomain = c.recordMultiDomain;
    record.domainCount = c.recordDomains;
    std::ostringstream console;
    const ErrorClass status = CollectPointResults(multi.domain, record, console);
    ASSERT_EQ(status.errors.size(), 1u);
    EXPECT_EQ(status.errors.front(), c.error);
    EXPECT_FALSE(record.isCollected);
  }
}

}  // namespace
