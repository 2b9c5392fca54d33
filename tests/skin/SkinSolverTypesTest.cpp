// The skin solution types and their results: the refusals of settings that leave nothing to
// compute, the single point with and without generation, the splitting sweep's grid and
// records, the skin QE curve of a diffused emitter, and the entries they leave in the record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/CollectPointResults.h"
#include "simulation/DomainClass.h"
#include "simulation/SolveSolutionType.h"
#include "skin/SkinFixture.h"
#include "skin/SkinSolverClass.h"

namespace {

using Codes = SolverSettings;

struct CreatedSkin {
  SettingsClass s;
  SkinSolverClass skin;
  explicit CreatedSkin(const UniformSkin& u = UniformSkin()) {
    ReadSkinSettings(s, Joined(SkinDeviceLines("skin single-point"), UniformLayerLines(u)));
    const ErrorClass status = skin.Create(s, 0, -1, -1);
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
  }
  // Uniform generation of `rate` (cm-3 s-1) as the optics stores it (A/cm2 per node); the
  // solver counts it only under illumination.
  void Illuminate(double rate) {
    s.illumination = true;
    double total = 0.0;
    for (int i = 0; i < skin.nx; ++i) {
      skin.generation[0][0][i] = kElementaryCharge * rate * skin.controlWidthX[static_cast<std::size_t>(i)];
      total += skin.generation[0][0][i];
    }
    skin.totalGeneration = total;
  }
};

TEST(SkinSolutionTypes, SettingsThatLeaveNothingToComputeAreRefused) {
  struct Case {
    const char* name;
    int code;
    double qfpSplit;
    int resolution;
    double vocGuess;
    const char* error;
  };
  const Case cases[] = {
      {"a type that computes nothing", Codes::kSkinQFPsplitVariation, 0.6, 5, 0.6,
       "invalid setting 'skin QFPsplit-variation' for Solver.SolutionType: it computes nothing, use 'skin "
       "QFPsplit-Jterm-variation'"},
      {"single point at no splitting", Codes::kSkinSinglePoint, 0.0, 5, 0.6,
       "invalid setting '0' for Solver.Skin.QFPsplit: the splitting must be above 0 V"},
      {"sweep below no splitting", Codes::kSkinQFPsplitJtermVariation, -0.1, 5, 0.6,
       "invalid setting '-0.1' for Solver.Skin.QFPsplit: the splitting must be above 0 V"},
      {"an empty sweep", Codes::kSkinQFPsplitJtermVariation, 0.6, 0, 0.6,
       "invalid setting '0' for Solver.Skin.Resolution: the sweep needs at least 1 QFPsplit value"},
      {"a QE curve at no splitting", Codes::kSkinQECurve, 0.6, 5, 0.0,
       "invalid setting '0' for Solver.Electrical.VocGuess: the skin QE-curve runs at half of it and needs a "
       "value above 0 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatedSkin created;
    ASSERT_TRUE(created.skin.created);
    created.s.solutionType = c.code;
    created.s.skinQFPsplit = c.qfpSplit;
    created.s.skinResolution = c.resolution;
    created.s.vocGuess = c.vocGuess;
    EXPECT_EQ(FirstError(created.skin.Simulate()), c.error);
    EXPECT_TRUE(created.skin.lumpedRecords.empty());
  }
  SkinSolverClass never;
  EXPECT_EQ(FirstError(never.Simulate()), "internal: simulating a SkinSolver not created");
}

// The grid runs from Q down in steps of Q / N and stops below 0.1 V; each splitting gives the
// point of its first search and N drop steps towards 100 mA/cm2.
TEST(SkinSolutionTypes, SweepGridAndRecords) {
  struct Case {
    double q;
    std::vector<double> grid;  // ascending
  };
  const Case cases[] = {{0.6, {0.12, 0.24, 0.36, 0.48, 0.6}}, {0.2, {0.08, 0.12, 0.16, 0.2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    CreatedSkin created;
    SkinSolverClass& skin = created.skin;
    created.s.solutionType = Codes::kSkinQFPsplitJtermVariation;
    created.s.skinQFPsplit = c.q;
    created.s.skinResolution = 5;
    created.s.skinJterm = -0.001;
    const ErrorClass status = skin.Simulate();
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    ASSERT_EQ(skin.qfpGrid.size(), c.grid.size());
    for (std::size_t i = 0; i < c.grid.size(); ++i) EXPECT_NEAR(skin.qfpGrid[i], c.grid[i], 1e-12);
    ASSERT_EQ(skin.sweepSeries.size(), c.grid.size());
    for (const auto& series : skin.sweepSeries) EXPECT_EQ(series.size(), 6U);
    ASSERT_EQ(skin.lumpedRecords.size(), 6 * c.grid.size());
    // The records keep the solving order: the largest splitting first.
    for (std::size_t r = 0; r < skin.lumpedRecords.size(); ++r) {
      const SkinLumpedRecord& record = skin.lumpedRecords[r];
      EXPECT_NEAR(record.qfpSplit, c.grid[c.grid.size() - 1 - r / 6], 1e-12);
      EXPECT_EQ(record.collectionEfficiency, 1.0);  // no generation
    }
    // The series follow the grid into ascending order; the records keep theirs, so the series of
    // the smallest splitting holds the points solved last.
    const std::size_t last = skin.lumpedRecords.size() - 6;
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(skin.sweepSeries.front()[k].deltaVSkin, skin.lumpedRecords[last + k].deltaVSkin);
      EXPECT_EQ(skin.sweepSeries.back()[k].deltaVSkin, skin.lumpedRecords[k].deltaVSkin);
    }
    // The first point of each splitting carries the target, its last the 100 mA/cm2 (both
    // within the sweep's search tolerance of 1 mA/cm2).
    EXPECT_NEAR(skin.lumpedRecords[0].jTerm, 0.001, 1e-3);
    EXPECT_NEAR(skin.lumpedRecords[5].jTerm, 0.1, 1e-3);

    ResultsClass results;
    for (const bool lit : {false, true}) {
      created.s.illumination = lit;
      results.curves.clear();
      EXPECT_FALSE(skin.CollectResults(results).hasErrors);
      EXPECT_TRUE(results.curvesAsScatter);
      EXPECT_TRUE(results.hasCurves);
      EXPECT_EQ(results.curves.size(), lit ? 16U : 15U);
      EXPECT_EQ(results.curves.count("CollEff"), lit ? 1U : 0U);
      for (const auto& curve : results.curves) EXPECT_EQ(curve.second.values.size(), 6 * c.grid.size());
    }
    EXPECT_EQ(results.curves.at("QFPmajdrop").unit, "V");
    EXPECT_EQ(results.curves.at("epsFELA").unit, "%");
    EXPECT_DOUBLE_EQ(results.curves.at("Jterm").values[5], 1000.0 * skin.lumpedRecords[5].jTerm);
  }
}

// Under generation the sweep ends with a pass without generation, which gives every record its
// collection efficiency.
TEST(SkinSolutionTypes, SweepUnderGenerationFindsCollectionEfficiencies) {
  UniformSkin u;
  u.lifetime = 1.0;  // us
  CreatedSkin created(u);
  SkinSolverClass& skin = created.skin;
  created.Illuminate(1e21);
  created.s.solutionType = Codes::kSkinQFPsplitJtermVariation;
  created.s.skinQFPsplit = 0.5;
  created.s.skinResolution = 2;
  created.s.skinJterm = -0.001;
  ASSERT_FALSE(skin.Simulate().hasErrors);
  ASSERT_FALSE(skin.lumpedRecords.empty());
  for (const SkinLumpedRecord& record : skin.lumpedRecords) {
    EXPECT_GT(record.collectionEfficiency, 0.0);
    EXPECT_LT(record.collectionEfficiency, 1.0);
  }
  EXPECT_EQ(skin.totalGeneration, 0.0);  // the pass leaves the generation off
}

TEST(SkinSolutionTypes, SinglePointWithAndWithoutGeneration) {
  UniformSkin u;
  u.lifetime = 1.0;  // us
  CreatedSkin dark(u);
  dark.s.solutionType = Codes::kSkinSinglePoint;
  dark.s.skinQFPsplit = 0.5;
  const ErrorClass darkStatus = dark.skin.Simulate();
  ASSERT_FALSE(darkStatus.hasErrors);
  // 0 / 0 without generation: no value, and no warning when the cell is not lit at all (no
  // collection efficiency is written then).
  EXPECT_TRUE(std::isnan(dark.skin.collectionEfficiency));
  EXPECT_TRUE(darkStatus.warnings.empty());
  EXPECT_EQ(dark.skin.jGen, 0.0);
  EXPECT_GT(dark.skin.j0Skin, 0.0);
  const double vt = kBoltzmannOverCharge * 300.0;
  EXPECT_NEAR(dark.skin.jRec / (dark.skin.j0Skin * std::expm1(0.5 / vt)), 1.0, 1e-9);

  CreatedSkin lit(u);
  lit.Illuminate(1e21);
  const double jgen = lit.skin.totalGeneration;
  lit.s.solutionType = Codes::kSkinSinglePoint;
  lit.s.skinQFPsplit = 0.5;
  ASSERT_FALSE(lit.skin.Simulate().hasErrors);
  EXPECT_EQ(lit.skin.jGen, jgen);
  EXPECT_GT(lit.skin.collectionEfficiency, 0.0);
  EXPECT_LT(lit.skin.collectionEfficiency, 1.0);
  // J0 and Jrec come from the solve without generation: those of the dark skin (to the
  // difference the majority drop of the lit search makes).
  EXPECT_NEAR(lit.skin.j0Skin / dark.skin.j0Skin, 1.0, 1e-3);
}

// Lit, but with no generation reaching the skin (a zero intensity): the efficiency is 0 / 0.
// It is written as NaN with a warning, never as a value that looks measured, whatever an
// earlier point of the run left in the solver.
TEST(SkinSolutionTypes, SinglePointWithoutGenerationUnderIlluminationIsUndefined) {
  CreatedSkin created;
  created.s.solutionType = Codes::kSkinSinglePoint;
  created.s.skinQFPsplit = 0.5;
  created.s.illumination = true;
  created.skin.collectionEfficiency = 0.8;  // as an earlier lit point would leave it
  const ErrorClass simulated = created.skin.Simulate();
  ASSERT_FALSE(simulated.hasErrors) << simulated.errors.front();
  EXPECT_EQ(simulated.warnings,
            (std::vector<std::string>{"the skin receives no generation: its collection efficiency is "
                                      "undefined and CollEff is written as NaN"}));
  ResultsClass results;
  ASSERT_FALSE(created.skin.CollectResults(results).hasErrors);
  ASSERT_EQ(results.scalars.count("CollEff"), 1U);
  EXPECT_TRUE(std::isnan(results.scalars.at("CollEff").value));
  EXPECT_EQ(results.scalars.at("CollEff").unit, "%");
  // The other figures of the point are measured as usual.
  EXPECT_GT(results.scalars.at("J0skin").value, 0.0);
}

// The entries of the single point: resistivities only where a current was asked for, the
// collection efficiency only under illumination.
TEST(SkinSolutionTypes, SinglePointEntries) {
  struct Case {
    double jterm;  // A/cm2
    bool illumination;
  };
  for (const Case& c : {Case{0.0, false}, Case{0.01, false}, Case{0.01, true}}) {
    SCOPED_TRACE(std::to_string(c.jterm) + (c.illumination ? " lit" : ""));
    CreatedSkin created;
    created.s.solutionType = Codes::kSkinSinglePoint;
    created.s.skinQFPsplit = 0.5;
    created.s.skinJterm = c.jterm;
    created.s.illumination = c.illumination;
    created.skin.verbose = true;
    testing::internal::CaptureStdout();
    const ErrorClass simulated = created.skin.Simulate();
    ResultsClass results;
    const ErrorClass status = created.skin.CollectResults(results);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(simulated.hasErrors) << simulated.errors.front();
    EXPECT_FALSE(status.hasErrors);
    EXPECT_EQ(printed.rfind("Simulating the electrical characteristics of a skin layer ...\n", 0), 0U);
    const bool current = c.jterm != 0.0;
    for (const char* name : {"SkinResistivity", "ContactResistivity", "TotalResistivity"}) {
      EXPECT_EQ(results.scalars.count(name), current ? 1U : 0U) << name;
    }
    EXPECT_EQ(results.scalars.count("CollEff"), c.illumination ? 1U : 0U);
    EXPECT_EQ(printed.find("skin resistivity = ") != std::string::npos, current);
    EXPECT_NE(printed.find("main lumped parameters for n-type skin: Rsheet = "), std::string::npos);
    EXPECT_EQ(results.scalars.at("J0skin").unit, "A/cm2");
    EXPECT_EQ(results.scalars.at("J0skin").value, created.skin.j0Skin);
    EXPECT_NEAR(results.scalars.at("Jterm").value, 1000.0 * c.jterm, 1e-6);
    EXPECT_EQ(results.skinPolarity, 0);
    if (current) {
      EXPECT_DOUBLE_EQ(
          results.scalars.at("TotalResistivity").value,
          results.scalars.at("SkinResistivity").value + results.scalars.at("ContactResistivity").value);
    }
  }
}

// The warnings of the single point's collection, from the lumped record alone.
TEST(SkinSolutionTypes, SinglePointWarnings) {
  struct Case {
    const char* name;
    double rsheetElectron;
    double rsheetHole;
    std::int32_t polarity;
    std::int32_t contactCode;  // 0 electron contact, 1 hole contact
    std::vector<std::string> warnings;
  };
  const std::string lateral = "significant lateral conductivity within skin for both carrier types detected";
  const std::string opposite =
      "detected polarity of of skin layer is opposite to the contacted metal polarity, input mistake?";
  const Case cases[] = {
      {"both below 5000 Ohm", 4000.0, 4000.0, 0, 0, {lateral}},
      {"one at 5000 Ohm", 5000.0, 4000.0, 0, 0, {}},
      {"a p-type skin at an electron contact", 1e6, 100.0, 1, 0, {opposite}},
      {"a p-type skin at a hole contact", 1e6, 100.0, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsClass s;
    s.solutionType = Codes::kSkinSinglePoint;
    SkinSolverClass skin;
    skin.settings = &s;
    skin.contacted = true;
    skin.solver = std::make_unique<ElectricalSolverClass>(skin);
    skin.solver->rsheetElectron = c.rsheetElectron;
    skin.solver->rsheetHole = c.rsheetHole;
    skin.solver->skinPolarity = c.polarity;
    skin.solver->contactPolarityCode = c.contactCode;
    ResultsClass results;
    const ErrorClass status = skin.CollectResults(results);
    EXPECT_EQ(status.warnings, c.warnings);
    EXPECT_EQ(results.skinPolarity, c.polarity);
    EXPECT_EQ(results.scalars.at("Rsheet").value, c.polarity == 1 ? c.rsheetHole : c.rsheetElectron);
  }
}

// The single-point coupling mode updates the collection efficiency of a lit skin from one
// solve; the other modes leave it alone.
TEST(SkinSolutionTypes, CollectionEfficiencyOfASinglePointCoupling) {
  UniformSkin u;
  u.lifetime = 1.0;  // us
  CreatedSkin created(u);
  SkinSolverClass& skin = created.skin;
  skin.qfpSplit = 0.5;
  created.Illuminate(1e21);
  ASSERT_FALSE(skin.SolveCouplingPoint().hasErrors);
  const double ce = skin.collectionEfficiency;
  for (const std::int32_t mode :
       {SkinSolverClass::kInjectionDependentCoupling, SkinSolverClass::kFullCoupling}) {
    skin.couplingMode = mode;
    skin.collectionEfficiency = -1.0;
    EXPECT_FALSE(skin.UpdateCollectionEfficiency().hasErrors);
    EXPECT_EQ(skin.collectionEfficiency, -1.0);
  }
  skin.couplingMode = SkinSolverClass::kSinglePointCoupling;
  skin.collectionEfficiency = -1.0;
  ASSERT_FALSE(skin.UpdateCollectionEfficiency().hasErrors);
  // The same lit solve against the same dark recombination.
  EXPECT_NEAR(skin.collectionEfficiency, ce, 1e-6);
}

// The skin QE curve of a heavily doped emitter, run as the program runs it: at half the Voc
// guess, with collection efficiencies in [0, 1] that fall towards short wavelengths, whose
// light is absorbed near the recombining surface.
TEST(SkinSolutionTypes, QECurveOfADiffusedEmitter) {
  const std::string p = "SkinFeature(1).Detailed.";
  std::vector<std::string> lines = SkinDeviceLines("skin QE-curve");
  for (std::string& line : lines) {
    if (line == "Solver.Illumination.Enable = 0;") line = "Solver.Illumination.Enable = 1;";
  }
  lines = Joined(lines, {
                            "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';",
                            "Bulk.Electrical.BackgroundDoping.Resistivity = 1;",
                            "Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';",
                            "Bulk.Electrical.Recombination.FixedLifetime = 1000;",
                            "Solver.Electrical.VocGuess = 0.64;",
                            "Solver.QECurve.JgenMonochromatic = 1;",
                            "Optical.ScaleGeneration = 1;",
                            "Solver.QECurve.WavelengthStepSize = 'user';",
                            "Solver.QECurve.WavelengthUserSteps = [300 400 600 900];",
                            "Optical.GenerationModelType = 'Text-Z';",
                            "Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';",
                            "Optical.TextZ.FrontText.Type = 'global-lumped';",
                            "Optical.TextZ.FrontText.Global.Type = 'const';",
                            "Optical.TextZ.FrontText.Global.Const = 0.96;",
                            "Optical.TextZ.FrontText.Global.FacetAngle = 54.7;",
                            "SkinFeature(1).Geometry.DepthType = 'auto';",
                            p + "Layer(1).Name = 'phosphorus diffusion';",
                            p + "Layer(1).Type = 'near-surface';",
                            p + "Electrical.Layer(1).DopingProfile.Type = 'erfc';",
                            p + "Electrical.Layer(1).DopingProfile.DopingType = 'n-type';",
                            p + "Electrical.Layer(1).DopingProfile.Depth = 0.4;",
                            p + "Electrical.Layer(1).DopingProfile.Npeak = 1e20;",
                            p + "Electrical.Layer(1).DopingProfile.Offset = 0;",
                            p + "Electrical.NonContactedSurface.RecombinationModel = 'S';",
                            p + "Electrical.NonContactedSurface.Sn = 1e7;",
                            p + "Electrical.NonContactedSurface.Sp = 1e7;",
                            p + "Electrical.NonContactedSurface.Et_Ei = 0;",
                        });
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadSkinSettings(s, lines));
  DomainClass domain;
  domain.progress = false;
  ErrorClass status = domain.MeshDomain(s);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  status = SolveSolutionType(domain);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  const SkinSolverClass& skin = domain.skinDomain;
  EXPECT_DOUBLE_EQ(skin.qfpSplit, 0.32);
  ASSERT_EQ(skin.ceValues.size(), 4U);
  for (const double ce : skin.ceValues) {
    EXPECT_GE(ce, 0.0);
    EXPECT_LE(ce, 1.0);
  }
  EXPECT_LT(skin.ceValues[0], skin.ceValues[1]);
  EXPECT_LT(skin.ceValues[1], skin.ceValues[3]);

  ResultsClass results;
  std::ostringstream console;
  ASSERT_FALSE(CollectPointResults(domain, results, console).hasErrors);
  EXPECT_TRUE(results.hasCurves);
  EXPECT_EQ(results.curves.at("QEWavelength").values, (std::vector<double>{300, 400, 600, 900}));
  EXPECT_EQ(results.curves.at("CE").unit, "%");
  EXPECT_DOUBLE_EQ(results.curves.at("CE").values[2], 100.0 * skin.ceValues[2]);
  domain.Destroy();
}

}  // namespace
