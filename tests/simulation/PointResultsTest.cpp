// The results a sweep point reports: the scalars, curves and summary line of each solution
// type, the power terms of the external circuit, the sums of a multi-domain record, and the
// collection itself on a meshed but unsolved device.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/CollectPointResults.h"
#include "simulation/DomainClass.h"
#include "simulation/PointResultsByType.h"
#include "simulation/RunContext.h"
#include "simulation/SweepFixture.h"

namespace {

using Codes = SolverSettings;
using Models = ElectricalModelSettings;

// A domain after its solution type: a contacted bulk mesh, a light curve of three points
// recorded out of voltage order, and the figures of merit of a 40 mA/cm2 cell.
struct SolvedPoint {
  // The settings come first so that they outlive the domain, which points to them.
  SettingsClass s;
  DomainClass domain;
  ResultsClass results;
  std::ostringstream console;

  // The figures fit together: currents are twice the densities, as for 2 cm2, and eta = 0.038 *
  // 0.6 / 0.1 = 0.228. Tests overwrite single values before calling Add.
  explicit SolvedPoint(const int solutionType, const bool contacted = true) {
    s.solutionType = solutionType;
    s.bulkCarrierTransport = Models::kQuasiNeutral;
    domain.settings = &s;
    domain.ownedMainMesh = std::make_unique<BulkMeshClass>();
    domain.mainMesh = domain.ownedMainMesh.get();
    domain.mainMesh->contacted = contacted;
    domain.voc = 0.7;
    domain.jsc = 0.04;
    domain.isc = 0.08;
    domain.ff = 0.8;
    domain.pin = 0.1;
    domain.jmpp = 0.038;
    domain.vmpp = 0.6;
    domain.impp = 0.076;
    domain.eta = 0.228;
    domain.vintern = 0.61;
    domain.vterm = 0.6;
    domain.jterm = -0.038;
    domain.iterm = -0.076;
    // The curves below share their index, one entry per operating point, so a sort by Vterm has to
    // move all of them by the same permutation: index 1 first, then 2, then 0.
    domain.vtermCurve = {0.7, 0.0, 0.6};
    domain.jtermCurve = {0.0, -0.04, -0.038};
    domain.itermCurve = {0.0, -0.08, -0.076};
    domain.vinternCurve = {0.7, 0.0, 0.61};
    domain.jinternCurve = {0.0, -0.04, -0.038};
    domain.cellCurrentCurve = {0.0, -0.08, -0.076};
    domain.deltanAvgCurve = {4e15, 1e14, 2e15};
    domain.recombinationRateCurve = {4e19, 4e18, 4e19};
    domain.luminescenceCurve = {3.0, 1.0, 2.0};
  }

