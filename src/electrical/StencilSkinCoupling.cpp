#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"

void StencilClass::ApplySkinCoupling() {
  if (mesh == nullptr) return;
  mesh->status.AddError("internal: the coupling of detailed skins into the bulk model is not available yet");
}
