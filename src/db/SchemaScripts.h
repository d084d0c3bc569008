// The schema scripts compiled into the program and the list of database
// versions they make up (VersionList.def).
//
// A script is found by its base name: the file name without folder and
// extension, any letter case. The versions run in list order; each names its
// scripts and may give a script a condition query that decides on the open
// database whether it runs.
//
// A configured list of extra scripts per version is not read: the scripts run
// as the schema owner, so only the scripts built into the program run.
//
// Thread safety: the list is filled once and then only read; a version's
// condition check uses the caller's connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kx {

class TUIBDataBase;

class EkxDBScript : public Exception {
  using Exception::Exception;
};

// This build's program version: versions brought by a later program are not
// part of the expected database version.
inline constexpr int32_t SchemaProgramVersion = 109;

// The base name of a script file name: without folder ('/' or '\') and
// without extension.
std::string ScriptBaseName(const std::string& fileName);

// The text of a compiled-in script, byte for byte. Raises EkxDBScript
// "DB Create script '%s' not found" or "DB Create script '%s' is empty" (the
// name as passed).
std::string GetScriptText(const std::string& fileName);

// The file name under which a version names a script: the program's script
// folder, the base name and ".sql".
std::string ScriptFileName(const std::string& baseName);

class TVersion {
 public:
  TVersion(int32_t step, int32_t dbVersion, int32_t programVersion);

  int32_t Step() const { return FStep; }
  int32_t DBVersion() const { return FDBVersion; }
  int32_t ProgramVersion() const { return FProgramVersion; }

  int32_t ScriptCount() const { return static_cast<int32_t>(FScripts.size()); }
  // Past the end reads as empty text.
  std::string Script(int32_t index) const;
  // Past the end extends the list with empty names.
  void SetScript(int32_t index, const std::string& fileName);
  std::string Condition(int32_t index) const;
  void SetCondition(int32_t index, const std::string& query);

  // True without a condition; otherwise when the condition query on the
  // database gives no row or 1 in the first column. The query runs in the
  // database's first bound transaction, started and committed here when it
  // was not active (committed also when the query fails; its error passes).
  bool ShouldRunScript(int32_t index, TUIBDataBase& database) const;

 private:
  int32_t FStep;
  int32_t FDBVersion;
  int32_t FProgramVersion;
  std::vector<std::string> FScripts;
  std::vector<std::string> FConditions;
};

class TVersionManager {
 public:
  // Owns the entry from then on; adding one twice is a programming error.
  void Add(std::unique_ptr<TVersion> version);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TVersion& Items(int32_t index) const { return *FItems.at(static_cast<size_t>(index)); }
  // The database version this build expects: the last of the leading entries
  // of the main sequence (step below 900) that a program up to this build's
  // brought; -1 for an empty list.
  int32_t GetCurrentVersion() const;

 private:
  std::vector<std::unique_ptr<TVersion>> FItems;
};

// Fills an empty manager with the built-in versions, in order.
void LoadVersionList(TVersionManager& manager);

// Registers the compiled-in scripts with the resource registry.
void RegisterDatabaseScripts();

}  // namespace kx
