// The spatial group of a sweep point: the domain's extents and contact parameters as
// attributes, its grid, the feature maps of its sides and every named spatial field.

#include <hdf5.h>

#include <cstddef>
#include <string>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileH5.h"
#include "settings/SolverSettings.h"

namespace {

// Fields above this many values are chunked and compressed; above kChunkTarget values the
// first chunk extent is divided so that a chunk holds about kChunkTarget values.
constexpr hsize_t kCompressAbove = 10000;
// Counted in values, not bytes: 100000 doubles are 800000 bytes before compression.
constexpr hsize_t kChunkTarget = 100000;
// The highest deflate level, which trades writing time for file size.
constexpr unsigned kDeflateLevel = 9;

// A negative number becomes 0, where a plain cast to the unsigned hsize_t would make it a huge
// extent. It also turns the face flags of a field into the entry added along an axis.
hsize_t Extent(std::int32_t n) { return n > 0 ? static_cast<hsize_t>(n) : 0; }

}  // namespace

// Writes one domain below the prefixes that SavePoint has set, so pointPrefix_ and domainPrefix_
// must be current. The group and its attributes come first, then coordinates, boundary features
// and fields; the first error ends the work.
ErrorClass PostProcessingClass::WriteSpatial(const DomainResultsClass& domain) {
  const std::string group = "/Spatial/" + pointPrefix_ + domainPrefix_;
  // `group` ends in a slash, as in /Spatial/Sweep(2,1)/, so that dataset names can be appended to
  // it; the group itself is made and given its attributes under the path without that slash.
  const std::string groupObject = group.size() > 1 ? group.substr(0, group.size() - 1) : group;
  ErrorClass status = EnsureGroup(groupObject);
  if (!status.hasErrors) status.Merge(WriteSpatialAttributes(domain, groupObject));
  if (status.hasErrors) return status;

  // Coordinates, each checked against the node count it is written with.
  struct Axis {
    const char* name;
    // Refers to the domain's own vector, so nothing is copied for an axis that is skipped.
    const std::vector<double>& values;
    hsize_t count;
    bool written;
  };
  // Faces bound the cells, so they are one more: nz = 100 gives 100 values for Z and 101 for
  // ZFace. Depth is written for every domain, X from two dimensions on and Y only for three.
  const Axis axes[] = {
      {"Z", domain.z, Extent(domain.nz), true},
      {"ZFace", domain.zFace, Extent(domain.nz) + 1, true},
      {"X", domain.x, Extent(domain.nx), domain.dimensions > 1},
      {"XFace", domain.xFace, Extent(domain.nx) + 1, domain.dimensions > 1},
      {"Y", domain.y, Extent(domain.ny), domain.dimensions == 3},
      {"YFace", domain.yFace, Extent(domain.ny) + 1, domain.dimensions == 3},
  };
  for (const Axis& axis : axes) {
    // Skipped before the size test, so the vectors of an axis that the domain does not use may
    // have any length.
    if (!axis.written) continue;
    if (axis.values.size() != axis.count) {
      status.AddError("internal: coordinate " + group + axis.name + " holds " +
                      std::to_string(axis.values.size()) + " values for " + std::to_string(axis.count) +
                      " positions");
      return status;
    }
    const std::vector<double> scaled = ScaledCopy(axis.values, coordinateFactor_);
    const H5Space space(CreateVectorSpace(scaled.size()));
    if (!space.Valid()) {
      status.AddError(WriteError("dataset", group + axis.name));
      return status;
    }
    status.Merge(WriteDatasetWithUnit(scaled.data(), group + axis.name, coordinateUnit_, space.Get()));
    if (status.hasErrors) return status;
  }

  // Takes the path with its slash, unlike WriteSpatialAttributes. A one-dimensional domain gets no
  // BoundaryFeatures group.
  if (domain.dimensions > 1) status.Merge(WriteBoundaryFeatures(domain, group));
  if (status.hasErrors) return status;

  for (const auto& field : domain.spatial) {
    // A field that this point did not produce (never written, or released) has no values.
    if (!field.second.allocated) continue;
    status.Merge(WriteSpatialField(field.second, group + field.first, domain));
    if (status.hasErrors) break;
  }
  return status;
}

