/*
 * Checks how SettingsClass::ReadMaterials turns parsed settings lines into material objects. It
 * collects the names given by material keys, falls back to silicon when there are none, hands
 * temperature and ion switch to each object and then lets it initialise itself from the same
 * settings map. Errors end up in the returned status, while objects created before the error stay
 * in the registry. A repeated call, as between sweep points, must keep the existing objects and
 * initialise them again, so the temperature has to be set before each call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/MAPbI3MaterialClass.h"
#include "model/MaterialClass.h"
#include "model/SiMaterialClass.h"
#include "settings/SettingsClass.h"

namespace {

// One object the registry must hold after the call, whether the call succeeded or not.
struct Expected {
  std::string name;
  bool ions;
  bool initialised = true;  // ion switch and temperature were handed to the object
};

// One set of settings lines with the registry and the error it must lead to. The materials are
// listed in full, so an unexpected extra object fails the row.
struct RegistryCase {
  const char* why;
  std::vector<const char*> lines;
  std::vector<Expected> materials;  // in name order
  std::string error;                // empty: none
};

// Refused rows also state which objects remain. An invalid EnableIons of 2 leaves an Si object
// that never received its switch, whereas an error from the material's own settings comes after
// switch and temperature were handed over.
TEST(MaterialRegistry, Table) {
  const RegistryCase cases[] = {
      {"no key names a material: silicon", {"Domain.Wz = 180;"}, {{"Si", false}}, ""},
      {"material parameter keys name no material",
       {"Material.Si.MobilityModel = 'Si-Klaassen1992';"},
       {{"Si", false}},
       ""},
      {"bulk and layer materials",
       {"Bulk.Material = 'Si';", "SkinFeature(1).Detailed.Layer(1).Material = 'Si';"},
       {{"Si", false}},
       ""},
      // Silicon refuses ions, so a switched-on ion key shows which key was read.
      {"a name seen twice: the first key in key order decides the ions",
       {"B.Material = 'Si';", "B.Electrical.EnableIons = 1;", "A.Material = 'Si';",
        "A.Electrical.EnableIons = 0;"},
       {{"Si", false}},
       ""},
      {"a name seen twice, the other way round",
       {"A.Material = 'Si';", "A.Electrical.EnableIons = 1;", "B.Material = 'Si';"},
       {{"Si", true}},
       "ion transport can not be considered within Si material"},
      {"invalid name; materials created before stay",
       {"A.Material = 'Si';", "B.Material = 'Ge';"},
       {{"Si", false}},
       "invalid material 'Ge'"},
      {"names are case-sensitive", {"Bulk.Material = 'si';"}, {}, "invalid material 'si'"},
      {"the perovskite, with its ions",
       {"Bulk.Material = 'MAPbI3';", "Bulk.Electrical.EnableIons = 1;",
        "Material.MAPbI3.AnionMobility = 1e-8;", "Material.MAPbI3.CationMobility = 1e-9;"},
       {{"MAPbI3", true}},
       ""},
      {"silicon and the perovskite side by side",
       {"Bulk.Material = 'Si';", "SkinFeature(1).Detailed.Layer(1).Material = 'MAPbI3';"},
       {{"MAPbI3", false}, {"Si", false}},
       ""},
      {"material given as number",
       {"Bulk.Material = 1;"},
       {},
       "parameter Bulk.Material requires a string assignment"},
      {"ion switch not 0 or 1",
       {"Bulk.Material = 'Si';", "Bulk.Electrical.EnableIons = 2;"},
       {{"Si", false, false}},
       "parameter Bulk.Electrical.EnableIons must be 1 or 0"},
      {"an error of the material's own settings",
       {"Bulk.Material = 'Si';", "Material.Si.AugerModel = 'Si-Dziewior1977';"},
       {{"Si", false}},
       "invalid setting 'Si-Dziewior1977' for 'Material.Si.AugerModel'"},
  };
  for (const RegistryCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // A temperature away from the usual 300 K, so that a value merely left at a common default
    // would be noticed.
    s.temperature = 310;
    for (const char* line : c.lines) ASSERT_FALSE(s.ParseSettingsLine(line).hasErrors) << line;
    const ErrorClass status = s.ReadMaterials();
    // A refusal gives exactly one error. The check is fatal because errors[0] is read next.
    ASSERT_EQ(status.nErrors, c.error.empty() ? 0 : 1);
    if (!c.error.empty()) {
      EXPECT_EQ(status.errors[0], c.error);
    }
    // Fatal, since the loop below advances the iterator once per expected entry and would run past
    // the end of a shorter registry.
    ASSERT_EQ(s.materials.size(), c.materials.size());
    auto material = s.materials.begin();
    for (const Expected& expected : c.materials) {
      SCOPED_TRACE(expected.name);
      EXPECT_EQ(material->first, expected.name);
      const MaterialClass* object = material->second.get();
      if (expected.name == "MAPbI3") {
        EXPECT_NE(dynamic_cast<const MAPbI3MaterialClass*>(object), nullptr);
      } else {
        EXPECT_NE(dynamic_cast<const SiMaterialClass*>(object), nullptr);
      }
      // Ion switch and temperature are set before the material is initialised.
      if (expected.initialised) {
        EXPECT_EQ(object->ionTransport, expected.ions);
        EXPECT_EQ(object->temperature, 310);
      }
      ++material;
    }
  }
}

// The registry hands the material the settings map: silicon's defaults appear in it, and its
// warnings reach the status once each.
TEST(MaterialRegistry, InitialisesTheMaterialWithTheSettings) {
  SettingsClass s;
  s.temperature = 310;
  ASSERT_FALSE(s.ParseSettingsLine("Bulk.Material = 'Si';").hasErrors);
  ASSERT_FALSE(s.ParseSettingsLine("Material.Si.BGNModel = 'Si-Yan-Cuevas2014';").hasErrors);
  const ErrorClass status = s.ReadMaterials();
  ASSERT_FALSE(status.hasErrors);
  // The whole list is compared, so a warning passed on twice would fail.
  ASSERT_EQ(status.warnings,
            std::vector<std::string>{"applying Yan-Cuevas BGN model singificantly away from 300K"});
  // No line above sets this key, so the value found here was written by silicon's initialisation.
  std::string mobility;
  ASSERT_FALSE(s.GetString("Material.Si.MobilityModel", mobility).hasErrors);
  EXPECT_EQ(mobility, "Si-Schindler2014");
  const auto* silicon = dynamic_cast<const SiMaterialClass*>(s.materials.at("Si").get());
  ASSERT_NE(silicon, nullptr);
  EXPECT_EQ(silicon->bgnModel, SiMaterialClass::kBgnYanCuevas2014);
  // kT/q at 310 K is 0.02671 V, against 0.02585 V at 300 K.
  EXPECT_NEAR(silicon->thermalVoltage, 1.38065e-23 * 310 / 1.602176e-19, 1e-15);
}

// Object identity matters between sweep points: a pointer taken after the first call must still
// refer to the registered material after the second, now carrying the new model and temperature.
TEST(MaterialRegistry, NextSweepPointKeepsTheObjectsAndInitialisesThemAgain) {
  SettingsClass s;
  s.temperature = 300;
  ASSERT_FALSE(s.ParseSettingsLine("Bulk.Material = 'Si';").hasErrors);
  ASSERT_FALSE(s.ReadMaterials().hasErrors);
  // A borrowed pointer; the registry keeps ownership.
  const auto* first = dynamic_cast<const SiMaterialClass*>(s.materials.at("Si").get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mobilityModel, SiMaterialClass::kMobilitySchindler2014);

  // The next point changes a model key and the temperature.
  s.SetText("Material.Si.MobilityModel", "Si-Klaassen1992");
  s.temperature = 320;
  ASSERT_FALSE(s.ReadMaterials().hasErrors);
  ASSERT_EQ(s.materials.size(), 1u);
  EXPECT_EQ(s.materials.at("Si").get(), first);
  EXPECT_EQ(first->mobilityModel, SiMaterialClass::kMobilityKlaassen1992);
  EXPECT_EQ(first->temperature, 320);
  // 0.02758 V at 320 K: the derived thermal voltage has to follow the temperature, not only the
  // stored temperature itself.
  EXPECT_NEAR(first->thermalVoltage, 1.38065e-23 * 320 / 1.602176e-19, 1e-15);
}

TEST(MaterialRegistry, DefaultSiliconIsKeptAtTheNextSweepPoint) {
  // Settings that name no material get silicon; a later point must not replace that object.
  SettingsClass s;
  s.temperature = 300;
  ASSERT_FALSE(s.ReadMaterials().hasErrors);
  const MaterialClass* first = s.materials.at("Si").get();
  // The changed temperature shows that the kept object was updated and not simply skipped.
  s.temperature = 310;
  ASSERT_FALSE(s.ReadMaterials().hasErrors);
  ASSERT_EQ(s.materials.size(), 1u);
  EXPECT_EQ(s.materials.at("Si").get(), first);
  EXPECT_EQ(first->temperature, 310);
}

}  // namespace
