// The optics taken from the export file of the outside ray tracer: either the generation profile
// it computed or its Text-Z data per side, chosen by "Optical.Raylume.InputType" or
// automatically, checked against the simulated device and written into the optical settings as
// an ordinary defined-generation profile or ordinary Text-Z settings. The export is a JSON
// document, plain or gzip-compressed; the preparation mode mirrors what was taken from it under
// "/Raylume" of the cloud input file, which a run in the HDF5-input mode reads instead.
//
// Export members are read where the decision needs them, not all at once: a file only has to
// hold what its own flags and the device ask for. Every member read must be there with its JSON
// type, otherwise the error names the file and the member.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/InputFileCheck.h"
#include "core/igzstream.h"
#include "device/RaylumeImport.h"
#include "settings/H5Routines.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

using Json = nlohmann::json;

constexpr double kCmPerMicrometre = 1e-4;
// The oldest export format read; at exactly this version "Wcell" lies in "front".
constexpr double kOldestVersion = 0.3;
// From this version on the export says which spectrum lit each side, so its power is known.
constexpr double kFirstVersionWithSpectrum = 0.4;
// "scalingFactor" acts on the nominal power of the AM1.5G spectrum, 100 mW/cm2.
constexpr double kAM15GPower = 0.1;  // W/cm2
// The tracer's absorber may differ from the device's thickness by this fraction: the texture
// heights it includes are rounded in the export.
constexpr double kThicknessTolerance = 0.005;

// The mirror in the HDF5 input file.
const char* const kMirror = "/Raylume";
const char* const kMirrorFront = "/Raylume/Front";
const char* const kMirrorRear = "/Raylume/Rear";

// One value of the export document and the path that names it in messages ("data[0].front").
struct Node {
  const Json* value = nullptr;
  std::string path;
};

// Typed reading of the members of one export document. Each getter writes its output only on
// success; a missing member or one of another JSON type is the error
// "trouble reading Raylume file '<file>': member '<path>' <what>".
class ExportReader {
 public:
  explicit ExportReader(std::string fileName) : fileName_(std::move(fileName)) {}

  ErrorClass Trouble(const std::string& path, const std::string& what) const {
    ErrorClass status;
    status.AddError("trouble reading Raylume file '" + fileName_ + "': member '" + path + "' " + what);
    return status;
  }

  // How a message names one member of the file.
  std::string Named(const std::string& path) const {
    return "member '" + path + "' of Raylume file '" + fileName_ + "'";
  }

  ErrorClass Member(const Node& parent, const std::string& key, Node& out) const {
    const std::string path = parent.path.empty() ? key : parent.path + "." + key;
    if (!parent.value->is_object() || !parent.value->contains(key)) return Trouble(path, "is missing");
    out = Node{&(*parent.value)[key], path};
    return ErrorClass();
  }

  // The member when it has the JSON type that `is` tests; `notIt` ends the message otherwise.
  ErrorClass Typed(const Node& parent, const std::string& key, bool (Json::*is)() const noexcept,
                   const char* notIt, Node& out) const {
    Node found;
    ErrorClass status = Member(parent, key, found);
    if (status.hasErrors) return status;
    if (!(found.value->*is)()) return Trouble(found.path, notIt);
    out = found;
    return status;
  }

  ErrorClass Object(const Node& parent, const std::string& key, Node& out) const {
    return Typed(parent, key, &Json::is_object, "is not an object", out);
  }

  ErrorClass Number(const Node& parent, const std::string& key, double& out) const {
    Node found;
    ErrorClass status = Typed(parent, key, &Json::is_number, "is not a number", found);
    if (!status.hasErrors) out = found.value->get<double>();
    return status;
  }

  ErrorClass Flag(const Node& parent, const std::string& key, bool& out) const {
    Node found;
    ErrorClass status = Typed(parent, key, &Json::is_boolean, "is not true or false", found);
    if (!status.hasErrors) out = found.value->get<bool>();
    return status;
  }

  ErrorClass Numbers(const Node& parent, const std::string& key, std::vector<double>& out) const {
    Node found;
    ErrorClass status = Typed(parent, key, &Json::is_array, "is not a list of numbers", found);
    if (status.hasErrors) return status;
    const Json& list = *found.value;
    std::vector<double> values;
    values.reserve(list.size());
    for (const Json& element : list) {
      if (!element.is_number()) return Trouble(found.path, "is not a list of numbers");
      values.push_back(element.get<double>());
    }
    out = std::move(values);
    return status;
  }

