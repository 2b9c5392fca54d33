#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "device/DopingSettings.h"
#include "device/MeshQualitySettings.h"
#include "device/RecombinationSettings.h"
#include "device/SurfaceSettings.h"
#include "device/TrappingSettings.h"
#include "model/DetailedBoundary.h"
#include "model/MeshClass.h"
#include "model/NodeState.h"
#include "model/TransientNodeRecord.h"
#include "settings/ProfileInput.h"

class ResultsClass;
class SettingsClass;

// The one-dimensional mesh of the detailed drift-diffusion model: one skin's layer stack
// (CreateDetailedSkin, for the skin solver) or a whole one-dimensional cell (CreateDetailedCell:
// the rear skin mirrored, the bulk, the front skin). It fills the base's depth axis with one node
// column, keeps the material layers with their settings records, one NodeState per node and one
// DetailedBoundary at each end.
//
// Coordinates in cm. A skin runs from the side facing the bulk (0, `bottomBoundary`, type 3) to
// its outer surface (W, `topBoundary`); its layer 1 lies next to the bulk. A cell runs from the
// rear surface (0) to the front surface (W).
//
// Ownership: the mesh owns its vectors, node states and boundaries. Each node state owns its
// copy of its material and points at the layer's (or a boundary node's) recombination and
// trapping record held here; those vectors are sized by the creation and never resized after
// AssignPhysics, so the pointers stay valid for the mesh's lifetime. The settings object is
// referenced, not owned. Not copyable (the base is not).
class DetailedMeshClass : public MeshClass {
 public:
  DetailedMeshClass();
  ~DetailedMeshClass() override = default;

  ErrorClass CreateDetailedSkin(SettingsClass& settingsObject, int skinIndex, int contactIndex,
                                int metalIndex) override;
  ErrorClass CreateDetailedCell(SettingsClass& settingsObject) override;
  ErrorClass SetTopBoundary(int boundaryType, int model) override;
  ErrorClass AssignPhysics() override;
  ErrorClass ExportGeometry(ResultsClass& results) override;
  ErrorClass DestroyMesh() override;
  void GetCombinationFeatures(int combination, int& frontSkin, int& rearSkin, int& frontSlot,
                              int& rearSlot) const override;

  MeshQualitySettings meshQuality;  // of a skin mesh
  std::int32_t nLayers = 0;
  // Records of node 0 and of the last node when their boundary uses "Dit-sigma-general": the
  // layer's record plus the defect that carries the surface states.
  RecombinationSettings bottomDefectRecombination;
  RecombinationSettings topDefectRecombination;
  // Per layer, in coordinate order.
  std::vector<RecombinationSettings> layerRecombination;
  std::vector<TrappingSettings> layerTrapping;
  std::vector<DopingSettings> layerDoping;      // NA, ND overwritten by AssignPhysics with profiles
  std::vector<SurfaceSettings> layerInterface;  // at the layer's lower-coordinate face
  std::vector<ProfileInput> layerActiveProfile;
  std::vector<ProfileInput> layerDopingProfile;
  std::vector<ProfileInput> layerAnionInitial;  // type 5 when not given
  std::vector<ProfileInput> layerCationInitial;
  std::vector<double> layerThickness;  // cm
  std::vector<std::string> layerMaterial;
  std::vector<std::string> layerName;
  std::vector<double> layerBeyondProfile;  // cm below the profile's depth; -1 none
  std::vector<int> layerLastNode;
  std::vector<bool> layerIons;
  std::vector<bool> layerTrappingOn;
  std::vector<bool> layerSeparateActive;
  bool bothIonsMobile = false;
  bool ionInitialGiven = false;
  std::vector<NodeState> nodes;
  DetailedBoundary topBoundary;     // at the last node
  DetailedBoundary bottomBoundary;  // at node 0
  // Previous-step terms of a transient, one per node; sized by the electrical solver.
  std::vector<TransientNodeRecord> transientNodes;
  std::vector<double> nodePositions;  // as placed by the axis segmentation (cm)
  std::vector<double> nodeWidths;
  std::int32_t bulkLayerIndex = -1;  // the bulk layer of a cell; -1 in a skin
  double autoDepthMargin = 0.0;      // cm, added to a profile depth for an automatic skin depth
  double ionLayerThickness = 0.0;    // cm
  double cationBoundaryParameter = 0.0;
  double anionBoundaryParameter = 0.0;
  double ionSearchValueA = 0.0;
  double ionSearchValueB = 0.0;
  double meanAnionDensity = 0.0;  // cm-3
  double meanCationDensity = 0.0;
  double textureMultiplier = 0.0;
  double profileOrigin = 0.0;  // cm; 0 none
  bool useProfileOrigin = false;
  // AssignPhysics refuses an ion model without any ion layer. A cell clears this on its
  // temporary skin meshes: their ions may all lie in the bulk layer, which only the cell holds.
  bool checkIonModel = true;

  // Mesh parameters of a skin by quality: minimum and maximum width (cm), inflation preset,
  // resolution and automatic-depth margin (cm).
  struct SkinMeshParameters {
    double minWidth = 0.0;
    double maxWidth = 0.0;
    double inflation = 0.0;
    int resolution = 0;
    double margin = 0.0;
  };
  // `fineSurface`: the outer surface needs a fine mesh or carries a fixed charge (presets only).
  static SkinMeshParameters SkinMeshPreset(const MeshQualitySettings& quality, bool fineSurface);
  // The same for the bulk of a cell; the margin is unused.
  static SkinMeshParameters BulkMeshPreset(const MeshQualitySettings& quality);
  // Depth below the layer's upper face at which `active` falls to the background level
  // `background` (cm), or -1 when its type gives none.
  static double ProfileDepth(const ProfileInput& active, double background);
  // z with erfc(z) = ratio, for 0 < ratio < 1.
  static double InverseErfc(double ratio);

 private:
  // Skin creation.
  ErrorClass ReadTopBoundary(SettingsClass& s, const std::string& prefixP, int contactIndex, int metalIndex);
  ErrorClass ReadSkinLayer(SettingsClass& s, int a, const std::string& prefixF, const std::string& prefixP,
                           int skinIndex);
  ErrorClass ReadLayerIons(SettingsClass& s, int a, const std::string& base, const std::string& labelAnion,
                           const std::string& labelCation);
  ErrorClass PlaceLayerProfile(SettingsClass& s, int a, int skinIndex, bool nearSurface);
  ErrorClass PlaceSkinNodes(double minWidth, double maxWidth, int resolution);
  // Geometry of the base from nodePositions and nodeWidths; `thickness` is the last face.
  void FillGeometry(double thickness);
  ErrorClass CheckControlWidths(double thickness) const;
  // The end of a creation: the control-width check, the inner extents and the skin area tables
  // over all skin features, each entry `skinAreaFill`.
  ErrorClass FinishColumn(double thickness, double skinAreaFill);
  void SizeLayers(int count);
  // The base's meshing parameters from a preset (inflation (f - 1) 0.5 + 1); node counts 1.
  void ApplyMeshParameters(const SkinMeshParameters& mesh);
  // Copies layer `from` of `skin` into layer `to` of this mesh (the interface goes separately).
  void TakeLayer(const DetailedMeshClass& skin, int from, int to);
  ErrorClass ReadBulkLayer(SettingsClass& s, int index, const DetailedMeshClass& frontSkin,
                           const DetailedMeshClass& rearSkin);
  // Physics.
  ErrorClass AssignContact(DetailedBoundary& boundary, const NodeState& node, double halfWidth) const;
};
