// A sorted list of the names of the files in one folder, chosen by one or
// more masks, attribute types and age.
//
// Names on this system are case-sensitive, so the list compares them exactly:
// two files whose names differ only in case are both listed (sorted in byte
// order). Not thread safe: one owner reads a list at a time.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

class EFileListDirectoryNotSet : public Exception {
  using Exception::Exception;
};

// Search attribute values 1, 2, 4, 8, 16, 32 and 0 (ftNormal adds nothing:
// ordinary files are always found).
enum TFileAttr { ftReadOnly, ftHidden, ftSystem, ftVolumeID, ftDirectory, ftArchive, ftNormal };
using TFileType = std::set<TFileAttr>;

class TFileList : public TStringList {
 public:
  TFileList();

  bool DirectoriesOnly() const { return FDirectoriesOnly; }
  void SetDirectoriesOnly(bool value) { FDirectoriesOnly = value; }
  const TFileType& FileType() const { return FFileType; }
  void SetFileType(TFileType value) { FFileType = std::move(value); }
  // One or more masks separated by ";" ("*.ark;*.ack"). A mask ending in "."
  // ("*.") matches names without an extension.
  const std::string& Mask() const { return FMask; }
  void SetMask(std::string value) { FMask = std::move(value); }
  const std::string& Directory() const { return FDirectory; }
  void SetDirectory(std::string value) { FDirectory = std::move(value); }
  // Only files changed later than this (to the second); none by default.
  const std::optional<TDateTime>& ModifiedAfter() const { return FModifiedAfter; }
  void SetModifiedAfter(std::optional<TDateTime> value) { FModifiedAfter = value; }

  // Refills the list with the bare names (no folder). Raises
  // EFileListDirectoryNotSet when Directory is empty after trimming. When
  // folders are searched, "." and ".." are listed like other folders.
  virtual void ReadFileNames();

 private:
  bool FDirectoriesOnly = false;
  TFileType FFileType{ftNormal};
  std::string FMask{"*.*"};
  std::string FDirectory;
  std::optional<TDateTime> FModifiedAfter;
};

}  // namespace kx