  // Two lists that pair up value by value (X and Y of one curve), of equal length, not empty.
  ErrorClass Pair(const Node& parent, const std::string& xKey, const std::string& yKey,
                  std::vector<double>& x, std::vector<double>& y) const {
    std::vector<double> xs;
    std::vector<double> ys;
    ErrorClass status = Numbers(parent, xKey, xs);
    if (status.hasErrors) return status;
    status.Merge(Numbers(parent, yKey, ys));
    if (status.hasErrors) return status;
    if (xs.size() != ys.size() || xs.empty()) {
      const std::string prefix = parent.path.empty() ? "" : parent.path + ".";
      status.AddError("trouble reading Raylume file '" + fileName_ + "': members '" + prefix + xKey +
                      "' and '" + prefix + yKey + "' must be lists of equal length, not " +
                      std::to_string(xs.size()) + " and " + std::to_string(ys.size()) + " values");
      return status;
    }
    // Each curve becomes an interpolation over its X values.
    std::vector<double> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    const auto repeated = std::adjacent_find(sorted.begin(), sorted.end());
    if (repeated != sorted.end()) {
      const std::string prefix = parent.path.empty() ? "" : parent.path + ".";
      char value[32];
      std::snprintf(value, sizeof value, "%g", *repeated);
      return Trouble(prefix + xKey, std::string("holds the value ") + value +
                                        " more than once: each value must be given once");
    }
    x = std::move(xs);
    y = std::move(ys);
    return status;
  }

  // A list of fractions, each from 0 to 1 (a transmission).
  ErrorClass Fractions(const Node& parent, const std::string& key, const std::vector<double>& values) const {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] >= 0.0 && values[i] <= 1.0) continue;
      const std::string path = parent.path.empty() ? key : parent.path + "." + key;
      char value[32];
      std::snprintf(value, sizeof value, "%g", values[i]);
      return Trouble(path, "value " + std::to_string(i + 1) + " (" + value +
                               ") is not a transmission: it must lie from 0 to 1");
    }
    return ErrorClass();
  }

  // A list whose every value is above zero (`positive`) or at least zero; `what` says what the
  // values are ("a path-length enhancement").
  ErrorClass SignOf(const Node& parent, const std::string& key, const std::vector<double>& values,
                    bool positive, const std::string& what) const {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (positive ? values[i] > 0.0 : values[i] >= 0.0) continue;
      const std::string path = parent.path.empty() ? key : parent.path + "." + key;
      char value[32];
      std::snprintf(value, sizeof value, "%g", values[i]);
      return Trouble(path, "value " + std::to_string(i + 1) + " (" + value + ") is not " + what +
                               (positive ? ": it must be greater than zero" : ": it must not be negative"));
    }
    return ErrorClass();
  }

  // Whether the tracer lit this side: only the sign of its "Jgen" matters.
  ErrorClass Lit(const Node& side, bool& lit) const {
    double jgen = 0.0;
    ErrorClass status = Number(side, "Jgen", jgen);
    if (!status.hasErrors) lit = jgen > 0.0;
    return status;
  }

 private:
  std::string fileName_;
};

// The parsed document of the export file `path`, parsed once per run: every sweep point reads
// the same file again, and it does not change within a run.
ErrorClass LoadDocument(SettingsClass& s, const std::string& path, std::shared_ptr<const Json>& document) {
  ErrorClass status;
  const auto found = s.raylumeDocuments.find(path);
  if (found != s.raylumeDocuments.end()) {
    document = found->second;
    return status;
  }
  const std::string trouble = "trouble reading Raylume file '" + path + "'";
  const std::string problem = InputFileProblem(path, kTextFileLimit);
  if (!problem.empty()) {
    status.AddError(trouble + ", which " + problem);
    return status;
  }
  // A compressed file is first read through without keeping anything, up to the text-file limit:
  // the parser would hold a string of that size several times over before it saw the end.
  {
    igzstream probe(path);
    probe.ignore(std::numeric_limits<std::streamsize>::max());
    if (probe.LimitReached()) {
      status.AddError(trouble + ", which " + ExpandedSizeProblem(kTextFileLimit));
      return status;
    }
  }
  igzstream in(path);
  if (!in.good()) {
    status.AddError(trouble);
    return status;
  }
  // The non-throwing parse: a malformed file is a reported error, not an exception.
  auto parsed = std::make_shared<Json>(Json::parse(in, nullptr, false));
  // A file that grew past the limit since: what the parser made of the part before it is no
  // document of the file.
  if (in.LimitReached()) {
    status.AddError(trouble + ", which " + ExpandedSizeProblem(kTextFileLimit));
    return status;
  }
  if (parsed->is_discarded()) {
    status.AddError(trouble);
    return status;
  }
  document = parsed;
  s.raylumeDocuments.emplace(path, parsed);
  return status;
}

