// The HDF5 routines of the input data. Each opens its file, checks every library call and closes
// what it opened through the one-owner handles, so an early return leaks nothing. The 1.8 form
// of every call is named explicitly (H5Dopen2, H5Gcreate2, ...), so the code means the same
// under any API mapping of the installed library.

#include "settings/H5Routines.h"

#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/ArrayHelpers.h"
#include "core/H5Handle.h"
#include "core/InputFileCheck.h"

namespace {

// The library must be the one the headers describe, and it must not print its own error stack:
// our status records report every failure, naming the file and the object.
ErrorClass PrepareLibrary() {
  ErrorClass status;
  if (H5check_version(H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE) < 0) {
    status.AddError("internal: the HDF5 library does not match the version the program was built with");
  } else if (H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) {
    status.AddError("internal: unable to turn off the error printing of the HDF5 library");
  }
  return status;
}

std::string InternalOpenError(const std::string& filePath) {
  return "internal: error opening file " + filePath;
}

// Checks the library and opens the file; `failure` is the message of a file that does not open.
ErrorClass OpenFile(const std::string& filePath, unsigned flags, const std::string& failure, H5File& file) {
  ErrorClass status = PrepareLibrary();
  if (status.hasErrors) return status;
  // Only the datasets asked for are read, so the file's size is not limited; a directory, a
  // device or a pipe is no HDF5 file, and opening a pipe would block.
  const std::string problem = InputFileProblem(filePath, kNoSizeLimit);
  if (!problem.empty()) {
    status.AddError("HDF5 file " + filePath + " " + problem);
    return status;
  }
  file = H5File(H5Fopen(filePath.c_str(), flags, H5P_DEFAULT));
  if (!file.Valid()) status.AddError(failure);
  return status;
}

std::string Quoted(const std::string& objectPath, const std::string& filePath) {
  return "'" + objectPath + "' of file " + filePath;
}

// Whether every link on the path exists, the groups on the way and the object itself. Empty
// components ("//") are skipped, and a path that names nothing but the root exists. A link
// below an object that is not a group makes the library refuse the query, which counts as
// "not there".
bool PathExists(hid_t file, const std::string& objectPath) {
  std::string walked;
  std::size_t start = 0;
  while (start <= objectPath.size()) {
    std::size_t end = objectPath.find('/', start);
    if (end == std::string::npos) end = objectPath.size();
    if (end > start) {
      walked += "/" + objectPath.substr(start, end - start);
      if (H5Lexists(file, walked.c_str(), H5P_DEFAULT) <= 0) return false;
    }
    start = end + 1;
  }
  return true;
}

// Opens a dataset and reads its extents.
ErrorClass OpenDataset(hid_t file, const std::string& filePath, const std::string& objectPath,
                       H5Dataset& dataset, std::vector<hsize_t>& dims) {
  ErrorClass status;
  if (!PathExists(file, objectPath)) {
    status.AddError("dataset '" + objectPath + "' not found in file " + filePath);
    return status;
  }
  dataset = H5Dataset(H5Dopen2(file, objectPath.c_str(), H5P_DEFAULT));
  if (!dataset.Valid()) {
    status.AddError(Quoted(objectPath, filePath) + " is not a dataset");
    return status;
  }
  const H5Space space(H5Dget_space(dataset.Get()));
  const int rank = space.Valid() ? H5Sget_simple_extent_ndims(space.Get()) : -1;
  if (rank < 0) {
    status.AddError("error reading the extents of dataset " + Quoted(objectPath, filePath));
    return status;
  }
  dims.assign(static_cast<std::size_t>(rank), 0);
  if (rank > 0 && H5Sget_simple_extent_dims(space.Get(), dims.data(), nullptr) < 0) {
    status.AddError("error reading the extents of dataset " + Quoted(objectPath, filePath));
  }
  return status;
}

// The rank must be one of the accepted ones, and every extent must fit the 32-bit counts.
ErrorClass CheckExtents(const std::vector<hsize_t>& dims, std::size_t minRank, std::size_t maxRank,
                        const std::string& expected, const std::string& filePath,
                        const std::string& objectPath) {
  ErrorClass status;
  if (dims.size() < minRank || dims.size() > maxRank) {
    status.AddError("dataset " + Quoted(objectPath, filePath) + " has " + std::to_string(dims.size()) +
                    " dimensions, expected " + expected);
    return status;
  }
  // A dataset's extents may be far beyond the file's size (unwritten chunks read as fill
  // values), so the values are counted before anything is allocated for them.
  double values = 1.0;
  for (const hsize_t extent : dims) {
    values *= static_cast<double>(extent);
    if (extent > static_cast<hsize_t>(std::numeric_limits<std::int32_t>::max())) {
      status.AddError("dataset " + Quoted(objectPath, filePath) + " is too large");
      return status;
    }
  }
  if (values > static_cast<double>(kDatasetValueLimit)) {
    char count[32];
    std::snprintf(count, sizeof count, "%.0f", values);
    status.AddError("dataset " + Quoted(objectPath, filePath) + " holds " + count +
                    " values, more than the " + std::to_string(kDatasetValueLimit) + " allowed");
  }
  return status;
}

ErrorClass ReadAll(const H5Dataset& dataset, const std::string& filePath, const std::string& objectPath,
                   double* buffer) {
  ErrorClass status;
  // Only numbers convert to doubles; text or compound data fails the read without a cause.
  const H5Type type(H5Dget_type(dataset.Get()));
  const H5T_class_t kind = type.Valid() ? H5Tget_class(type.Get()) : H5T_NO_CLASS;
  if (type.Valid() && kind != H5T_INTEGER && kind != H5T_FLOAT) {
    status.AddError("dataset " + Quoted(objectPath, filePath) + " holds " +
                    (kind == H5T_STRING ? "text" : "data that are not numbers") + ", not numbers");
    return status;
  }
  if (H5Dread(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer) < 0) {
    status.AddError("error reading dataset " + Quoted(objectPath, filePath));
  }
  return status;
}

// Opens an attribute of one value.
ErrorClass OpenAttribute(hid_t file, const std::string& filePath, const std::string& objectPath,
                         const std::string& name, H5Attribute& attribute) {
  ErrorClass status;
  const std::string what = "attribute '" + name + "' of " + Quoted(objectPath, filePath);
  if (!PathExists(file, objectPath)) {
    status.AddError("object '" + objectPath + "' not found in file " + filePath);
    return status;
  }
  const htri_t exists = H5Aexists_by_name(file, objectPath.c_str(), name.c_str(), H5P_DEFAULT);
  if (exists <= 0) {
    status.AddError(exists == 0 ? what + " not found" : "error reading " + what);
    return status;
  }
  attribute = H5Attribute(H5Aopen_by_name(file, objectPath.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT));
  const H5Space space(attribute.Valid() ? H5Aget_space(attribute.Get()) : -1);
  const hssize_t points = space.Valid() ? H5Sget_simple_extent_npoints(space.Get()) : -1;
  if (points < 0) {
    status.AddError("error reading " + what);
  } else if (points != 1) {
    // Reading a longer attribute into one value would write past it.
    status.AddError(what + " must hold one value");
  }
  return status;
}

// Writes one attribute of one value, replacing an attribute of that name.
ErrorClass WriteAttribute(const std::string& filePath, const std::string& objectPath, const std::string& name,
                          hid_t type, const void* value) {
  H5File file;
  ErrorClass status = OpenFile(filePath, H5F_ACC_RDWR, InternalOpenError(filePath), file);
  if (status.hasErrors) return status;
  const std::string failed =
      "internal: error writing attribute '" + name + "' of " + Quoted(objectPath, filePath);
  if (!PathExists(file.Get(), objectPath)) {
    status.AddError("object '" + objectPath + "' not found in file " + filePath);
    return status;
  }
  const htri_t exists = H5Aexists_by_name(file.Get(), objectPath.c_str(), name.c_str(), H5P_DEFAULT);
  if (exists < 0 ||
      (exists > 0 && H5Adelete_by_name(file.Get(), objectPath.c_str(), name.c_str(), H5P_DEFAULT) < 0)) {
    status.AddError(failed);
    return status;
  }
  const H5Space space(H5Screate(H5S_SCALAR));
  if (!space.Valid()) {
    status.AddError(failed);
    return status;
  }
  const H5Attribute attribute(H5Acreate_by_name(file.Get(), objectPath.c_str(), name.c_str(), type,
                                                space.Get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  if (!attribute.Valid() || H5Awrite(attribute.Get(), type, value) < 0) {
    status.AddError(failed);
    return status;
  }
  return status;
}

// Writes a 1-D dataset into an open file unless an object of that path exists.
ErrorClass WriteVectorIn(hid_t file, const std::string& filePath, const std::string& objectPath,
                         const std::vector<double>& values) {
  ErrorClass status;
  if (PathExists(file, objectPath)) return status;
  const std::string failed = "internal: error writing dataset " + Quoted(objectPath, filePath);
  const hsize_t dims[1] = {static_cast<hsize_t>(values.size())};
  const H5Space space(H5Screate_simple(1, dims, nullptr));
  if (!space.Valid()) {
    status.AddError(failed);
    return status;
  }
  const H5Dataset dataset(H5Dcreate2(file, objectPath.c_str(), H5T_IEEE_F64LE, space.Get(), H5P_DEFAULT,
                                     H5P_DEFAULT, H5P_DEFAULT));
  // An empty list makes an empty dataset; there is nothing to write into it.
  if (!dataset.Valid() || (!values.empty() && H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL,
                                                       H5P_DEFAULT, values.data()) < 0)) {
    status.AddError(failed);
  }
  return status;
}

// Creates one group in an open file; its parent must exist.
ErrorClass CreateGroupIn(hid_t file, const std::string& filePath, const std::string& groupPath) {
  ErrorClass status;
  const H5Group group(H5Gcreate2(file, groupPath.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  if (!group.Valid()) status.AddError("internal: error creating group " + Quoted(groupPath, filePath));
  return status;
}

// A written file is complete only once its close has flushed it.
ErrorClass CloseWritten(H5File& file, const std::string& filePath) {
  ErrorClass status;
  if (file.Close() < 0) status.AddError("internal: error closing file " + filePath);
  return status;
}

// A file open for reading with one of its datasets, declared so that the dataset closes first.
struct OpenedDataset {
  H5File file;
  H5Dataset dataset;
  std::vector<hsize_t> dims;
};

// Opens the file and the dataset, whose rank must lie from `minRank` to `maxRank`.
ErrorClass OpenForReading(const std::string& filePath, const std::string& objectPath, std::size_t minRank,
                          std::size_t maxRank, const std::string& expected, OpenedDataset& opened) {
  ErrorClass status = OpenFile(filePath, H5F_ACC_RDONLY, H5FileReadError(filePath), opened.file);
  if (status.hasErrors) return status;
  status.Merge(OpenDataset(opened.file.Get(), filePath, objectPath, opened.dataset, opened.dims));
  if (status.hasErrors) return status;
  status.Merge(CheckExtents(opened.dims, minRank, maxRank, expected, filePath, objectPath));
  return status;
}

// A map or an image without a single value can not be laid over the device.
ErrorClass ReadImage(const OpenedDataset& opened, const std::string& filePath, const std::string& objectPath,
                     std::size_t size, double* buffer) {
  ErrorClass status;
  if (size == 0) {
    status.AddError("dataset " + Quoted(objectPath, filePath) + " holds no values");
    return status;
  }
  status.Merge(ReadAll(opened.dataset, filePath, objectPath, buffer));
  return status;
}

// Reads a one-value attribute of the object as `type`.
ErrorClass ReadAttribute(const std::string& filePath, const std::string& objectPath, const std::string& name,
                         const std::string& openFailure, hid_t type, void* value) {
  H5File file;
  ErrorClass status = OpenFile(filePath, H5F_ACC_RDONLY, openFailure, file);
  if (status.hasErrors) return status;
  H5Attribute attribute;
  status.Merge(OpenAttribute(file.Get(), filePath, objectPath, name, attribute));
  if (status.hasErrors) return status;
  if (H5Aread(attribute.Get(), type, value) < 0) {
    status.AddError("error reading attribute '" + name + "' of " + Quoted(objectPath, filePath));
  }
  return status;
}

}  // namespace

std::string H5FileReadError(const std::string& filePath) { return "error reading file " + filePath; }

ErrorClass ReadH5Dataset3D(std::string filePath, std::string objectPath, Array3D<double>& array,
                           std::int32_t& columns, std::int32_t& rows, std::int32_t& images) {
  OpenedDataset opened;
  ErrorClass status = OpenForReading(filePath, objectPath, 2, 3, "2 or 3", opened);
  if (status.hasErrors) return status;
  // (images, rows, columns), or (rows, columns) for a single image.
  const std::vector<hsize_t>& dims = opened.dims;
  const bool single = dims.size() == 2;
  const int imageCount = single ? 1 : static_cast<int>(dims[0]);
  const int rowCount = static_cast<int>(dims[single ? 0 : 1]);
  const int columnCount = static_cast<int>(dims[single ? 1 : 2]);
  Array3D<double> read = Allocate3D(columnCount, rowCount, imageCount);
  status.Merge(ReadImage(opened, filePath, objectPath, read.Size(), read.Data()));
  if (status.hasErrors) return status;
  array = std::move(read);
  columns = columnCount;
  rows = rowCount;
  images = imageCount;
  return status;
}

ErrorClass ReadH5Dataset2D(std::string filePath, std::string objectPath, Array2D<double>& array,
                           std::int32_t& columns, std::int32_t& rows) {
  OpenedDataset opened;
  ErrorClass status = OpenForReading(filePath, objectPath, 2, 2, "2", opened);
  if (status.hasErrors) return status;
  const int rowCount = static_cast<int>(opened.dims[0]);
  const int columnCount = static_cast<int>(opened.dims[1]);
  Array2D<double> read = Allocate2D(columnCount, rowCount);
  status.Merge(ReadImage(opened, filePath, objectPath, read.Size(), read.Data()));
  if (status.hasErrors) return status;
  array = std::move(read);
  columns = columnCount;
  rows = rowCount;
  return status;
}

ErrorClass ReadH5DatasetVector(std::string filePath, std::string objectPath, std::vector<double>& values) {
  OpenedDataset opened;
  ErrorClass status = OpenForReading(filePath, objectPath, 1, 1, "1", opened);
  if (status.hasErrors) return status;
  std::vector<double> read(static_cast<std::size_t>(opened.dims[0]));
  if (!read.empty()) status.Merge(ReadAll(opened.dataset, filePath, objectPath, read.data()));
  if (status.hasErrors) return status;
  values = std::move(read);
  return status;
}

ErrorClass ReadH5AttributeInt(std::string filePath, std::string objectPath, std::string attributeName,
                              bool& result) {
  int value = 0;
  ErrorClass status =
      ReadAttribute(filePath, objectPath, attributeName, H5FileReadError(filePath), H5T_NATIVE_INT, &value);
  if (!status.hasErrors) result = value != 0;
  return status;
}

ErrorClass ReadH5AttributeDouble(std::string filePath, std::string objectPath, std::string attributeName,
                                 double& result) {
  double value = 0.0;
  ErrorClass status = ReadAttribute(filePath, objectPath, attributeName, InternalOpenError(filePath),
                                    H5T_NATIVE_DOUBLE, &value);
  if (!status.hasErrors) result = value;
  return status;
}

ErrorClass WriteH5AttributeInt(std::string filePath, std::string objectPath, std::string attributeName,
                               bool value) {
  const int stored = value ? 1 : 0;
  return WriteAttribute(filePath, objectPath, attributeName, H5T_NATIVE_INT, &stored);
}

ErrorClass WriteH5AttributeDouble(std::string filePath, std::string objectPath, std::string attributeName,
                                  double value) {
  return WriteAttribute(filePath, objectPath, attributeName, H5T_NATIVE_DOUBLE, &value);
}

ErrorClass WriteH5DatasetVector(std::string filePath, std::string objectPath,
                                const std::vector<double>& values) {
  H5File file;
  ErrorClass status = OpenFile(filePath, H5F_ACC_RDWR, InternalOpenError(filePath), file);
  if (status.hasErrors) return status;
  status.Merge(WriteVectorIn(file.Get(), filePath, objectPath, values));
  if (status.hasErrors) return status;
  status.Merge(CloseWritten(file, filePath));
  return status;
}

ErrorClass CreateH5File(std::string filePath) {
  ErrorClass status = PrepareLibrary();
  if (status.hasErrors) return status;
  H5File file(H5Fcreate(filePath.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
  if (!file.Valid()) {
    status.AddError("error creating file " + filePath);
    return status;
  }
  status.Merge(CloseWritten(file, filePath));
  return status;
}

ErrorClass H5ObjectExists(std::string filePath, std::string objectPath, bool& exists) {
  H5File file;
  ErrorClass status = OpenFile(filePath, H5F_ACC_RDONLY, H5FileReadError(filePath), file);
  if (!status.hasErrors) exists = PathExists(file.Get(), objectPath);
  return status;
}

ErrorClass CopyH5Object(std::string sourceFile, std::string sourcePath, std::string targetFile,
                        std::string targetPath) {
  H5File source;
  ErrorClass status = OpenFile(sourceFile, H5F_ACC_RDONLY, H5FileReadError(sourceFile), source);
  if (status.hasErrors) return status;
  if (!PathExists(source.Get(), sourcePath)) {
    status.AddError("object '" + sourcePath + "' not found in file " + sourceFile);
    return status;
  }
  H5File target;
  status.Merge(OpenFile(targetFile, H5F_ACC_RDWR, InternalOpenError(targetFile), target));
  if (status.hasErrors) return status;
  const H5PropertyList linkCreation(H5Pcreate(H5P_LINK_CREATE));
  if (!linkCreation.Valid() || H5Pset_create_intermediate_group(linkCreation.Get(), 1) < 0 ||
      H5Ocopy(source.Get(), sourcePath.c_str(), target.Get(), targetPath.c_str(), H5P_DEFAULT,
              linkCreation.Get()) < 0) {
    status.AddError("error copying " + Quoted(sourcePath, sourceFile) + " to " +
                    Quoted(targetPath, targetFile));
    return status;
  }
  status.Merge(CloseWritten(target, targetFile));
  return status;
}

ErrorClass CreateH5Groups(std::string filePath, const std::vector<std::string>& groupPaths) {
  H5File file;
  ErrorClass status = OpenFile(filePath, H5F_ACC_RDWR, InternalOpenError(filePath), file);
  if (status.hasErrors) return status;
  for (const std::string& groupPath : groupPaths) {
    if (PathExists(file.Get(), groupPath)) continue;
    status.Merge(CreateGroupIn(file.Get(), filePath, groupPath));
    if (status.hasErrors) return status;
  }
  status.Merge(CloseWritten(file, filePath));
  return status;
}

ErrorClass WriteH5Columns(std::string filePath, std::string groupPath, const std::vector<double>& x,
                          const std::vector<double>& y) {
  H5File file;
  ErrorClass status = OpenFile(filePath, H5F_ACC_RDWR, InternalOpenError(filePath), file);
  if (status.hasErrors) return status;
  if (PathExists(file.Get(), groupPath)) return status;
  status.Merge(CreateGroupIn(file.Get(), filePath, groupPath));
  if (status.hasErrors) return status;
  status.Merge(WriteVectorIn(file.Get(), filePath, groupPath + "/X", x));
  if (status.hasErrors) return status;
  status.Merge(WriteVectorIn(file.Get(), filePath, groupPath + "/Y", y));
  if (status.hasErrors) return status;
  status.Merge(CloseWritten(file, filePath));
  return status;
}
