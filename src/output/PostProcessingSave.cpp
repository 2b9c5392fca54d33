// Saving a sweep point: its scalar, power-balance and loss-current entries as one element of
// the [nB][nA] tables, its curves and its lateral maps, and the shared dataset-with-unit form.

#include <hdf5.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/CheckedH5Driver.h"
#include "core/InterruptCleanup.h"
#include "output/PostProcessingClass.h"
#include "output/ResultsFileH5.h"

namespace {

// The writer is initialised and the sweep point (iA, iB) lies inside its nA x nB sweep; `verb`
// names what the caller was about to do with it.
ErrorClass CheckSweepPoint(bool initialized, int iA, int iB, int nA, int nB, const char* verb) {
  // The message gives the indices one-based, as the group names do: with nA = 3, iA = 3 is refused
  // and reported as 4. The initialisation test comes first, so the range is judged only for an
  // initialised writer.
  ErrorClass status;
  if (!initialized) {
    status.AddError(std::string("internal: the results writer ") + verb +
                    " a sweep point before it is initialised");
  } else if (iA < 0 || iA >= nA || iB < 0 || iB >= nB) {
    status.AddError("internal: sweep point (" + std::to_string(iA + 1) + "," + std::to_string(iB + 1) +
                    ") outside the sweep of " + std::to_string(nA) + " x " + std::to_string(nB) + " values");
  }
  return status;
}

}  // namespace

