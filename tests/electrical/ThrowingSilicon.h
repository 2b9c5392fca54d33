#pragma once

// A silicon whose mobility model throws, standing for a library routine that fails deep inside a
// residual or Jacobian evaluation; put on one node of a detailed column through its material
// interface.

#include <memory>
#include <stdexcept>

#include "model/DetailedMeshClass.h"
#include "model/SiMaterialClass.h"

class ThrowingSilicon : public SiMaterialClass {
 public:
  explicit ThrowingSilicon(const SiMaterialClass& base) : SiMaterialClass(base) {}
  std::unique_ptr<MaterialClass> Clone() const override { return std::make_unique<ThrowingSilicon>(*this); }
  int GetMobilities(double, double, double&, double&) override {
    throw std::runtime_error("mobility table unavailable");
  }
};

// Swaps the material of node `k` for the throwing one; returns the node's own material, to put
// back with RestoreMaterial.
inline MaterialCopy MakeNodeThrow(DetailedMeshClass& mesh, std::size_t k) {
  MaterialCopy kept = std::move(mesh.nodes[k].material);
  const auto* silicon = dynamic_cast<const SiMaterialClass*>(kept.get());
  if (silicon != nullptr) mesh.nodes[k].material = MaterialCopy(std::make_unique<ThrowingSilicon>(*silicon));
  return kept;
}
inline void RestoreMaterial(DetailedMeshClass& mesh, std::size_t k, MaterialCopy kept) {
  mesh.nodes[k].material = std::move(kept);
}
