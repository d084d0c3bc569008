#include "program/SwitchValue.h"

#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

bool GetSwitchValue(const std::string& name, std::string& value) {
  const std::string prefix = name + "=";
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (StartsText(prefix, argument)) {
      value = argument.substr(prefix.size());
      return true;
    }
  }
  return false;
}

bool HasCommandLineSwitch(const std::string& name) {
  for (int i = 1; i <= ParamCount(); ++i) {
    std::string argument = ParamStr(i);
    const size_t equals = argument.find('=');
    if (equals != std::string::npos) argument.resize(equals);
    if (SameText(argument, "-" + name) || SameText(argument, "/" + name)) return true;
  }
  return false;
}

}  // namespace kx
