#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Array3D.h"
#include "core/ErrorClass.h"
#include "device/MeshQualitySettings.h"
#include "device/OpticalSettings.h"
#include "device/ProbeSettings.h"
#include "device/RaylumeImport.h"
#include "settings/ContactFeatureSettings.h"
#include "settings/LoadedFeatureInputs.h"
#include "settings/MetalFeatureSettings.h"
#include "settings/ProfileInput.h"
#include "settings/SettingChoice.h"
#include "settings/SettingValueClass.h"
#include "settings/SkinFeatureSettings.h"

class MaterialClass;
struct DopingSettings;  // background doping of the bulk or a layer
// Layer records of contacts, surfaces, interfaces, trapping and bulk recombination.
struct RecombinationSettings;
struct SurfaceSettings;
struct TransportLayerSettings;
struct TrappingSettings;
struct TunnelLayerSettings;

// The one settings object of a run. The entry function owns it for the whole run; it owns the
// settings map, in which every walk sees the keys in ascending byte order (std::string compares
// as unsigned characters), the loaded data files, the material objects and the feature arrays
// (rebuilt at every sweep point). Every other subsystem reads the settings through it.
class SettingsClass {
 public:
  // Rows of each sweep group's parameter tables.
  static constexpr int kMaxSweepParameters = 200;

  SettingsClass();
  ~SettingsClass();
  SettingsClass(const SettingsClass&) = delete;
  SettingsClass& operator=(const SettingsClass&) = delete;

  // Turns one assignment line of the settings file or one command-line argument into one entry
  // of the map. Returns the line's warning (duplicate key) and error, if any.
  ErrorClass ParseSettingsLine(std::string line);

  // Reading of the settings.
  //
  // Applies every command-line argument as one assignment line (the program path, argument 0,
  // is not one), stopping at the first that brings an error, and records `programDir`.
  ErrorClass ReadCommandLine(int argc, const char* const* argv);
  // The whole reading at start-up: "H5inputfile"; "settingsfile" with the file and the command
  // line once more, so that it overrides the file; the cloud input file in the preparation
  // mode; the sweep definition; the data files; the model description; the input data tables.
  // The first stage with an error ends it; only a complete reading marks the features allocated.
  ErrorClass ReadSettings(int argc, const char* const* argv);
  // Reads the file named by `settingsFile`, line by line, into the map.
  ErrorClass ReadSettingsFile();
  // Releases the feature arrays when `featuresAllocated` is set, and clears the flag.
  void FreeFeatures();

  // Stages of the reading that later build on the map.
  ErrorClass CreateCloudInputFile();
  ErrorClass ReadSweepSettings();
  ErrorClass ReadDataFileSettings();
  // The data file of the 'file' profile `prefix` (prefix + ".File", and prefix + ".DataGroup" for
  // an HDF5 file) into `dataFiles`; a translation that writes a file profile itself calls it,
  // and an entry that already holds that file is not read again.
  ErrorClass ReadDataFile(const std::string& prefix);
  ErrorClass TranslateSyntax();
  ErrorClass LoadInputData();

  // Feature arrays.
  // The four kinds of feature, each with its id list, count and array of records.
  enum class FeatureFamily { kSkin, kContact, kMetal, kPad };
  // Creates the array of `family` with one freshly constructed record per number of its id list,
  // element i for the i-th number (the list is ascending and may have gaps), and sets the family's
  // count to the list's length. An array left from an earlier pass is replaced whole, so no
  // record of it survives. The syntax translation calls it when `featuresAllocated` is clear.
  void AllocateFeatures(FeatureFamily family);

  // Creates one material object per material that a ".Material" key names (silicon when none
  // does) and initialises it with the settings.
  ErrorClass ReadMaterials();

  // The simplified cell descriptions, expanded into full settings and feature records.
  ErrorClass ReadConventionalUnitCellSyntax();
  ErrorClass ReadFrcCellSyntax();
  ErrorClass ReadLShapedFrcSyntax();
  ErrorClass Translate1DDetailedCell();
  ErrorClass ReadNearSurfaceSkinSyntax();

