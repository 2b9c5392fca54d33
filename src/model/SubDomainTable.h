#pragma once

#include <string>

#include "core/ErrorClass.h"

class SettingsClass;

// The sub-domain table of a multi-domain device (SettingsClass: `subDomainCount`,
// `subDomainNames`, `subDomainWeights`, `domainSideOffsets`, `edgeLossReferenceDomain`), as the
// meshing and the results writer read it.
//
// Checks the table before it is used. A table whose lists do not match its count, whose
// weights do not sum to 1, whose names can not name results groups (empty, repeated, holding
// "/") or whose reference index names no sub-domain is an internal error of the syntax that
// wrote it. A negative weight, or a sub-domain without extent along some axis (insets that meet
// or cross, as a too wide edge distance gives), is refused with an error that names the
// sub-domain. Nothing is checked unless the settings' multi-domain flag is set.
ErrorClass CheckSubDomainTable(const SettingsClass& settings);

// The lateral area (cm2) of the whole device: Domain.Wx times Domain.Wy, with 1 cm along a
// lateral direction that the device does not have (the bulk mesh's rule), so that the
// sub-domains' current densities add up to the device's current in every dimension.
double DeviceLateralArea(const SettingsClass& settings);
