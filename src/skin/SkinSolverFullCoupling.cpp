// The full coupling of a skin into the quasi-neutral bulk: two-dimensional tables over the
// QFPsplit a (V) at the skin's inner end (the row keys, spaced by delta = qfpStepBase /
// stencilDivisor) and a drop (V) along each row, grown on demand by detailed solves.
//
// Tables and their (x, y) per point: J0, collection efficiency, skin resistivity rho = 1 / G and
// the two sheet resistances over the skin drop dVskin; the total resistivity 1 / G + rhoC and
// dVskin over the total drop dVskin + dVcont; with a contact feature rhoC over dVcont and dVcont
// over the contact abscissa C = dVcont (1 + rhoF / rhoC), rhoF the contact's ohmic resistivity.
// A row opens as a three-point stencil in the majority drop around the query, with half-widths
// h(rho) = min(max(minHalfWidth, halfWidthFactor rho), halfWidthCap) / stencilDivisor.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "skin/SkinSolverClass.h"

namespace {

// Floors of the full-coupling answer: they keep the bulk model away from a division by zero.
constexpr double kMinFullCouplingResistivity = 1e-9;  // ohm cm2
constexpr double kMinContactResistivity = 1e-30;      // ohm cm2
// A row covers a query drop with this margin (V) beyond it: outside its range a row holds its end
// value while its slope stays the end slope, so a query within 1e-5 V short of the end (as the
// tables were first drawn up) would give the bulk a Jacobian that its residual does not follow.
constexpr double kCoverMargin = 1e-6;
// A contact whose resistivity is below this fraction of its ohmic resistivity is dominated by
// that ohmic part: its abscissa then needs no covering (the sentinel stands for "covered").
constexpr double kOhmicDominated = 0.03;
constexpr double kCoveredSentinel = 1e10;  // V

// One point of a row: the abscissas and values of the nine tables.
struct CouplingSample {
  double skinDrop = 0.0;     // V
  double contactDrop = 0.0;  // V
  double abscissa = 0.0;     // V, C
  double totalDrop = 0.0;    // V
  double skinRho = 0.0;      // ohm cm2
  double contactRho = 0.0;   // ohm cm2
  double totalRho = 0.0;     // ohm cm2
  double j0 = 0.0;           // A/cm2
  double ce = 0.0;
  double rSheetElectron = 0.0;  // ohm
  double rSheetHole = 0.0;      // ohm
};

// A row from samples (x, y) in ascending x: a stencil whose dVcont falls as the majority drop
// grows (a contact of negative differential resistance, or rounding) still makes a row.
ErrorClass AddSortedRow(SplineTable2DClass& table, double key, std::vector<double> x, std::vector<double> y,
                        int position) {
  std::vector<std::size_t> order(x.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return x[l] < x[r]; });
  std::vector<double> sx;
  std::vector<double> sy;
  for (const std::size_t k : order) {
    sx.push_back(x[k]);
    sy.push_back(y[k]);
  }
  return table.AddRow(key, sx, sy, position);
}

// Whether row `row` of a table already has a sample at x, up to rounding (and the raising of
// repeats, 1e-5 relative per index, that a row's rebuild applies).
bool HoldsAbscissa(const SplineTable2DClass& table, int row, double x) {
  if (row < 0 || row >= table.nRows) return false;
  const std::vector<double>& xs = table.rowX[static_cast<std::size_t>(row)];
  const double tolerance = 1e-4 * std::fabs(x) + 1e-28;
  return std::any_of(xs.begin(), xs.end(), [&](double sample) { return std::fabs(sample - x) <= tolerance; });
}

}  // namespace

double SkinSolverClass::ContactAbscissa(double contactDrop, double contactRho) const {
  const double rhoF = ContactOhmicResistivity();
  if (rhoF == 0.0 || contactRho <= 0.0) return contactDrop;
  return contactDrop + contactDrop * rhoF / contactRho;
}

