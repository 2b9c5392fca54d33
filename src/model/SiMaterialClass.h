#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/MaterialClass.h"
#include "model/SiBandGapNarrowing.h"
#include "model/SiMobilityModels.h"

// Crystalline silicon. `Initialize` chooses one published model per effect from the
// "Material.Si." settings (writing the default choice back into the map when a choice is not
// given); the other operations evaluate the chosen model at the `temperature` and doping that the
// node state wrote into the object. The object holds no resources: the registry owns one, every
// node state a copy.
//
// Initialize returns -1 with its message on bad settings; the other operations return 0, or -1
// when the object has not been initialised (a model code is unset).
class SiMaterialClass : public MaterialClass {
 public:
  std::unique_ptr<MaterialClass> Clone() const override { return std::make_unique<SiMaterialClass>(*this); }
  // Codes of the model choices, as stored in the members below.
  static constexpr int kAugerRichter2012 = 1;
  static constexpr int kAugerSinton1987 = 2;
  static constexpr int kAugerAltermatt2011 = 3;
  static constexpr int kBgnOff = 0;
  static constexpr int kBgnSchenk1998 = 1;
  static constexpr int kBgnYanCuevas2014 = 2;
  static constexpr int kBgnSchenk1998LowInjection = 3;
  static constexpr int kMobilityUserConst = 1;
  static constexpr int kMobilityKlaassen1992 = 2;
  static constexpr int kMobilitySchindler2014 = 3;
  static constexpr int kNi0UserConst = 1;
  static constexpr int kNi0DosBandGap = 2;
  static constexpr int kDosGreen1990 = 1;
  static constexpr int kDosCouderc2014 = 2;
  static constexpr int kIonizationOff = 0;
  static constexpr int kIonizationAltermatt2006 = 1;

  int Initialize(std::map<std::string, SettingValueClass>& settings, std::string& error,
                 std::vector<std::string>& warnings) override;
  int GetEffectiveDensityOfStates(double& conductionDos, double& valenceDos) override;
  int GetBandGap(double& bandGap) const override;
  int UpdateIonizedDopants(double conductionDos, double valenceDos) override;
  int GetIntrinsicDensity(double conductionDos, double valenceDos, double bandGap,
                          double& intrinsicDensity) const override;
  int GetBandGapNarrowing(double n, double p, double& conductionPart, double& valencePart) override;
  bool GetBandGapNarrowingSlopes(double n, double p, double& conductionByN, double& conductionByP,
                                 double& valenceByN, double& valenceByP) override;
  int GetMobilities(double n, double p, double& electronMobility, double& holeMobility) override;
  int GetAugerRecombination(double n, double p, double excessDensity, double effectiveNi, double n0,
                            double p0, double& rate, double& dRateDn, double& dRateDp, double& dRateDnp,
                            double& dRateDexcess) override;
  int GetRadiativeRecombination(double n, double p, double excessDensity, double effectiveNi, double n0,
                                double p0, double& rate, double& dRateDn, double& dRateDp, double& dRateDnp,
                                double& dRateDexcess) const override;
  int GetIonMobilities(double anionDensity, double cationDensity, double& anionMobility,
                       double& cationMobility) const override;

  int augerModel = 0;              // "Si-Richter2012", "Si-Sinton1987", "Si-Altermatt2011"
  int bgnModel = 0;                // "off", "Si-Schenk1998", "Si-Yan-Cuevas2014", "Si-Schenk1998_LI"
  int mobilityModel = 0;           // "user-const", "Si-Klaassen1992", "Si-Schindler2014"
  int ni0Model = 0;                // "user-const", "DOS-bandgap"
  int dosModel = 0;                // "Si-Green1990", "Si-Couderc2014"
  int incompleteIonization = 0;    // "off", "Si-Altermatt2006"
  double bandGapMultiplier = 0.0;  // factor applied to the band gap
  double electronMobility = 0.0;   // cm2/(V s), "user-const" mobilities
  double holeMobility = 0.0;
  double ni0 = 0.0;              // cm-3, "user-const" intrinsic density
  double phosphorusLimit = 0.0;  // cm-3, upper bound of the ionised donor density
  double boronLimit = 0.0;       // cm-3, upper bound of the ionised acceptor density

  // Intermediate values of the last evaluation of each model (no other operation reads them).
  SiMobilityTerms mobilityTerms;
  SchenkNarrowingTerms narrowingTerms;
  SiMobilityTemperaturePowers mobilityPowers;  // kept between the evaluations of a node
  double electronDosMass = 0.0;                // mc and mv of the temperature-dependent density of states
  double holeDosMass = 0.0;
  double augerEnhancementEeh = 0.0;  // g_eeh and g_ehh of the Richter model
  double augerEnhancementEhh = 0.0;
  double augerElectronCoefficient = 0.0;  // Cn and Cp of the Altermatt model, cm6/s
  double augerHoleCoefficient = 0.0;

  double radiativeCoefficient = 0.0;  // K(T) = B ni^2, cm-3 s-1
};
