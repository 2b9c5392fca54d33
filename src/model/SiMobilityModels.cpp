#include "model/SiMobilityModels.h"

#include <algorithm>
#include <cmath>

namespace {

// Hole to electron mass ratio of the screening and carrier-carrier terms.
constexpr double kHoleMassRatio = 1.258;

// Lower clamp of G(P): below the point P_min(x) the fit of G turns over, so G_min(x) is taken.
// x is T/300 for electrons and T/300 divided by the mass ratio for holes.
double ClampPoint(double x) {
  return 0.0922 + 0.3553 * x - 0.1927 * x * x + 0.0847 * x * x * x - 0.0148 * x * x * x * x;
}
double ClampValue(double x) {
  return -0.036 + 0.222 * x - 0.1321 * x * x + 0.0533 * x * x * x - 0.0089 * x * x * x * x;
}

// Z = 1 + 1/(c + (Nref/N)^2): heavy doping clusters, so the dopants scatter like a larger
// density. Without dopants the quotient Nref/N is infinite and Z is 1.
double Clustering(double density, double offset, double reference) {
  if (density <= 0.0) return 1.0;
  const double ratio = reference / density;
  return 1.0 + 1.0 / (offset + ratio * ratio);
}

void ComputeTemperaturePowers(double T, SiMobilityTemperaturePowers& w) {
  const double t = T / 300.0;
  const double r = 300.0 / T;
  w.temperature = T;
  w.latticeElectron = 1414.0 * std::pow(r, 2.285);
  w.latticeHole = 470.5 * std::pow(r, 2.247);
  w.compensatedLatticeHole = w.latticeHole + 4800.0 * std::exp(-std::pow(T / 120.0, 1.9));
  w.tElectron = std::pow(t, 0.633);
  w.tHole = std::pow(t, 0.657);
  w.rootR = std::sqrt(r);
  w.tMinorityElectron = std::pow(t, 0.28227);
  w.rMinorityElectron = std::pow(r, 0.72169);
  w.tMinorityHole = std::pow(0.794912559618442 * t, 0.28227);
  w.rMinorityHole = std::pow(377.4 / T, 0.72169);
}

SiMobilityTerms EvaluateUnifiedModel(const SiMobilityInput& in, bool compensation) {
  SiMobilityTerms m;
  const double T = in.temperature;
  const double t = T / 300.0;
  SiMobilityTemperaturePowers local;
  SiMobilityTemperaturePowers& w = in.powers != nullptr ? *in.powers : local;
  if (w.temperature != T) ComputeTemperaturePowers(T, w);
  const double nd = in.ionizedDonors;
  const double na = in.ionizedAcceptors;
  const double n = in.electronDensity;
  const double p = in.holeDensity;

  // 1. Lattice scattering, mu_L = mu_max (300/T)^theta.
  m.latticeElectron = w.latticeElectron;
  m.latticeHole = compensation ? w.compensatedLatticeHole : w.latticeHole;

  // 2. mu_N = mu_max^2/(mu_max - mu_min) t^(3 alpha - 1.5) and mu_c = mu_min mu_max/(mu_max - mu_min)
  // (300/T)^0.5, with mu_max 1414 and 470.5, mu_min 68.5 and 44.9, alpha 0.711 and 0.719.
  const double muNe = 1485.987365291713 * w.tElectron;
  const double muNh = 520.1368656015037 * w.tHole;
  const double muCe = 71.98736529171312 * w.rootR;
  const double muCh = 49.63686560150376 * w.rootR;

  // 3. Clustering.
  m.clusteringDonors = Clustering(nd, 0.21, 4e20);
  m.clusteringAcceptors = Clustering(na, 0.5, 7.2e20);
  const double ndStar = m.clusteringDonors * nd;
  const double naStar = m.clusteringAcceptors * na;

  // 4. Screening parameter P from the Conwell-Weisskopf and Brooks-Herring forms.
  const double zd3 = m.clusteringDonors * m.clusteringDonors * m.clusteringDonors;
  const double za3 = m.clusteringAcceptors * m.clusteringAcceptors * m.clusteringAcceptors;
  const double pcwE = 3.97e13 * std::pow(t * t * t / ((na + nd + p) * zd3), 2.0 / 3.0);
  const double pcwH = 3.97e13 * std::pow(t * t * t / ((na + nd + n) * za3), 2.0 / 3.0);
  const double pbhE = 1.36e20 / (n + p) * t * t;
  const double pbhH = 1.36e20 / (n + p) * kHoleMassRatio * t * t;
  m.screeningElectron = 1.0 / (2.459 / pcwE + 3.828 / pbhE);
  m.screeningHole = 1.0 / (2.459 / pcwH + 3.828 / pbhH);

  // 5. F(P): the constants 6.5502 and 0.8552 are scaled by the mass ratio (electrons) or its
  // inverse (holes).
  const double peP = std::pow(m.screeningElectron, 0.6478);
  const double phP = std::pow(m.screeningHole, 0.6478);
  m.carrierFactorElectron = (0.7643 * peP + 2.2999 + 5.206836248012719) / (peP + 2.367 - 0.6798092209856915);
  m.carrierFactorHole = (0.7643 * phP + 2.2999 + 8.2401516) / (phP + 2.367 - 1.0758416);

  // 6. G(P) with its lower clamp.
  const double th = t / kHoleMassRatio;
  if (ClampPoint(t) > m.screeningElectron) {
    m.minorityFactorElectron = ClampValue(t);
  } else {
    const double P = m.screeningElectron;
    m.minorityFactorElectron = 1.0 - 0.89233 / std::pow(0.41372 + P * w.tMinorityElectron, 0.19778) +
                               0.005978 / std::pow(P * w.rMinorityElectron, 1.80618);
  }
  if (ClampPoint(th) > m.screeningHole) {
    m.minorityFactorHole = ClampValue(th);
  } else {
    const double P = m.screeningHole;
    m.minorityFactorHole = 1.0 - 0.89233 / std::pow(0.41372 + P * w.tMinorityHole, 0.19778) +
                           0.005978 / std::pow(P * w.rMinorityHole, 1.80618);
  }

  // 7. Scattering centres: the minority impurities weighted by G, the carriers by 1/F.
  m.scatterersElectron = naStar + ndStar + p;
  m.scatterersHole = naStar + ndStar + n;
  m.effectiveScatterersElectron = naStar * m.minorityFactorElectron + ndStar + p / m.carrierFactorElectron;
  m.effectiveScatterersHole = ndStar * m.minorityFactorHole + naStar + n / m.carrierFactorHole;
  const double nIe = m.scatterersElectron;
  const double nIh = m.scatterersHole;
  const double nScE = m.effectiveScatterersElectron;
  const double nScH = m.effectiveScatterersHole;

  if (!compensation) {
    // 8. mu_DAeh = mu_N (Nref/N_I)^alpha N_I/N_sc + mu_c (n + p)/N_sc.
    m.impurityElectron = std::pow(9.2e16 / nIe, 0.711) * nIe * muNe / nScE + (n + p) * muCe / nScE;
    m.impurityHole = std::pow(2.23e17 / nIh, 0.719) * nIh * muNh / nScH + (n + p) * muCh / nScH;
  } else {
    // 9. Compensation: the majority carriers take B, the minority carriers A; both vanish for
    // Cr = 1, which leaves the uncompensated form.
    const double key[5] = {T, na, nd, in.eqElectronDensity, in.eqHoleDensity};
    if (!std::equal(key, key + 5, w.compensationKey)) {
      std::copy(key, key + 5, w.compensationKey);
      const double dopants = na + nd;
      const double cr = std::max(dopants / (in.eqElectronDensity + in.eqHoleDensity), 1.0);
      w.compensationRatio = cr;
      w.minorityCorrection = std::pow((cr - 1.0) / 23.2 * dopants / 1.2e17, 1.01);
      const double L = std::log(dopants * cr * cr / 1e19 + 3.6);
      const double shape = T / (37.9 * L) + 1.18;
      const double s = std::exp(-shape * shape);
      w.majorityCorrection = std::pow((std::pow(cr, 60.0 * s / std::sqrt(cr) + 1.0) - 1.0) / 23.2, 1.01);
    }
    m.compensationRatio = w.compensationRatio;
    m.minorityCorrection = w.minorityCorrection;
    m.majorityCorrection = w.majorityCorrection;
    const bool pType = na > nd;
    const double xE = pType ? m.minorityCorrection : m.majorityCorrection;
    const double xH = pType ? m.majorityCorrection : m.minorityCorrection;
    m.impurityElectron =
        muNe * nIe / nScE / (std::pow(nIe / 9.2e16, 0.711) + w.tElectron * xE) + (n + p) * muCe / nScE;
    m.impurityHole =
        muNh * nIh / nScH / (std::pow(nIh / 2.23e17, 0.719) + w.tHole * xH) + (n + p) * muCh / nScH;
  }

  // 10. Matthiessen's rule.
  m.electronMobility = 1.0 / (1.0 / m.impurityElectron + 1.0 / m.latticeElectron);
  m.holeMobility = 1.0 / (1.0 / m.impurityHole + 1.0 / m.latticeHole);
  return m;
}

}  // namespace

SiMobilityTerms KlaassenMobility(const SiMobilityInput& input) { return EvaluateUnifiedModel(input, false); }

SiMobilityTerms SchindlerMobility(const SiMobilityInput& input) { return EvaluateUnifiedModel(input, true); }
