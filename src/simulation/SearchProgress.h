#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Progress lines of a search over the internal voltage on a large mesh. On a mesh of
// kLargeMeshNodes nodes or more one solve can take minutes, and inside a sweep the searches print
// nothing else, so a valid heavy run would look hung: before every trial solve a line names the
// search, the trial, its voltage and the time since the search began. Smaller meshes print no
// such line, whatever their timing, so that their console output stays the same on any machine.
//
// The clock is handed in (seconds on a steady clock) so that tests can drive it.
class SearchProgress {
 public:
  using Clock = std::function<double()>;
  static constexpr std::int64_t kLargeMeshNodes = 100000;

  SearchProgress();  // the steady clock of the process
  explicit SearchProgress(Clock clock);

  // Starts a search named `search` ("open-circuit search") on a mesh of `nodeCount` nodes.
  void Begin(const std::string& search, std::int64_t nodeCount);
  // Ends it; a trial outside a search begins an unnamed one.
  void End();
  bool Active() const { return active_; }
  // The line to print before the next trial solve at `vintern` (V), empty on a small mesh:
  // "open-circuit search on 600,000 nodes: trial 3 at Vintern = 0.6963 V, 125 s since the
  // search began".
  std::string Trial(double vintern, std::int64_t nodeCount);

 private:
  Clock clock_;
  std::string search_;
  std::int64_t nodes_ = 0;
  std::int32_t trials_ = 0;
  double start_ = 0.0;
  bool active_ = false;
};