// What the checks of the choice need of the export and of the device.
struct Facts {
  double version = 0.0;
  double temperature = 0.0;  // K, of the tracer's calculation
  double absorber = 0.0;     // cm, the tracer's absorber thickness W
  Node front;
  Node rear;
};

bool ThicknessDiffers(double absorber, double wz) {
  return std::abs(absorber - wz) / wz > kThicknessTolerance;
}

// The messages of a used profile that does not fit, for the explicit choice or, with the reason,
// for the automatic one.
struct ProfileRefusals {
  std::string noProfile;
  std::string qeCurve;
  std::string thickness;
  std::string temperature;
  std::string illumination;
};

ProfileRefusals ExplicitRefusals() {
  const std::string set = "Optical.Raylume.InputType = 'generation-profile' ";
  return {
      set + "is set but the Raylume file does not contain generation profiles",
      set + "can not be used when simulating a QE-curve",
      set +
          "can only be used if the absorber thickness in Raylume (= Solar cell thickness + texture heights) "
          "and Kelvor3 are the same; use Text-Z input type instead",
      set +
          "can only be used if the temperature in Raylume and Kelvor3 are the same; use Text-Z input type "
          "instead",
      set + "can currently not be used if rear-side (or bifacial) illumination was set in Raylume"};
}

ProfileRefusals AutomaticRefusals(const std::string& reason) {
  const std::string cannot = "Text-Z data can not be used as " + reason + ", but ";
  return {
      "Raylume import: " + cannot + "no generation profile is available in Raylume file",
      cannot + "is required when simulating a QE-curve",
      cannot +
          "is required if the absorber thickness in Raylume (= Solar cell thickness + texture heights) and "
          "Kelvor3 are different",
      cannot + "is required if the temperature in Raylume and Kelvor3 are different",
      cannot + "a Raylume generation profile is not supported yet for bifacial illumination"};
}

// A profile made by the tracer fits only the device it traced: same thickness, same temperature
// (compared exactly: both come from the user's own numbers), lit from the front. The explicit
// choice refuses any rear light; the automatic one only light from both sides.
ErrorClass CheckProfileFits(const SettingsClass& s, const ExportReader& reader, const Facts& f,
                            bool hasProfile, bool automatic, const ProfileRefusals& texts) {
  ErrorClass status;
  if (!hasProfile) {
    status.AddError(texts.noProfile);
  } else if (s.solutionType == SolverSettings::kQECurve) {
    status.AddError(texts.qeCurve);
  } else if (ThicknessDiffers(f.absorber, s.wz)) {
    status.AddError(texts.thickness);
  } else if (f.temperature != s.temperature) {
    status.AddError(texts.temperature);
  }
  if (status.hasErrors) return status;
  bool rearLit = false;
  status.Merge(reader.Lit(f.rear, rearLit));
  if (status.hasErrors) return status;
  bool frontLit = true;
  if (automatic && rearLit) status.Merge(reader.Lit(f.front, frontLit));
  if (status.hasErrors) return status;
  if (rearLit && frontLit) status.AddError(texts.illumination);
  return status;
}

