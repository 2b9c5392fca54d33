/*
 * Reduces a results record to column names and units plus a few flags, leaving the values behind.
 */
#include "output/SpreadsheetLayout.h"

#include "model/ResultsClass.h"

namespace {

// A template, so maps with different value types fit: an entry needs only a name as key and a unit
// member.
template <typename Map>
std::vector<SpreadsheetLayout::Column> ColumnsOf(const Map& entries) {
  std::vector<SpreadsheetLayout::Column> columns;
  columns.reserve(entries.size());
  for (const auto& entry : entries) columns.push_back({entry.first, entry.second.unit});
  return columns;
}

}  // namespace

SpreadsheetLayout SpreadsheetLayout::Of(const ResultsClass& record) {
  SpreadsheetLayout layout;
  layout.scalars = ColumnsOf(record.scalars);
  layout.fela = ColumnsOf(record.fela);
  layout.cla = ColumnsOf(record.cla);
  layout.curves = ColumnsOf(record.curves);
  layout.spatial = ColumnsOf(record.spatial);
  layout.hasCurves = record.hasCurves;
  layout.spatialOutput = record.saveSpatial;
  layout.dimensions = record.dimensions;
  // Tells a filled layout from a default one even when every list is empty.
  layout.taken = true;
  return layout;
}