  // Reads the profile whose keys are `prefix` followed by ".Type", ".Const", ... into `profile`.
  ErrorClass ReadProfile(ProfileInput& profile, std::string prefix);
  // The densities (cm-3) of a doping profile read under `prefix` are at most a tenth of the atom
  // density of silicon; the error names the key (or the value of a table) that is not.
  static ErrorClass CheckDopingDensities(const ProfileInput& profile, const std::string& prefix);
  // One doping density; `what` names the key, or the key and the index of a table's value.
  static ErrorClass CheckDopingDensity(const std::string& what, double density);
  // The values of a profile read under `prefix` that measure a fraction (a transmission, an
  // efficiency) lie from `lower` to `upper`, the constant as each value of a table; the error names
  // the key, or the table's value and the data file it came from, and `quantity` ("a
  // transmission").
  // A facet angle (degrees) read from `key`, from 0 to 90: beyond a right angle a facet no longer
  // faces out of the cell.
  ErrorClass ReadFacetAngle(const std::string& key, double& out) const;
  // The refusal of an angle outside 0 to 90 degrees; `what` names where it came from.
  static ErrorClass CheckFacetAngle(const std::string& what, double angle);
  // A skin's saturation current density J0 (A/cm2) read from `key`: above the recommended
  // `upper` it warns, above 1e-6 A/cm2 it is refused.
  ErrorClass ReadSkinJ0(const std::string& key, double& out, double upper) const;
  ErrorClass CheckProfileRange(const ProfileInput& profile, std::string prefix, double lower, double upper,
                               const std::string& quantity) const;

  // Typed getters. Each names the key in its messages and writes its output only on success;
  // none creates an entry. A recommended range warns and keeps the value, except that with a
  // lower bound of 0 a negative value is an error; a hard range is an error. Bounds are closed.
  ErrorClass GetBool(const std::string& key, bool& out);  // marks the entry as a switch
  ErrorClass GetBoolOptional(const std::string& key, bool& out, bool defaultValue) const;
  ErrorClass GetString(const std::string& key, std::string& out) const;
  ErrorClass GetStringOptional(const std::string& key, std::string& out,
                               const std::string& defaultValue) const;
  ErrorClass GetVector(const std::string& key, std::vector<double>& out) const;
  ErrorClass GetIntInRange(const std::string& key, int& out, int minimum, int maximum) const;
  ErrorClass GetIntRecommended(const std::string& key, int& out, int lower, int upper) const;
  ErrorClass GetDoubleRecommended(const std::string& key, double& out, double lower, double upper) const;
  // As GetDoubleRecommended, and +inf is taken without a warning: the model's limit of a
  // quantity it only divides by (Rshunt = inf is no shunt, a lifetime of inf no recombination).
  ErrorClass GetDoubleRecommendedOrInfinite(const std::string& key, double& out, double lower,
                                            double upper) const;
  ErrorClass GetDoubleInRange(const std::string& key, double& out, double lower, double upper) const;
  ErrorClass GetDouble(const std::string& key, double& out) const;
  // Optional forms of the two ranged getters: the default when the key is not set, otherwise the
  // value read and checked as by the required form.
  ErrorClass GetDoubleRecommendedOptional(const std::string& key, double& out, double lower, double upper,
                                          double defaultValue) const;
  ErrorClass GetDoubleInRangeOptional(const std::string& key, double& out, double lower, double upper,
                                      double defaultValue) const;
  // A text out of a list of choices, stored as the choice's code.
  ErrorClass GetChoice(const std::string& key, int& out, const std::vector<SettingChoice>& choices) const;
  ErrorClass GetChoiceOptional(const std::string& key, int& out, const std::vector<SettingChoice>& choices,
                               const std::string& defaultText) const;
  // The code of `value` among `choices`, or the error "invalid setting '<value>' for <key>".
  static ErrorClass MatchChoice(const std::string& key, const std::string& value,
                                const std::vector<SettingChoice>& choices, int& code);
  bool IsSet(const std::string& key) const;
  // One warning for each setting of the settings file or the command line that no reader has
  // asked for, in key order: most likely misspelled, and in any case without effect. Only
  // meaningful once every reader of the run has run.
  ErrorClass UnreadSettingsWarnings() const;
  // The unread settings are reported once per run, at the first sweep point.
  bool unreadSettingsReported = false;
  // The warning of a deprecated syntax is announced once per run: at start-up without a sweep
  // (a sweep drops the start-up warnings), otherwise at the first sweep point.
  bool syntaxWarningAnnounced = false;
  bool syntaxTranslated = false;  // the translation has run at least once

  // Setters: the entry (created when missing) gets the value and its kind; nothing else of it
  // changes.
  void SetNumber(const std::string& key, double value);
  void SetText(const std::string& key, const std::string& text);

