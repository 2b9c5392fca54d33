#pragma once

#include <string>
#include <vector>

#include "settings/ProfileInput.h"

// The optical constants of the bulk material: the refractive index and the absorption
// coefficient over wavelength, with their temperature coefficients. Either the loader of the
// shipped data tables fills them (the material's default or a named model), or the reader of
// the optical settings turns the user's own n and k curves into them.
struct NkTable {
  std::vector<double> nLambda;      // nm, wavelengths of `n` and `CTn`
  std::vector<double> alphaLambda;  // nm, wavelengths of `alpha`, `alpha300K` and `CTalpha`
  std::vector<double> alpha;        // 1/cm
  std::vector<double> alpha300K;    // 1/cm, at 300 K
  std::vector<double> n;
  std::vector<double> CTalpha;  // temperature coefficient of `alpha`
  std::vector<double> CTn;      // temperature coefficient of `n`
  // The Lambertian slab transmission against alpha W of the shipped data table.
  std::vector<double> transmissionIntegralAW;
  std::vector<double> transmissionIntegralY;
  bool nkModelDefault = false;  // no model is named: the material's default tables are loaded
  bool userNkLoaded = false;    // the tables hold the user's n and k; the loader leaves them alone
  std::string nkModel;          // the named model
  ProfileInput userN;           // the user's n over wavelength (nm)
  ProfileInput userK;           // the user's extinction coefficient k over wavelength (nm)
};
