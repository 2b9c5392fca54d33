// The contact conductances of the bulk stencil: ideal, ohmic and the simple
// metal-insulator-semiconductor contact, on the metal-to-skin face, the skin-to-bulk face and the
// outer faces of the grid.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/PhysicalConstants.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"

namespace {

constexpr double kIdealConductance = 1e30;       // S
constexpr double kRichardsonConstant = 120.173;  // A cm-2 K-2

// Principal branch of the Lambert W function at z = exp(logZ) (z >= 0) and its derivative by
// logZ, dW/dlnz = z W'(z) = W / (1 + W). Inside the mesh's table the table answers (its own
// derivative keeps the Jacobian consistent with the values); beyond it Newton's method.
double LambertW(const BulkMeshClass& m, double logZ, double& byLogZ) {
  byLogZ = 0.0;
  if (logZ == -std::numeric_limits<double>::infinity()) return 0.0;
  const double z = logZ < 700.0 ? std::exp(logZ) : std::numeric_limits<double>::infinity();
  const SplineClass& table = m.lambertTable;
  if (m.lambertTableBuilt && table.Built() && z >= table.XMin() && z <= table.XMax()) {
    const double w = table.Evaluate(z);
    byLogZ = z * table.EvaluateDerivative(z);
    return w;
  }
  double w = 0.0;
  if (logZ > 1.0) {
    // w + ln w = ln z, from the asymptotic start.
    w = logZ - std::log(logZ);
    for (int k = 0; k < 50; ++k) {
      const double step = (w + std::log(w) - logZ) / (1.0 + 1.0 / w);
      w -= step;
      if (std::fabs(step) <= 1e-15 * w) break;
    }
  } else {
    // w e^w = z from w = ln(1 + z).
    w = std::log1p(z);
    for (int k = 0; k < 50; ++k) {
      const double ew = std::exp(w);
      const double step = (w * ew - z) / (ew * (1.0 + w));
      w -= step;
      if (std::fabs(step) <= 1e-15 * std::max(1e-300, std::fabs(w))) break;
    }
  }
  byLogZ = w / (1.0 + w);
  return w;
}

// expm1(M / Vt) / M and its derivative by M, without the 0/0 at M = 0.
double ScaledExpm1(double M, double vt, double& derivative) {
  const double x = M / vt;
  if (std::fabs(x) < 1e-5) {
    derivative = (0.5 + x / 3.0) / (vt * vt);
    return (1.0 + 0.5 * x + x * x / 6.0) / vt;
  }
  const double value = std::expm1(x) / M;
  derivative = (std::exp(x) / vt - value) / M;
  return value;
}

}  // namespace

BoundaryElement* StencilClass::SideElement(int side, int nodeX, int nodeY, int nodeZ) const {
  if (mesh == nullptr) return nullptr;
  SideInfo& info = mesh->Side(side);
  int row = nodeZ;
  int column = nodeY;
  if (side == 2 || side == 3) column = nodeX;  // east and west: [iz][ix]
  if (side == 4 || side == 5) {                // north and south: [iy][ix]
    row = nodeY;
    column = nodeX;
  }
  if (row < 0 || row >= info.plane.Rows() || column < 0 || column >= info.plane.RowLength()) return nullptr;
  return &info.plane[row][column];
}

bool StencilClass::ContactConductance(BoundaryElement& element, int mode, double otherConductance,
                                      double area, double outer, double inner, double& g, double& dByOuter,
                                      double& dByInner) {
  dByOuter = 0.0;
  dByInner = 0.0;
  if (mesh == nullptr || element.skinModel == 1) return false;
  const ContactTypeSettings* record = nullptr;
  if (mode == kPlaneMode) {
    if (!element.verticalContact.enable) return false;
    record = &element.verticalContact;
  } else {
    if (element.skinContactState == BoundaryElement::kNotContacted) return false;
    record = &element.contactType;
  }
  switch (record->type) {
    case ContactTypeSettings::kIdeal:
      g = kIdealConductance;
      break;
    case ContactTypeSettings::kOhmic:
      // A resistivity of zero is an ideal contact.
      g = record->ohmicResistivity > 0.0 ? area / record->ohmicResistivity : kIdealConductance;
      break;
    case ContactTypeSettings::kMisSimple: {
      const NodeState& node = mesh->bulkNode;
      const double temperature = node.temperature;
      const double vt = node.thermalVoltage > 0.0 ? node.thermalVoltage : kBoltzmannOverCharge * temperature;
      // A thermionic-tunnelling diode in parallel with an ohmic path, the pair in series with
      // half the cell of the other node.
      const double saturation = kRichardsonConstant * temperature * temperature *
                                record->tunnellingProbability * std::exp(-record->schottkyBarrier / vt) *
                                area;
      const double parallel =
          record->ohmicResistivity > 0.0 ? area / record->ohmicResistivity : kIdealConductance;
      const double half = 0.5 * otherConductance;
      const double B = 1.0 + half / parallel;
      const double D = 1.0 + parallel / half;
      const double vs = saturation / (parallel + half);
      const double E = outer / B + inner / D;
      // W((Vs/Vt) exp((h - E + Vs)/Vt)) in logarithms, so that a large drop cannot overflow.
      const double logZ =
          vs > 0.0 ? std::log(vs / vt) + (outer - E + vs) / vt : -std::numeric_limits<double>::infinity();
      double wByLogZ = 0.0;
      const double w = LambertW(*mesh, logZ, wByLogZ);
      // The voltage across the diode pair; G = I/M = G_R + I_s expm1(M/Vt)/M, whose limit at
      // zero drop is the small-signal conductance G_R + I_s/Vt.
      const double M = outer - (w * vt + E - vs);
      double slope = 0.0;
      g = parallel + saturation * ScaledExpm1(M, vt, slope);
      // dM/dh = (1 - dW/dlnz)/D, dM/dl = -dM/dh.
      const double byDrop = saturation * slope * (1.0 - wByLogZ) / D;
      dByOuter = byDrop;
      dByInner = -byDrop;
      break;
    }
    default:
      return false;  // the transport models of detailed skins give their own conductance
  }
  const bool holes = model != 0 && element.skinPolarity == BoundaryElement::kPType;
  if (mode == kPlaneMode) {
    if (area > 0.0) {
      const double perArea = std::min(mesh->largeConductance, g / area);
      (holes ? element.couplingConductanceA : element.couplingConductanceB) = perArea;
    }
  } else {
    element.contactResistivity = area > 0.0 ? area / g : kIdealConductance;
  }
  return true;
}