  // Simple-name alias: lets a group reader read the keys of the short group `simple` in place
  // of those of `full`, through the text entry full + ".simplename".
  ErrorClass SetSimpleName(const std::string& simple, const std::string& full);
  // Replaces a group prefix by its alias when one is set; every reader that takes a key prefix
  // calls it before it forms its first key.
  ErrorClass ResolveSimpleName(std::string& prefix) const;

  // Run files. `settingsDir` and `programDir` keep their final separator.
  std::string settingsFile;
  std::string settingsDir;
  std::string programDir;
  std::string h5InputFile;

  // Counters.
  // Assignment lines read so far; only the syntax-error message uses it. The reading of the
  // settings file sets it to 0 before its first line.
  std::int32_t assignmentCount = 1;
  // Only process 0 prints the warnings of the settings file.
  std::int32_t processIndex = 0;
  std::int32_t processCount = 0;

  // Modes.
  bool cloudPreparation = false;  // the preparation mode writes the cloud input file
  bool h5InputMode = false;       // every input datum comes from `h5InputFile`
  bool streamingMode = false;     // the results file goes to standard output

  // Maps.
  std::map<std::string, SettingValueClass> settings;
  // Profile prefix to the loaded X (first) and Y (second) columns of its data file.
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> dataFiles;
  // Profile prefix to the file (and data group) that its entry of `dataFiles` was read from.
  std::map<std::string, std::pair<std::string, std::string>> dataFileSources;
  // Material name to the material object.
  std::map<std::string, std::unique_ptr<MaterialClass>> materials;

  // Sweep switches.
  bool sweepEnabled = false;
  bool sweepInitPrevious = false;
  std::int32_t parallelType = 0;

  // Domain.
  double temperature = 0.0;  // K

  // Features: one record per feature number found in the keys, in ascending order.
  std::int32_t nSkinFeatures = 0;
  std::int32_t nContactFeatures = 0;
  std::int32_t nMetalFeatures = 0;
  std::int32_t nPadFeatures = 0;
  std::vector<std::int32_t> skinFeatureIds;
  std::vector<std::int32_t> contactFeatureIds;
  std::vector<std::int32_t> metalFeatureIds;
  std::vector<std::int32_t> padFeatureIds;
  std::vector<SkinFeatureSettings> skinFeatures;
  std::vector<ContactFeatureSettings> contactFeatures;
  std::vector<MetalFeatureSettings> metalFeatures;
  std::vector<MetalFeatureSettings> padFeatures;

  // Sweep definition: group A in the first row, group B in the second.
  std::array<std::int32_t, 2> sweepParameterCount{};
  std::int32_t sweepGroupCount = 0;
  std::array<std::int32_t, 2> sweepValueCount{};
  std::array<std::array<std::string, kMaxSweepParameters>, 2> sweepParameterNames;
  std::array<std::array<std::vector<double>, kMaxSweepParameters>, 2> sweepValues;

  // Sweep points, profile data files and the input data tables.
  //
  // Writes the values of the sweep point (iA, iB), the zero-based value indices of groups A and
  // B, into the map as numbers, frees the feature arrays and translates the settings again. The
  // data files and input data loaded at start-up are not read again: the feature inputs among
  // them are put into the rebuilt records.
  ErrorClass SetSweepPoint(int iA, int iB);
  // Frees the feature arrays and builds the model description again from the map as it stands,
  // with the start-up data files and inputs, as SetSweepPoint does after writing its values.
  ErrorClass TranslateAgain();
  // Fills `x` and `y` of `profile` from the data file named by its `fileName` (an HDF5 file
  // reads the "X" and "Y" datasets under its `dataGroup`), or from the HDF5 input file. Every
  // value must be finite and no X may repeat; `setting` (the key that names the file) is named
  // with the file in the errors.
  ErrorClass ReadProfileFile(ProfileInput& profile, const std::string& setting);
  // Puts the feature inputs kept in `loadedFeatureInputs` into the feature records of the current
  // translation; a map that a record asks for and start-up did not load is an error.
  ErrorClass AttachLoadedFeatureInputs();
  // An input file named in the settings: relative to the settings directory unless absolute.
  std::string InputPath(const std::string& name) const;
  // Lifetime images of the bulk ("lifetime-file" recombination), in microseconds, indexed
  // [image][row][column], with one generation rate (cm-3 s-1) per image when there are several.
  std::string lifetimeFileName;
  Array3D<double> lifetimeImages;
  std::int32_t lifetimeColumnCount = 0;
  std::int32_t lifetimeRowCount = 0;
  std::int32_t lifetimeImageCount = 0;
  std::vector<double> lifetimeGenerationRates;
  // The internal transmission on the detection side of the legacy syntax (X wavelength in nm).
  ProfileInput legacyTransmission;
  LoadedFeatureInputs loadedFeatureInputs;
  // Group of the HDF5 input file to the data file it was read for in this run: two files must
  // not take their columns from one group.
  std::map<std::string, std::string> archiveGroupFiles;

