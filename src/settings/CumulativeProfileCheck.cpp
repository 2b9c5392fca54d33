/*
 * Checks the two columns of a generation profile and reports the first value that breaks a rule,
 * so a returned status carries at most one message from here. Both public checks first pass the
 * depths through the same helper and stop if it fails. The rate check then walks the table as
 * entered, while the cumulative check walks it by rising depth.
 */
#include "settings/CumulativeProfileCheck.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "settings/TableValuesCheck.h"

namespace {

const char* const kNeverFalls = ": a cumulative generation can not fall with depth";

// The depths of either kind of profile are measured from the illuminated surface.
ErrorClass CheckProfileDepths(const std::string& xName, const std::vector<double>& depth, std::size_t n,
                              const char* kind) {
  ErrorClass status;
  for (std::size_t i = 0; i < n; ++i) {
    if (!(depth[i] < 0.0)) continue;
    status.AddError(TableValue(xName, i, depth[i]) + " is a negative depth: the depths of " + kind +
                    " generation profile are measured from the illuminated surface");
    return status;
  }
  return status;
}

}  // namespace

ErrorClass CheckGenerationRateProfile(const std::string& xName, const std::string& yName,
                                      const std::vector<double>& depth, const std::vector<double>& rate) {
  // Entries beyond the shorter column are not looked at; an empty column passes.
  const std::size_t n = std::min(depth.size(), rate.size());
  ErrorClass status = CheckProfileDepths(xName, depth, n, "a");
  if (status.hasErrors) return status;
  for (std::size_t i = 0; i < n; ++i) {
    if (!(rate[i] < 0.0)) continue;
    status.AddError(
        TableValue(yName, i, rate[i]) + " at depth " + ShownNumber(depth[i]) +
        " um is a negative generation rate: the rates of a generation profile must not be negative");
    return status;
  }
  return status;
}

ErrorClass CheckCumulativeProfile(const std::string& xName, const std::string& yName,
                                  const std::vector<double>& depth, const std::vector<double>& cumulative) {
  const std::size_t n = std::min(depth.size(), cumulative.size());
  ErrorClass status = CheckProfileDepths(xName, depth, n, "a cumulative");
  if (status.hasErrors) return status;
  // The table may come in any order: the interpolation sorts it by depth.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorting indices keeps the table positions for the messages: depths 90, 0, 10 give the order 1,
  // 2, 0. Being stable, it compares rows of equal depth in table order.
  std::stable_sort(order.begin(), order.end(),
                   [&depth](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
  // The n > 0 test must come first, as an empty table has no order[0].
  if (n > 0 && depth[order[0]] == 0.0 && cumulative[order[0]] != 0.0) {
    status.AddError(TableValue(yName, order[0], cumulative[order[0]]) +
                    " at depth 0 um is not 0: nothing is generated above the illuminated surface");
    return status;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    const std::string here =
        TableValue(yName, i, cumulative[i]) + " at depth " + ShownNumber(depth[i]) + " um";
    // The shallowest value has no predecessor, so it is held against 0; with the neighbour
    // comparisons below, this rules out negative values deeper down too.
    if (k == 0) {
      if (!(cumulative[i] < 0.0)) continue;
      status.AddError(here + " is below the 0 at the illuminated surface" + kNeverFalls);
      return status;
    }
    const std::size_t j = order[k - 1];
    // Equal neighbours pass: a layer may generate nothing.
    if (!(cumulative[i] < cumulative[j])) continue;
    // j is a zero-based table index, hence the + 1.
    status.AddError(here + " is below value " + std::to_string(j + 1) + " (" + ShownNumber(cumulative[j]) +
                    ") at depth " + ShownNumber(depth[j]) + " um" + kNeverFalls);
    return status;
  }
  return status;
}