ErrorClass SkinSolverClass::FullCouplingSolve() {
  ErrorClass result;
  if (solvesThisQuery >= kMaxSolvesPerQuery) {
    result.AddError("the full-coupling tables of skin " + SkinName() + " would need more than " +
                    std::to_string(kMaxSolvesPerQuery) +
                    " detailed solves in one query (QFPsplit = " + std::to_string(qfpSplit) +
                    " V, majority drop = " + std::to_string(majorityDrop + extraDrop) +
                    " V); lower Solver.Electrical.MultiScaleQuality");
    return result;
  }
  ++solvesThisQuery;
  const ErrorClass solved = SolveCouplingPoint();
  for (const std::string& warning : solved.warnings) result.AddWarning(warning);
  for (const std::string& error : solved.errors) result.AddError(error);
  if (result.hasErrors) return result;
  if (couplingRecord.deltaVSkin == 0.0 && couplingRecord.rhoSkin == 0.0) {
    // A point at a vanishing skin drop whose balance kept no resistivity has no quotient J / dV
    // (a first query at the drop 0 of an initial guess): its conductance is the slope of the
    // current with the drop, from a probe one half-width further, not a value of an earlier point.
    conductance = 0.0;
    result.Merge(ProbeVerticalConductance());
  }
  return result;
}

ErrorClass SkinSolverClass::LumpedFullCoupling(double splitting, double bulkDrop, double bulkContactDrop) {
  ErrorClass result;
  solvesThisQuery = 0;
  // The bulk's drops run in the collected carrier's potential from the bulk node to the skin node
  // and on to the contact. The skin's own drop is the inner end's potential less the contact's in
  // the electron potential and the reverse in the hole potential, so that a drop below 0 collects
  // for either carrier: a hole-collecting skin takes the bulk's drops negated, and its slopes by
  // the drop turn with them. Taken as they come, a hole-collecting skin near short circuit would
  // be solved with its junction forward-biased by the drop it should collect across.
  const double carrierSign = contactPolarity == 1 ? 1.0 : -1.0;
  const double drop = carrierSign * bulkDrop;
  const double contactDrop = carrierSign * bulkContactDrop;
  const double a = std::clamp(splitting, kMinCouplingSplit, kMaxCouplingSplit);
  const double delta = qfpStepBase / stencilDivisor;
  // The rows a query needs below or above the tables are known before the first solve: a query
  // needing more rows than its solves allow (three each) is refused at once.
  if (!qfpGrid.empty()) {
    const double beyond = std::max(qfpGrid.front() - a, a - qfpGrid.back());
    const double rows = std::ceil(beyond / delta - 1e-9);
    if (3.0 * rows > kMaxSolvesPerQuery) {
      result.AddError("the full-coupling tables of skin " + SkinName() + " would need " +
                      std::to_string(static_cast<int>(rows)) + " rows to reach QFPsplit = " +
                      std::to_string(a) + " V, more than " + std::to_string(kMaxSolvesPerQuery / 3) +
                      " in one query; lower Solver.Electrical.MultiScaleQuality");
      return result;
    }
  }
  qfpSplit = a;
  majorityDrop = drop;
  extraDrop = contactDrop;
  if (qfpGrid.empty()) {
    if (verbose) {
      std::cout << "initializing full coupling @ QFPsplit = " << a << ", SPD = " << drop
                << ", MPD = " << contactDrop << std::endl;
    }
    for (const double key : {a - delta, a, a + delta}) {
      qfpSplit = key;
      result.Merge(AddQFPRow(+1));
      if (result.hasErrors) {
        // Fewer than three rows answer nothing: the next query opens the tables afresh.
        for (SplineTable2DClass* table :
             {&skinRhoTable, &j0Table, &ceTable, &rSheetElectronTable, &rSheetHoleTable, &totalRhoTable,
              &skinDropTable, &contactRhoTable, &contactDropTable})
          table->ClearRows();
        qfpGrid.clear();
        return result;
      }
    }
  }
  result.Merge(ExtendFullCoupling(a, drop, contactDrop));
  if (result.hasErrors) return result;
  result.Merge(EvaluateFullCoupling(a, drop, contactDrop));
  if (result.hasErrors) return result;
  // A clamped query does not move with the splitting.
  if (a != splitting) {
    dRhoDQfpSplit = 0.0;
    dConductanceDQfpSplit = 0.0;
    dJ0DQfpSplit = 0.0;
    dCeDQfpSplit = 0.0;
  }
  dRhoDDrop *= carrierSign;
  dConductanceDDrop *= carrierSign;
  dJ0DDrop *= carrierSign;
  dCeDDrop *= carrierSign;
  return result;
}

