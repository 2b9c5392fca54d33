#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/MAPbI3MaterialClass.h"
#include "model/MaterialClass.h"
#include "model/SiMaterialClass.h"
#include "settings/SettingsClass.h"

namespace {

struct Expected {
  std::string name;
  bool silicon;  // otherwise MAPbI3
  bool ions;
};

struct RegistryCase {
  const char* why;
  std::vector<const char*> lines;
  std::vector<Expected> materials;  // in name order
  std::string error;                // empty: none
};

TEST(MaterialRegistry, Table) {
  const RegistryCase cases[] = {
      {"no key names a material: silicon", {"Domain.Wz = 180;"}, {{"Si", true, false}}, ""},
      {"material parameter keys name no material",
       {"Material.Si.MobilityModel = 'Si-Klaassen1992';"},
       {{"Si", true, false}},
       ""},
      {"bulk and layer materials",
       {"Bulk.Material = 'Si';", "SkinFeature(1).Detailed.Layer(1).Material = 'MAPbI3';",
        "SkinFeature(1).Detailed.Layer(1).Electrical.EnableIons = 1;"},
       {{"MAPbI3", false, true}, {"Si", true, false}},
       ""},
      {"a name seen twice: the first key in key order decides the ions",
       {"B.Material = 'MAPbI3';", "B.Electrical.EnableIons = 0;", "A.Material = 'MAPbI3';",
        "A.Electrical.EnableIons = 1;"},
       {{"MAPbI3", false, true}},
       ""},
      {"a name seen twice, the other way round",
       {"A.Material = 'MAPbI3';", "B.Material = 'MAPbI3';", "B.Electrical.EnableIons = 1;"},
       {{"MAPbI3", false, false}},
       ""},
      {"invalid name; materials created before stay",
       {"A.Material = 'Si';", "B.Material = 'Ge';"},
       {{"Si", true, false}},
       "invalid material 'Ge'"},
      {"names are case-sensitive", {"Bulk.Material = 'si';"}, {}, "invalid material 'si'"},
      {"material given as number",
       {"Bulk.Material = 1;"},
       {},
       "parameter Bulk.Material requires a string assignment"},
      {"ion switch not 0 or 1",
       {"Bulk.Material = 'MAPbI3';", "Bulk.Electrical.EnableIons = 2;"},
       {{"MAPbI3", false, false}},
       "parameter Bulk.Electrical.EnableIons must be 1 or 0"},
  };
  for (const RegistryCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.temperature = 310;
    for (const char* line : c.lines) ASSERT_FALSE(s.ParseSettingsLine(line).hasErrors) << line;
    const ErrorClass status = s.ReadMaterials();
    ASSERT_EQ(status.nErrors, c.error.empty() ? 0 : 1);
    if (!c.error.empty()) {
      EXPECT_EQ(status.errors[0], c.error);
    }
    ASSERT_EQ(s.materials.size(), c.materials.size());
    auto material = s.materials.begin();
    for (const Expected& expected : c.materials) {
      SCOPED_TRACE(expected.name);
      EXPECT_EQ(material->first, expected.name);
      const MaterialClass* object = material->second.get();
      if (expected.silicon) {
        EXPECT_NE(dynamic_cast<const SiMaterialClass*>(object), nullptr);
      } else {
        EXPECT_NE(dynamic_cast<const MAPbI3MaterialClass*>(object), nullptr);
      }
      // Ion switch and temperature are set before the material is initialised.
      if (c.error.empty()) {
        EXPECT_EQ(object->ionTransport, expected.ions);
        EXPECT_EQ(object->temperature, 310);
      }
      ++material;
    }
  }
}

TEST(MaterialRegistry, NextSweepPointKeepsTheObjectsAndInitialisesThemAgain) {
  SettingsClass s;
  s.temperature = 300;
  ASSERT_FALSE(s.ParseSettingsLine("Bulk.Material = 'MAPbI3';").hasErrors);
  ASSERT_FALSE(s.ReadMaterials().hasErrors);
  const MaterialClass* first = s.materials.at("MAPbI3").get();
  EXPECT_FALSE(first->ionTransport);

  s.SetNumber("Bulk.Electrical.EnableIons", 1);
  s.temperature = 320;
  ASSERT_FALSE(s.ReadMaterials().hasErrors);
  ASSERT_EQ(s.materials.size(), 1u);
  EXPECT_EQ(s.materials.at("MAPbI3").get(), first);
  EXPECT_TRUE(first->ionTransport);
  EXPECT_EQ(first->temperature, 320);
}

// Until the material models exist, initialising succeeds and every physical quantity is refused.
TEST(MaterialRegistry, PlaceholderMaterialsRefuseEveryQuantity) {
  SiMaterialClass silicon;
  MAPbI3MaterialClass perovskite;
  MaterialClass* const materials[] = {&silicon, &perovskite};
  for (MaterialClass* material : materials) {
    std::map<std::string, SettingValueClass> settings;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_EQ(material->Initialize(settings, error, warnings), 0);
    EXPECT_TRUE(error.empty());
    double a = 0, b = 0, c = 0, d = 0, e = 0;
    EXPECT_NE(material->GetEffectiveDensityOfStates(a, b), 0);
    EXPECT_NE(material->GetBandGap(a), 0);
    EXPECT_NE(material->UpdateIonizedDopants(1e19, 1e19), 0);
    EXPECT_NE(material->GetIntrinsicDensity(1e19, 1e19, 1.1, a), 0);
    EXPECT_NE(material->GetBandGapNarrowing(1e15, 1e15, a, b), 0);
    EXPECT_NE(material->GetMobilities(1e15, 1e15, a, b), 0);
    EXPECT_NE(material->GetAugerRecombination(1e15, 1e15, 1e14, 1e10, 1e15, 1e5, a, b, c, d, e), 0);
    EXPECT_NE(material->GetRadiativeRecombination(1e15, 1e15, 1e14, 1e10, 1e15, 1e5, a, b, c, d, e), 0);
    EXPECT_NE(material->GetIonMobilities(1e17, 1e17, a, b), 0);
  }
}

}  // namespace
