#include "settings/SettingsClass.h"

// The syntax dispatch builds the model description from the settings. Until it exists a run
// stops after reading its settings, which needs no model description, so the dispatch has
// nothing to refuse.
ErrorClass SettingsClass::TranslateSyntax() { return ErrorClass(); }
