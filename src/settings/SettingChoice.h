#pragma once

#include <string>

// One allowed text of a choice setting and the code that a reader stores for it. Texts are
// compared exactly, case included.
struct SettingChoice {
  std::string text;
  int code = 0;
};