// The light of a side that the Text-Z model can take: normal incidence (zenith 0 on the front,
// 180 on the rear, azimuth 0), not isotropic.
ErrorClass NormalIncidence(const ExportReader& reader, const Node& side, double normalZenith, bool& normal) {
  double zenith = 0.0;
  double azimuth = 0.0;
  ErrorClass status = reader.Number(side, "zenith", zenith);
  if (status.hasErrors) return status;
  status.Merge(reader.Number(side, "azimuth", azimuth));
  if (status.hasErrors) return status;
  normal = zenith == normalZenith && azimuth == 0.0;
  if (!normal) return status;
  bool isotropic = false;
  status.Merge(reader.Flag(side, "isIsotropic", isotropic));
  if (!status.hasErrors) normal = !isotropic;
  return status;
}

// Profile or Text-Z data: the user's "Optical.Raylume.InputType", or the automatic choice, in
// which each condition that holds makes the profile used and the last one names the reason.
ErrorClass ChooseInput(SettingsClass& s, const ExportReader& reader, const Facts& f, bool hasProfile,
                       RaylumeImport& result) {
  ErrorClass status;
  const OpticalSettings& o = s.opticalSettings;
  const bool anyTextZ = result.hasTextZFront || result.hasTextZRear;
  const std::string key = "Optical.Raylume.InputType";
  result.useProfile = false;
  if (s.IsSet(key)) {
    std::string choice;
    status.Merge(s.GetString(key, choice));
    if (status.hasErrors) return status;
    const std::string textZSet =
        "Optical.Raylume.InputType = 'Text-Z' is set but the Raylume file does not contain "
        "Text-Z data";
    if (choice == "Text-Z") {
      if (!anyTextZ) {
        status.AddError(textZSet);
      } else if (o.frontEnabled && !result.hasTextZFront) {
        status.AddError(textZSet + " for front side illumination");
      } else if (o.rearEnabled && !result.hasTextZRear) {
        status.AddError(textZSet + " for rear side illumination");
      }
    } else if (choice == "generation-profile") {
      result.useProfile = true;
      status.Merge(CheckProfileFits(s, reader, f, hasProfile, false, ExplicitRefusals()));
    } else {
      status.AddError("invalid setting '" + choice + "' for " + key);
    }
    return status;
  }

  std::string reason;
  const auto because = [&](bool holds, const char* text) {
    if (!holds) return;
    result.useProfile = true;
    reason = text;
  };
  because(!anyTextZ, "no Text-Z data in Raylume file");
  bool normal = true;
  if (o.frontEnabled) {
    status.Merge(NormalIncidence(reader, f.front, 0.0, normal));
    if (status.hasErrors) return status;
    because(!normal, "either non-normal incidence or isotropic front light source was set in Raylume");
  }
  if (o.rearEnabled) {
    status.Merge(NormalIncidence(reader, f.rear, 180.0, normal));
    if (status.hasErrors) return status;
    because(!normal, "either non-normal incidence or isotropic rear light source was set in Raylume");
  }
  because(o.frontEnabled && !result.hasTextZFront,
          "no front illumination was set in Raylume but enabled in Kelvor3");
  because(o.rearEnabled && !result.hasTextZRear,
          "no rear illumination was set in Raylume but enabled in Kelvor3");
  if (!result.useProfile) return status;
  status.Merge(CheckProfileFits(s, reader, f, hasProfile, true, AutomaticRefusals(reason)));
  if (status.hasErrors) return status;
  status.AddWarning("Raylume import: using generation profile of Raylume file because " + reason +
                    ", meaning that Kelvor3 illumination settings are ignored");
  return status;
}

// The power of the light that made the profile, W/cm2: each side the tracer lit with AM1.5G adds
// its scaled nominal power; AM0 is refused, other light adds nothing.
ErrorClass ReadIntensity(const ExportReader& reader, const Facts& f, double& intensity) {
  ErrorClass status;
  double sum = 0.0;
  for (const Node* side : {&f.front, &f.rear}) {
    bool lit = false;
    status.Merge(reader.Lit(*side, lit));
    if (status.hasErrors) return status;
    if (!lit) continue;
    bool am15g = false;
    status.Merge(reader.Flag(*side, "usedAM15G", am15g));
    if (status.hasErrors) return status;
    if (am15g) {
      double factor = 0.0;
      status.Merge(reader.Number(*side, "scalingFactor", factor));
      if (status.hasErrors) return status;
      sum += factor * kAM15GPower;
      continue;
    }
    bool am0 = false;
    status.Merge(reader.Flag(*side, "usedAM0", am0));
    if (status.hasErrors) return status;
    if (am0) {
      status.AddError("Raylume import: AM0 spectrum is not yet supported in Kelvor3");
      return status;
    }
  }
  intensity = sum;
  return status;
}

