#pragma once
// The status screen of a drive as the dialogue draws it, in the screen's
// colour markup (support/screen.h), up to the mode prompt with the key
// echoed.
#include <string>
#include <vector>

// state is "enabled" or "disabled".
inline std::vector<std::string> StatusScreen(const std::string& model, const std::string& serial, const char* state,
                                             char key) {
  // A row's trailing blanks do not show, nor does a colour code with nothing after it.
  return {"",
          R"(\2\Model: \15\)" + model + (serial.empty() ? R"(  \2\S/N:)" : R"(  \2\S/N: \15\)" + serial),
          "",
          std::string(R"(\2\      Automatic Off-line Data Collection is \15\)") + state,
          "",
          R"( \14\1. Switch to \15\ON)",
          R"( \14\2. Switch to \15\OFF)",
          R"( \14\3. Cancel)",
          "",
          std::string(R"(\2\Select new mode: \15\)") + key,
          ""};
}