  // Layer readers of contacts, surfaces, interfaces, trapping and bulk recombination.
  //
  // The meshes call them at meshing time with the bulk prefix or that of one layer, surface,
  // contact or interface, given without a final point and resolved through the simple-name
  // alias first. Each stops at its first error; fields it wrote before keep their values.
  ErrorClass ReadContactTransportModel(std::string prefix, SurfaceSettings& surface);
  // The insulator and the transport layer of a contact, under prefixes that are already resolved.
  ErrorClass ReadTunnelLayer(TunnelLayerSettings& tunnel, const std::string& prefix) const;
  ErrorClass ReadTransportLayer(TransportLayerSettings& layer, const std::string& prefix) const;
  // `oneSided` for an outer surface of a detailed skin (one parameter set and a fixed charge);
  // otherwise an interface with its sides A and B.
  ErrorClass ReadSurfaceRecombination(std::string prefix, SurfaceSettings& surface, bool oneSided);
  ErrorClass ReadTrapping(std::string prefix, TrappingSettings& trapping) const;
  ErrorClass ReadInterface(std::string prefix, SurfaceSettings& surface);
  ErrorClass ReadRecombination(std::string prefix, RecombinationSettings& recombination);
  // Some contact or interface has an insulator to tunnel through ("MIS", "MIS plus ohmic").
  bool tunnelContact = false;
  // Lifetime image of the bulk (recombination type "lifetime-file"). The minimum lifetime is
  // kept in microseconds, as entered and as the images are, so that the floor the meshes apply
  // to the pixels is the value the user gave.
  double lifetimePixelSize = 0.0;  // cm (entered in micrometres)
  double lifetimeMinimumUs = 0.0;  // us

  // Solver and thermal settings; domain, mesh quality and probes; electrical model and
  // background doping.
  //
  // The group readers of the device description. Each stops at its first error; the members it
  // wrote before keep their new values, the others their previous ones. Lengths are stored in
  // cm, times in s, terminal and generation current densities in A/cm2.
  ErrorClass ReadSolverSettings();   // needs `deviceType`
  ErrorClass ReadThermalSettings();  // "Thermal.T" into `temperature`
  ErrorClass ReadDomain();           // needs `deviceType`
  // Reads the group `prefix` (without a final point, resolved through the alias first);
  // `dimensionCount` selects the lateral user steps: the bulk passes `dimensions`, a skin mesh 1.
  ErrorClass ReadMeshQuality(std::string prefix, MeshQualitySettings& record, int dimensionCount) const;
  ErrorClass ReadProbes();
  ErrorClass ReadElectricalModelSettings();  // after the solver, domain and thermal settings
  // The background-doping group `prefix` (without a final point) into `doping`; the meshes call
  // it with "Bulk.Electrical.BackgroundDoping" or a layer's group.
  ErrorClass ReadBackgroundDoping(std::string prefix, DopingSettings& doping);

