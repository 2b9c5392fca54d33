// The probes: named points on the front or rear side at which the electrical solver reports the
// potential. Every key that contains "Probe(" names a probe by the number in its parentheses;
// positions are entered in micrometres and stored in cm.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
const char* const kProbeGroup = "Probe(";

const std::vector<SettingChoice> kPlanes = {{"front", 0}, {"rear", 1},  {"east", 2},
                                            {"west", 3},  {"north", 4}, {"south", 5}};

// The probe number of a key: the leading decimal integer after "Probe(" (leading blanks and a
// sign allowed, the rest ignored). The number is taken behind "Probe(" itself, so that a key
// with another group in front of it ("X(3).Probe(2).Name") is filed under its own probe.
ErrorClass ProbeNumber(const std::string& key, std::int32_t& id) {
  ErrorClass status;
  const char* begin = key.c_str() + key.find(kProbeGroup) + std::string(kProbeGroup).size();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    status.AddError("the setting '" + key + "' does not give a probe number after 'Probe('");
    return status;
  }
  id = static_cast<std::int32_t>(value);
  return status;
}

ErrorClass ReadProbe(const SettingsClass& s, std::int32_t id, ProbeSettings& probe) {
  ErrorClass status;
  const std::string group = kProbeGroup + std::to_string(id) + ").";
  status.Merge(s.GetString(group + "Name", probe.name));
  if (status.hasErrors) return status;
  int plane = 0;
  status.Merge(s.GetChoice(group + "Plane", plane, kPlanes));
  if (status.hasErrors) return status;
  probe.plane = plane;
  if (plane != 0 && plane != 1) {
    status.AddError("currently probes can only be placed at the front and rear side");
    return status;
  }
  double position = 0.0;
  status.Merge(s.GetDoubleRecommended(group + "PositionX", position, -3e6, 3e6));
  if (status.hasErrors) return status;
  probe.x = position * kCmPerMicrometre;
  if (s.dimensions == 3) {
    status.Merge(s.GetDoubleRecommended(group + "PositionY", position, -3e6, 3e6));
    if (status.hasErrors) return status;
    probe.y = position * kCmPerMicrometre;
  }
  if (probe.x > s.wx || probe.y > s.wy || probe.x < 0.0 || probe.y < 0.0) {
    status.AddError("Probe " + probe.name + " is positioned outside of the solution domain");
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadProbes() {
  ErrorClass status;
  // A pass that refills existing feature arrays keeps the probes of the pass that built them.
  if (featuresAllocated) return status;

  std::vector<std::int32_t> ids;
  for (const auto& entry : settings) {
    if (entry.first.find(kProbeGroup) == std::string::npos) continue;
    std::int32_t id = 0;
    status.Merge(ProbeNumber(entry.first, id));
    if (status.hasErrors) return status;
    ids.push_back(id);
  }
  SortUnique(ids);
  probes.resize(ids.size());
  if (ids.empty()) return status;

  if (multiDomain) {
    status.AddWarning("probes are not supported within a multi-domain simulation");
    return status;
  }
  if (deviceType == SolverSettings::kSemiconductorSkin) {
    status.AddWarning("probes are not supported within a skin domain");
    return status;
  }
  if (dimensions == 1) {
    status.AddWarning("probes are not supported for 1D simulations");
    return status;
  }
  probesEnabled = true;

  for (std::size_t i = 0; i < ids.size(); ++i) {
    status.Merge(ReadProbe(*this, ids[i], probes[i]));
    if (status.hasErrors) return status;
  }
  return status;
}
