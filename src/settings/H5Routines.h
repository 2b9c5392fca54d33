#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array2D.h"
#include "core/Array3D.h"
#include "core/ErrorClass.h"

// Small HDF5 routines of the input data: each takes the path of the file and the path of the
// object inside it, checks the library against the version the program was compiled with,
// opens the file, does its one job and closes the file again before it returns. Every library
// call is checked; a failure is reported through the returned status (HDF5's own error printing
// is turned off), naming the file and the object. Outputs are written only on success. All
// datasets hold doubles; the library converts other numeric types on reading.

// The message of a file that can not be opened for reading: "error reading file " + path.
std::string H5FileReadError(const std::string& filePath);

// A 2-D dataset (rows, columns) gives one image: counts (columns, rows, 1); a 3-D dataset
// (images, rows, columns) gives counts (columns, rows, images). The array is indexed
// [image][row][column], in stored order. Other ranks are refused.
ErrorClass ReadH5Dataset3D(std::string filePath, std::string objectPath, Array3D<double>& array,
                           std::int32_t& columns, std::int32_t& rows, std::int32_t& images);
// A 2-D dataset (rows, columns); the array is indexed [row][column].
ErrorClass ReadH5Dataset2D(std::string filePath, std::string objectPath, Array2D<double>& array,
                           std::int32_t& columns, std::int32_t& rows);
// A 1-D dataset; replaces the list by its values.
ErrorClass ReadH5DatasetVector(std::string filePath, std::string objectPath, std::vector<double>& values);
// One-value attributes of the object `objectPath`; an int attribute is true when it is not 0.
ErrorClass ReadH5AttributeInt(std::string filePath, std::string objectPath, std::string attributeName,
                              bool& result);
ErrorClass ReadH5AttributeDouble(std::string filePath, std::string objectPath, std::string attributeName,
                                 double& result);
// Write one-value attributes (an int 0 or 1, a double), replacing an attribute of that name.
ErrorClass WriteH5AttributeInt(std::string filePath, std::string objectPath, std::string attributeName,
                               bool value);
ErrorClass WriteH5AttributeDouble(std::string filePath, std::string objectPath, std::string attributeName,
                                  double value);
// Writes the list as a 1-D dataset when no object of that path exists; an existing object is
// left untouched. The groups on the path must exist.
ErrorClass WriteH5DatasetVector(std::string filePath, std::string objectPath,
                                const std::vector<double>& values);

// Creates the file empty, replacing any file of that name.
ErrorClass CreateH5File(std::string filePath);
// Whether an object of that path exists (every group on the path included).
ErrorClass H5ObjectExists(std::string filePath, std::string objectPath, bool& exists);
// Copies the object (a dataset or a group with all it holds) into another file, creating the
// missing groups on the target path.
ErrorClass CopyH5Object(std::string sourceFile, std::string sourcePath, std::string targetFile,
                        std::string targetPath);
// Creates the groups in the order listed, each unless an object of that path exists; list a
// parent before its children.
ErrorClass CreateH5Groups(std::string filePath, const std::vector<std::string>& groupPaths);
// Archives two columns as the datasets groupPath + "/X" and groupPath + "/Y" of a new group;
// when the group exists already nothing is written.
ErrorClass WriteH5Columns(std::string filePath, std::string groupPath, const std::vector<double>& x,
                          const std::vector<double>& y);
