#include "simulation/CollectPointResults.h"

ErrorClass CollectPointResults(ResultsClass& record) {
  static_cast<void>(record);
  ErrorClass status;
  status.AddError("internal: the collection of the results of a sweep point is not available yet");
  return status;
}
