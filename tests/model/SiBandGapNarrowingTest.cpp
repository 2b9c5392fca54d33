// Band-gap narrowing of silicon: each model against hand evaluations of its formulas, the dilute
// limit of the random-phase model against the Debye-Hueckel shift, and the undoped cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "model/SiBandGapNarrowing.h"
#include "model/SiMaterialClass.h"
#include "model/SiliconFixture.h"

namespace {

BandGapNarrowingParts Narrowing(const std::string& model, double temperature, double donors, double acceptors,
                                double n, double p) {
  SiMaterialClass si = MakeSilicon(temperature, {"Material.Si.BGNModel = '" + model + "';"});
  si.ionizedDonors = donors;
  si.ionizedAcceptors = acceptors;
  BandGapNarrowingParts parts;
  EXPECT_EQ(si.GetBandGapNarrowing(n, p, parts.conduction, parts.valence), 0);
  return parts;
}

TEST(SiBandGapNarrowing, OffIsZero) {
  for (const double doping : {0.0, 1e15, 1e20}) {
    const BandGapNarrowingParts parts = Narrowing("off", 300.0, doping, 1e16, 1e19, 1e19);
    EXPECT_EQ(parts.conduction, 0.0);
    EXPECT_EQ(parts.valence, 0.0);
  }
}

TEST(SiBandGapNarrowing, RandomPhaseModelAgainstHandValues) {
  struct Case {
    const char* why;
    double temperature, donors, acceptors, n, p;
    double conduction, valence;  // eV
  };
  const Case cases[] = {
      {"n-type 1e17", 300.0, 1e17, 0.0, 1e17, 1e3, 0.0055752229736617965, 0.006537571695616014},
      {"n-type 1e19", 300.0, 1e19, 0.0, 1e19, 1e1, 0.03351699658023038, 0.02124147793396384},
      {"p-type 1e18", 300.0, 0.0, 1e18, 1e4, 1e18, 0.011563853569528236, 0.019951892946346323},
      {"high injection in 1e15 n-type", 300.0, 1e15, 0.0, 1e17, 1e17, 0.004785970901880585,
       0.006804189554144085},
      {"n-type 1e18 at 350 K", 350.0, 1e18, 0.0, 1e18, 1e2, 0.01358478241773386, 0.014553400787323862},
      {"undoped, equilibrium carriers only", 300.0, 0.0, 0.0, 1e10, 1e10, 2.1288925931335277e-06,
       2.1292091384259176e-06},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const BandGapNarrowingParts parts =
        Narrowing("Si-Schenk1998", c.temperature, c.donors, c.acceptors, c.n, c.p);
    EXPECT_LT(RelativeError(parts.conduction, c.conduction), 1e-12);
    EXPECT_LT(RelativeError(parts.valence, c.valence), 1e-12);
  }
}

// A dilute plasma without dopants shifts each band edge by the Debye-Hueckel energy
// q kappa/(8 pi eps0 epsr), kappa^2 = q^2 (n + p)/(eps0 epsr k T). The model's exciton units
// (Rydberg 16.55 meV = q/(8 pi eps0 epsr a) with a = 37.2 Angstrom) imply epsr = 11.6946, taken
// here; the terms of higher order in the density stay below 5e-4 at these densities.
TEST(SiBandGapNarrowing, DiluteLimitIsTheDebyeHueckelShift) {
  for (const double T : {250.0, 300.0, 400.0}) {
    for (const double density : {1e8, 1e10}) {
      SCOPED_TRACE(std::to_string(T) + " K, " + std::to_string(density));
      const double permittivity = kVacuumPermittivity * 11.6946;  // F/cm
      const double kappa = std::sqrt(kElementaryCharge * kElementaryCharge * 2.0 * density /
                                     (permittivity * kBoltzmannConstant * T));                   // 1/cm
      const double debye = kElementaryCharge * kappa / (8.0 * 3.14159265358979 * permittivity);  // eV
      const BandGapNarrowingParts parts = Narrowing("Si-Schenk1998", T, 0.0, 0.0, density, density);
      EXPECT_NEAR(parts.conduction / debye, 1.0, 1e-3);
      EXPECT_NEAR(parts.valence / debye, 1.0, 1e-3);
    }
  }
}

// The gap of n-type silicon narrows more the more it is doped.
TEST(SiBandGapNarrowing, RandomPhaseModelRisesWithDoping) {
  double previous = 0.0;
  for (double doping = 1e14; doping <= 1e20 * 1.001; doping *= std::sqrt(10.0)) {
    SCOPED_TRACE(doping);
    const BandGapNarrowingParts parts = Narrowing("Si-Schenk1998", 300.0, doping, 0.0, doping, 1e20 / doping);
    const double gap = parts.conduction + parts.valence;
    EXPECT_TRUE(std::isfinite(gap));
    EXPECT_GT(gap, previous);
    previous = gap;
  }
}

// Without dopants the ionic part is 0/0 as written; its limit for vanishing dopant density is 0,
// so only the carriers' exchange-correlation part remains.
TEST(SiBandGapNarrowing, RandomPhaseModelWithoutDopantsIsFinite) {
  SchenkNarrowingTerms terms;
  const BandGapNarrowingParts parts = SchenkNarrowing(0.0258520, 1e16, 1e16, 0.0, 0.0, terms);
  EXPECT_EQ(terms.ionicElectron, 0.0);
  EXPECT_EQ(terms.ionicHole, 0.0);
  EXPECT_NEAR(parts.conduction, -0.01655 * terms.exchangeElectron, 1e-18);
  EXPECT_NEAR(parts.valence, -0.01655 * terms.exchangeHole, 1e-18);
  EXPECT_GT(parts.conduction, 0.0);
  // And the limit is continuous: a trace of dopants changes the result only slightly.
  const BandGapNarrowingParts traced = SchenkNarrowing(0.0258520, 1e16, 1e16, 1.0, 0.0, terms);
  EXPECT_NEAR(traced.conduction, parts.conduction, 1e-6);
}

TEST(SiBandGapNarrowing, LogarithmicFitsAgainstHandValues) {
  struct Case {
    const char* why;
    const char* model;
    double donors, acceptors;
    double conduction, valence;  // eV
  };
  const Case cases[] = {
      // dEg = 4.2e-5 (ln(N/1e14))^3 for n-type, 4.72e-5 for p-type, half on each band.
      {"n-type 1e18", "Si-Yan-Cuevas2014", 1e18, 0.0, 0.032815296336509196 / 2, 0.032815296336509196 / 2},
      {"p-type 1e19", "Si-Yan-Cuevas2014", 0.0, 1e19, 0.07202762216718907 / 2, 0.07202762216718907 / 2},
      {"equal dopants take the donor coefficient", "Si-Yan-Cuevas2014", 1e17, 1e17, 0.013843953141964809 / 2,
       0.013843953141964809 / 2},
      {"below 1e14 the fit turns negative", "Si-Yan-Cuevas2014", 1e12, 0.0, -0.004101912042063647 / 2,
       -0.004101912042063647 / 2},
      {"undoped", "Si-Yan-Cuevas2014", 0.0, 0.0, 0.0, 0.0},
      // n-type: 3.5e-5 (ln(ND/1e14))^3/2 + 8.7e-4 on each band; p-type: 4.2e-5 (ln(NA/1e14))^3/2.
      {"n-type 1e18 with the offset", "Si-Schenk1998_LI", 1e18, 0.0, 0.014543040140212163,
       0.014543040140212163},
      {"p-type 1e19 without it", "Si-Schenk1998_LI", 0.0, 1e19, 0.03204618782862225, 0.03204618782862225},
      {"equal dopants count as n-type", "Si-Schenk1998_LI", 1e17, 1e17, 0.006638313809152004,
       0.006638313809152004},
      {"n-type 1e12", "Si-Schenk1998_LI", 1e12, 0.0, -0.0008391300175265194, -0.0008391300175265194},
      {"undoped", "Si-Schenk1998_LI", 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + ", " + c.why);
    // The carrier densities do not enter.
    for (const double n : {1e5, 1e19}) {
      const BandGapNarrowingParts parts = Narrowing(c.model, 300.0, c.donors, c.acceptors, n, 1e19);
      EXPECT_NEAR(parts.conduction, c.conduction, 1e-15);
      EXPECT_NEAR(parts.valence, c.valence, 1e-15);
    }
  }
  // The offset of the n-type low-injection fit: at 1e14 the logarithm vanishes.
  const BandGapNarrowingParts atReference = Narrowing("Si-Schenk1998_LI", 300.0, 1e14, 0.0, 1e14, 1e6);
  EXPECT_DOUBLE_EQ(atReference.conduction, 8.7e-4);
  EXPECT_DOUBLE_EQ(atReference.valence, 8.7e-4);
}

}  // namespace

