// Writes the message records of TkxCodeSite to a log file in the CodeSite file
// format (".csl"): a sequence of records, each the 32-bit marker 0x7F000004, the
// length N and N bytes of record text "<BOM>item|item|...<EOM>". It owns the
// file naming, the size-based rotation over numbered part files and the
// open/close policy.
//
// Thread safety: used by one thread at a time (the file log's writer thread).
#pragma once

#include <cstdint>
#include <string>

#include "framework/CodeSite.h"
#include "platform/Exception.h"
#include "platform/FileHandle.h"

namespace kx {

class ECSFileDirect : public Exception {
  using Exception::Exception;
};

namespace codesite {
inline constexpr uint32_t kRecordMarker = 0x7F000004;
}  // namespace codesite

class TkxCSFileDirect : public TkxCodeSite {
 public:
  TkxCSFileDirect() = default;
  // Closes the file.
  ~TkxCSFileDirect() override;

  bool KeepOpen() const { return FKeepOpen; }
  void SetKeepOpen(bool value) { FKeepOpen = value; }
  const std::string& Path() const { return FPath; }
  // Only a different text changes anything: closes the file, gives the name the
  // extension ".csl", removes enclosing double quotes; a name whose folder does
  // not exist is cleared (and, unless SilentErrors, raises "Invalid Log file path: %s").
  void SetPath(const std::string& value);
  // Rotation threshold in KiB; 0: no rotation.
  int32_t MaxSize() const { return FMaxSize; }
  void SetMaxSize(int32_t value) { FMaxSize = value; }
  int32_t MaxParts() const { return FMaxParts; }
  void SetMaxParts(int32_t value) { FMaxParts = value; }
  bool SilentErrors() const { return FSilentErrors; }
  void SetSilentErrors(bool value) { FSilentErrors = value; }

  // Writes the record (answers 1) unless its kind is 91 or 92 or the record's
  // kind lies outside 0..11 and 16..44. A record that cannot be written
  // because the file cannot be opened is dropped; a short write raises
  // ECSFileDirect "Incomplete messages written to log file: %s".
  int WriteMessage(int32_t kind, size_t size, const uint8_t* record) override;
  // Closes the file (when kept open) and clears the open flag.
  void Close();

  // The name of part n (1-based) of the current Path.
  std::string PartName(int32_t part) const;
  // The record text ("<BOM>...<EOM>") of a message record.
  static std::string RecordText(const uint8_t* record, size_t size);
  bool IsOpen() const { return FOpen; }

 private:
  bool OpenFile(const std::string& fileName);

  bool FKeepOpen = false;
  std::string FPath;
  int32_t FMaxSize = 0;
  int32_t FMaxParts = 1;
  bool FSilentErrors = true;
  bool FOpen = false;
  TFileHandle FFile;
  std::string FCurrentFileName;
};

}  // namespace kx