ErrorClass SkinSolverClass::AddQFPRow(int position) {
  ErrorClass result;
  const double centre = majorityDrop;
  const bool contact = HasContactFeature();
  CouplingSample samples[3];
  const auto take = [&](CouplingSample& s) {
    s.skinDrop = deltaVSkin;
    s.contactDrop = deltaVContact;
    s.abscissa = ContactAbscissa(deltaVContact, rhoContact);
    s.totalDrop = deltaVSkin + deltaVContact;
    s.skinRho = 1.0 / conductance;
    s.contactRho = rhoContact;
    s.totalRho = s.skinRho + rhoContact;
    s.j0 = j0;
    s.ce = collectionEfficiency;
    s.rSheetElectron = rSheetElectron;
    s.rSheetHole = rSheetHole;
  };
  // The first row's centre from a fresh start; every later solve from the solution before it as
  // the settings ask (a row lies one splitting step from its neighbour, and a start that fails
  // or lands inaccurately is solved again from the guess built from the physics). Each half-width
  // follows the resistivity of the point solved before it.
  if (j0Table.nRows == 0) {
    solver->initPhase = true;
  } else {
    NextStartFromSetting();
  }
  result.Merge(FullCouplingSolve());
  if (result.hasErrors) return result;
  take(samples[1]);
  majorityDrop = centre - StencilHalfWidth(samples[1].totalRho);
  NextStartFromSetting();
  result.Merge(FullCouplingSolve());
  if (result.hasErrors) {
    majorityDrop = centre;
    return result;
  }
  take(samples[0]);
  majorityDrop = centre + StencilHalfWidth(samples[0].totalRho);
  NextStartFromSetting();
  result.Merge(FullCouplingSolve());
  majorityDrop = centre;
  if (result.hasErrors) return result;
  take(samples[2]);

  // A point that is not finite would leave the nine tables with rows of different counts.
  for (const CouplingSample& c : samples) {
    for (const double v : {c.skinDrop, c.contactDrop, c.abscissa, c.totalDrop, c.skinRho, c.totalRho, c.j0,
                           c.ce, c.rSheetElectron, c.rSheetHole}) {
      if (!std::isfinite(v)) {
        result.AddError("the full coupling of skin " + SkinName() +
                        " at QFPsplit = " + std::to_string(qfpSplit) +
                        " V: a detailed solve gave lumped values that are not finite");
        return result;
      }
    }
  }
  gridConductance.assign(3, 0.0);
  gridRhoContact.assign(3, 0.0);
  gridJ0.assign(3, 0.0);
  ceValues.assign(3, 0.0);
  gridRSheetElectron.assign(3, 0.0);
  gridRSheetHole.assign(3, 0.0);
  std::vector<double> skinDrops(3), contactDrops(3), abscissas(3), totalDrops(3), totalRhos(3);
  for (std::size_t k = 0; k < 3; ++k) {
    const CouplingSample& s = samples[k];
    gridConductance[k] = s.skinRho;
    gridRhoContact[k] = s.contactRho;
    gridJ0[k] = s.j0;
    ceValues[k] = s.ce;
    gridRSheetElectron[k] = s.rSheetElectron;
    gridRSheetHole[k] = s.rSheetHole;
    skinDrops[k] = s.skinDrop;
    contactDrops[k] = s.contactDrop;
    abscissas[k] = s.abscissa;
    totalDrops[k] = s.totalDrop;
    totalRhos[k] = s.totalRho;
  }
  const double key = qfpSplit;
  result.Merge(AddSortedRow(skinRhoTable, key, skinDrops, gridConductance, position));
  if (!result.hasErrors) result.Merge(AddSortedRow(j0Table, key, skinDrops, gridJ0, position));
  if (!result.hasErrors) result.Merge(AddSortedRow(ceTable, key, skinDrops, ceValues, position));
  if (!result.hasErrors)
    result.Merge(AddSortedRow(rSheetElectronTable, key, skinDrops, gridRSheetElectron, position));
  if (!result.hasErrors)
    result.Merge(AddSortedRow(rSheetHoleTable, key, skinDrops, gridRSheetHole, position));
  if (!result.hasErrors) result.Merge(AddSortedRow(totalRhoTable, key, totalDrops, totalRhos, position));
  if (!result.hasErrors) result.Merge(AddSortedRow(skinDropTable, key, totalDrops, skinDrops, position));
  if (contact && !result.hasErrors)
    result.Merge(AddSortedRow(contactRhoTable, key, contactDrops, gridRhoContact, position));
  if (contact && !result.hasErrors)
    result.Merge(AddSortedRow(contactDropTable, key, abscissas, contactDrops, position));
  if (result.hasErrors) return result;
  qfpGrid = j0Table.rowKeys;
  return result;
}

