#include "settings/ReadNumber.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace {

// Settings files use the decimal point whatever the user's locale says.
locale_t CLocale() {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return cLocale;
}

}  // namespace

bool ReadNumber(const char* text, double& value, std::size_t& consumed) {
  char* end = nullptr;
  const int savedErrno = errno;
  errno = 0;
  const double v = strtod_l(text, &end, CLocale());
  // ERANGE also reports an underflow into the subnormal numbers, which are doubles and read as
  // they are; an overflow to infinity, or an underflow to 0 of a number that is not 0, has no
  // value.
  const bool outOfRange = errno == ERANGE && (v == 0.0 || v == HUGE_VAL || v == -HUGE_VAL);
  errno = savedErrno;
  if (end == text || outOfRange) return false;
  value = v;
  consumed = static_cast<std::size_t>(end - text);
  return true;
}

bool ReadNumber(const std::string& text, double& value) {
  std::size_t consumed = 0;
  return ReadNumber(text.c_str(), value, consumed);
}