  // Every case builds its own SolvedPoint, so the console holds the text of a single call.
  ErrorClass Add() { return AddSolutionTypeResults(domain, results, console); }
  bool HasScalar(const std::string& name) const { return results.scalars.count(name) > 0; }
  // at() throws for a missing name, which fails the test, where operator[] on the map would
  // quietly add an empty entry.
  double Scalar(const std::string& name) const { return results.scalars.at(name).value; }
  const std::string& Unit(const std::string& name) const { return results.scalars.at(name).unit; }
};

TEST(PointResults, LightJVCurveScalarsCurvesAndSummaryLine) {
  SolvedPoint p(Codes::kLightJV);
  // Has to be in the record before Add, because RsLoss is derived from this entry. In base units
  // it is 1.444e-3 W/cm2 / (0.038 A/cm2)^2 = 1 Ohm cm2.
  p.results.fela["Domain: CurrentTransport (Resistive)"] = {"mW/cm2", 1.444};
  const ErrorClass status = p.Add();
  EXPECT_FALSE(status.hasErrors || status.hasWarnings);
  EXPECT_EQ(p.console.str(), "Voc = 0.7 V, Jsc = 40 mA/cm2, FF = 80 %, eta = 22.8 %\n");
  struct Entry {
    const char* name;
    double value;
    const char* unit;
  };
  // Densities go from A to mA and fractions to percent, while absolute currents stay in A. The two
  // powers are Pwmpp = 0.076 A * 0.6 V = 0.0456 W and pmpp = 38 mA/cm2 * 0.6 V = 22.8 mW/cm2.
  const Entry entries[] = {
      {"Voc", 0.7, "V"},
      {"Jsc", 40.0, "mA/cm2"},
      {"Isc", 0.08, "A"},
      {"FF", 80.0, "%"},
      {"eta", 22.8, "%"},
      {"Jmpp", 38.0, "mA/cm2"},
      {"Impp", 0.076, "A"},
      {"Vmpp", 0.6, "V"},
      {"Pwmpp", 0.0456, "W"},
      {"pmpp", 22.8, "mW/cm2"},
      {"Vintern", 0.61, "V"},
      // The series resistance that dissipates the resistive loss at the MPP current:
      // 1.444 mW/cm2 / (38 mA/cm2)^2 = 1 Ohm cm2.
      {"RsLoss", 1.0, "Ohmcm2"},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(p.HasScalar(e.name));
    EXPECT_NEAR(p.Scalar(e.name), e.value, 1e-12 * std::fabs(e.value) + 1e-15);
    EXPECT_EQ(p.Unit(e.name), e.unit);
  }
  // The loop above finds missing scalars; this finds surplus ones, so a newly reported scalar
  // needs an entry in the table.
  EXPECT_EQ(p.results.scalars.size(), std::size(entries));
  EXPECT_TRUE(p.results.hasCurves);
  // Sorted by terminal voltage, converted to the output units.
  const CurveMap& c = p.results.curves;
  EXPECT_EQ(c.at("Vterm").values, (std::vector<double>{0.0, 0.6, 0.7}));
  EXPECT_EQ(c.at("Jterm").values, (std::vector<double>{-40.0, -38.0, 0.0}));
  EXPECT_EQ(c.at("Jterm").unit, "mA/cm2");
  EXPECT_EQ(c.at("Iterm").values, (std::vector<double>{-0.08, -0.076, 0.0}));
  EXPECT_EQ(c.at("DeltanAvg").values, (std::vector<double>{1e14, 2e15, 4e15}));
  // The bulk lifetime of each point, Delta n / R in us: 25, 50 and 100 us.
  ASSERT_EQ(c.at("taubulkAvg").values.size(), 3u);
  // At Vterm = 0 the point has 1e14 / 4e18 = 2.5e-5 s. The ratio comes out right only if both
  // curves were reordered together.
  EXPECT_DOUBLE_EQ(c.at("taubulkAvg").values[0], 25.0);
  EXPECT_DOUBLE_EQ(c.at("taubulkAvg").values[1], 50.0);
  EXPECT_DOUBLE_EQ(c.at("taubulkAvg").values[2], 100.0);
  EXPECT_EQ(c.at("taubulkAvg").unit, "us");
  // Left out although the domain holds luminescence values: the luminescence flag decides, and
  // this test leaves it at its default.
  EXPECT_EQ(c.count("LumiIntensity"), 0u);
  // The domain's vectors are sorted too.
  EXPECT_EQ(p.domain.vinternCurve, (std::vector<double>{0.0, 0.61, 0.7}));
}

TEST(PointResults, LightJVCurveVariants) {
  struct Case {
    const char* why;
    double pin;
    int bulkModel;
    bool resistiveEntry;
    bool luminescence;
    std::string line;
    bool eta;
    bool rsLoss;
  };
  // Without incident power an efficiency would divide by zero, so the line gives the power and the
  // eta scalar is absent. RsLoss needs both the resistive loss entry and a bulk that is not solved
  // in detail; the last two cases each take one of these away.
  const Case cases[] = {
      {"no incident power: the power form of the line", 0.0, Models::kQuasiNeutral, true, false,
       "Voc = 0.7 V, Jsc = 40 mA/cm2, FF = 80 %, power = 22.8 mW/cm2\n", false, true},
      {"detailed bulk: no RsLoss", 0.1, Models::kFullSemicon, true, false,
       "Voc = 0.7 V, Jsc = 40 mA/cm2, FF = 80 %, eta = 22.8 %\n", true, false},
      {"no resistive loss entry: no RsLoss rather than a zero", 0.1, Models::kQuasiNeutral, false, true,
       "Voc = 0.7 V, Jsc = 40 mA/cm2, FF = 80 %, eta = 22.8 %\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SolvedPoint p(Codes::kLightJV);
    p.domain.pin = c.pin;
    p.domain.luminescence = c.luminescence;
    p.s.bulkCarrierTransport = c.bulkModel;
    if (c.resistiveEntry) p.results.fela["Domain: CurrentTransport (Resistive)"] = {"mW/cm2", 1.444};
    ASSERT_FALSE(p.Add().hasErrors);
    EXPECT_EQ(p.console.str(), c.line);
    EXPECT_EQ(p.HasScalar("eta"), c.eta);
    EXPECT_EQ(p.HasScalar("RsLoss"), c.rsLoss);
    // Looking for the resistive loss must not create it: an operator[] lookup would leave a zero
    // entry in the power terms.
    EXPECT_EQ(p.results.fela.size(), c.resistiveEntry ? 1u : 0u);
    EXPECT_EQ(p.results.curves.count("LumiIntensity"), c.luminescence ? 1u : 0u);
    if (c.luminescence) {
      // Recorded as 3, 1, 2 at 0.7, 0 and 0.6 V, hence 1, 2, 3 after the sort by voltage.
      EXPECT_EQ(p.results.curves.at("LumiIntensity").values, (std::vector<double>{1, 2, 3}));
    }
  }
}

TEST(PointResults, TcLightJVAddsItsCoefficientsAndLine) {
  SolvedPoint p(Codes::kTcLightJV);
  // Coefficients are stored per kelvin in base units and scaled like the quantities themselves:
  // 1e-5 A/cm2/K becomes 0.01 mA/cm2/K, and an absolute FF change of -0.001 becomes -0.1 %/K.
  p.domain.tcVoc = -0.002;
  p.domain.tcJsc = 1e-5;
  p.domain.tcFF = -0.001;
  p.domain.tcEta = -0.0004;
  p.domain.tcPmpp = -1e-5;
  ASSERT_FALSE(p.Add().hasErrors);
  EXPECT_EQ(p.console.str(),
            "Tc Voc = -0.002 V/K, Tc Jsc = 0.01 mA/cm2/K, Tc FF = -0.1 %/K, Tc eta = -0.04 %/K\n");
  EXPECT_DOUBLE_EQ(p.Scalar("TcVoc"), -0.002);
  EXPECT_EQ(p.Unit("Tceta"), "%/K");
  EXPECT_DOUBLE_EQ(p.Scalar("Tcpmpp"), -0.01);
  EXPECT_EQ(p.Unit("TcJsc"), "mA/cm2/K");
  // The light JV scalars are added as well, though the console shows the coefficient line alone.
  EXPECT_TRUE(p.HasScalar("Voc"));

  SolvedPoint dark(Codes::kTcLightJV);
  // Without incident power the coefficient of the power takes the place of that of eta, in the
  // line and among the scalars. The other coefficients keep their defaults, which print as 0.
  dark.domain.pin = 0.0;
  dark.domain.tcPmpp = -1e-5;
  ASSERT_FALSE(dark.Add().hasErrors);
  EXPECT_EQ(dark.console.str(),
            "Tc Voc = 0 V/K, Tc Jsc = 0 mA/cm2/K, Tc FF = 0 %/K, Tc power = -0.01 mW/cm2/K\n");
  EXPECT_FALSE(dark.HasScalar("Tceta"));
}

TEST(PointResults, DarkJVCurveWritesCurvesOnly) {
  for (const bool ohmic : {false, true}) {
    SCOPED_TRACE(ohmic ? "ohmic device" : "semiconductor device");
    SolvedPoint p(Codes::kDarkJV);
    p.s.deviceType = ohmic ? Codes::kOhmicDevice : Codes::kSemiconductorDevice;
    // Recorded in falling voltage order, so the expected curves are the reverse of these inputs.
    p.domain.vtermCurve = {0.2, 0.1};
    p.domain.itermCurve = {0.4, 0.1};
    p.domain.jtermCurve = {0.04, 0.01};
    p.domain.vinternCurve = {0.2, 0.1};
    p.domain.jinternCurve = {0.04, 0.01};
    p.domain.cellCurrentCurve = {0.4, 0.1};
    p.domain.deltanAvgCurve = {2e14, 1e14};
    p.domain.recombinationRateCurve = {2.0, 1.0};
    p.domain.luminescence = true;
    p.domain.luminescenceCurve = {20.0, 10.0};
    ASSERT_FALSE(p.Add().hasErrors);
    EXPECT_EQ(p.console.str(), "");
    EXPECT_TRUE(p.results.scalars.empty());
    EXPECT_TRUE(p.results.hasCurves);
    const CurveMap& c = p.results.curves;
    EXPECT_EQ(c.at("Vterm").values, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(c.at("Jterm").values, (std::vector<double>{10.0, 40.0}));
    EXPECT_EQ(c.at("Iterm").values, (std::vector<double>{0.1, 0.4}));
    if (ohmic) {
      // Resistance is the terminal voltage over the absolute current, not over the density: 0.1 V
      // / 0.1 A = 1 Ohm, then 0.2 V / 0.4 A = 0.5 Ohm.
      EXPECT_EQ(c.at("Resistance").values, (std::vector<double>{1.0, 0.5}));
      EXPECT_EQ(c.at("Resistance").unit, "Ohm");
      // A zero sum means both are absent. An ohmic device omits them even with the luminescence
      // flag set and the domain's curves filled.
      EXPECT_EQ(c.count("DeltanAvg") + c.count("LumiIntensity"), 0u);
    } else {
      EXPECT_EQ(c.at("DeltanAvg").values, (std::vector<double>{1e14, 2e14}));
      EXPECT_EQ(c.at("LumiIntensity").values, (std::vector<double>{10.0, 20.0}));
      EXPECT_EQ(c.count("Resistance"), 0u);
    }
  }
}

TEST(PointResults, SingleJVPointByPointType) {
  struct Case {
    const char* why;
    int pointType;
    bool contacted;
    double pin;
    std::string line;
    // Names that must and must not be among the scalars. Others may be there too, such as the
    // DeltanAvg and Gavg that the test puts in itself.
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The point type chooses the summary line and its figures; the contacts decide whether terminal
  // scalars are written. At open circuit without contacts the voltage is reported as iVoc and the
  // line adds taueff. With contacts it is Voc, and taueff is still stored but not printed.
  const Case cases[] = {
      {"fixed Vterm",
       Codes::kFixedVterm,
       true,
       0.1,
       "Vterm = 0.6 V, Jterm = -38 mA/cm2\n",
       {"Jterm", "Iterm", "Vterm", "Vintern"},
       {"Voc", "eta"}},
      {"fixed Vintern without contacts: no terminal scalars, still the line",
       Codes::kFixedVintern,
       false,
       0.1,
       "Vterm = 0.6 V, Jterm = -38 mA/cm2\n",
       {},
       {"Jterm", "Iterm", "Vterm", "Vintern"}},
      {"MPP",
       Codes::kMaximumPower,
       true,
       0.1,
       "efficiency = 22.8 %\n",
       {"eta", "Jmpp", "Impp", "Vmpp", "Pwmpp", "pmpp", "Jterm"},
       {"Voc", "FF", "RsLoss"}},
      {"MPP in the dark", Codes::kMaximumPower, true, 0.0, "power = 22.8 mW/cm2\n", {"pmpp"}, {"eta"}},
      {"open circuit", Codes::kOpenCircuit, true, 0.1, "Voc = 0.7 V\n", {"Voc", "taueff"}, {"iVoc"}},
      {"open circuit without contacts",
       Codes::kOpenCircuit,
       false,
       0.1,
       "iVoc = 0.7 V, taueff = 500 us\n",
       {"iVoc", "taueff"},
       {"Voc", "Vterm"}},
      {"short circuit", Codes::kShortCircuit, true, 0.1, "Jsc = 40 mA/cm2\n", {"Jsc", "Isc"}, {"Voc"}},
      {"no point", Codes::kNoPoint, true, 0.1, "", {"Jterm"}, {"Voc", "Jsc"}},
      {"intrinsic", Codes::kIntrinsic, true, 0.1, "", {"Vterm"}, {"Voc"}},
  };
  // Both solution types must give identical results for every point type.
  for (const int type : {Codes::kSingleJVPoint, Codes::kELPL}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (type == Codes::kELPL ? " (EL-PL)" : ""));
      SolvedPoint p(type, c.contacted);
      p.s.operatingPointType = c.pointType;
      p.domain.pin = c.pin;
      // The electrical solver's mean excess density and generation: 1e15 / 2e18 s = 500 us.
      p.results.scalars["DeltanAvg"] = {"cm-3", 1e15};
      p.results.scalars["Gavg"] = {"cm-3s-1", 2e18};
      ASSERT_FALSE(p.Add().hasErrors);
      EXPECT_EQ(p.console.str(), c.line);
      for (const std::string& name : c.present) EXPECT_TRUE(p.HasScalar(name)) << name;
      for (const std::string& name : c.absent) EXPECT_FALSE(p.HasScalar(name)) << name;
      // The domain's curves are filled, yet a steady single point must not report them.
      EXPECT_FALSE(p.results.hasCurves);
    }
  }
  // The table above checks only that taueff is present; this checks its value, 1e15 / 2e18 = 5e-4
  // s, and its unit.
  SolvedPoint oc(Codes::kSingleJVPoint, false);
  oc.s.operatingPointType = Codes::kOpenCircuit;
  oc.results.scalars["DeltanAvg"] = {"cm-3", 1e15};
  oc.results.scalars["Gavg"] = {"cm-3s-1", 2e18};
  ASSERT_FALSE(oc.Add().hasErrors);
  EXPECT_DOUBLE_EQ(oc.Scalar("taueff"), 500.0);
  EXPECT_EQ(oc.Unit("taueff"), "us");
}

TEST(PointResults, TransientTimeSeriesFollowTheSinglePoint) {
  SolvedPoint p(Codes::kSingleJVPoint);
  p.s.operatingPointType = Codes::kNoPoint;
  // This flag on the mesh is what adds time curves to a single point, which otherwise reports
  // none.
  p.domain.mainMesh->transient = true;
  p.domain.timeCurve = {0.0, 1e-6, 2e-6};
  p.domain.vtermCurve = {0.6, 0.5, 0.4};  // in time order, not sorted
  p.domain.jtermCurve = {0.001, 0.002, 0.003};
  p.domain.qfSplitAvgCurve = {0.6, 0.6, 0.6};
  p.domain.qfSplitMaxCurve = {0.7, 0.7, 0.7};
  p.domain.deltanAvgCurve = {1, 2, 3};
  p.domain.transientEndTime = 2e-6;
  ASSERT_FALSE(p.Add().hasErrors);
  EXPECT_TRUE(p.results.hasCurves);
  EXPECT_DOUBLE_EQ(p.Scalar("TransientEndTime"), 2.0);
  EXPECT_EQ(p.Unit("TransientEndTime"), "us");
  const CurveMap& c = p.results.curves;
  EXPECT_EQ(c.at("time").values, (std::vector<double>{0.0, 1.0, 2.0}));
  EXPECT_EQ(c.at("time").unit, "us");
  // Sorting by voltage, as for a JV curve, would turn this into 0.4, 0.5, 0.6 and break the
  // pairing with time.
  EXPECT_EQ(c.at("Vterm").values, (std::vector<double>{0.6, 0.5, 0.4}));
  EXPECT_EQ(c.at("Jterm").values, (std::vector<double>{1.0, 2.0, 3.0}));
  // The fixture fills the internal voltage and current curves, but they hold values of another run
  // of points and must stay out of the time series.
  EXPECT_EQ(c.count("Vintern") + c.count("Jintern") + c.count("GenerationScale"), 0u);
}

TEST(PointResults, SeriesResistanceTypesWarnAboutSmallValues) {
  struct Case {
    int type;
    int bulkModel;
    double rs;
    std::string line;
    bool warned;
  };
  const std::string warning =
      "very small Rs detected: Rs values (except from ohmic losses) are possibly dominated by extraction "
      "algorithm artifacts";
  // The warning depends on the DLM value: 0.05 triggers it and 0.5 does not. The curve type prints
  // this value alone, while the MPP type adds the other methods, leaving out the ohmic part when
  // the bulk is solved in detail.
  const Case cases[] = {
      {Codes::kRsCurve, Models::kQuasiNeutral, 0.05, "Rs (DLM) = 0.05 Ohmcm2\n", true},
      {Codes::kRsCurve, Models::kQuasiNeutral, 0.5, "Rs (DLM) = 0.5 Ohmcm2\n", false},
      // RsLoss = 1 Ohm cm2 from the resistive loss plus the external 0.2 Ohm cm2.
      {Codes::kRsMPP, Models::kQuasiNeutral, 0.5,
       "Rs (DLM) = 0.5 Ohmcm2, Rs (dark-light-JV) = 0.4 Ohmcm2, Rs (sunsVoc-light-JV) = 0.3 Ohmcm2, Rs "
       "(ohmic "
       "losses) = 1.2 Ohmcm2\n",
       false},
      {Codes::kRsMPP, Models::kFullSemicon, 0.5,
       "Rs (DLM) = 0.5 Ohmcm2, Rs (dark-light-JV) = 0.4 Ohmcm2, Rs (sunsVoc-light-JV) = 0.3 Ohmcm2\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SolvedPoint p(c.type);
    p.s.bulkCarrierTransport = c.bulkModel;
    // Enters the ohmic loss value only, as 1.0 + 0.2 = 1.2 Ohm cm2; the values of the other
    // methods are reported as the domain holds them.
    p.s.Rseries = 0.2;
    p.domain.rsDLM = c.rs;
    p.domain.rsDarkLightJV = 0.4;
    p.domain.rsSunsVocLightJV = 0.3;
    p.results.fela["Domain: CurrentTransport (Resistive)"] = {"mW/cm2", 1.444};
    const ErrorClass status = p.Add();
    EXPECT_FALSE(status.hasErrors);
    EXPECT_EQ(p.console.str(), c.line);
    EXPECT_EQ(status.hasWarnings, c.warned);
    if (c.warned) {
      EXPECT_EQ(status.warnings[0], warning);
    }
    EXPECT_DOUBLE_EQ(p.Scalar("RsDLM"), c.rs);
    if (c.type == Codes::kRsMPP) {
      // Absent rather than zero for the detailed bulk, in step with the shorter summary line.
      EXPECT_EQ(p.HasScalar("RsLoss"), c.bulkModel != Models::kFullSemicon);
      if (p.HasScalar("RsLoss")) {
        EXPECT_NEAR(p.Scalar("RsLoss"), 1.2, 1e-12);
      }
    } else {
      EXPECT_TRUE(p.results.hasCurves);
    }
  }
}

TEST(PointResults, QECurveSunsVocAndResistance) {
  SolvedPoint qe(Codes::kQECurve);
  // Selects the rear shading scalar instead of the front one; the shaded fraction 0.05 is reported
  // as 5 %.
  qe.s.qeRearSide = true;
  qe.s.qeWavelengths = {400.0, 800.0};
  qe.domain.generationOptics.rearShadedFraction = 0.05;
  // One value per wavelength set above, stored as a fraction and reported in percent.
  qe.domain.eqe = {0.9, 0.95};
  ASSERT_FALSE(qe.Add().hasErrors);
  EXPECT_EQ(qe.console.str(), "Jsc = 40\n");
  EXPECT_DOUBLE_EQ(qe.Scalar("ShadingRear"), 5.0);
  EXPECT_FALSE(qe.HasScalar("ShadingFront"));
  EXPECT_EQ(qe.results.curves.at("EQE").values, (std::vector<double>{90.0, 95.0}));

  // Built without contacts, so the voltage is labelled iVoc. The domain's jsc serves as the
  // generation current Jgen.
  SolvedPoint suns(Codes::kSunsVoc, false);
  suns.s.sunsStepType = Codes::kStepsPFFOnly;
  suns.domain.pff = 0.82;
  ASSERT_FALSE(suns.Add().hasErrors);
  EXPECT_EQ(suns.console.str(), "iVoc @ 1sun = 0.7 V, Jgen @ 1sun = 40 mA/cm2, pFF = 82 %\n");
  // This step type yields the pseudo fill factor only, so no curves are reported even though the
  // domain has some.
  EXPECT_FALSE(suns.results.hasCurves);
  EXPECT_TRUE(suns.HasScalar("Jgen") && suns.HasScalar("iVoc") && suns.HasScalar("pFF"));

  SolvedPoint r(Codes::kResistance);
  r.domain.vterm = 0.1;
  r.domain.iterm = 0.02;
  r.domain.jterm = 0.04;
  ASSERT_FALSE(r.Add().hasErrors);
  EXPECT_EQ(r.console.str(), "Resistance = 5 Ohm\n");
  // Uses the current density where the resistance uses the current: 0.1 V / 0.04 A/cm2 = 2.5,
  // against 0.1 V / 0.02 A = 5 Ohm.
  EXPECT_DOUBLE_EQ(r.Scalar("Resistivity"), 2.5);
}

TEST(PointResults, SummaryLineTexts) {
  // Numbers are shown with six significant digits after conversion, so 0.8123456 becomes 81.2346
  // %. The fifth argument, the incident power, picks the ending: eta here with the last argument
  // ignored, and the power below with eta ignored.
  EXPECT_EQ(LightJVSummaryLine(0.712345678, 0.0401234, 0.8123456, 0.2312344, 0.1, 23.1),
            "Voc = 0.712346 V, Jsc = 40.1234 mA/cm2, FF = 81.2346 %, eta = 23.1234 %");
  EXPECT_EQ(LightJVSummaryLine(0.7, 0.04, 0.8, 0.0, 0.0, 22.4),
            "Voc = 0.7 V, Jsc = 40 mA/cm2, FF = 80 %, power = 22.4 mW/cm2");
}

TEST(PointResults, ExternalCircuitPowerTerms) {
  struct Case {
    const char* why;
    int deviceType;
    bool enabled;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"disabled: the terminal power only",
       Codes::kSemiconductorDevice,
       false,
       {"ExternalCircuit: TerminalPower"}},
      {"enabled",
       Codes::kSemiconductorDevice,
       true,
       {"ExternalCircuit: Diode", "ExternalCircuit: Rseries", "ExternalCircuit: Rshunt",
        "ExternalCircuit: TerminalPower"}},
      {"skin device: none", Codes::kSemiconductorSkin, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.deviceType = c.deviceType;
    s.externalCircuit = c.enabled;
    s.Rseries = 2.0;    // Ohm cm2
    s.Rshunt = 1000.0;  // Ohm cm2
    DomainClass d;
    d.settings = &s;
    // Vterm = Vintern + Jterm * Rseries = 0.56 - 0.03 * 2 = 0.5 V, so the values below describe
    // one consistent operating point.
    d.jterm = -0.03;  // delivering power
    d.vterm = 0.5;
    d.vintern = 0.56;  // the series resistance drops 60 mV
    d.diodeCurrentDensity = 0.001;
    ResultsClass r;
    AddExternalCircuitEntries(d, r);
    std::vector<std::string> names;
    // Names are collected in the order of the map and compared as a list, which is why the
    // expected entries are in alphabetical order.
    for (const auto& entry : r.fela) {
      names.push_back(entry.first);
      EXPECT_EQ(entry.second.unit, "mW/cm2");
    }
    EXPECT_EQ(names, c.entries);
    // The lookups below use operator[], which would insert zero entries for terms that these cases
    // do not have.
    if (!c.enabled || c.deviceType == Codes::kSemiconductorSkin) continue;
    // Positive when power is delivered, although jterm is negative: 0.03 * 0.5 = 15 mW/cm2. The
    // series resistance takes 0.03^2 * 2 = 1.8 mW/cm2, and the two add up to 0.03 * 0.56 = 16.8
    // mW/cm2.
    EXPECT_DOUBLE_EQ(r.fela["ExternalCircuit: TerminalPower"].value, 15.0);
    EXPECT_DOUBLE_EQ(r.fela["ExternalCircuit: Rseries"].value, 1.8);
    // V^2 / Rsh at the internal voltage, about 0.314 mW/cm2. The first 1000 converts W to mW and
    // the second is the shunt resistance.
    EXPECT_DOUBLE_EQ(r.fela["ExternalCircuit: Rshunt"].value, 1000.0 * 0.56 * 0.56 / 1000.0);
    // The diode sits at the internal voltage too: 0.001 A/cm2 * 0.56 V = 0.56 mW/cm2.
    EXPECT_DOUBLE_EQ(r.fela["ExternalCircuit: Diode"].value, 0.56);
    // The power balance of the circuit: the internal power (J Vi) is what the terminal, the
    // series resistance, the shunt and the diode take, with the shunt and the diode currents
    // added to the terminal current.
  }
}

TEST(PointResults, MultiDomainSumsWeightDensitiesAndAddAbsoluteValues) {
  struct Case {
    const char* unit;
    double first;
    double second;
    double expected;
  };
  // The unit alone decides how the domains are combined. Densities, voltages and percentages are
  // averaged with the area weights 0.3 and 0.7; absolute currents, powers and counts are added.
  // Equal voltages of 0.6 V must stay 0.6 V and not become 1.2 V.
  const Case cases[] = {
      {"cm-3", 10.0, 20.0, 17.0},  // 0.3 * 10 + 0.7 * 20
      {"mW/cm2", 10.0, 20.0, 17.0},
      {"cm-3s-1", 10.0, 20.0, 17.0},
      {"us", 10.0, 20.0, 17.0},
      {"A", 1.0, 2.0, 3.0},  // currents add up
      {"W", 1.0, 2.0, 3.0},
      {" ", 100.0, 200.0, 300.0},  // counts add up
      {"V", 0.6, 0.6, 0.6},        // the same voltage in both domains
      {"eV", 1.1, 1.2, 0.3 * 1.1 + 0.7 * 1.2},
      {"%", 20.0, 22.0, 0.3 * 20.0 + 0.7 * 22.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    ResultsClass r;
    // Scalars, power terms and current terms each need one map per domain, matching the two
    // weights passed to SumDomainMaps.
    r.domainScalars.resize(2);
    r.domainFELA.resize(2);
    r.domainCLA.resize(2);
    r.domainScalars[0]["x"] = {c.unit, c.first};
    r.domainScalars[1]["x"] = {c.unit, c.second};
    r.scalars["x"] = {"stale", 99.0};  // what an earlier point left: the first domain restarts it
    // Found in no first-domain map, so the sum must create the entry itself: 0.7 * 20 = 14 for
    // cm-3, but the full 2 for A.
    r.domainCLA[1]["later only"] = {c.unit, c.second};
    SumDomainMaps(r, {0.3, 0.7});
    EXPECT_NEAR(r.scalars.at("x").value, c.expected, 1e-12);
    EXPECT_EQ(r.scalars.at("x").unit, c.unit);
    // An entry of the second domain only starts from 0.
    const double weight = WeightedOverDomains(c.unit) ? 0.7 : 1.0;
    EXPECT_NEAR(r.cla.at("later only").value, weight * c.second, 1e-12);
    // Neither domain has power terms, so summing them must not produce any entry.
    EXPECT_TRUE(r.fela.empty());
  }
}

// A meshed but unsolved point of the shipped wafer, as the collection finds it after a dark
// JV-curve (a solution type without exports).
struct MeshedWafer {
  SettingsClass s;
  DomainClass domain;
  ResultsClass results;
  bool meshed = false;
  std::string meshError;

  // A constructor cannot return the meshing status, so it is kept in meshed and meshError. Tests
  // must check meshed before they use the domain.
  explicit MeshedWafer(const std::vector<std::string>& extra) {
    RunContext context;
    ReadExample(s, context, extra);
    const ErrorClass status = domain.MeshDomain(s);
    meshed = !status.hasErrors;
    // The first error is read only after a failure, because front() needs a list that is not
    // empty.
    if (!meshed) meshError = status.errors.front();
  }
};

TEST(CollectPointResults, UnsolvedDarkPointGetsMeshSizeBulkScalarsAndItsCurves) {
  MeshedWafer w({});
  ASSERT_TRUE(w.meshed) << w.meshError;
  w.domain.progress = false;  // a sweep: the summary lines appear all the same
  // The curves stand in for a solved sweep: the collection takes its values from the domain and
  // sorts them by voltage, as the last curve check shows.
  w.domain.vtermCurve = {0.2, 0.1};
  w.domain.jtermCurve = {2e-6, 1e-7};
  w.domain.itermCurve = {2e-6, 1e-7};
  std::ostringstream console;
  const ErrorClass status = CollectPointResults(w.domain, w.results, console);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  EXPECT_TRUE(w.results.isCollected);
  EXPECT_FALSE(w.domain.progress);  // restored
  // The node count of the shipped wafer's mesh; a change to the example or to the meshing rules
  // moves this number.
  EXPECT_EQ(w.results.scalars.at("MeshSize").value, 16.0);
  EXPECT_EQ(w.results.scalars.at("MeshSize").unit, " ");
  // The 1 Ohm cm p-type bulk: about 1.5e16 acceptors, no donors to speak of, a gap of about
  // 1.12 eV.
  EXPECT_NEAR(w.results.scalars.at("BulkNA").value, 1.5e16, 0.1e16);
  EXPECT_LE(w.results.scalars.at("BulkND").value, 1.0);  // the other type is held at 1 cm-3
  EXPECT_NEAR(w.results.scalars.at("BulkResistivity").value, 1.0, 0.01);
  EXPECT_EQ(w.results.scalars.at("BulkResistivity").unit, "Ohmcm");
  EXPECT_NEAR(w.results.scalars.at("BulkEquilibriumEg").value, 1.12, 0.02);
  // A range instead of a value, since the effective intrinsic density depends on the material
  // models chosen in the example.
  EXPECT_GT(w.results.scalars.at("BulkEquilibriumnieff").value, 5e9);
  EXPECT_LT(w.results.scalars.at("BulkEquilibriumnieff").value, 1.5e10);
  // No DeltanAvg without the solver's export, so no steady-state scalars; no circuit entries.
  EXPECT_EQ(w.results.scalars.count("BulkSteadyStateEg"), 0u);
  EXPECT_TRUE(w.results.fela.empty());
  EXPECT_EQ(w.results.curves.at("Vterm").values, (std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(console.str(), "");  // the dark curve prints no summary line
}

TEST(CollectPointResults, SteadyStateBulkScalarsFollowTheMeanInjection) {
  MeshedWafer w({});
  ASSERT_TRUE(w.meshed) << w.meshError;
  // The steady-state scalars need this mean excess density. It is set by hand because no solver
  // has run, and it has to be there before the collection starts.
  w.results.scalars["DeltanAvg"] = {"cm-3", 1e17};  // high injection: the gap narrows
  std::ostringstream console;
  const ErrorClass status = CollectPointResults(w.domain, w.results, console);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  const double eg0 = w.results.scalars.at("BulkEquilibriumEg").value;
  const double eg = w.results.scalars.at("BulkSteadyStateEg").value;
  // The gap must shrink, but by less than 50 meV. The effective intrinsic density moves the other
  // way, because it grows exponentially as the gap narrows.
  EXPECT_LT(eg, eg0);
  EXPECT_GT(eg, eg0 - 0.05);
  EXPECT_GT(w.results.scalars.at("BulkSteadyStatenieff").value,
            w.results.scalars.at("BulkEquilibriumnieff").value);
}

TEST(CollectPointResults, SummaryLinePrintsInASweepAndAFailedCallStopsTheCollection) {
  SolvedPoint light(Codes::kLightJV);
  // The fixture's mesh has no doping or material data set, and the quasi-neutral setting would ask
  // it for bulk scalars.
  light.s.bulkCarrierTransport = Models::kFullSemicon;  // no bulk scalars from the bare mesh
  light.domain.progress = false;
  light.domain.meshSize = 42;
  const ErrorClass ok = CollectPointResults(light.domain, light.results, light.console);
  ASSERT_FALSE(ok.hasErrors) << ok.errors.front();
  EXPECT_EQ(light.console.str(), "Voc = 0.7 V, Jsc = 40 mA/cm2, FF = 80 %, eta = 22.8 %\n");
  EXPECT_EQ(light.results.scalars.at("MeshSize").value, 42.0);
  EXPECT_TRUE(light.results.isCollected);

  // A quasi-neutral point whose mesh is not a bulk mesh has no bulk scalars: the collection
  // stops there and the record is not marked collected.
  SolvedPoint broken(Codes::kLightJV);
  broken.domain.multiDomain = true;  // and no sub-domain meshes, in a results file laid out alike
  // The record has to agree with the domain on being multi-domain, so that the failure comes from
  // the bulk mesh and not from the layout. The fixture's quasi-neutral setting stays, which is
  // what requires the bulk scalars.
  broken.results.isMultiDomain = true;
  broken.results.domainCount = 0;
  const ErrorClass failed = CollectPointResults(broken.domain, broken.results, broken.console);
  ASSERT_TRUE(failed.hasErrors);
  EXPECT_EQ(failed.errors.front(), "internal: the bulk scalars need the bulk mesh of a quasi-neutral bulk");
  // The flag distinguishes a complete record from one abandoned halfway, so it may be set only
  // after every step has succeeded.
  EXPECT_FALSE(broken.results.isCollected);
}

// The skin solution types are collected by the skin solver, not by the per-type entries of a
// device: a skin solver that solved nothing adds no entry, and no JV figure appears.
TEST(CollectPointResults, SkinTypesAreCollectedByTheSkinSolver) {
  // The fixture fills the JV figures and curves for these codes as well, so a Voc or a curve in
  // the record would show that the device entries had run by mistake.
  for (const int code : {Codes::kSkinSinglePoint, Codes::kSkinQFPsplitJtermVariation, Codes::kSkinQECurve}) {
    SCOPED_TRACE(code);
    SolvedPoint skin(code);
    skin.s.bulkCarrierTransport = Models::kFullSemicon;
    const ErrorClass status = CollectPointResults(skin.domain, skin.results, skin.console);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_TRUE(skin.results.isCollected);
    EXPECT_FALSE(skin.HasScalar("Voc"));
    EXPECT_TRUE(skin.results.curves.empty());
  }
}

}  // namespace
