#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorClass.h"
#include "core/SolveSettings.h"
#include "core/SplineClass.h"
#include "model/MaterialClass.h"

class SettingsClass;
struct RecombinationSettings;
struct TrappingSettings;

// The carrier quantities of one node. The same layout serves for the present values and for
// each partial derivative by one unknown (NodeState::quantityDerivatives); a derivative record
// fills only the members the solver differentiates. Densities in cm-3, energies in eV,
// potentials in V, mobilities in cm2/(V s), conductivities in S/cm.
struct CarrierQuantities {
  double conductionBandEdge = 0.0;  // Ec
  double valenceBandEdge = 0.0;     // Ev
  double electrostaticPotential = 0.0;
  double qfpElectron = 0.0;  // electron quasi-Fermi level
  double qfpHole = 0.0;      // hole quasi-Fermi level
  double electronConcentration = 0.0;
  double holeConcentration = 0.0;
  double deltan = 0.0;     // excess carrier density
  double npProduct = 0.0;  // n p, cm-6
  double electronMobility = 0.0;
  double holeMobility = 0.0;
  double anionMobility = 0.0;
  double cationMobility = 0.0;
  double electronConductivity = 0.0;  // q mu N
  double holeConductivity = 0.0;
  double anionConductivity = 0.0;
  double cationConductivity = 0.0;
  double electronConcentration0 = 0.0;  // the equilibrium densities that deltan refers to
  double holeConcentration0 = 0.0;
  double valenceBandNarrowing = 0.0;  // present narrowing parts, positive when the gap shrinks
  double conductionBandNarrowing = 0.0;
  double effectiveBandGap = 0.0;
  double effectiveIntrinsicDensity = 0.0;
  double pAnion = 0.0;  // anion and cation quasi-Fermi potentials
  double pCation = 0.0;
  double anionConcentration = 0.0;
  double cationConcentration = 0.0;
  double trapPotential = 0.0;  // Vt ln(1 + f), f the occupied fraction of the trap states
  double trappedElectronDensity = 0.0;
};

// The recombination rates of one node, in cm-3 s-1; the same layout for each partial derivative
// (there only total, generalSrhElectron and generalSrhHole are filled).
struct RecombinationQuantities {
  double auger = 0.0;
  double radiative = 0.0;
  std::vector<double> srh;              // per defect of the region, in list order
  std::vector<double> defectDensities;  // Nt per defect, cm-3 (value record only)
  double simplifiedSrh = 0.0;           // fixed lifetime, lifetime file, lifetime curve
  double total = 0.0;                   // net rate of the continuity equations
  // Capture rates of the defect whose occupation is an unknown; the detailed equations use the
  // two separately, so they are not part of `total`.
  double generalSrhElectron = 0.0;
  double generalSrhHole = 0.0;
  double occupiedTrapDensity = 0.0;  // steady-state occupied density of the SRH defect, cm-3
  // Nt, lifetimes and n1, p1 of the last such defect.
  double generalDefectDensity = 0.0;
  double generalTauN = 0.0;
  double generalTauP = 0.0;
  double generalN1 = 0.0;
  double generalP1 = 0.0;
};

// The node's own copy of its material. Copying the holder copies the material by its concrete
// type (materials are never copied through the interface); a material of a type this holder does
// not know is not copied, and the copy holds none.
class MaterialCopy {
 public:
  MaterialCopy() = default;
  explicit MaterialCopy(std::unique_ptr<MaterialClass> material) : material_(std::move(material)) {}
  MaterialCopy(const MaterialCopy& other) : material_(other.material_ ? Copy(*other.material_) : nullptr) {}
  MaterialCopy& operator=(const MaterialCopy& other) {
    if (this != &other) material_ = other.material_ ? Copy(*other.material_) : nullptr;
    return *this;
  }
  MaterialCopy(MaterialCopy&&) = default;
  MaterialCopy& operator=(MaterialCopy&&) = default;
  ~MaterialCopy() = default;

  // A new object of the concrete type of `source`, member by member.
  static std::unique_ptr<MaterialClass> Copy(const MaterialClass& source);

  MaterialClass* get() const { return material_.get(); }
  MaterialClass* operator->() const { return material_.get(); }
  MaterialClass& operator*() const { return *material_; }
  explicit operator bool() const { return material_ != nullptr; }
  void reset() { material_.reset(); }

 private:
  std::unique_ptr<MaterialClass> material_;
};

// The error of carrier statistics without a solution (the narrowing runs away far above the
// gap); the bulk residual tells it apart from other failures.
inline constexpr const char* kGapSolveError = "error solving carrier statistics (try switching off BGN)";

