/*
 * Reorders the points of a solved JV curve by rising terminal voltage. One index permutation is
 * derived from the voltages and then applied to each parallel curve vector, so that values of the
 * same point stay at the same index.
 */
#include "simulation/SortJVCurves.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "simulation/DomainClass.h"

namespace {

// Entry i of the result comes from position order[i]: voltages {0.6, 0.0, 0.6} give the order {1,
// 0, 2}, which turns {5, -38, 7} into {-38, 5, 7}.
std::vector<double> Permuted(const std::vector<double>& values, const std::vector<std::size_t>& order) {
  std::vector<double> out(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) out[i] = values[order[i]];
  return out;
}

}  // namespace

void SortRowsByKey(std::vector<double>& keys, const std::vector<std::vector<double>*>& columns) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so repeated voltages keep the order in which their points were solved.
  std::stable_sort(order.begin(), order.end(),
                   [&keys](const std::size_t a, const std::size_t b) { return keys[a] < keys[b]; });
  // A column of another length has no row for each key and is left as it is. The key vector itself
  // is skipped, since it would otherwise be permuted twice.
  for (std::vector<double>* column : columns) {
    if (column != nullptr && column != &keys && column->size() == keys.size()) {
      *column = Permuted(*column, order);
    }
  }
  keys = Permuted(keys, order);
}

void SortJVCurves(DomainClass& domain) {
  std::vector<std::vector<double>*> columns = {
      &domain.jtermCurve,       &domain.vinternCurve,   &domain.jinternCurve,          &domain.itermCurve,
      &domain.cellCurrentCurve, &domain.deltanAvgCurve, &domain.recombinationRateCurve};
  if (domain.luminescence) columns.push_back(&domain.luminescenceCurve);
  SortRowsByKey(domain.vtermCurve, columns);
}