// Chains all writes through `ok`, so the first failure skips the rest and one error is reported
// for the whole group. The extents use the same factor as the coordinate datasets and so agree
// with them.
ErrorClass PostProcessingClass::WriteSpatialAttributes(const DomainResultsClass& domain,
                                                       const std::string& group) {
  ErrorClass status;
  const hid_t file = file_.Get();
  bool ok = WriteIntAttribute(file, group, "Dimensions", domain.dimensions) &&
            WriteIntAttribute(file, group, "Nx", domain.nx) &&
            WriteIntAttribute(file, group, "Ny", domain.ny) &&
            WriteIntAttribute(file, group, "Nz", domain.nz) &&
            WriteDoubleAttribute(file, group, "Wx", domain.wx * coordinateFactor_) &&
            WriteDoubleAttribute(file, group, "Wy", domain.wy * coordinateFactor_) &&
            WriteDoubleAttribute(file, group, "Wz", domain.wz * coordinateFactor_) &&
            WriteIntAttribute(file, group, "FrontContactPolarity", domain.frontContactPolarity) &&
            WriteIntAttribute(file, group, "RearContactPolarity", domain.rearContactPolarity);
  struct Side {
    const char* name;
    const BoundaryLayerResults& layer;
  };
  // The side name is the prefix of each attribute, as in FrontisMIS or RearVt, which lets both
  // sides share one group.
  for (const Side& side : {Side{"Front", domain.frontLayer}, Side{"Rear", domain.rearLayer}}) {
    const std::string s = side.name;
    const BoundaryLayerResults& l = side.layer;
    ok = ok && WriteIntAttribute(file, group, s + "isMIS", l.isMIS) &&
         WriteDoubleAttribute(file, group, s + "Vt", l.Vt);
    // These attributes exist only when the isMIS flag of the side is not zero, so a reader has to
    // look at the flag before asking for them. The isTL block below follows the same rule.
    if (l.isMIS != 0) {
      ok = ok && WriteDoubleAttribute(file, group, s + "MISthickness", l.MISthickness) &&
           WriteDoubleAttribute(file, group, s + "MISEcbound", l.MISEcbound) &&
           WriteDoubleAttribute(file, group, s + "MISEvbound", l.MISEvbound) &&
           WriteDoubleAttribute(file, group, s + "MISdeltaEcv", l.MISdeltaEcv) &&
           WriteIntAttribute(file, group, s + "MIShashBarrier", l.hasHoleBarrier) &&
           WriteDoubleAttribute(file, group, s + "MIShBarrier", l.MIShBarrier) &&
           WriteIntAttribute(file, group, s + "MIShaseBarrier", l.hasElectronBarrier) &&
           WriteDoubleAttribute(file, group, s + "MISeBarrier", l.MISeBarrier);
    }
    ok = ok && WriteIntAttribute(file, group, s + "isTL", l.isTL);
    if (l.isTL != 0) {
      const TransportLayerSettings& t = l.transportLayer;
      // Several attribute names differ from the fields behind them, for example TL_deltaEA from
      // conductionBandOffset and TL_Eact from fermiOffset. The names here are what a reader of the
      // file looks up, so renaming a field must not change them.
      ok = ok && WriteDoubleAttribute(file, group, s + "TL_LDebye", t.debyeLength) &&
           WriteDoubleAttribute(file, group, s + "TL_charge", t.surfaceDisplacement) &&
           WriteDoubleAttribute(file, group, s + "TL_deltaEc", t.electronBarrier) &&
           WriteDoubleAttribute(file, group, s + "TL_deltaEA", t.conductionBandOffset) &&
           WriteDoubleAttribute(file, group, s + "TL_psiBB", t.chargeTableValue) &&
           WriteDoubleAttribute(file, group, s + "TL_Eact", t.fermiOffset) &&
           WriteDoubleAttribute(file, group, s + "TL_thickness", t.thickness) &&
           WriteDoubleAttribute(file, group, s + "TL_bandgap", t.bandGap);
    }
  }
  if (!ok) status.AddError(WriteError("attributes of group", group));
  return status;
}

