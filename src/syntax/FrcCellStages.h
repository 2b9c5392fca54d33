#pragma once

// The stages of the front and rear contact cell translation (SettingsClass::ReadFrcCellSyntax),
// each in its own source: the cell-level keys with the domain lines, the unit cell width, the
// features, and the domain types of the full cell.

#include "core/ErrorClass.h"
#include "syntax/FrcCellValues.h"

class SettingsClass;
struct SkinFeatureSettings;

// Reads and checks the cell-level keys, derives pitches, counts and the unit cell size, and
// writes the conduction-type and "Domain." lines.
ErrorClass ReadFrcCellKeys(SettingsClass& settings, FrcCellValues& cell);

// The unit cell width (half the least common multiple of the rounded pitches, or half the pitch
// of the only side with local contacts) and the contact counts in X of both sides. A pitch that
// rounds below 1 um, or a multiple beyond the int range, is an error; a large multiple warns.
ErrorClass SetFrcUnitCellWidth(FrcCellValues& cell);

// The shingled full cell lights only what the overlapping neighbour leaves uncovered.
ErrorClass SetFrcShingleIllumination(SettingsClass& settings, const FrcCellValues& cell);

// Builds the skin, contact, metal and pad features of the cell in their fixed order, applies the
// domain-type rules of a full cell and, for "multi-domain", the sub-domain table.
ErrorClass BuildFrcFeatures(SettingsClass& settings, FrcCellValues& cell);

// Symmetry planes of the full cell. The mismatch flags collect east-west and north-south
// differences of the edge recombination that the domain type forbids.
struct FrcEdgeMismatch {
  bool eastWest = false;
  bool northSouth = false;
};
// The edge rule of a gap skin or of the full-area front skin ("rear" false) and of the full-area
// rear skin ("rear" true), applied right after the skin was read.
void ApplyFrcSymmetryEdges(const FrcCellValues& cell, bool rearFullSkin, SkinFeatureSettings& skin,
                           FrcEdgeMismatch& mismatch);
// The equality rules of the domain type, after the edge skins.
ErrorClass CheckFrcSymmetry(const FrcCellValues& cell, const FrcEdgeMismatch& mismatch);
// The sub-domains of a "multi-domain" full cell: names, insets, area weights and the edge-loss
// reference. Edge distances or contact numbers that leave a sub-domain empty or give it a
// negative weight are refused.
ErrorClass SetFrcSubDomains(SettingsClass& settings, const FrcCellValues& cell);
