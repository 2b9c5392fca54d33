// The syntax dispatch: "Syntax" chooses how the settings file describes the device, and each
// branch builds the model description from its own keys. Every branch that succeeds ends in the
// same tail: the probes and the quality of the multiscale coupling.

#include <string>

#include "settings/SettingsClass.h"

namespace {

using Translator = ErrorClass (SettingsClass::*)();

struct SyntaxBranch {
  const char* syntax;     // the value of "Syntax", compared exactly
  Translator translator;  // builds the model description
  const char* warning;    // announced before the translator runs, or nullptr
};

const SyntaxBranch kBranches[] = {
    {"ohmic test structure: pair of contact rows", &SettingsClass::TranslateOhmicTestStructureSyntax,
     nullptr},
    {"Kelvor 2.2.5 FRC", &SettingsClass::TranslateLegacySyntax, nullptr},
    {"generic", &SettingsClass::TranslateGenericSyntax, nullptr},
    {"conventional / PERC unit cell", &SettingsClass::ReadConventionalUnitCellSyntax,
     "the 'conventional / PERC unit cell' syntax is deprecated and will be removed soon; use the 'front and "
     "rear contact unit cell' syntax instead"},
    {"front and rear contact unit cell", &SettingsClass::ReadFrcCellSyntax, nullptr},
    {"front and rear contact full cell", &SettingsClass::ReadFrcCellSyntax, nullptr},
    {"L-shaped FRC", &SettingsClass::ReadLShapedFrcSyntax, nullptr},
    {"1D detailed homojunction cell", &SettingsClass::Translate1DDetailedCell, nullptr},
    {"near-surface skin", &SettingsClass::ReadNearSurfaceSkinSyntax, nullptr},
};

const SyntaxBranch* FindBranch(const std::string& syntax) {
  for (const SyntaxBranch& branch : kBranches) {
    if (syntax == branch.syntax) return &branch;
  }
  return nullptr;
}

}  // namespace

ErrorClass SettingsClass::TranslateSyntax() {
  ErrorClass status;
  // A pass that refills existing arrays keeps the feature numbers they were built for.
  if (!featuresAllocated) {
    skinFeatureIds.clear();
    contactFeatureIds.clear();
    metalFeatureIds.clear();
    padFeatureIds.clear();
  }
  grooveCount = 0;
  grooveDepths.clear();

  status.Merge(GetString("Syntax", syntax));
  if (status.hasErrors) return status;
  const SyntaxBranch* branch = FindBranch(syntax);
  if (branch == nullptr) {
    status.AddError("Syntax '" + syntax + "' not supported");
    return status;
  }
  if (branch->warning != nullptr && !syntaxWarningAnnounced) {
    status.AddWarning(branch->warning);
    syntaxWarningAnnounced = !sweepEnabled || syntaxTranslated;
  }
  syntaxTranslated = true;
  status.Merge((this->*(branch->translator))());
  if (status.hasErrors) return status;

  status.Merge(ReadProbes());
  if (status.hasErrors) return status;
  // Without a detailed skin coupled into the bulk there is nothing to weigh.
  if (multiscaleSkin) {
    const std::string key = "Solver.Electrical.MultiScaleQuality";
    if (IsSet(key)) {
      status.Merge(GetDoubleRecommended(key, multiScaleQuality, 0.0, 10.0));
    } else {
      multiScaleQuality = 2.0;
    }
  }
  return status;
}