ErrorClass ReadSideTextZ(const ExportReader& reader, const Node& side, RaylumeImport::Side& data) {
  ErrorClass status = reader.Pair(side, "wl", "Texternal", data.lambda, data.text);
  if (status.hasErrors) return status;
  status.Merge(reader.Fractions(side, "Texternal", data.text));
  if (status.hasErrors) return status;
  status.Merge(reader.Number(side, "textureAngle", data.textureAngle));
  if (status.hasErrors) return status;
  status.Merge(SettingsClass::CheckFacetAngle(reader.Named(side.path + ".textureAngle"), data.textureAngle));
  if (status.hasErrors) return status;
  status.Merge(reader.Pair(side, "alpha", "Zcell", data.alpha, data.z));
  if (status.hasErrors) return status;
  // Z multiplies the light's path through the cell.
  status.Merge(reader.SignOf(side, "Zcell", data.z, true, "a path-length enhancement"));
  return status;
}

// The import from the parsed export document.
ErrorClass ReadExport(SettingsClass& s, const Json& root, const std::string& fileName,
                      RaylumeImport& result) {
  ErrorClass status;
  const ExportReader reader(fileName);
  const Node top{&root, ""};
  const auto type = root.is_object() ? root.find("filetype") : root.end();
  if (!root.is_object() || type == root.end() || !type->is_string() ||
      type->get<std::string>() != "Raylume") {
    status.AddError("the specified json file '" + fileName + "' is not a Raylume file");
    return status;
  }
  Facts f;
  status.Merge(reader.Number(top, "version", f.version));
  if (status.hasErrors) return status;
  if (f.version < kOldestVersion) {
    status.AddError(
        "you are trying to load an old Raylume file which is not supported anymore, redo and / or re-export "
        "in "
        "Raylume");
    return status;
  }
  Node list;
  status.Merge(reader.Member(top, "data", list));
  if (status.hasErrors) return status;
  if (!list.value->is_array() || list.value->empty() || !(*list.value)[0].is_object()) {
    return reader.Trouble("data", "is not a list whose first element is an object");
  }
  const Node data{&(*list.value)[0], "data[0]"};
  status.Merge(reader.Object(data, "front", f.front));
  if (status.hasErrors) return status;
  status.Merge(reader.Object(data, "rear", f.rear));
  if (status.hasErrors) return status;

  // Shading is Kelvor3's own, so metal that the tracer also had on a lit side counts twice.
  for (const Node* side : {&f.front, &f.rear}) {
    bool metal = false;
    status.Merge(reader.Flag(*side, "isMetalEnabled", metal));
    if (status.hasErrors) return status;
    bool lit = false;
    if (metal) status.Merge(reader.Lit(*side, lit));
    if (status.hasErrors) return status;
    if (lit) {
      status.AddWarning(
          "metal was present on the illuminated sides in Raylume, but shading is (additionally) taken into "
          "account in Kelvor3");
      break;
    }
  }

  bool hasProfile = false;
  status.Merge(reader.Flag(data, "isZDataEnabled_Front", result.hasTextZFront));
  if (!status.hasErrors) status.Merge(reader.Flag(data, "isZDataEnabled_Rear", result.hasTextZRear));
  if (!status.hasErrors) status.Merge(reader.Flag(data, "isGenerationProfilesEnabled", hasProfile));
  if (status.hasErrors) return status;
  s.opticalSettings.importedTextZFront = result.hasTextZFront;
  s.opticalSettings.importedTextZRear = result.hasTextZRear;
  if (!result.hasTextZFront && !result.hasTextZRear && !hasProfile) {
    status.AddError("Raylume file does neither contain generation profiles nor Text-Z data");
    return status;
  }

  status.Merge(reader.Number(data, "temperature", f.temperature));
  if (status.hasErrors) return status;
  status.Merge(reader.Number(f.version == kOldestVersion ? f.front : data, "Wcell", f.absorber));
  if (status.hasErrors) return status;
  for (const Node* side : {&f.front, &f.rear}) {
    double height = 0.0;  // part of "Wcell" already
    status.Merge(reader.Number(*side, "textureHeight", height));
    if (status.hasErrors) return status;
  }
  result.intensity = 0.0;
  if (f.version >= kFirstVersionWithSpectrum) {
    status.Merge(ReadIntensity(reader, f, result.intensity));
    if (status.hasErrors) return status;
  }

  status.Merge(ChooseInput(s, reader, f, hasProfile, result));
  if (status.hasErrors) return status;

  if (!result.useProfile) {
    if (ThicknessDiffers(f.absorber, s.wz)) {
      status.AddError(
          "currently the device thickness in Raylume (= Solar cell thickness + texture heights) and Kelvor3 "
          "must "
          "be equal (support for different thickness will be added in future version)");
      return status;
    }
  } else {
    Node profile;
    status.Merge(reader.Object(data, "genProfile", profile));
    if (status.hasErrors) return status;
    status.Merge(reader.Pair(profile, "zeta", "generationRateZeta", result.depth, result.rate));
    if (status.hasErrors) return status;
    status.Merge(reader.SignOf(profile, "generationRateZeta", result.rate, false, "a generation rate"));
    if (status.hasErrors) return status;
    for (double& depth : result.depth) depth *= kCmPerMicrometre;  // exported in um
  }
  if (result.hasTextZFront) status.Merge(ReadSideTextZ(reader, f.front, result.front));
  if (status.hasErrors) return status;
  if (result.hasTextZRear) status.Merge(ReadSideTextZ(reader, f.rear, result.rear));
  return status;
}

