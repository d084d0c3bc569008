// Unique file and folder names for messages and reports. Every routine
// creates what it names, exclusively (O_EXCL, mkdir), so two threads or
// processes never get the same name; a given file name contributes its base
// name only, so "../x" or "/etc/x" stays inside the folder. Folders may be
// given with "/" or "\" and with or without a trailing delimiter. Each routine
// tries at most kMaxUniqueNameAttempts names, then raises.
#pragma once

#include <string>

namespace kx {

inline constexpr int kMaxUniqueNameAttempts = 100000;

// folder + base + extension, or base + "_1" + extension, "_2" ...; the file
// is created empty. An empty name gives UniqueFileNameInDir(folder, ".HL7").
std::string GetUniqueHL7FileName(const std::string& fileName, const std::string& folder);
// As GetUniqueHL7FileName with "NoFilenameSupplied" for an empty base name;
// true when a number had to be added.
bool GetUniqueFileName(const std::string& fileName, const std::string& folder, std::string& name);
// folder + the registrar's next decision-support number (8 digits) + "-" +
// the process ID + suffix, created empty.
std::string UniqueFileNameInDir(const std::string& folder, const std::string& suffix);
std::string GetUniqueTempFileName(const std::string& suffix);
// The path, else the path + "_1", "_2" ...; the folder is created. Raises
// Exception "Cannot create directory '<path>'" when it cannot be.
std::string CreateUniqueDir(const std::string& path);
// A name made safe for files (a blank name becomes a new message control ID)
// followed by the extension.
std::string SafeFileNameWithExt(const std::string& name, const std::string& extension);

}  // namespace kx
