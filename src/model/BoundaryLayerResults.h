#pragma once

#include <cstdint>

#include "device/TransportLayerSettings.h"

// The metal-insulator-semiconductor (MIS) and transport-layer parameters of the front or rear
// contact of a one-dimensional detailed cell, filled by the detailed mesh's geometry export and
// the spatial fields of the solved state. The results writer writes them as attributes of the
// spatial group, "Front" or "Rear" followed by the name given beside each field.
struct BoundaryLayerResults {
  std::int32_t isMIS = 0;               // 1: the side's contact is of the MIS type. "isMIS"
  std::int32_t hasElectronBarrier = 0;  // 1: an electron tunnelling barrier is set. "MIShaseBarrier"
  std::int32_t hasHoleBarrier = 0;      // 1: a hole tunnelling barrier is set. "MIShashBarrier"
  std::int32_t isTL = 0;                // 1: the side has a transport layer. "isTL"
  double MISthickness = 0.0;            // cm, insulator thickness. "MISthickness"
  double MISinterfacePotential = 0.0;   // V, semiconductor side of the insulator; not written
  double MISeBarrier = 0.0;             // eV, electron barrier height. "MISeBarrier"
  double MIShBarrier = 0.0;             // eV, hole barrier height. "MIShBarrier"
  double MISEcbound = 0.0;              // eV, conduction-band offset at the insulator. "MISEcbound"
  double MISEvbound = 0.0;              // eV, valence-band offset at the insulator. "MISEvbound"
  double MISdeltaEcv = 0.0;             // V, band-edge step across the insulator. "MISdeltaEcv"
  double Vt = 0.0;                      // V, thermal voltage of the side. "Vt"
  // A copy of the detailed boundary's transport-layer record, its sixteen doubles in their
  // order. Written of it: thickness "TL_thickness", debyeLength "TL_LDebye", fermiOffset
  // "TL_Eact", bandGap "TL_bandgap", surfaceDisplacement "TL_charge", chargeTableValue
  // "TL_psiBB", conductionBandOffset "TL_deltaEA", electronBarrier "TL_deltaEc"; the other
  // eight travel with the copy.
  TransportLayerSettings transportLayer;
};