// One part of the mirror: a dataset, or a double attribute of a group, and the member of the
// import it holds.
struct MirrorPart {
  std::string path;       // the dataset, or the group that carries the attribute
  std::string attribute;  // empty for a dataset
  std::vector<double>* values = nullptr;
  double* value = nullptr;
};

// The parts the import's flags call for, in the order they are read and written.
std::vector<MirrorPart> MirrorParts(RaylumeImport& r) {
  std::vector<MirrorPart> parts;
  const std::string root = kMirror;
  if (r.useProfile) {
    parts.push_back({root + "/Zeta", "", &r.depth, nullptr});
    parts.push_back({root + "/Gprofile", "", &r.rate, nullptr});
    parts.push_back({root, "intensity", nullptr, &r.intensity});
  }
  const auto side = [&parts](bool present, const std::string& group, RaylumeImport::Side& data) {
    if (!present) return;
    parts.push_back({group + "/lambda", "", &data.lambda, nullptr});
    parts.push_back({group + "/Text", "", &data.text, nullptr});
    parts.push_back({group + "/alpha", "", &data.alpha, nullptr});
    parts.push_back({group + "/Z", "", &data.z, nullptr});
    parts.push_back({group, "TA", nullptr, &data.textureAngle});
  };
  side(r.hasTextZFront, kMirrorFront, r.front);
  side(r.hasTextZRear, kMirrorRear, r.rear);
  return parts;
}

// The import as the preparation mode mirrored it; no check is made again.
ErrorClass ReadMirror(const std::string& file, RaylumeImport& result) {
  ErrorClass status = ReadH5AttributeInt(file, kMirror, "useGprofile", result.useProfile);
  if (!status.hasErrors)
    status.Merge(ReadH5AttributeInt(file, kMirror, "hasTextZFront", result.hasTextZFront));
  if (!status.hasErrors) status.Merge(ReadH5AttributeInt(file, kMirror, "hasTextZRear", result.hasTextZRear));
  if (status.hasErrors) return status;
  for (const MirrorPart& part : MirrorParts(result)) {
    status.Merge(part.attribute.empty()
                     ? ReadH5DatasetVector(file, part.path, *part.values)
                     : ReadH5AttributeDouble(file, part.path, part.attribute, *part.value));
    if (status.hasErrors) return status;
  }
  return status;
}

