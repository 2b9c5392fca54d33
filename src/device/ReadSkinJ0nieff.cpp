// The intrinsic carrier density that the J0 inputs of the lumped skins refer to: the one of a
// given temperature, or a given density. Only a skin that recombines by J0 or J0(V) needs it.

#include <string>

#include "settings/SettingsClass.h"

ErrorClass SettingsClass::ReadSkinJ0nieff() {
  ErrorClass status;
  if (!j0SkinPresent) return status;
  const std::string typeKey = "Solver.Electrical.SkinJ0nieff.Type";
  std::string text;
  status.Merge(GetString(typeKey, text));
  if (status.hasErrors) return status;
  if (text == "user-T") {
    skinJ0nieffType = 1;
    status.Merge(GetDoubleRecommended("Solver.Electrical.SkinJ0nieff.T", skinJ0nieffT, 270.0, 330.0));
  } else if (text == "user-const") {
    skinJ0nieffType = 2;
    status.Merge(GetDoubleRecommended("Solver.Electrical.SkinJ0nieff.Const", skinJ0nieffConst, 7e9, 2e10));
  } else {
    status.AddError("invalid setting '" + text + "' for " + typeKey);
  }
  return status;
}