ErrorClass SkinSolverClass::InsertFullCouplingPoint(int row, double totalDrop) {
  ErrorClass result;
  // A row keeps one sample per abscissa. A skin whose current saturates as its drop grows (the
  // minority-carrier path through its share of the base) repeats its contact drop J rhoC to the
  // last digit: the repeat adds nothing to the contact rows, and once a row's repeats have been
  // raised apart a further one would land on a raised sample and break the row spline.
  const auto insert = [&](SplineTable2DClass& table, double abscissa, double value) {
    if (HoldsAbscissa(table, row, abscissa)) return;
    result.Merge(table.InsertPoint(row, abscissa, value));
  };
  const double skinRho = 1.0 / conductance;
  insert(skinRhoTable, deltaVSkin, skinRho);
  insert(j0Table, deltaVSkin, j0);
  insert(ceTable, deltaVSkin, collectionEfficiency);
  insert(rSheetElectronTable, deltaVSkin, rSheetElectron);
  insert(rSheetHoleTable, deltaVSkin, rSheetHole);
  insert(totalRhoTable, totalDrop, skinRho + rhoContact);
  insert(skinDropTable, totalDrop, deltaVSkin);
  if (HasContactFeature()) {
    insert(contactRhoTable, deltaVContact, rhoContact);
    insert(contactDropTable, ContactAbscissa(deltaVContact, rhoContact), deltaVContact);
  }
  return result;
}

ErrorClass SkinSolverClass::ExtendFullCoupling(double splitting, double drop, double contactDrop) {
  ErrorClass result;
  const double delta = qfpStepBase / stencilDivisor;
  const bool contact = HasContactFeature();
  majorityDrop = drop;
  extraDrop = contactDrop;
  if (j0Table.nRows < 3) {
    result.AddError("internal: the full coupling of skin " + SkinName() +
                    " is extended before its rows exist");
    return result;
  }
  // Rows below, then above, the query's splitting, each around the query's drops; the contact
  // part of the drop is the one the nearest row gives for the query's contact drop.
  for (const bool below : {true, false}) {
    qfpSplit = below ? j0Table.rowKeys.front() : j0Table.rowKeys.back();
    while (below ? splitting < qfpSplit - 1e-12 : qfpSplit < splitting - 1e-12) {
      if (contact) {
        result.Merge(
            contactDropTable.EvaluateRow(below ? 0 : contactDropTable.nRows - 1, contactDrop, extraDrop));
        if (result.hasErrors) return result;
      }
      qfpSplit += below ? -delta : delta;
      if (verbose) {
        std::cout << "adding QFP row @ QFPsplit = " << qfpSplit
                  << " and Vmajdrop = " << (majorityDrop + extraDrop) << std::endl;
      }
      result.Merge(AddQFPRow(below ? -1 : +1));
      if (result.hasErrors) return result;
    }
  }

  // The three rows the evaluation at this splitting uses (those of SplineTable2DClass::Evaluate).
  const int nRows = j0Table.nRows;
  int m = 0;
  while (m < nRows && j0Table.rowKeys[static_cast<std::size_t>(m)] < splitting) ++m;
  const int first = m == nRows ? m - 3 : std::max(0, m - 2);
  for (int row = first; row < first + 3; ++row) {
    bool added = false;
    result.Merge(ExtendFullCouplingRow(row, true, drop, contactDrop, added));
    if (!result.hasErrors) result.Merge(ExtendFullCouplingRow(row, false, drop, contactDrop, added));
    // The row's splines follow its samples even when the query ends with an error, so that the
    // next query reads the row it sees.
    if (!added) {
      if (result.hasErrors) return result;
      continue;
    }
    SplineTable2DClass* tables[] = {&skinRhoTable,        &j0Table,         &ceTable,
                                    &rSheetElectronTable, &rSheetHoleTable, &totalRhoTable,
                                    &skinDropTable,       &contactRhoTable, &contactDropTable};
    for (SplineTable2DClass* table : tables) {
      if (table->nRows <= row) continue;  // the contact tables exist only with a contact feature
      result.Merge(table->RebuildRow(row));
    }
    if (result.hasErrors) return result;
  }
  majorityDrop = drop;
  extraDrop = contactDrop;
  return result;
}