// Checks and writes the feature maps side by side, each as a dataset such as
// BoundaryFeatures/Front/Skin. A side without a map to write gets no group.
ErrorClass PostProcessingClass::WriteBoundaryFeatures(const DomainResultsClass& domain,
                                                      const std::string& group) {
  ErrorClass status;
  struct Side {
    const char* name;
    const BoundaryFeatureMaps& maps;
    hsize_t rows;
    hsize_t columns;
    bool hasPads;
  };
  const hsize_t nz = Extent(domain.nz);
  const hsize_t nx = Extent(domain.nx);
  const hsize_t ny = Extent(domain.ny);
  // The shape follows from the two axes that span a side. With nx = 30, ny = 20 and nz = 100,
  // Front is 20 x 30, West 20 x 100 and South 30 x 100. Only Front and Rear can have pads.
  const Side sides[] = {
      {"Front", domain.front, ny, nx, true},  {"Rear", domain.rear, ny, nx, true},
      {"West", domain.west, ny, nz, false},   {"East", domain.east, ny, nz, false},
      {"South", domain.south, nx, nz, false}, {"North", domain.north, nx, nz, false},
  };
  // The ohmic test structure has no junction, so its skins carry no J0.
  const bool writeJ0 = deviceType_ != SolverSettings::kOhmicDevice;
  for (const Side& side : sides) {
    const BoundaryFeatureMaps& m = side.maps;
    struct Map {
      const char* name;
      const Array2D<double>& values;
      const char* unit;
      bool written;
    };
    // Type and Rsheet have no flag of their own: they are written, and must have the right shape,
    // whenever the side has a skin.
    const Map maps[] = {
        {"Skin", m.skin, " ", m.hasSkin},
        {"Type", m.type, " ", m.hasSkin},
        {"Rsheet", m.rsheet, "Omega", m.hasSkin},
        {"J0", m.j0, "fA/cm2", m.hasSkin && writeJ0},
        {"Contact", m.contact, " ", m.hasContact},
        {"Metal", m.metal, " ", m.hasMetal},
        {"Pad", m.pad, " ", m.hasPad && side.hasPads},
    };
    const std::string sideGroup = group + "BoundaryFeatures/" + side.name;
    for (const Map& map : maps) {
      if (!map.written) continue;
      const std::string path = sideGroup + "/" + map.name;
      // The data pointer is later read for rows x columns values, so a map of another shape must
      // be stopped here. A side whose flags announce a map while its arrays are not allocated ends
      // in the same error.
      if (!m.allocated || static_cast<hsize_t>(map.values.Rows()) != side.rows ||
          static_cast<hsize_t>(map.values.RowLength()) != side.columns) {
        status.AddError("internal: boundary feature map " + path + " is " +
                        std::to_string(map.values.Rows()) + " x " + std::to_string(map.values.RowLength()) +
                        ", expected " + std::to_string(side.rows) + " x " + std::to_string(side.columns));
        return status;
      }
      // Groups are made only once a map has passed its shape check, parent before child; for the
      // later maps of a side these calls meet groups that are already there.
      status.Merge(EnsureGroup(group + "BoundaryFeatures"));
      if (!status.hasErrors) status.Merge(EnsureGroup(sideGroup));
      const H5Space space(CreateSpace({side.rows, side.columns}));
      if (!status.hasErrors && !space.Valid()) status.AddError(WriteError("dataset", path));
      if (!status.hasErrors)
        status.Merge(WriteDatasetWithUnit(map.values.Data(), path, map.unit, space.Get()));
      if (status.hasErrors) return status;
    }
  }
  return status;
}

