// Where the system puts temporary and scratch files. The folders hang off a
// base folder that the framework supplies (its main folder), so each
// installation keeps its temporary files beside its data. Folders are created
// private to the user (0700).
#pragma once

#include <functional>
#include <string>

#include "platform/IniFiles.h"

namespace kx {

class ETempFilesError;

using TTempBaseDirFunction = std::function<std::string()>;

// Program-wide; thread safe. Installing twice raises "TempFiles Base directory
// function is already assigned"; clearing without one raises "TempFiles Base
// directory function is not assigned or has already been registered".
void SetTempBaseDirFunction(TTempBaseDirFunction function);
void ClearTempBaseDirFunction();

// With a function installed: its result (also kept as the cached base folder);
// without: the cached base folder, else the current folder. Never fails.
std::string GetTempBaseDir();
// The base folder + "/Temp", created (one level, 0700) when missing; raises
// "Cannot create directory '<folder>'" when that fails.
std::string GetTempDir();
// A new private sub-folder of GetTempDir (made with mkdtemp, 0700), returned
// without a trailing delimiter.
std::string CreateTempSubDir();
// $TEMP, else $TMP, else GetTempDir.
std::string GetSystemTempDir();
// GetTempDir (no removable drives here).
std::string GetWorkTempDir();
// $JUNK unchanged, else GetJunkDir(create).
std::string GetJunkDirectory(bool create);
// The base folder + "/junk/", created when create is set and it is missing.
std::string GetJunkDir(bool create);
// The system's temporary folder ($TMPDIR, else /tmp) with a trailing "/".
std::string GetWindowsTempPath();

class TFile {
 public:
  // Copies the file; an existing dest is replaced only when overwrite is set.
  // The copy is written to a temporary file beside dest and renamed over it,
  // so dest is never left half-written. Failure raises EOSError.
  static void Copy(const std::string& source, const std::string& dest, bool overwrite);
};

// An in-memory INI file that never leaves a half-written file behind:
// UpdateFile writes the content to a new private temporary file in the same
// folder (mkstemp, 0600), flushes it and renames it over the file, keeping the
// file's permissions. A failure raises and leaves the file as it was, with no
// temporary file behind.
class TSafeMemIniFile : public TMemIniFile {
 public:
  using TMemIniFile::TMemIniFile;
  void UpdateFile() override;
};

}  // namespace kx
