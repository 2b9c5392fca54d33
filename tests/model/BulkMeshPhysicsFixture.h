#pragma once

// Helpers of the bulk-mesh physics and services tests: lumped skins with J0 surfaces and the
// creation followed by the physics assignment, as the meshing step runs them.

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "settings/SettingsClass.h"

// A full lumped skin of `depth` cm on `plane`: conducting with `rsheet` ohm/sq of `conduction`
// type, J0 surfaces where it is not contacted (`j0Open`) and where it is (`j0Contacted`).
inline SkinFeatureSettings LumpedSkin(int plane, double depth, int conduction, double rsheet, double j0Open,
                                      double j0Contacted) {
  SkinFeatureSettings skin = FullSkin(plane, depth);
  skin.lumped.conductionType = conduction;
  skin.lumped.rsheetEnable = true;
  skin.lumped.rsheet = rsheet;
  skin.lumped.nonContactedRecombination.modelType = SurfaceRecombinationSettings::kJ0;
  skin.lumped.nonContactedRecombination.j0 = j0Open;
  skin.lumped.contactedRecombination.modelType = SurfaceRecombinationSettings::kJ0;
  skin.lumped.contactedRecombination.j0 = j0Contacted;
  return skin;
}

inline ErrorClass CreateAndAssign(BulkMeshClass& mesh, SettingsClass& s) {
  ErrorClass result = mesh.CreateCell(s);
  if (result.hasErrors) return result;
  result.Merge(mesh.AssignPhysics());
  return result;
}