  // Solution type and operating point (codes in SolverSettings).
  std::int32_t solutionType = 0;
  std::int32_t operatingPointType = 0;
  double fixedVterm = 0.0;    // V
  double fixedVintern = 0.0;  // V
  double fixedJterm = 0.0;    // A/cm2
  bool transient = false;
  bool electricalEnabled = false;  // the electrical model is solved
  bool illumination = false;
  bool luminescence = false;
  bool externalCircuit = false;  // series and shunt resistance and diode of the external circuit
  // Step tables of the curves.
  std::int32_t jvStepType = 0;
  std::vector<double> jvUserSteps;  // V
  std::int32_t qeBiasType = 0;
  double qeJgenMonochromatic = 0.0;  // A/cm2
  std::int32_t qeStepType = 0;
  std::vector<double> qeWavelengths;  // nm
  bool qeRearSide = false;            // light on the rear instead of the front
  std::int32_t sunsStepType = 0;
  std::vector<double> sunsSteps;  // suns
  std::int32_t rsStepType = 0;
  std::vector<double> rsUserSteps;  // V
  double tcDeltaT = 0.0;            // K, temperature step of the temperature coefficients
  // Inputs of the skin solution types (indices 1-based; 0 none).
  double skinQFPsplit = 0.0;  // V
  double skinJterm = 0.0;     // A/cm2
  std::int32_t skinResolution = 0;
  std::int32_t skinFeatureIndex = 0;
  std::int32_t skinContactIndex = 0;
  std::int32_t skinMetalIndex = 0;
  // Solver behaviour.
  bool detailedSkinOutput = false;
  bool robustMode = true;  // "robust" rather than "fast"
  double vocGuess = 0.0;   // V
  double timeout = 0.0;    // s of wall-clock time per solve; 0 means no limit
  // Mobile ions.
  std::int32_t ionModelType = 0;
  double ionConcentrationTolerance = 0.0;
  std::int32_t ionPreBiasType = 0;
  double ionPreBiasVterm = 0.0;            // V
  double ionPreBiasVintern = 0.0;          // V
  double ionPreBiasJterm = 0.0;            // A/cm2
  double ionPreBiasScaleGeneration = 0.0;  // -1 when not given
  // Transient run.
  ProfileInput transientJVInput;               // X in s; Y in V, or A/cm2 with `transientJinternInput`
  ProfileInput transientGenerationScale;       // X in s
  double transientTimeSpan = 0.0;              // s
  double transientMaxTimeStep = 0.0;           // s
  double transientMaxChange = 0.0;             // largest relative change per step
  double transientInflation = 0.0;             // growth factor of the time step
  double transientMaxInitialTimeStep = 0.0;    // s
  std::vector<double> transientSnapshotTimes;  // s
  bool transientSteadyStateSemiconductor = false;
  bool transientSteadyStateTraps = false;
  bool transientJinternInput = false;  // the input prescribes an internal current density
  double transientTheta = 0.0;         // weight of the implicit time-integration scheme
  std::int32_t transientStartType = 0;
  double laserPulseWavelength = 0.0;  // nm
  double laserPulseEnergy = 0.0;      // as entered
  // Photon recycling.
  bool photonRecycling = false;
  std::int32_t photonRecyclingIterations = 2;

  // Domain. `deviceType` and `syntax` are set by the syntax dispatch before the readers run;
  // `multiDomain` by the multi-domain syntaxes.
  std::int32_t deviceType = 0;  // codes in SolverSettings
  std::string syntax;           // the text of "Syntax"
  bool multiDomain = false;
  std::int32_t dimensions = 0;  // 1 to 3
  double wz = 0.0;              // cm, thickness along the depth Z
  double wx = 0.0;              // cm, width along X (two dimensions on)
  double wy = 0.0;              // cm, width along Y (three dimensions)
  MeshQualitySettings bulkMeshQuality;
  std::vector<ProbeSettings> probes;  // in ascending probe-number order
  bool probesEnabled = false;         // set by ReadProbes, never cleared by it

  // Electrical model (codes in ElectricalModelSettings). The external circuit is stored as
  // entered, in the units of the circuit model (Ohm cm2, A/cm2).
  std::int32_t metalModelType = 2;
  std::int32_t bulkCarrierTransport = 0;
  std::int32_t npMetalPadContact = 0;
  double Rseries = 0.0;
  double Rshunt = 1e30;
  double DiodeJ0 = 0.0;
  double DiodeIdeality = 2.0;
  bool initPrevious = false;  // each operating point starts from the previous solution

  // Optical settings, luminescence and bulk n&k.
  //
  // Reads "Solver.Illumination.Enable" and the "Optical." groups into `opticalSettings`, ending
  // with the luminescence and bulk n&k stage. Runs after the solver, domain, thermal and
  // electrical-model readers, whose members it needs. Stops at its first error; what it wrote
  // before keeps its new value.
  ErrorClass ReadOpticalSettings();
  // One external transmission group `prefix` (without a final point): ".Type", ".Global" and
  // ".Global.FacetAngle".
  ErrorClass ReadTextSettings(TextSettings& text, std::string prefix);
  // The Text and facet angle of the lumped skin `skinIndex` (zero-based) from the keys `prefix`
  // (ending in a point) + "Text" and + "FacetAngle", or the copy of its side's global Text. Runs
  // after ReadOpticalSettings.
  ErrorClass ReadLumpedSkinOptical(int skinIndex, std::string prefix);
  // The last stages of ReadOpticalSettings: the luminescence detection (when luminescence is
  // modelled), then the bulk material's n&k (when the Text-Z model or luminescence needs them).
  ErrorClass ReadLuminescenceSettings();
  ErrorClass ReadBulkNkSettings();
  // The optics from the outside ray tracer's export file ("Optical.GenerationModelType" =
  // "Raylume").
  ErrorClass ImportRaylumeOptics();
  // The ray tracer's export documents parsed so far, by path: every pass of the device
  // description imports its file again, and the file does not change within a run.
  std::map<std::string, std::shared_ptr<const nlohmann::json>> raylumeDocuments;
  // What the preparation mode archived of the import, set by the first pass that wrote it.
  std::optional<RaylumeImport> raylumeArchived;
  OpticalSettings opticalSettings;
  std::string bulkMaterial;  // the text of "Bulk.Material", written by ReadBulkNkSettings

