// Questions about the program's own command line (the platform's parameter
// list: ParamStr(0) is the program, 1..ParamCount() the arguments).
//
// Switches are written with "-" only: a "/" prefix would make every absolute
// path given as an argument look like a switch. Path values accept "/" and
// "\" as separators (CommandLinePath turns "\" into "/").
#pragma once

#include <string>
#include <vector>

namespace kx {

// The rest of the first argument that begins with name + "=" (without regard
// to case); false, value untouched, when none.
bool CommandLineValue(const std::string& name, std::string& value);
// True when an argument, cut before its first "=", equals "-" + name
// (without regard to case).
bool HasCommandLineSwitch(const std::string& name);
// As HasCommandLineSwitch; value is the text after the first "=" of the
// first matching argument (empty without "="). False leaves value untouched.
bool CommandLineSwitchValue(const std::string& name, std::string& value);
// The program and its arguments, for starting the program again with the
// same parameters from an argument vector (never a joined command line).
std::vector<std::string> CommandLineArguments();
// The command line as text for people to read: each part in double quotes,
// with inner double quotes and backslashes escaped by a backslash.
std::string QuotedCommandLine();
// A path given on the command line with "\" separators turned into "/".
std::string CommandLinePath(const std::string& value);

}  // namespace kx
