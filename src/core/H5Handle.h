#pragma once

#include <hdf5.h>

// Sole owner of one HDF5 identifier. HDF5 has a different close function for each kind of
// object, so the close function is part of the type: an H5File can only be closed with
// H5Fclose, and mixing kinds does not compile.
//
// Ownership: the handle that receives an id from the library owns it and closes it exactly
// once, when it is destroyed or reassigned. Moving transfers ownership and leaves the source
// invalid; Release() hands the id back to the caller, who then has to close it. A negative id
// (the library's failure value) is held as invalid and is never closed, so a failed call can be
// wrapped first and checked with Valid() afterwards.
//
// Closing cannot report a failure from a destructor; code that must know whether a close
// succeeded (for example before renaming a written file into place) calls Close() and checks
// its result.
template <herr_t (*CloseFunction)(hid_t)>
class H5Handle {
 public:
  H5Handle() = default;
  explicit H5Handle(hid_t id) : id_(id) {}
  ~H5Handle() { static_cast<void>(Close()); }

  H5Handle(const H5Handle&) = delete;
  H5Handle& operator=(const H5Handle&) = delete;

  H5Handle(H5Handle&& other) noexcept : id_(other.Release()) {}
  H5Handle& operator=(H5Handle&& other) noexcept {
    if (this != &other) {
      static_cast<void>(Close());
      id_ = other.Release();
    }
    return *this;
  }

  hid_t Get() const { return id_; }
  bool Valid() const { return id_ >= 0; }

  // Gives up ownership without closing; the handle is invalid afterwards.
  [[nodiscard]] hid_t Release() {
    const hid_t id = id_;
    id_ = -1;
    return id;
  }

  // Closes a valid id now. Returns the close function's status (0 when there was nothing to
  // close). The handle is invalid afterwards either way, so a failed close is not repeated by
  // the destructor.
  [[nodiscard]] herr_t Close() {
    if (id_ < 0) return 0;
    const herr_t status = CloseFunction(id_);
    id_ = -1;
    return status;
  }

 private:
  hid_t id_ = -1;
};

using H5File = H5Handle<H5Fclose>;
using H5Group = H5Handle<H5Gclose>;
using H5Dataset = H5Handle<H5Dclose>;
using H5Space = H5Handle<H5Sclose>;
using H5Attribute = H5Handle<H5Aclose>;
using H5PropertyList = H5Handle<H5Pclose>;
using H5Type = H5Handle<H5Tclose>;
