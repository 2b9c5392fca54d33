/*
 * Frees one domain's side maps and spatial fields in place, keeping map entries.
 */
#include "model/DomainResultsClass.h"

#include <initializer_list>

void DomainResultsClass::FreeArrays() {
  for (BoundaryFeatureMaps* side : {&front, &rear, &east, &west, &north, &south}) side->Free();
  for (auto& entry : spatial) entry.second.Free();
}
