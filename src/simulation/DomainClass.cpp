#include "simulation/DomainClass.h"

#include "settings/SettingsClass.h"

ErrorClass DomainClass::MeshDomain(SettingsClass& runSettings) {
  settings = &runSettings;
  ErrorClass status;
  status.AddError("internal: meshing of the domain is not available yet");
  return status;
}

void DomainClass::Destroy() {
  // Nothing of a sweep point exists yet that would need releasing.
}

DomainClass& GlobalDomain() {
  // Constructed on first use, destroyed at process exit.
  static DomainClass domain;
  return domain;
}