// Carrier statistics of one point of the device: material, doping and equilibrium, the present
// unknowns of the electrical model and everything derived from them with its partial
// derivatives. A detailed mesh keeps one per node; a bulk mesh keeps one and re-evaluates it for
// every node it visits, so its contents belong to the node evaluated last.
//
// Use: write doping and flags; SetMaterial; InitEquilibrium or UpdateEquilibrium; then per
// evaluation write the unknowns into `quantities`, set computeDerivatives and call
// UpdateCarrierStatistics, UpdateMobilities and UpdateRecombination in this order; the
// operations without a status need a node with its material set. The evaluation looks nothing
// up and allocates nothing of its own: only the root finder of a gap solve that has to move
// (band-gap narrowing without tables, new table samples) allocates in its refinement steps.
//
// Ownership: the node owns its copy of the material (a copy of the node copies the material by
// its concrete type); the region's recombination and trapping records and the settings belong
// to the mesh and must outlive the node's use of them.
struct NodeState {
  // Codes of `carrierModel`.
  static constexpr std::int32_t kQuasiNeutral = 1;
  static constexpr std::int32_t kDriftDiffusion = 2;
  // Index of the unknown in quantityDerivatives.
  static constexpr std::size_t kByQfpElectron = 0;
  static constexpr std::size_t kByQfpHole = 1;
  static constexpr std::size_t kByPotential = 2;
  static constexpr std::size_t kByAnionPotential = 3;
  static constexpr std::size_t kByCationPotential = 4;
  static constexpr std::size_t kByTrapPotential = 5;
  // Index of the unknown in recombinationDerivatives and trapRateDerivatives.
  static constexpr std::size_t kRateByQfpElectron = 0;
  static constexpr std::size_t kRateByQfpHole = 1;
  static constexpr std::size_t kRateByPotential = 2;
  static constexpr std::size_t kRateByTrapPotential = 3;

  // Copies copy every member, the material by its concrete type (MaterialCopy).
  NodeState() = default;

  // Set-up.
  //
  // Gives the node its own copy of the registry's material `name` ("Si" or "MAPbI3"), links
  // the region's records, takes the settings' temperature, hands temperature and doping to the
  // material and evaluates density of states, ionisation and band gap. For the lifetime-curve
  // model it also tabulates the extra lifetime over the excess density. May be called again.
  ErrorClass SetMaterial(const std::string& name, std::int32_t model,
                         const RecombinationSettings* recombinationRecord,
                         const TrappingSettings* trappingRecord, const SettingsClass* settings);
  // Clears the table switches and computeDerivatives, hands the total dopant densities to the
  // material as ionised densities and runs UpdateEquilibrium.
  ErrorClass InitEquilibrium();
  // Equilibrium with band-gap narrowing, the equilibrium Fermi level and resistivity.
  ErrorClass UpdateEquilibrium();
  // Drift-diffusion equilibrium potential: electrostaticPotential such that the node is charge
  // neutral at the present quasi-Fermi levels.
  ErrorClass SolveFermiLevel();
  // Single-type doping N (the other type at 1 cm-3), equilibrium and its resistivity (ohm cm).
  ErrorClass SetDoping(double doping, double& resistivity);

  // Evaluation.
  //
  // Carrier, ion and trap densities and their derivatives from the present unknowns, at the
  // present effective band gap and narrowing.
  void UpdateDensities();
  // Self-consistent effective band gap and densities for the present unknowns.
  ErrorClass UpdateCarrierStatistics();
  // Fits the quasi-Fermi levels to n0 + excess and p0 + excess.
  ErrorClass SetQuasiFermiLevelsFromDensities(double excessDensity);
  // Mobilities and conductivities of carriers and ions, with their derivatives.
  void UpdateMobilities();
  // Rates of the region's recombination model, their derivatives and the trap capture rate.
  void UpdateRecombination();

