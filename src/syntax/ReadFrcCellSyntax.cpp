// The "front and rear contact unit cell" and "front and rear contact full cell" syntaxes: a cell
// contacted on both sides, described by a few cell-level keys and expanded into the settings
// lines, group readers and feature records of the generic syntax.

#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "syntax/FrcCellStages.h"
#include "syntax/SyntaxFrame.h"

ErrorClass SettingsClass::ReadFrcCellSyntax() {
  ErrorClass status;
  deviceType = SolverSettings::kSemiconductorDevice;
  // Only a "multi-domain" full cell describes sub-domains; every pass starts without them.
  multiDomain = false;
  subDomainCount = 0;
  subDomainNames.clear();
  subDomainWeights.clear();
  edgeLossReferenceDomain = -1;
  for (std::vector<double>& side : domainSideOffsets) side.clear();

  FrcCellValues cell;
  if (Failed(status, ReadFrcCellKeys(*this, cell))) return status;
  if (Failed(status, ReadCellGroups(*this, true))) return status;
  if (cell.shingled && Failed(status, SetFrcShingleIllumination(*this, cell))) return status;
  status.Merge(BuildFrcFeatures(*this, cell));
  return status;
}