  // Syntax dispatch, generic syntax, feature geometry, contact types and skin features.
  //
  // TranslateSyntax (above) dispatches on "Syntax"; the branches below build the model
  // description from their own keys and end in the shared tail (probes, multiscale quality).
  ErrorClass TranslateGenericSyntax();
  ErrorClass TranslateOhmicTestStructureSyntax();  // "ohmic test structure: pair of contact rows"
  ErrorClass TranslateLegacySyntax();              // "Kelvor 2.2.5 FRC"
  // Feature readers. A prefix ends in "." ("SkinFeature(2).Geometry."). The geometry and depth
  // readers resolve it through the simple-name alias first; the contact-type reader takes it as
  // given. Lengths are entered in micrometres (tunnel thicknesses in nm) and stored in cm.
  ErrorClass ReadFeatureGeometry(std::string prefix, FeatureGeometry& geometry) const;
  ErrorClass ReadFeatureDepth(std::string prefix, FeatureGeometry& geometry) const;
  ErrorClass ReadContactType(const std::string& prefix, ContactTypeSettings& type);  // sets tunnelContact
  // The skin at `skinIndex` of the skin array and id list, from the group `prefix`; writes the
  // alias "SkinFeature(<id>).simplename" that leads the skin's sub-group readers to the group.
  ErrorClass ReadSkinFeature(int skinIndex, std::string prefix);
  ErrorClass ReadLumpedSkinElectrical(int skinIndex, std::string prefix);
  // The skin feature a lumped reader fills, and its key prefix resolved through the alias; an
  // index outside the skin array is an internal error.
  ErrorClass FindSkinForReader(int skinIndex, std::string& prefix, SkinFeatureSettings*& skin);
  // The reference intrinsic density of the J0 inputs, read only when some skin uses J0.
  ErrorClass ReadSkinJ0nieff();
  double multiScaleQuality = 1.0;  // quality factor of the multiscale coupling of detailed skins
  bool multiscaleSkin = false;     // a detailed skin is coupled into the quasi-neutral bulk
  std::int32_t grooveCount = 0;    // grooved skins of this translation
  // cm, height of each groove bottom above the rear side (wz - depth for a front groove, the
  // depth for a rear one), one per grooved skin in reading order.
  std::vector<double> grooveDepths;
  bool j0SkinPresent = false;        // some lumped skin recombines by J0 or J0(V)
  std::int32_t skinJ0nieffType = 0;  // 1 "user-T", 2 "user-const"
  double skinJ0nieffT = 0.0;         // K, temperature of the intrinsic density for "user-T"
  double skinJ0nieffConst = 0.0;     // cm-3, intrinsic density for "user-const"

  // Multi-domain side offsets, read by the bulk mesh.
  //
  // cm, one list per side in the order front, rear, east, west, north, south, with one offset
  // per sub-domain (index = the mesh's domain index); a non-zero offset makes that side of the
  // sub-domain an inner side. Filled by the multi-domain syntaxes, empty otherwise.
  std::array<std::vector<double>, 6> domainSideOffsets;
  // The rest of the sub-domain table, filled by the same syntaxes: the number of sub-domains,
  // one name (its group name in the results file) and one area weight (its share of the cell
  // area; the weights sum to 1) per sub-domain, and the index of the sub-domain whose power
  // curve is the reference of the edge loss, -1 when there is none. The meshing and the results
  // writer check the table before they use it (CheckSubDomainTable).
  std::int32_t subDomainCount = 0;
  std::vector<std::string> subDomainNames;
  std::vector<double> subDomainWeights;
  std::int32_t edgeLossReferenceDomain = -1;

  // Life-cycle flags.
  bool featuresAllocated = false;  // the feature arrays of the current translation exist
  bool lifetimeLoaded = false;     // the lifetime image is loaded
};
