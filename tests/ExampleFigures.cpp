// Checks the headline figures of a shipped example's results file against the values pinned for
// it in a table (tests/ExampleFigures.txt), for the example's CTest case: reads each figure with
// the HDF5 library, prints it beside its pinned value, and ends with status 1 when one lies
// outside its tolerance, is missing, carries another unit, or when the table pins nothing for
// the example.
//
// Usage: kelvor3_example_figures RESULTS.h5 TABLE EXAMPLE

#include <hdf5.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/H5Handle.h"

namespace {

// One row of the table: a figure of the example, where the results file holds it, its pinned
// value and tolerance.
struct Figure {
  std::string dataset;
  hsize_t element = 0;     // the flat index into the dataset
  bool last = false;       // the last element instead, for curves whose length is not pinned
  double value = 0.0;      // in the figure's unit
  double tolerance = 0.0;  // in the figure's unit, or a percentage of the value when relative
  bool relative = false;
  std::string unit;  // as the dataset's "Unit" attribute states it
};

// Parses a number that fills the whole text.
bool ParseNumber(const std::string& text, double& value) {
  std::istringstream in(text);
  in >> value;
  return !in.fail() && in.eof() && std::isfinite(value);
}

// The table's rows for `example`; "" or the reason the table cannot be used.
std::string ReadTable(const std::string& path, const std::string& example, std::vector<Figure>& figures) {
  std::ifstream in(path);
  if (!in) return "cannot open the table '" + path + "'";
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string name;
    if (!(fields >> name) || name != example) continue;
    Figure figure;
    std::string element;
    std::string value;
    std::string tolerance;
    std::string extra;
    const std::string where = path + ":" + std::to_string(number);
    if (!(fields >> figure.dataset >> element >> value >> tolerance >> figure.unit) || (fields >> extra)) {
      return where + ": a row holds example, dataset, element, value, tolerance and unit";
    }
    figure.relative = tolerance.back() == '%';
    if (figure.relative) tolerance.pop_back();
    double index = 0.0;
    figure.last = element == "last";
    if (!figure.last && (!ParseNumber(element, index) || index < 0.0 || index != std::floor(index))) {
      return where + ": the element '" + element + "' is not an index";
    }
    figure.element = static_cast<hsize_t>(index);
    if (!ParseNumber(value, figure.value)) return where + ": the value '" + value + "' is not a number";
    if (!ParseNumber(tolerance, figure.tolerance) || figure.tolerance <= 0.0) {
      return where + ": the tolerance '" + tolerance + "' is not a positive number";
    }
    figures.push_back(figure);
  }
  if (in.bad()) return "cannot read the table '" + path + "'";
  if (figures.empty()) return "the table '" + path + "' pins no figure of '" + example + "'";
  return "";
}

// The element of a dataset of doubles and the dataset's "Unit" text; "" or what went wrong.
std::string ReadFigure(hid_t file, const Figure& figure, double& value, std::string& unit) {
  const H5Dataset dataset(H5Dopen2(file, figure.dataset.c_str(), H5P_DEFAULT));
  if (!dataset.Valid()) return "the results file holds no dataset '" + figure.dataset + "'";
  const H5Space space(H5Dget_space(dataset.Get()));
  if (!space.Valid()) return "cannot read the extent of '" + figure.dataset + "'";
  const hssize_t count = H5Sget_simple_extent_npoints(space.Get());
  if (count < 0) return "cannot read the extent of '" + figure.dataset + "'";
  const hsize_t element = figure.last && count > 0 ? static_cast<hsize_t>(count) - 1 : figure.element;
  if (element >= static_cast<hsize_t>(count)) {
    return "'" + figure.dataset + "' holds " + std::to_string(count) + " values, no element " +
           std::to_string(figure.element);
  }
  std::vector<double> values(static_cast<std::size_t>(count));
  if (H5Dread(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) {
    return "cannot read '" + figure.dataset + "' as numbers";
  }
  value = values[static_cast<std::size_t>(element)];

  const H5Attribute attribute(H5Aopen(dataset.Get(), "Unit", H5P_DEFAULT));
  if (!attribute.Valid()) return "'" + figure.dataset + "' has no \"Unit\" attribute";
  const H5Type type(H5Aget_type(attribute.Get()));
  if (!type.Valid() || H5Tget_class(type.Get()) != H5T_STRING || H5Tis_variable_str(type.Get()) != 0) {
    return "the \"Unit\" of '" + figure.dataset + "' is not a fixed-length text";
  }
  const std::size_t size = H5Tget_size(type.Get());
  if (size == 0) return "cannot read the \"Unit\" of '" + figure.dataset + "'";
  std::vector<char> text(size + 1, '\0');
  if (H5Aread(attribute.Get(), type.Get(), text.data()) < 0) {
    return "cannot read the \"Unit\" of '" + figure.dataset + "'";
  }
  unit = std::string(text.data());
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kelvor3_example_figures RESULTS.h5 TABLE EXAMPLE\n";
    return 2;
  }
  const std::string results = argv[1];
  std::vector<Figure> figures;
  const std::string tableError = ReadTable(argv[2], argv[3], figures);
  if (!tableError.empty()) {
    std::cerr << tableError << "\n";
    return 1;
  }
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // each failure is reported below, once
  const H5File file(H5Fopen(results.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
  if (!file.Valid()) {
    std::cerr << "cannot open the results file '" << results << "'\n";
    return 1;
  }
  bool held = true;
  for (const Figure& figure : figures) {
    double value = 0.0;
    std::string unit;
    const std::string error = ReadFigure(file.Get(), figure, value, unit);
    const std::string name =
        figure.dataset + "(" + (figure.last ? std::string("last") : std::to_string(figure.element)) + ")";
    if (!error.empty()) {
      std::cerr << name << ": " << error << "\n";
      held = false;
      continue;
    }
    const double tolerance =
        figure.relative ? figure.tolerance / 100.0 * std::fabs(figure.value) : figure.tolerance;
    const bool within = std::fabs(value - figure.value) <= tolerance;
    std::ostringstream line;
    line << std::setprecision(10) << name << " = " << value << " " << unit << ", pinned " << figure.value
         << " +- " << tolerance << " " << figure.unit;
    if (unit != figure.unit) {
      std::cerr << line.str() << ": the file states the unit '" << unit << "'\n";
      held = false;
    } else if (!within) {
      std::cerr << line.str() << ": outside the tolerance\n";
      held = false;
    } else {
      std::cout << line.str() << "\n";
    }
  }
  return held ? 0 : 1;
}
