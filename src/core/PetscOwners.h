#pragma once

#include <petscdm.h>
#include <petscsnes.h>

// Sole owner of one PETSc object. PETSc has a destroy function per kind, so it is part of the
// type (an OwnedVec can only be destroyed with VecDestroy). The owner converts to the bare handle
// so that it passes straight into PETSc calls; Out() hands the slot to a creating call.
//
// Ownership: moving transfers the object and leaves the source empty; Release() gives it up
// without destroying it. Reset() destroys it now and reports the destroy's code; the owner is
// empty afterwards either way, so a failed destroy is not repeated and the owners after it are
// still released. The destructor destroys a held object unless PETSc is already finalized (its
// objects are gone with it then, and calling into PETSc would be undefined).
template <typename T, PetscErrorCode (*DestroyFunction)(T*)>
class PetscOwner {
 public:
  PetscOwner() = default;
  explicit PetscOwner(T object) : object_(object) {}
  ~PetscOwner() {
    if (object_ != nullptr && !PetscFinalizeCalled) static_cast<void>(Reset());
  }
  PetscOwner(const PetscOwner&) = delete;
  PetscOwner& operator=(const PetscOwner&) = delete;
  PetscOwner(PetscOwner&& other) noexcept : object_(other.Release()) {}
  PetscOwner& operator=(PetscOwner&& other) noexcept {
    if (this != &other) {
      static_cast<void>(Reset());
      object_ = other.Release();
    }
    return *this;
  }

  // NOLINTNEXTLINE(google-explicit-constructor): the owner stands where the bare handle stood.
  operator T() const { return object_; }
  T Get() const { return object_; }
  // For VecCreate…, DMCreateGlobalVector, SNESCreate: an object already held is destroyed first.
  T* Out() {
    static_cast<void>(Reset());
    return &object_;
  }

  [[nodiscard]] T Release() {
    T object = object_;
    object_ = nullptr;
    return object;
  }
  // Destroys a held object (0 when there is none); empty afterwards.
  [[nodiscard]] PetscErrorCode Reset() {
    if (object_ == nullptr) return 0;
    T object = object_;
    object_ = nullptr;
    return DestroyFunction(&object);
  }

 private:
  T object_ = nullptr;
};

using OwnedVec = PetscOwner<Vec, VecDestroy>;
using OwnedMat = PetscOwner<Mat, MatDestroy>;
using OwnedDM = PetscOwner<DM, DMDestroy>;
using OwnedSNES = PetscOwner<SNES, SNESDestroy>;
using OwnedKSP = PetscOwner<KSP, KSPDestroy>;
using OwnedIS = PetscOwner<IS, ISDestroy>;