  double temperature = 0.0;     // K
  double thermalVoltage = 0.0;  // V, kT/q
  double bandGap = 0.0;         // eV, without narrowing
  double Nc = 0.0;              // effective densities of states
  double Nv = 0.0;
  double eqBandGap = 0.0;  // effective band gap in equilibrium
  double eqElectronConcentration = 0.0;
  double eqHoleConcentration = 0.0;
  double intrinsicDensity = 0.0;    // without narrowing
  double eqIntrinsicDensity = 0.0;  // with the equilibrium narrowing
  double eqValenceBandNarrowing = 0.0;
  double eqConductionBandNarrowing = 0.0;
  double eqFermiLevel = 0.0;   // V, equilibrium potential with both quasi-Fermi levels at 0
  double eqResistivity = 0.0;  // ohm cm
  double ionizedDonors = 0.0;
  double ionizedAcceptors = 0.0;
  double donors = 0.0;
  double acceptors = 0.0;
  double cationBackground = 0.0;  // fixed ion densities that count as charge when ions are present
  double anionBackground = 0.0;
  double netDoping = 0.0;  // ND+ - NA- (+ cationBackground - anionBackground with ions)
  CarrierQuantities quantities;
  std::array<CarrierQuantities, 6> quantityDerivatives;
  RecombinationQuantities recombination;
  std::array<RecombinationQuantities, 4> recombinationDerivatives;
  double trapRate = 0.0;  // net capture rate into the traps of the trapping model
  std::array<double, 4> trapRateDerivatives = {0.0, 0.0, 0.0, 0.0};
  bool computeDerivatives = false;
  bool fixedIonization = false;  // the given dopant densities are already the ionised ones
  double lifetime = 0.0;         // s, lifetime-file and lifetime-curve models
  double lifetimeN = 0.0;        // s, lifetime file with electron and hole lifetimes
  double lifetimeP = 0.0;
  double lifetimeSlope = 0.0;        // s cm3, d lifetime / d deltan (Jacobian only)
  std::int32_t lifetimeMode = 0;     // 2: lifetimeN and lifetimeP; else `lifetime`
  std::int32_t trapDefectIndex = 0;  // the defect whose occupation is an unknown
  bool useMobilityTables = false;    // mobilities from the splitting tables
  bool useBGNTables = false;         // narrowing from the splitting tables
  bool mobileIons = false;           // ion transport
  bool fixedIons = false;            // ion backgrounds count as charge, ions do not move
  bool trapping = false;             // the region's trapping model is on
  bool defectTrapping = false;       // one SRH defect's occupation is an unknown
  double N0Anion = -1.0;             // reference ion densities of the ion statistics
  double N0Cation = -1.0;
  double targetDeltan = 0.0;  // targets of SetQuasiFermiLevelsFromDensities
  double targetElectronConcentration = 0.0;
  double targetHoleConcentration = 0.0;
  MaterialCopy material;                                         // the node's own copy
  const RecombinationSettings* recombinationSettings = nullptr;  // the region's, not owned
  const TrappingSettings* trappingSettings = nullptr;            // the region's, not owned
  std::int32_t carrierModel = kQuasiNeutral;
  std::int32_t pType = 0;  // ionizedAcceptors exceed ionizedDonors
  // Tables over the splitting qfpElectron - qfpHole, sampled on a 0.01 V grid.
  SplineClass electronMobilityTable;
  SplineClass holeMobilityTable;
  SplineClass conductionNarrowingTable;
  SplineClass valenceNarrowingTable;
  SplineClass lifetimeTable;  // extra lifetime (s) over the excess density, lifetime curve
  std::vector<double> electronMobilitySamples;
  std::vector<double> holeMobilitySamples;
  std::vector<double> conductionNarrowingSamples;
  std::vector<double> valenceNarrowingSamples;
  std::vector<double> splittingSamples;  // rising
  bool tablesStale = true;               // the next tabulated evaluation starts the tables again
  std::string materialName;
  bool ownsMaterial = false;

 private:
  // Settings and histories of the gap solve, kept so that repeated solves reuse the storage.
  SolveSettings gapSolver;
  // The node's narrowing pair was settled by its last evaluation, so the next one may start there.
  bool narrowingSettled = false;
  double narrowingChord[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
  bool haveNarrowingChord = false;

  // Charge of the fixed ions and dopants.
  double NetDopingNow() const;
  // n0 = N/2 + sqrt(N^2/4 + ni^2) and p0 the other way round; the smaller of the two is then
  // taken as ni^2 over the larger, which avoids the cancellation of nearly equal numbers.
  static void EquilibriumDensities(double netCharge, double ni, double& n0, double& p0);
  // Hands the node's total dopant densities and the given ionised ones to the material.
  void WriteDopingToMaterial(double ionisedAcceptors, double ionisedDonors);
  // Nc, Nv, the ionised densities (unless fixedIonization) and the band gap from the material.
  void EvaluateBands();
  // True when both table switches are set on a quasi-neutral node.
  bool UsesSplittingTables() const;
  // Finds the self-consistent effective band gap from the present one.
  ErrorClass SolveGap();
  // Drift-diffusion: Newton steps on the conduction and valence narrowing from their present
  // values until they reproduce themselves to rounding; false when they do not settle.
  bool SettleNarrowingPair();
  // The chord matrix of the settle from the narrowing slopes a, b, c, d and the density slopes
  // gn = dn/d(dEc), gp = dp/d(dEv) at the present densities.
  void KeepNarrowingChord(double a, double b, double c, double d, double gn, double gp);
  // Slopes of the narrowing parts by n and p (conduction: a, b; valence: c, d).
  void NarrowingSlopes(double n, double p, double& a, double& b, double& c, double& d) const;
  // Drift-diffusion: carries the narrowing's dependence on n and p into the density slopes.
  void AddNarrowingToDensityDerivatives();
  // Quasi-neutral model: potential and band edges from the densities.
  void DerivePotentialFromDensities();
  // Adds splitting samples where u leaves the tables, then evaluates from the tables.
  ErrorClass UpdateFromSplittingTables();
  // One table sample at splitting u (electron level h + u), appended or put at the front.
  ErrorClass AddSplittingSample(double splitting, double holeLevel, bool atFront);
  // The lifetime-curve table of extra lifetimes.
  ErrorClass BuildLifetimeTable();
  // UpdateRecombination for the model code `type`.
  void UpdateRecombinationOfType(std::int32_t type);
  // Contributions of the defect list to the rates.
  void AddDefectRecombination();

  static double GapResidual(double x, void* data, ErrorClass& status);
  static double ChargeResidual(double x, void* data, ErrorClass& status);
  static ErrorClass QuasiFermiLevelModel(std::vector<double> params, std::vector<double>& x,
                                         std::vector<double>& y, void* data);
};
