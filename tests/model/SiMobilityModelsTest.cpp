// Silicon mobilities: the unified model against its published values and hand evaluations, the
// resistivity they give, its limits (lattice mobility at low doping, no dopants), and the
// compensation correction.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "model/SiMaterialClass.h"
#include "model/SiMobilityModels.h"
#include "model/SiliconFixture.h"

namespace {

const std::string kKlaassen = "Material.Si.MobilityModel = 'Si-Klaassen1992';";
const std::string kSchindler = "Material.Si.MobilityModel = 'Si-Schindler2014';";

struct Mobilities {
  double electron = 0.0;
  double hole = 0.0;
};

// Mobilities of a silicon object with the given model line, ionised doping and densities; the
// equilibrium densities are those of the compensation correction.
Mobilities Evaluate(const std::string& model, double temperature, double donors, double acceptors, double n,
                    double p, double n0, double p0, SiMaterialClass* keep = nullptr) {
  SiMaterialClass si = MakeSilicon(temperature, {model});
  si.ionizedDonors = donors;
  si.ionizedAcceptors = acceptors;
  si.eqElectronConcentration = n0;
  si.eqHoleConcentration = p0;
  Mobilities mu;
  EXPECT_EQ(si.GetMobilities(n, p, mu.electron, mu.hole), 0);
  if (keep != nullptr) *keep = si;
  return mu;
}

TEST(SiMobility, UnifiedModelAgainstPublishedAndHandValues) {
  struct Case {
    const char* why;
    double temperature, donors, acceptors, n, p;
    double electron, hole;                                        // hand evaluation of the model's formulas
    double publishedElectron, publishedHole, publishedTolerance;  // 0: none published
  };
  const Case cases[] = {
      {"n-type 1e15", 300.0, 1e15, 1.0, 1e15, 1e5, 1362.056379498114, 457.1584268310814, 1362.0, 457.0, 0.5},
      {"n-type 1e16", 300.0, 1e16, 1.0, 1e16, 1e4, 1183.7853959606307, 416.5300661133232, 1184.0, 0.0, 0.5},
      {"p-type 1e16", 300.0, 1.0, 1e16, 1e4, 1e16, 1106.8213069680346, 429.2610006366565, 0.0, 0.0, 0.0},
      {"n-type 1e18", 300.0, 1e18, 1.0, 1e18, 1e2, 276.96142284788493, 194.60316605657908, 0.0, 0.0, 0.0},
      {"n-type 1e17 at 350 K", 350.0, 1e17, 1.0, 1e17, 1e3, 614.7417241544575, 248.4165277554436, 0.0, 0.0,
       0.0},
      {"n-type 1e20, clustered donors", 300.0, 1e20, 1.0, 1e20, 1.0, 73.63935320218457, 158.8598270634397,
       0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Mobilities mu = Evaluate(kKlaassen, c.temperature, c.donors, c.acceptors, c.n, c.p, c.n, c.p);
    EXPECT_LT(RelativeError(mu.electron, c.electron), 1e-12);
    EXPECT_LT(RelativeError(mu.hole, c.hole), 1e-12);
    if (c.publishedElectron > 0.0) {
      EXPECT_NEAR(mu.electron, c.publishedElectron, c.publishedTolerance);
    }
    if (c.publishedHole > 0.0) {
      EXPECT_NEAR(mu.hole, c.publishedHole, c.publishedTolerance);
    }
  }
}

// rho = 1/(q (mu_n n + mu_p p)) of uniformly doped silicon at 300 K.
TEST(SiMobility, ResistivityOfDopedSilicon) {
  struct Case {
    const char* why;
    double donors, acceptors, n, p;
    double resistivity;  // Ohm cm, from the hand-evaluated mobilities
  };
  const Case cases[] = {
      {"n-type 1e15", 1e15, 1.0, 1e15, 1e5, 4.582417907245597},
      {"n-type 1e16", 1e16, 1.0, 1e16, 1e4, 0.5272502571492385},
      {"p-type 1e16", 1.0, 1e16, 1e4, 1e16, 1.4540131842926771},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Mobilities mu = Evaluate(kKlaassen, 300.0, c.donors, c.acceptors, c.n, c.p, c.n, c.p);
    const double rho = 1.0 / (kElementaryCharge * (mu.electron * c.n + mu.hole * c.p));
    EXPECT_LT(RelativeError(rho, c.resistivity), 1e-12);
  }
}

// At low doping only the lattice scatters: mu -> mu_max (300/T)^theta with mu_max 1414 and 470.5
// cm2/(V s), theta 2.285 and 2.247. At 1e12 cm-3 the dopants still take about 0.03 %.
TEST(SiMobility, LatticeLimitAtLowDoping) {
  for (const double T : {250.0, 300.0, 350.0}) {
    SCOPED_TRACE(T);
    const Mobilities mu = Evaluate(kKlaassen, T, 1e12, 0.0, 1e12, 1e8, 1e12, 1e8);
    EXPECT_NEAR(mu.electron / (1414.0 * std::pow(300.0 / T, 2.285)), 1.0, 1e-3);
    EXPECT_NEAR(mu.hole / (470.5 * std::pow(300.0 / T, 2.247)), 1.0, 1e-3);
  }
}

// Intrinsic silicon: the clustering quotients 4e20/ND+ and 7.2e20/NA- are infinite, the
// clustering factors are 1 and the mobilities finite, near the lattice values.
TEST(SiMobility, NoDopants) {
  for (const std::string& model : {kKlaassen, kSchindler}) {
    SCOPED_TRACE(model);
    SiMaterialClass si;
    const Mobilities mu = Evaluate(model, 300.0, 0.0, 0.0, 1e10, 1e10, 1e10, 1e10, &si);
    EXPECT_EQ(si.mobilityTerms.clusteringDonors, 1.0);
    EXPECT_EQ(si.mobilityTerms.clusteringAcceptors, 1.0);
    EXPECT_NEAR(mu.electron, 1413.980314088713, 1e-9);
    if (model == kKlaassen) {
      EXPECT_NEAR(mu.hole, 470.4971027291205, 1e-9);
    }
    EXPECT_TRUE(std::isfinite(mu.hole));
  }
}

TEST(SiMobility, ClusteringOfHeavyDoping) {
  SiMaterialClass si;
  Evaluate(kKlaassen, 300.0, 4e20, 7.2e20, 1e20, 1e20, 1e20, 1e20, &si);
  // Z = 1 + 1/(c + 1) at N = Nref.
  EXPECT_DOUBLE_EQ(si.mobilityTerms.clusteringDonors, 1.0 + 1.0 / 1.21);
  EXPECT_DOUBLE_EQ(si.mobilityTerms.clusteringAcceptors, 1.0 + 1.0 / 1.5);
}

// Uncompensated silicon (n0 + p0 not below NA- + ND+): Cr = 1 and both corrections vanish, so the
// electrons follow the unified model exactly and the holes differ only by the raised lattice
// mobility, 4800 exp(-(T/120)^1.9), about 16 cm2/(V s) at 300 K.
TEST(SiMobility, CompensationCorrectionVanishesWithoutCompensation) {
  struct Case {
    const char* why;
    double temperature, donors, acceptors, n, p;
  };
  const Case cases[] = {
      {"n-type 1e15", 300.0, 1e15, 1.0, 1e15, 1e5},
      {"n-type 1e16", 300.0, 1e16, 1.0, 1e16, 1e4},
      {"p-type 1e16", 300.0, 1.0, 1e16, 1e4, 1e16},
      {"p-type 1e17 at 250 K", 250.0, 0.0, 1e17, 1e3, 1e17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SiMaterialClass klaassen, schindler;
    const Mobilities k =
        Evaluate(kKlaassen, c.temperature, c.donors, c.acceptors, c.n, c.p, c.n, c.p, &klaassen);
    const Mobilities s =
        Evaluate(kSchindler, c.temperature, c.donors, c.acceptors, c.n, c.p, c.n, c.p, &schindler);
    EXPECT_EQ(schindler.mobilityTerms.compensationRatio, 1.0);
    EXPECT_EQ(schindler.mobilityTerms.minorityCorrection, 0.0);
    EXPECT_EQ(schindler.mobilityTerms.majorityCorrection, 0.0);
    EXPECT_NEAR(s.electron, k.electron, 1e-12 * k.electron);
    const double raise = 4800.0 * std::exp(-std::pow(c.temperature / 120.0, 1.9));
    const double latticeHole = 470.5 * std::pow(300.0 / c.temperature, 2.247);
    // Matthiessen: 1/mu = 1/mu_DAeh + 1/mu_L with the same mu_DAeh.
    EXPECT_NEAR(1.0 / s.hole - 1.0 / k.hole, 1.0 / (latticeHole + raise) - 1.0 / latticeHole, 1e-14);
  }
  EXPECT_NEAR(4800.0 * std::exp(-std::pow(2.5, 1.9)), 16.0, 0.05);
}

// Compensated silicon scatters its majority carriers more than the unified model says.
TEST(SiMobility, CompensatedSiliconAgainstHandValues) {
  struct Case {
    const char* why;
    double donors, acceptors, n0, p0;
    double electron, hole;  // hand evaluation
    bool pType;
  };
  const Case cases[] = {
      {"n-type, 2e16 donors against 1e16 acceptors", 2e16, 1e16, 1e16, 1e4, 975.4152375079314,
       395.38663021376686, false},
      {"p-type, 1.1e17 acceptors against 1e17 donors", 1e17, 1.1e17, 1e4, 1e16, 405.5135258691562,
       207.37682379245544, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SiMaterialClass si;
    const Mobilities s = Evaluate(kSchindler, 300.0, c.donors, c.acceptors, c.n0, c.p0, c.n0, c.p0, &si);
    // Cr = (NA- + ND+)/(n0 + p0), about 3 and 21.
    EXPECT_DOUBLE_EQ(si.mobilityTerms.compensationRatio, (c.donors + c.acceptors) / (c.n0 + c.p0));
    EXPECT_LT(RelativeError(s.electron, c.electron), 1e-12);
    EXPECT_LT(RelativeError(s.hole, c.hole), 1e-12);
    const Mobilities k = Evaluate(kKlaassen, 300.0, c.donors, c.acceptors, c.n0, c.p0, c.n0, c.p0);
    if (c.pType) {
      EXPECT_LT(s.hole, k.hole);
    } else {
      EXPECT_LT(s.electron, k.electron);
    }
  }
}

TEST(SiMobility, ConstantMobilities) {
  SiMaterialClass si =
      MakeSilicon(300.0, {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1000;",
                          "Material.Si.HoleMobility = 400;"});
  si.ionizedDonors = 1e19;
  for (const double n : {1e10, 1e19}) {
    double mun = 0.0, mup = 0.0;
    ASSERT_EQ(si.GetMobilities(n, 1e5, mun, mup), 0);
    EXPECT_EQ(mun, 1000.0);
    EXPECT_EQ(mup, 400.0);
  }
}

// The model functions are the ones the material dispatches to.
TEST(SiMobility, FreeFunctionsMatchTheMaterial) {
  SiMobilityInput in;
  in.temperature = 300.0;
  in.ionizedDonors = 1e15;
  in.ionizedAcceptors = 1.0;
  in.electronDensity = 1e15;
  in.holeDensity = 1e5;
  in.eqElectronDensity = 1e15;
  in.eqHoleDensity = 1e5;
  EXPECT_NEAR(KlaassenMobility(in).electronMobility, 1362.056379498114, 1e-9);
  EXPECT_NEAR(SchindlerMobility(in).holeMobility, 472.26458326542803, 1e-9);
}

}  // namespace