// A row covers the query when its skin drops reach the query's drop and, with a contact whose
// resistivity is not dominated by its ohmic part, its contact abscissas reach the query's contact
// drop; with an additional sheet resistance the contact is part of the vertical path and the
// row's total drops must reach the query's total.
ErrorClass SkinSolverClass::ExtendFullCouplingRow(int row, bool down, double drop, double contactDrop,
                                                  bool& added) {
  ErrorClass result;
  const bool contact = HasContactFeature();
  const double rhoF = ContactOhmicResistivity();
  const double sign = down ? -1.0 : 1.0;
  qfpSplit = j0Table.rowKeys[static_cast<std::size_t>(row)];
  // The end of the row the extension starts from.
  const auto endX = [&](const SplineTable2DClass& t) { return down ? t.FirstX(row) : t.LastX(row); };
  const auto endY = [&](const SplineTable2DClass& t) { return down ? t.FirstY(row) : t.LastY(row); };
  const auto abscissaOrCovered = [&](double dropC, double rho) {
    if (!contact) return 0.0;
    return rho >= kOhmicDominated * rhoF ? ContactAbscissa(dropC, rho) : sign * kCoveredSentinel;
  };
  majorityDrop = endX(j0Table);
  extraDrop = contact ? endX(contactRhoTable) : 0.0;
  double skinEnd = majorityDrop;
  double contactEnd = contact ? abscissaOrCovered(extraDrop, endY(contactRhoTable)) : 0.0;
  const auto uncovered = [&]() {
    if (!noAddSheet) {
      const double total = skinEnd + (contact ? endX(contactRhoTable) : 0.0);
      return down ? total > drop + contactDrop - kCoverMargin : total < drop + contactDrop + kCoverMargin;
    }
    const bool skinShort = down ? skinEnd > drop - kCoverMargin : skinEnd < drop + kCoverMargin;
    const bool contactShort =
        contact && (down ? contactEnd > contactDrop - kCoverMargin : contactEnd < contactDrop + kCoverMargin);
    return skinShort || contactShort;
  };
  // Steps of h(rho) alone would cover a drop of some mV, common in a bulk Newton solve, with
  // hundreds of solves per row: the step doubles with every point one extension adds, up to the
  // cap of the half-width, so the row stays fine near its stencil and reaches far drops in a few
  // points (the splines bridge the wider spacing).
  double growth = 1.0;
  while (uncovered()) {
    const double rhoEnd = endY(skinRhoTable) + (contact ? endY(contactRhoTable) : 0.0);
    const double step = std::min(growth * StencilHalfWidth(rhoEnd), halfWidthCap / stencilDivisor);
    growth *= 2.0;
    majorityDrop += sign * std::max(step, StencilHalfWidth(rhoEnd));
    if (verbose) {
      std::cout << "adding full coupling point @ QFPsplit = " << qfpSplit
                << " and Vmajdrop = " << (majorityDrop + extraDrop) << std::endl;
    }
    result.Merge(FullCouplingSolve());
    if (result.hasErrors) return result;
    result.Merge(InsertFullCouplingPoint(row, majorityDrop + extraDrop));
    if (result.hasErrors) return result;
    added = true;
    if (verbose) {
      std::cout << "point added: J0 = " << j0 << ", Rho = " << (1.0 / conductance + rhoContact)
                << ", CE = " << collectionEfficiency << std::endl;
    }
    skinEnd = deltaVSkin;
    const double previousContactEnd = contactEnd;
    contactEnd = abscissaOrCovered(deltaVContact, rhoContact);
    // A contact drop that no longer moves with the majority drop (a saturated skin current) would
    // never reach a query beyond it: the row's end value holds there, so the contact is covered.
    if (contact && std::fabs(contactEnd - previousContactEnd) <= 1e-4 * std::fabs(contactEnd) + 1e-28)
      contactEnd = sign * kCoveredSentinel;
  }
  return result;
}