// Creates a dataset of doubles with the shape of `dataspace`, fills it and attaches the unit. It
// never overwrites: a link already at the path is an error. The block behind `data` is not
// compared with the dataspace here, so the caller must pass at least as many values as the space
// has points. The parent group must exist, since default link properties create no intermediate
// groups.
ErrorClass PostProcessingClass::WriteDatasetWithUnit(const double* data, const std::string& path,
                                                     const std::string& unit, hid_t dataspace) {
  ErrorClass status;
  if (LinkExists(file_.Get(), path)) {
    status.AddError("dataset " + path + " already exists");
    return status;
  }
  // A negative count means that the dataspace itself is unusable; the -1 handle then fails the
  // validity test below.
  const hssize_t count = H5Sget_simple_extent_npoints(dataspace);
  const H5Dataset dataset(count < 0 ? -1
                                    : H5Dcreate2(file_.Get(), path.c_str(), H5T_NATIVE_DOUBLE, dataspace,
                                                 H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  // An empty dataset is created with its unit but not written, since an empty vector may give a
  // null pointer. The tests run left to right, so no write is tried on a dataset that was not
  // created.
  if (!dataset.Valid() ||
      (count > 0 && H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0) ||
      !WriteUnitAttribute(dataset.Get(), unit)) {
    status.AddError(WriteError("dataset", path));
  }
  return status;
}

// Ends a failed operation. The result of the close is ignored because the operation has failed
// already; what counts is whether the file came back to its earlier state. Once fileSound_ is
// false, RegisterKeptFile withdraws the kept file and FinishIncompleteRun abandons the files
// instead of publishing them.
void PostProcessingClass::DropOperation() {
  AbandonCheckedWrites();
  static_cast<void>(file_.Close());
  // Undone whole, the file is the sound file it was before the operation.
  if (!CheckedFileRestored()) fileSound_ = false;
}

// Runs one write as a unit of open, write and close. `write` may change savedPoints_ and
// nextPoint_ before the close has succeeded, so both are noted first and put back on an error.
// Other members that `write` changes are not restored here.
ErrorClass PostProcessingClass::WriteInOpenFile(const std::function<ErrorClass()>& write) {
  // A second signal waits until the file is closed, then finds it sound.
  const InterruptDeferral deferral;
  const int savedBefore = savedPoints_;
  const int nextBefore = nextPoint_;
  ErrorClass status = WriteOperation(write);
  // The counts follow the file, whose failed operation was undone.
  if (status.hasErrors) {
    savedPoints_ = savedBefore;
    nextPoint_ = nextBefore;
  }
  // Comes after the counts are put back, since the note registered with the kept file is built
  // from savedPoints_, and while the deferral still holds, so that a waiting signal finds the
  // current registration.
  RegisterKeptFile();
  return status;
}

// Turns a std::exception from `write` into an error, so that WriteInOpenFile still gets to restore
// its counts and register the file.
ErrorClass PostProcessingClass::WriteOperation(const std::function<ErrorClass()>& write) {
  ErrorClass status;
  try {
    status.Merge(OpenFile());
    if (status.hasErrors) return status;
    status.Merge(write());
    if (!status.hasErrors) {
      // The close belongs to the operation: its error is merged, so a point whose writes succeeded
      // still counts as failed when the close does not.
      status.Merge(CloseFile());
    } else {
      DropOperation();
    }
  } catch (const std::exception&) {
    DropOperation();
    status.AddError("internal: writing results, please report bug");
  }
  return status;
}

// Saves the current point in one WriteInOpenFile call, so that its data, status and incomplete
// mark stand or fall together. A record that was not collected returns without an error and
// without opening the file.
ErrorClass PostProcessingClass::SaveSweepPoint(const ResultsClass& record) {
  ErrorClass status;
  if (!record.isCollected) return status;
  status = CheckSweepPoint(initialized_, iA, iB, nA_, nB_, "saves");
  if (status.hasErrors) return status;
  // Filled inside the operation but handed to xlsLayout_ only after it succeeded, so a failed save
  // leaves the earlier layout in use.
  SpreadsheetLayout layout;
  status.Merge(WriteInOpenFile([&]() {
    ErrorClass written = SavePoint(record);
    if (!written.hasErrors) written.Merge(WritePointStatus(1));
    if (written.hasErrors) return written;
    ++savedPoints_;
    // The zero-based number of the point after this one, with iA running fastest. For nA_ = 3, iA
    // = 1 and iB = 2 it is 1 + 3 * 2 + 1 = 8, which StopPointText splits again into 8 % 3 = 2 and
    // 8 / 3 = 2.
    nextPoint_ = iA + nA_ * iB + 1;
    // Both counts must be set before this call, which writes savedPoints_ and the point that
    // nextPoint_ names.
    written.Merge(WriteIncompleteMark(""));
    // The record is emptied after the save; the spreadsheet needs its names and units.
    if (!written.hasErrors) layout = SpreadsheetLayout::Of(record);
    return written;
  }));
  // A failed save is undone whole: the file holds the points before it.
  if (status.hasErrors) return status;
  xlsLayout_ = layout;
  return status;
}

// Records a point without results by a status of -1 and an Error attribute on its curve group.
// nextPoint_ moves on but savedPoints_ does not: in a sweep run in order, two saved points and a
// failed third give 2 saved and 3 as the next point.
ErrorClass PostProcessingClass::MarkPointFailed(const std::vector<std::string>& errors) {
  ErrorClass status = CheckSweepPoint(initialized_, iA, iB, nA_, nB_, "marks");
  if (status.hasErrors) return status;
  std::string text;
  // The errors are joined by line breaks, with none before the first; an empty list gets a general
  // text instead.
  for (const std::string& error : errors) text += (text.empty() ? "" : "\n") + error;
  if (text.empty()) text = "the solution failed";
  // Has to match the group that SavePoint builds through pointPrefix_: iA = 1 and iB = 0 give
  // /Curves/Sweep(2,1), and a lone point uses /Curves itself.
  const std::string group =
      nPoints_ < 2 ? std::string("/Curves")
                   : "/Curves/Sweep(" + std::to_string(iA + 1) + "," + std::to_string(iB + 1) + ")";
  status.Merge(WriteInOpenFile([&]() {
    ErrorClass written = WritePointStatus(-1);
    if (!written.hasErrors) written.Merge(EnsureGroup(group));
    if (!written.hasErrors && !WriteTextAttribute(file_.Get(), group, "Error", text)) {
      written.AddError(WriteError("attribute", group + "/Error"));
    }
    if (written.hasErrors) return written;
    nextPoint_ = iA + nA_ * iB + 1;
    written.Merge(WriteIncompleteMark(""));
    return written;
  }));
  return status;
}

// Writes the parts of a point in turn and stops at the first error, leaving the undoing to the
// operation around it. It must run inside WriteInOpenFile, since its writers use the open file.
ErrorClass PostProcessingClass::SavePoint(const ResultsClass& record) {
  // Set before the writers run, because the curves, maps and spatial groups all take their path
  // from it.
  pointPrefix_ =
      nPoints_ < 2 ? std::string() : "Sweep(" + std::to_string(iA + 1) + "," + std::to_string(iB + 1) + ")/";
  ErrorClass status = WriteScalarGroups(record);
  if (!status.hasErrors) status.Merge(WriteCurves(record));
  if (!status.hasErrors && saveMaps_) status.Merge(WriteMaps(record));
  if (!status.hasErrors && record.saveSpatial) {
    if (record.isMultiDomain) {
      for (const DomainResultsClass& domain : record.domains) {
        // Keeps the domains of one point apart; under a shared path the second domain would meet
        // the datasets of the first, which are refused as already existing.
        domainPrefix_ = domain.name + "/";
        status.Merge(WriteSpatial(domain));
        if (status.hasErrors) break;
      }
    } else {
      // Otherwise the name of a domain from an earlier multi-domain record would stay in the path.
      domainPrefix_.clear();
      status.Merge(WriteSpatial(record));
    }
  }
  return status;
}

// Selects this point's element once and sends all scalar entries through that selection. iB is the
// slow index: with nA_ = 3 and nB_ = 2, the point iA = 2, iB = 1 is element [1][2], the last of
// the six.
ErrorClass PostProcessingClass::WriteScalarGroups(const ResultsClass& record) {
  ErrorClass status;
  const std::vector<hsize_t> extents = {static_cast<hsize_t>(nB_), static_cast<hsize_t>(nA_)};
  const std::vector<hsize_t> one = {1, 1};
  const H5Space fileSpace(CreateSpace(extents));
  const H5Space memSpace(CreateSpace(one));
  const hsize_t start[2] = {static_cast<hsize_t>(iB), static_cast<hsize_t>(iA)};
  const hsize_t count[2] = {1, 1};
  // Creating a dataset uses only the extent of this space and ignores the selection, so the same
  // space serves both to create the full table and to write one element of it.
  if (!fileSpace.Valid() || !memSpace.Valid() ||
      H5Sselect_hyperslab(fileSpace.Get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0) {
    status.AddError("internal: the scalar dataspaces of results file " + fileName_ + " can not be made");
    return status;
  }
  status.Merge(
      WriteScalarTables("", record.scalars, record.fela, record.cla, fileSpace.Get(), memSpace.Get()));
  if (status.hasErrors || !record.isMultiDomain) return status;
  // Each sub-domain's own tables, before the collection summed them into the device's.
  for (std::size_t d = 0; d < domainNames_.size(); ++d) {
    // Used for a sub-domain that has no table in the record: its groups are still made, but no
    // entry is written. It must outlive the call below, which receives it by reference.
    const ScalarMap none;
    const auto tableOf = [&](const std::vector<ScalarMap>& tables) -> const ScalarMap& {
      return d < tables.size() ? tables[d] : none;
    };
    // The first character of kSubDomainGroup is cut because WriteScalarTables puts its own slash
    // in front of `root`.
    status.Merge(WriteScalarTables(std::string(kSubDomainGroup).substr(1) + "/" + domainNames_[d] + "/",
                                   tableOf(record.domainScalars), tableOf(record.domainFELA),
                                   tableOf(record.domainCLA), fileSpace.Get(), memSpace.Get()));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass PostProcessingClass::WriteScalarTables(const std::string& root, const ScalarMap& scalars,
                                                  const ScalarMap& fela, const ScalarMap& cla,
                                                  hid_t fileSpace, hid_t memSpace) {
  ErrorClass status;
  struct Table {
    const ScalarMap& entries;
    const char* group;
  };
  for (const Table& table : {Table{scalars, "Scalars"}, Table{fela, "FELA"}, Table{cla, "CLA"}}) {
    const std::string group = root + table.group;
    // Made before the entries are visited, so an empty table still has its group in the file.
    status.Merge(EnsureGroup("/" + group));
    if (status.hasErrors) return status;
    for (const auto& entry : table.entries) {
      status.Merge(
          WriteScalarElement(entry.first, group, entry.second.unit, entry.second.value, fileSpace, memSpace));
      if (status.hasErrors) return status;
    }
  }
  return status;
}

// Writes one element of a table and creates the table when its name is new. An existing dataset
// keeps the unit it was created with; `unit` is then not used.
ErrorClass PostProcessingClass::WriteScalarElement(const std::string& name, const std::string& group,
                                                   const std::string& unit, double value, hid_t fileSpace,
                                                   hid_t memSpace) {
  ErrorClass status = EnsureGroup("/" + group);
  if (status.hasErrors) return status;
  const std::string path = "/" + group + "/" + name;
  H5Dataset dataset;
  if (LinkExists(file_.Get(), path)) {
    dataset = H5Dataset(H5Dopen2(file_.Get(), path.c_str(), H5P_DEFAULT));
  } else {
    // The dataset and its unit come with the first point that holds the entry; the elements of
    // the other points keep the fill value until they are saved: NaN, so that a point without a
    // result never reads as one.
    const double notComputed = std::numeric_limits<double>::quiet_NaN();
    const H5PropertyList properties(H5Pcreate(H5P_DATASET_CREATE));
    if (!properties.Valid() || H5Pset_fill_value(properties.Get(), H5T_NATIVE_DOUBLE, &notComputed) < 0) {
      status.AddError(WriteError("dataset", path));
      return status;
    }
    dataset = H5Dataset(H5Dcreate2(file_.Get(), path.c_str(), H5T_NATIVE_DOUBLE, fileSpace, H5P_DEFAULT,
                                   properties.Get(), H5P_DEFAULT));
    if (dataset.Valid() && !WriteUnitAttribute(dataset.Get(), unit)) {
      status.AddError(WriteError("attribute", path + "/Unit"));
      return status;
    }
  }
  // A failed open and a failed creation both end here. `fileSpace` carries the selection of the
  // current point, so the write leaves the elements of the other points as they are.
  if (!dataset.Valid() ||
      H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, memSpace, fileSpace, H5P_DEFAULT, &value) < 0) {
    status.AddError(WriteError("dataset", path));
  }
  return status;
}

ErrorClass PostProcessingClass::WriteCurves(const ResultsClass& record) {
  ErrorClass status = EnsureGroup("/Curves");
  if (status.hasErrors) return status;
  // Rewritten at every save: it tells the kind of the last saved point's curves.
  if (!WriteTextAttribute(file_.Get(), "/Curves", "Type",
                          record.curvesAsScatter ? "2D scatter" : "1D standard")) {
    status.AddError(WriteError("attribute", "/Curves/Type"));
    return status;
  }
  const std::string group = "/Curves/" + pointPrefix_;
  // An error here is caught at the head of the loop, before a curve is written.
  status.Merge(EnsureGroup(group));
  for (const auto& curve : record.curves) {
    if (status.hasErrors) break;
    // Sized for each curve on its own, so the curves of a point may differ in length.
    const H5Space space(CreateVectorSpace(curve.second.values.size()));
    if (!space.Valid()) {
      status.AddError(WriteError("dataset", group + curve.first));
      break;
    }
    status.Merge(WriteDatasetWithUnit(curve.second.values.data(), group + curve.first, curve.second.unit,
                                      space.Get()));
  }
  return status;
}

// Writes the maps with rows along y and columns along x. With mapNX = 30 and mapNY = 20, X holds
// 30 values, XFace 31, and an intensity map of 20 x 30 must hold 600.
ErrorClass PostProcessingClass::WriteMaps(const ResultsClass& record) {
  ErrorClass status;
  const std::string group = "/Maps/" + pointPrefix_;
  status.Merge(EnsureGroup(group));
  if (status.hasErrors) return status;
  const hsize_t ny = record.mapNY > 0 ? static_cast<hsize_t>(record.mapNY) : 0;
  const hsize_t nx = record.mapNX > 0 ? static_cast<hsize_t>(record.mapNX) : 0;
  // Every array is checked against the shape it is written as: the library would read past a
  // shorter block.
  auto write = [&](const std::string& name, const std::vector<hsize_t>& extents, const double* data,
                   std::size_t available, const std::string& unit) {
    // After the first error the remaining calls do nothing, so the sequence below needs no test
    // between its calls.
    if (status.hasErrors) return;
    std::size_t needed = 1;
    for (const hsize_t extent : extents) needed *= static_cast<std::size_t>(extent);
    if (available != needed) {
      status.AddError("internal: map " + group + name + " holds " + std::to_string(available) +
                      " values for a shape of " + std::to_string(needed));
      return;
    }
    const H5Space space(CreateSpace(extents));
    if (!space.Valid()) {
      status.AddError(WriteError("dataset", group + name));
      return;
    }
    status.Merge(WriteDatasetWithUnit(data, group + name, unit, space.Get()));
  };
  if (record.dimensions > 1) {
    // The copies leave the record in its own unit. They are named because `write` takes bare
    // pointers into them.
    const std::vector<double> x = ScaledCopy(record.mapX, coordinateFactor_);
    const std::vector<double> y = ScaledCopy(record.mapY, coordinateFactor_);
    const std::vector<double> xFace = ScaledCopy(record.mapXFace, coordinateFactor_);
    const std::vector<double> yFace = ScaledCopy(record.mapYFace, coordinateFactor_);
    write("X", {nx}, x.data(), x.size(), coordinateUnit_);
    write("Y", {ny}, y.data(), y.size(), coordinateUnit_);
    write("XFace", {nx + 1}, xFace.data(), xFace.size(), coordinateUnit_);
    write("YFace", {ny + 1}, yFace.data(), yFace.size(), coordinateUnit_);
  }
  if (record.hasLumiIntensity) {
    write("LumiIntensity", {ny, nx}, record.lumiIntensity.Data(),
          static_cast<std::size_t>(record.lumiIntensity.Rows()) *
              static_cast<std::size_t>(record.lumiIntensity.RowLength()),
          "s-1cm-2");
  }
  if (record.hasDissipatedPower && saveDissipatedPowerMap_) {
    write("DissipatedPower", {ny, nx}, record.dissipatedPower.Data(),
          static_cast<std::size_t>(record.dissipatedPower.Rows()) *
              static_cast<std::size_t>(record.dissipatedPower.RowLength()),
          "mW/cm2");
  }
  if (record.hasLumiHyperSpectral) {
    // The wavelengths give the third and fastest extent: 20 x 30 positions and 50 wavelengths need
    // 30000 values. Without a LumiWavelength curve that extent is 0, so an array that does hold
    // values is reported as a mismatch.
    const auto wavelengths = record.curves.find("LumiWavelength");
    const std::vector<double> none;
    const std::vector<double>& lambda =
        wavelengths != record.curves.end() ? wavelengths->second.values : none;
    const hsize_t w = lambda.size();
    write("LumiHyperSpectral", {ny, nx, w}, record.lumiHyperSpectral.Data(), record.lumiHyperSpectral.Size(),
          "s-1cm-2nm-1");
    write("Wavelength", {w}, lambda.data(), lambda.size(), "[nm]");
  }
  return status;
}