// The closed-form slopes of the material's narrowing against central differences of the narrowing
// itself, over dopings, injection levels and the models; the models of the dopants alone have
// zero slopes.
TEST(SiBandGapNarrowing, SlopesAgainstCentralDifferences) {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  struct Case {
    const char* model;
    double temperature, donors, acceptors, n, p;
  };
  const Case cases[] = {
      {"Si-Schenk1998", 300.0, 1e15, 0.0, 1e15, 1e5},   // n-type, low injection
      {"Si-Schenk1998", 300.0, 0.0, 1e16, 1e4, 1e16},   // p-type
      {"Si-Schenk1998", 300.0, 1e15, 0.0, 1e17, 1e17},  // high injection
      {"Si-Schenk1998", 300.0, 2e19, 0.0, 2e19, 1e2},   // emitter
      {"Si-Schenk1998", 300.0, 3e20, 1e16, 3e20, 1e1},  // heavy doping, both dopants
      {"Si-Schenk1998", 350.0, 0.0, 5e18, 1e3, 5e18},   // another temperature
      {"Si-Schenk1998", 300.0, 0.0, 0.0, 1e10, 1e10},   // no dopants: the ionic part is 0
      {"Si-Schenk1998_LI", 300.0, 1e19, 0.0, 1e19, 1e2},
      {"Si-Yan-Cuevas2014", 300.0, 0.0, 1e18, 1e3, 1e18},
      {"off", 300.0, 1e16, 0.0, 1e16, 1e5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " n=" + std::to_string(c.n) + " p=" + std::to_string(c.p));
    SiMaterialClass si =
        MakeSilicon(c.temperature, {"Material.Si.BGNModel = '" + std::string(c.model) + "';"});
    si.ionizedDonors = c.donors;
    si.ionizedAcceptors = c.acceptors;
    double slopes[4] = {0.0, 0.0, 0.0, 0.0};
    ASSERT_TRUE(si.GetBandGapNarrowingSlopes(c.n, c.p, slopes[0], slopes[1], slopes[2], slopes[3]));
    double differences[4] = {0.0, 0.0, 0.0, 0.0};
    double noise[4] = {0.0, 0.0, 0.0, 0.0};  // what rounding of the parts leaves in a difference
    double centre[2] = {0.0, 0.0};
    ASSERT_EQ(si.GetBandGapNarrowing(c.n, c.p, centre[0], centre[1]), 0);
    for (int by = 0; by < 2; ++by) {
      const double h = 1e-4 * (by == 0 ? c.n : c.p);
      noise[by] = 8.0 * kEpsilon * std::fabs(centre[0]) / h;
      noise[2 + by] = 8.0 * kEpsilon * std::fabs(centre[1]) / h;
      double up[2] = {0.0, 0.0};
      double down[2] = {0.0, 0.0};
      ASSERT_EQ(si.GetBandGapNarrowing(c.n + (by == 0 ? h : 0.0), c.p + (by == 1 ? h : 0.0), up[0], up[1]),
                0);
      ASSERT_EQ(
          si.GetBandGapNarrowing(c.n - (by == 0 ? h : 0.0), c.p - (by == 1 ? h : 0.0), down[0], down[1]), 0);
      differences[by] = (up[0] - down[0]) / (2.0 * h);      // conduction
      differences[2 + by] = (up[1] - down[1]) / (2.0 * h);  // valence
    }
    // Each slope at the scale of the largest of its part, so that a slope that is tiny beside
    // the other is held to the same absolute accuracy.
    for (int part = 0; part < 2; ++part) {
      const double scale = std::max(std::fabs(differences[2 * part]), std::fabs(differences[2 * part + 1]));
      for (int by = 0; by < 2; ++by) {
        const int k = 2 * part + by;
        EXPECT_NEAR(slopes[k], differences[k], 1e-6 * scale + noise[k] + 1e-300)
            << "part " << part << " by " << by;
      }
    }
    if (std::string(c.model) != "Si-Schenk1998") {
      for (const double slope : slopes) EXPECT_EQ(slope, 0.0);
    }
  }
}
