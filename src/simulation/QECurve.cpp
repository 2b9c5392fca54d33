#include "simulation/QECurve.h"

#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/SearchVintern.h"

namespace {

bool Failed(ErrorClass& status, const ErrorClass& step) {
  status.Merge(step);
  return step.hasErrors;
}

// Each curve vector holds one value per wavelength after the sweep.
void ClearPointCurves(DomainClass& domain) {
  for (std::vector<double>* curve : {&domain.vtermCurve, &domain.vinternCurve, &domain.jtermCurve,
                                     &domain.jinternCurve, &domain.itermCurve, &domain.cellCurrentCurve,
                                     &domain.luminescenceCurve, &domain.meshGenerationCurve}) {
    curve->clear();
  }
}

}  // namespace

QEPoint ComputeQEPoint(double jterm, double jbias, double photonFlux, double jmono, double shaded,
                       double transmitted, std::string& missing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  missing.clear();
  const auto note = [&missing](const char* text) {
    missing += missing.empty() ? text : std::string(", ") + text;
  };
  QEPoint p;
  // EQE = (J - Jbias) / (-q Phi): collected electrons per incident photon.
  p.eqe = photonFlux != 0.0 ? (jterm - jbias) / (-kElementaryCharge * photonFlux) : kNaN;
  if (photonFlux == 0.0) note("no photon flux (EQE, IQE)");
  // CE = -(J - Jbias) / Jmono: collected over generated.
  p.ce = jmono != 0.0 ? -(jterm - jbias) / jmono : kNaN;
  if (jmono == 0.0) note("no monochromatic generation (CE)");
  // Teff = (1 - s) t: the light that enters the device; IQE = EQE / Teff.
  p.teff = (1.0 - shaded) * transmitted;
  p.iqe = p.teff != 0.0 ? p.eqe / p.teff : kNaN;
  if (p.teff == 0.0) note("no transmission into the device (IQE)");
  return p;
}

ErrorClass SolveQECurve(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  domain.initialisation = true;
  domain.solverProgress = false;
  if (domain.multiDomain) {
    status.AddError("QE simulation for multi-domain not yet supported");
    return status;
  }
  if (Failed(status, FindJsc(domain))) return status;

  // The bias point: short circuit under the bias light, or no bias current at all. The Jsc
  // search leaves the internal voltage one step above its last aimed point, which need not be
  // the last point it solved, so the bias current is solved at that voltage itself: the current
  // of a neighbouring point would enter every EQE as an offset of (J(V) - J(V')) / (q Phi).
  const double vbias = domain.vintern;
  double jbias = 0.0;
  if (s.qeBiasType != SolverSettings::kQEUnbiased) {
    if (Failed(status, domain.SolveOperatingPoint())) return status;
    jbias = domain.jterm;
  }
  domain.initialisation = true;
  ClearPointCurves(domain);
  domain.vintern = vbias;
  if (domain.progress) std::cout << "sweeping wavelength for QE-curve ..." << std::endl;
  domain.qeMode = true;

  const std::size_t n = s.qeWavelengths.size();
  for (std::size_t j = 0; j < n; ++j) {
    const double lambda = s.qeWavelengths[j];
    domain.qeWavelength = lambda;
    domain.vintern = vbias;
    if (Failed(status, domain.SolveOperatingPoint())) return status;
    const double shaded = s.qeRearSide ? domain.qeRearShaded : domain.qeFrontShaded;
    const double transmitted = s.qeRearSide ? domain.qeRearTransmission : domain.qeFrontTransmission;
    std::string missing;
    const QEPoint p =
        ComputeQEPoint(domain.jterm, jbias, domain.qePhotonFlux, domain.qeJgen, shaded, transmitted, missing);
    if (!missing.empty()) {
      std::ostringstream text;
      text << "QE-curve at lambda = " << lambda << " nm: " << missing << "; the values are kept as NaN";
      status.AddWarning(text.str());
    }
    domain.eqe.push_back(p.eqe);
    domain.ce.push_back(p.ce);
    domain.teff.push_back(p.teff);
    domain.iqe.push_back(p.iqe);
    if (domain.progress) {
      std::cout << "finished " << 100.0 * static_cast<double>(j + 1) / static_cast<double>(n)
                << " %, lambda = " << lambda << " nm (EQE = " << 100.0 * p.eqe << "%)" << std::endl;
    }
    domain.initialisation = false;
  }
  return status;
}
