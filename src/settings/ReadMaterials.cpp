// The material registry: one material object per material name that the settings use.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/MAPbI3MaterialClass.h"
#include "model/SiMaterialClass.h"
#include "settings/SettingsClass.h"

namespace {

const std::string kMaterialPart = ".Material";

std::unique_ptr<MaterialClass> CreateMaterial(const std::string& name) {
  if (name == "Si") return std::make_unique<SiMaterialClass>();
  if (name == "MAPbI3") return std::make_unique<MAPbI3MaterialClass>();
  return nullptr;
}

// Hands the material the settings it reads, with the ion switch and the device temperature.
ErrorClass InitializeMaterial(MaterialClass& material, bool ions, double temperature,
                              std::map<std::string, SettingValueClass>& settings) {
  ErrorClass status;
  material.ionTransport = ions;
  material.temperature = temperature;
  std::string error;
  std::vector<std::string> warnings;
  const int result = material.Initialize(settings, error, warnings);
  for (const std::string& warning : warnings) status.AddWarning(warning);
  if (result != 0) status.AddError(error);
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadMaterials() {
  ErrorClass status;
  // Names initialised in this call: the first key (in key order) that names a material decides
  // its ion switch.
  std::set<std::string> handled;
  // Initialize may add entries (defaults it chose); map iterators stay valid when it does.
  for (auto entry = settings.begin(); entry != settings.end(); ++entry) {
    const std::string key = entry->first;
    const std::size_t part = key.find(kMaterialPart);
    if (part == std::string::npos) continue;
    std::string name;
    status.Merge(GetString(key, name));
    if (status.hasErrors) return status;
    if (handled.count(name) != 0) continue;

    // An object of an earlier sweep point is kept and initialised again.
    auto material = materials.find(name);
    if (material == materials.end()) {
      std::unique_ptr<MaterialClass> created = CreateMaterial(name);
      if (!created) {
        status.AddError("invalid material '" + name + "'");
        return status;
      }
      material = materials.emplace(name, std::move(created)).first;
    }
    handled.insert(name);

    std::string ionKey = key;
    ionKey.replace(part, kMaterialPart.size(), ".Electrical.EnableIons");
    bool ions = false;
    status.Merge(GetBoolOptional(ionKey, ions, false));
    if (status.hasErrors) return status;
    status.Merge(InitializeMaterial(*material->second, ions, temperature, settings));
    if (status.hasErrors) return status;
  }

  // Settings that name no material (the legacy syntax among them) describe a silicon device.
  if (handled.empty()) {
    // As for named materials, an object of an earlier sweep point is kept and initialised again.
    std::unique_ptr<MaterialClass>& silicon = materials["Si"];
    if (!silicon) silicon = std::make_unique<SiMaterialClass>();
    status.Merge(InitializeMaterial(*silicon, false, temperature, settings));
  }
  return status;
}
