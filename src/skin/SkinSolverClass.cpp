#include "skin/SkinSolverClass.h"

SkinSolverClass::~SkinSolverClass() {
  if (created) static_cast<void>(Destroy());
}

ErrorClass SkinSolverClass::Create(SettingsClass& /*settingsObject*/, int /*skinIndex*/, int /*contactIndex*/,
                                   int /*metalIndex*/) {
  ErrorClass seam;
  seam.AddError("internal: SkinSolverClass::Create is not available yet");
  return seam;
}

ErrorClass SkinSolverClass::Destroy() {
  // The solver goes before the mesh it works on.
  solver.reset();
  created = false;
  return ErrorClass();
}

ErrorClass SkinSolverClass::Simulate() {
  ErrorClass seam;
  seam.AddError("internal: SkinSolverClass::Simulate is not available yet");
  return seam;
}

ErrorClass SkinSolverClass::GetLumpedParameters(double /*splitting*/, double /*majorityDrop*/,
                                                double /*contactDrop*/) {
  ErrorClass seam;
  seam.AddError("internal: SkinSolverClass::GetLumpedParameters is not available yet");
  return seam;
}