// The preparation mode's mirror. The HDF5 input file holds one import for the whole run, so a
// sweep point whose import differs from the one an earlier point archived is refused: its run
// from the prepared file would read the other point's data.
ErrorClass ArchiveImport(SettingsClass& s, const std::string& fileName, const RaylumeImport& result) {
  ErrorClass status;
  if (s.raylumeArchived) {
    if (*s.raylumeArchived != result) {
      status.AddError(
          "the optics imported from Raylume file '" + fileName +
          "' at this sweep point differ from those archived in the cloud input file " + s.h5InputFile +
          " at an earlier point; the cloud input file holds one Raylume import for all sweep points");
    }
    return status;
  }
  const std::string& file = s.h5InputFile;
  status.Merge(CreateH5Groups(file, {kMirror, kMirrorFront, kMirrorRear}));
  if (!status.hasErrors) status.Merge(WriteH5AttributeInt(file, kMirror, "useGprofile", result.useProfile));
  if (!status.hasErrors)
    status.Merge(WriteH5AttributeInt(file, kMirror, "hasTextZFront", result.hasTextZFront));
  if (!status.hasErrors)
    status.Merge(WriteH5AttributeInt(file, kMirror, "hasTextZRear", result.hasTextZRear));
  if (status.hasErrors) return status;
  RaylumeImport written = result;
  for (const MirrorPart& part : MirrorParts(written)) {
    status.Merge(part.attribute.empty()
                     ? WriteH5DatasetVector(file, part.path, *part.values)
                     : WriteH5AttributeDouble(file, part.path, part.attribute, *part.value));
    if (status.hasErrors) return status;
  }
  s.raylumeArchived = result;
  return status;
}

void AssignTextZ(const RaylumeImport::Side& data, TextSettings& text, std::int32_t& zType, ProfileInput& z) {
  text.type = TextSettings::kGlobalLumped;
  text.global.type = ProfileInput::kXY;
  text.global.x = data.lambda;
  text.global.y = data.text;
  text.facetAngle = data.textureAngle;
  zType = OpticalSettings::kZGlobalUser;
  z.type = ProfileInput::kXY;
  z.x = data.alpha;
  z.y = data.z;
  z.xType = 1;  // Z over the absorption coefficient
}

// The import written into the optical settings, as the optical solver reads a profile of the
// defined generation or the Text-Z settings of the keys.
void AssignImport(const RaylumeImport& result, OpticalSettings& o) {
  o.importedTextZFront = result.hasTextZFront;
  o.importedTextZRear = result.hasTextZRear;
  if (result.useProfile) {
    o.definedGenerationType = OpticalSettings::kProfileGeneration;
    o.generationProfile.type = ProfileInput::kXY;
    o.generationProfile.x = result.depth;
    o.generationProfile.y = result.rate;
    o.generationProfile.cumulative = false;
    o.illuminationSide = OpticalSettings::kFront;
    o.illuminationIntensity = result.intensity;
  }
  o.generationModelType = result.useProfile ? OpticalSettings::kDefinedGeneration : OpticalSettings::kTextZ;
  if (result.hasTextZFront) AssignTextZ(result.front, o.frontText, o.frontZType, o.frontZ);
  if (result.hasTextZRear) AssignTextZ(result.rear, o.rearText, o.rearZType, o.rearZ);
}

}  // namespace

ErrorClass SettingsClass::ImportRaylumeOptics() {
  ErrorClass status;
  RaylumeImport result;
  std::string name;
  if (h5InputMode) {
    // The mirror stands for the file: its name and the choice are asked for, so that they do
    // not count as settings that nothing reads, and not used.
    std::string unused;
    status.Merge(GetStringOptional("Optical.Raylume.File", unused, ""));
    status.Merge(GetStringOptional("Optical.Raylume.InputType", unused, ""));
    status.Merge(ReadMirror(h5InputFile, result));
    if (status.hasErrors) return status;
    AssignImport(result, opticalSettings);
    return status;
  }
  status.Merge(GetString("Optical.Raylume.File", name));
  if (status.hasErrors) return status;
  const std::string fileName = InputPath(name);
  std::shared_ptr<const nlohmann::json> document;
  status.Merge(LoadDocument(*this, fileName, document));
  if (status.hasErrors) return status;
  status.Merge(ReadExport(*this, *document, fileName, result));
  if (status.hasErrors) return status;
  if (cloudPreparation) {
    status.Merge(ArchiveImport(*this, fileName, result));
    if (status.hasErrors) return status;
  }
  AssignImport(result, opticalSettings);
  return status;
}
