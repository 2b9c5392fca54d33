#pragma once

#include <cstdint>
#include <vector>

#include "core/Array2D.h"
#include "core/Array3D.h"
#include "model/CurveEntry.h"
#include "model/DomainResultsClass.h"
#include "model/ScalarEntry.h"

// The results of one sweep point: the whole device's (or, in a multi-domain run, the first
// domain frame's) DomainResultsClass part, then the named curves, the lateral maps of
// luminescence and dissipated power with their axes, the "/Scalars", "/FELA" and "/CLA" tables,
// the output flags and, in multi-domain runs, the per-domain records and tables. The results
// writer creates the record, sets its output flags, sizes the per-domain vectors, saves it and
// releases its large arrays after each point; the meshes, the electrical solver, the optics,
// the skin solver and the result collection fill it in between.
//
// A passive record: it owns everything it holds, the per-domain records included, so its
// destruction releases all of it; copies are deep and moves keep every array's row pointers
// valid.
class ResultsClass : public DomainResultsClass {
 public:
  // Per-domain results of a multi-domain run, domainCount long; sized by the results writer
  // only when spatial output is on, empty otherwise.
  std::vector<DomainResultsClass> domains;
  CurveMap curves;  // written under "/Curves"
  // Lateral maps, first index Y, then X. "LumiHyperSpectral" in "s-1cm-2nm-1", [NY][NX][wavelength]:
  Array3D<double> lumiHyperSpectral;
  Array2D<double> lumiIntensity;    // [NY][NX], "LumiIntensity" in "s-1cm-2"
  Array2D<double> dissipatedPower;  // [NY][NX], "DissipatedPower" in "mW/cm2"
  bool hasLumiHyperSpectral = false;
  bool hasLumiIntensity = false;
  bool hasDissipatedPower = false;
  // cm, node and face coordinates of the map grid, "Y", "X", "YFace", "XFace" under "/Maps".
  std::vector<double> mapY;
  std::vector<double> mapX;
  std::vector<double> mapYFace;
  std::vector<double> mapXFace;
  std::int32_t mapNX = 0;  // node counts of the map grid
  std::int32_t mapNY = 0;
  ScalarMap scalars;                     // "/Scalars"
  std::vector<ScalarMap> domainScalars;  // per domain, domainCount long in multi-domain runs
  ScalarMap fela;                        // power balance, "/FELA"
  ScalarMap cla;                         // the same loss channels as currents, "/CLA"
  std::vector<ScalarMap> domainFELA;
  std::vector<ScalarMap> domainCLA;
  bool isMultiDomain = false;
  bool saveMaps = false;           // map output wanted: setting on, solution type allows it, 2-D or 3-D
  bool saveSpatial = false;        // spatial output wanted: setting on, solution type allows it
  bool hasCurves = false;          // the spreadsheet gets its "Curves" worksheet
  bool exportGeometry = false;     // the solution type allows spatial and map output
  bool isCollected = false;        // filled and to be saved; set last
  bool curvesAsScatter = false;    // curves written as "2D scatter" instead of "1D standard"
  std::int32_t skinPolarity = 0;   // characterised skin layer: 1 p-type, 0 n-type
  std::int32_t currentDomain = 0;  // the domain the exporters write into (multi-domain runs)
  std::int32_t domainCount = 0;

  // The release of the three lateral map arrays after a point is saved, clearing their flags;
  // the axes, curves and tables stay. The inherited FreeArrays releases this record's own
  // domain part only; each record of `domains` has its own.
  void FreeMapArrays();
};