// Creates the field with the full size of the domain but fills only the slab this record holds,
// given by the local starts and counts. It does not go through WriteDatasetWithUnit, because it
// needs its own creation properties and a selection in the file.
ErrorClass PostProcessingClass::WriteSpatialField(const ResultMap& field, const std::string& path,
                                                  const DomainResultsClass& domain) {
  ErrorClass status;
  // File extents, slowest first: second lateral, first lateral, depth (depth fastest); a field
  // on the faces of an axis has one more entry along it.
  const std::vector<hsize_t> extents = {Extent(domain.ny) + Extent(field.faceY),
                                        Extent(domain.nx) + Extent(field.faceX),
                                        Extent(domain.nz) + Extent(field.faceZ)};
  // With nx = 30, localStartX = 10 and localCountX = 20, the slab covers the x positions 10 to 29
  // of the dataset. For a face field the count grows by one as the extent does, while the start
  // stays.
  const hsize_t start[3] = {Extent(domain.localStartY), Extent(domain.localStartX),
                            Extent(domain.localStartZ)};
  const hsize_t count[3] = {Extent(domain.localCountY) + Extent(field.faceY),
                            Extent(domain.localCountX) + Extent(field.faceX),
                            Extent(domain.localCountZ) + Extent(field.faceZ)};
  // The slab is read from the field's own block, which must hold exactly that many values.
  const std::size_t needed = static_cast<std::size_t>(count[0] * count[1] * count[2]);
  // H5Dwrite takes only a pointer and trusts the memory space for the number of values, so a
  // shorter block would be read past its end.
  if (field.values.Size() != needed) {
    status.AddError("internal: spatial field " + path + " holds " + std::to_string(field.values.Size()) +
                    " values for a slab of " + std::to_string(count[0]) + " x " + std::to_string(count[1]) +
                    " x " + std::to_string(count[2]));
    return status;
  }
  const H5Space fileSpace(CreateSpace(extents));
  // Has the shape of the slab, not of the dataset: the values lie packed in memory, and only the
  // selection in the file places them.
  const H5Space memSpace(CreateSpace({count[0], count[1], count[2]}));
  const H5PropertyList creation(H5Pcreate(H5P_DATASET_CREATE));
  bool ok = fileSpace.Valid() && memSpace.Valid() && creation.Valid();
  const hsize_t n = extents[0] * extents[1] * extents[2];
  // HDF5 filters work only on chunked datasets, so compression brings chunking with it. Smaller
  // fields keep the default layout. A field above the limit has no zero extent, which a chunk
  // could not have.
  if (ok && n > kCompressAbove) {
    hsize_t chunk[3] = {extents[0], extents[1], extents[2]};
    if (n > kChunkTarget) {
      // Rounded up, so the first chunk extent is at least 1. For 40 x 50 x 150 = 300000 values the
      // quotient is 3 and the extent (40 + 2) / 3 = 14, giving chunks of 14 x 50 x 150 = 105000
      // values.
      const hsize_t quotient = n / kChunkTarget;
      chunk[0] = (extents[0] + quotient - 1) / quotient;
    }
    // Filters run in the order they are added: shuffle has to precede deflate, as it groups the
    // corresponding bytes of the doubles, which then usually compress better.
    ok = H5Pset_chunk(creation.Get(), 3, chunk) >= 0 && H5Pset_shuffle(creation.Get()) >= 0 &&
         H5Pset_deflate(creation.Get(), kDeflateLevel) >= 0;
  }
  if (!ok) {
    status.AddError(WriteError("dataset", path));
    return status;
  }
  if (LinkExists(file_.Get(), path)) {
    status.AddError("dataset " + path + " already exists");
    return status;
  }
  // The space still has its whole extent selected at this point, and the dataset takes its full
  // shape from it; the slab is selected only for the write.
  const H5Dataset dataset(H5Dcreate2(file_.Get(), path.c_str(), H5T_NATIVE_DOUBLE, fileSpace.Get(),
                                     H5P_DEFAULT, creation.Get(), H5P_DEFAULT));
  // An empty slab still gives a dataset with its unit, but no write is made. The selection must
  // come before the write, as both use the same file space.
  if (!dataset.Valid() || !WriteUnitAttribute(dataset.Get(), field.unit) ||
      H5Sselect_hyperslab(fileSpace.Get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0 ||
      (needed > 0 && H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, memSpace.Get(), fileSpace.Get(), H5P_DEFAULT,
                              field.values.Data()) < 0)) {
    status.AddError(WriteError("dataset", path));
  }
  return status;
}
