#include "hl7/CommandLine.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// The argument cut before its first "=", and the text after it.
std::string SwitchName(const std::string& argument) {
  return argument.substr(0, argument.find('='));
}

const std::string* FindSwitch(const std::string& name, std::string& argument) {
  for (int i = 1; i <= ParamCount(); ++i) {
    argument = ParamStr(i);
    if (SameText(SwitchName(argument), "-" + name)) return &argument;
  }
  return nullptr;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

bool CommandLineValue(const std::string& name, std::string& value) {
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
  std::string argument;
  return FindSwitch(name, argument) != nullptr;
}

bool CommandLineSwitchValue(const std::string& name, std::string& value) {
  std::string argument;
  if (!FindSwitch(name, argument)) return false;
  const size_t equals = argument.find('=');
  value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
  return true;
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> arguments;
  for (int i = 0; i <= ParamCount(); ++i) arguments.push_back(ParamStr(i));
  return arguments;
}

std::string QuotedCommandLine() {
  std::string text;
  for (const std::string& argument : CommandLineArguments()) {
    if (!text.empty()) text += ' ';
    text += Quoted(argument);
  }
  return text;
}

std::string CommandLinePath(const std::string& value) {
  std::string path = value;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace kx