ErrorClass SkinSolverClass::EvaluateFullCoupling(double splitting, double drop, double contactDrop) {
  ErrorClass result;
  const bool contact = HasContactFeature();
  const double rhoF = ContactOhmicResistivity();
  const double a = splitting;
  double skinX = drop;
  // dx/da and dx/db: skinX is the drop itself, or with an additional sheet resistance the skin's
  // share of it.
  double xByA = 0.0;
  double xByB = 1.0;
  if (!noAddSheet) {
    result.Merge(skinDropTable.Evaluate(a, drop, skinX));
    if (!result.hasErrors) result.Merge(skinDropTable.EvaluateDerivatives(a, drop, xByA, xByB));
    if (result.hasErrors) return result;
  }
  double rhoByA = 0.0;
  double rhoByX = 0.0;
  const ErrorClass j0Status = j0Table.Evaluate(a, skinX, j0);
  for (const std::string& warning : j0Status.warnings) result.AddWarning(warning);
  for (const std::string& error : j0Status.errors) result.AddError(error);
  if (!result.hasErrors) result.Merge(ceTable.Evaluate(a, skinX, collectionEfficiency));
  if (!result.hasErrors) result.Merge(skinRhoTable.Evaluate(a, skinX, rhoTotal));
  if (!result.hasErrors) result.Merge(rSheetElectronTable.Evaluate(a, skinX, rSheetElectron));
  if (!result.hasErrors) result.Merge(rSheetHoleTable.Evaluate(a, skinX, rSheetHole));
  if (!result.hasErrors) result.Merge(skinRhoTable.EvaluateDerivatives(a, skinX, rhoByA, rhoByX));
  if (result.hasErrors) return result;
  // The chain rule through skinX: d rho/da = rho_a + rho_x x_a, d rho/db = rho_x x_b.
  dRhoDQfpSplit = rhoByA + rhoByX * xByA;
  dRhoDDrop = rhoByX * xByB;

  if (!noAddSheet) {
    // The contact's share b - skinX of the drop joins the vertical path.
    if (contact) {
      double rhoC = 0.0;
      double cByA = 0.0;
      double cByY = 0.0;
      result.Merge(contactRhoTable.Evaluate(a, drop - skinX, rhoC));
      if (!result.hasErrors) result.Merge(contactRhoTable.EvaluateDerivatives(a, drop - skinX, cByA, cByY));
      if (result.hasErrors) return result;
      rhoTotal += rhoC;
      dRhoDQfpSplit += cByA - cByY * xByA;
      dRhoDDrop += cByY * (1.0 - xByB);
    }
    rhoContact = rhoF;
  } else if (!contact) {
    rhoContact = 0.0;
  } else {
    double dVcont = 0.0;
    result.Merge(contactDropTable.Evaluate(a, contactDrop, dVcont));
    if (!result.hasErrors) result.Merge(contactRhoTable.Evaluate(a, dVcont, rhoContact));
    if (result.hasErrors) return result;
    rhoContact += rhoF;
  }
  double j0ByA = 0.0;
  double j0ByX = 0.0;
  double ceByA = 0.0;
  double ceByX = 0.0;
  result.Merge(j0Table.EvaluateDerivatives(a, skinX, j0ByA, j0ByX));
  if (!result.hasErrors) result.Merge(ceTable.EvaluateDerivatives(a, skinX, ceByA, ceByX));
  if (result.hasErrors) return result;
  dCeDQfpSplit = ceByA + ceByX * xByA;
  dCeDDrop = ceByX * xByB;
  j0 *= textureMultiplier;
  dJ0DQfpSplit = (j0ByA + j0ByX * xByA) * textureMultiplier;
  dJ0DDrop = j0ByX * xByB * textureMultiplier;
  if (rhoTotal >= kMinFullCouplingResistivity) {
    // G = 1 / rho: dG = -drho / rho^2, by the splitting and by the drop alike, so that the
    // bulk's Jacobian carries the drop dependence that the tables hold.
    dConductanceDQfpSplit = -dRhoDQfpSplit / (rhoTotal * rhoTotal);
    dConductanceDDrop = -dRhoDDrop / (rhoTotal * rhoTotal);
    conductance = 1.0 / rhoTotal;
  } else {
    rhoTotal = kMinFullCouplingResistivity;
    dRhoDQfpSplit = 0.0;
    dRhoDDrop = 0.0;
    dConductanceDQfpSplit = 0.0;
    dConductanceDDrop = 0.0;
    conductance = 1.0 / kMinFullCouplingResistivity;
  }
  rhoContact = std::max(rhoContact, kMinContactResistivity);
  return result;
}
