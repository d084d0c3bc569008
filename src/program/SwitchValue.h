// Command-line switches of the form name=value.
#pragma once

#include <string>

namespace kx {

// The rest of the first argument that begins with name + "=" (without regard
// to case, no prefix character removed); false, value unchanged, when none.
[[nodiscard]] bool GetSwitchValue(const std::string& name, std::string& value);
// True when an argument, cut at its first "=", equals "-" + name or "/" + name
// (without regard to case).
bool HasCommandLineSwitch(const std::string& name);

}  // namespace kx
