// Module versions: the four-part version of a program file plus a platform
// text that says for which system and processor the file was built. The
// platform text comes from header readers for PE, Mach-O, fat Mach-O and ELF
// files (headers only). The version text form is exchanged between servers
// and parsed back, so its format is fixed.
//
// The version numbers of the running program come from its build (the
// project version compiled into the core library); other files carry no
// version this platform can read.
//
// Readers and versions are plain objects for one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/Streams.h"

namespace kx {

class EModuleVersion : public Exception {
  using Exception::Exception;
};

// A header reader owns the file it opened (read access) and closes it when it
// opens the next file or goes. Opening a file that cannot be opened raises the
// platform's EFOpenError.
class TModuleHeaderReader : public TObject {
 public:
  // The platform text of the file; empty when the reader does not recognise it.
  virtual std::string PlatformText(const std::string& fileName) = 0;

 protected:
  void Open(const std::string& fileName);
  // Reads up to count bytes at offset; answers how many were read.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count);

 private:
  std::unique_ptr<TFileStream> FStream;
};

// "win32-i386", "win64-x64", ... Raises Exception "Invalild EXE File PE
// signature not found" for an "MZ" file without the PE signature.
class TPEFile : public TModuleHeaderReader {
 public:
  std::string PlatformText(const std::string& fileName) override;
};

// "darwin32-i386", "darwin64-X86_64", ...
class TMachOFile : public TModuleHeaderReader {
 public:
  std::string PlatformText(const std::string& fileName) override {
    return PlatformTextAt(fileName, 0);
  }
  std::string PlatformTextAt(const std::string& fileName, int64_t offset);
};

// The platform texts of the contained architectures, sorted, joined with "/".
class TFATFile : public TModuleHeaderReader {
 public:
  std::string PlatformText(const std::string& fileName) override;
};

// "<ABI>-<32|64>-<machine>", e.g. "Linux-64-x86_64".
class TElfFile : public TModuleHeaderReader {
 public:
  std::string PlatformText(const std::string& fileName) override;
};

// The PE reader's text; when empty the Mach-O reader's, then the fat reader's,
// then the ELF reader's; empty when none recognises the file.
std::string ModulePlatformText(const std::string& fileName);

// The platform text, then the version: true with the build's version for the
// running program's own file, false (numbers 0) for any other file.
bool ReadModuleVersion(const std::string& fileName, uint16_t& major, uint16_t& minor,
                       uint16_t& release, uint16_t& build, std::string& platformText);

// The last-write time (local) of the first file matching the path, which may
// hold wildcards; raises EOSError when nothing matches.
TDateTime FileLastWriteTime(const std::string& path);

class TModuleVersion : public TObject {
 public:
  // All numbers zero, empty texts.
  TModuleVersion() = default;
  // Keeps the name and reads the version with ReadModuleVersion.
  static TModuleVersion CreateForFile(const std::string& fileName);
  // Parses a version text (see GetVersionText).
  static TModuleVersion CreateFromText(const std::string& text);
  // The running program's own version.
  static TModuleVersion CreateForProgram();

  // "%d.%d" of major and minor, ".%d" of a non-zero release, " (Build %d)" of a
  // non-zero build, then always " [<platform text>]": "5.2 (Build 1385) [win32-i386]".
  std::string GetVersionText() const;
  // False for 0.0.0.0; else true when other is lower at the first difference.
  bool IsNewerThan(const TModuleVersion& other) const;
  // False for 0.0.0.0; else true when this version is higher at the first
  // difference or equal in all four numbers.
  bool IsAtLeast(uint16_t major, uint16_t minor, uint16_t release, uint16_t build) const;
  // -1, 0 or 1 for this version against the given one.
  int Compare(uint16_t major, uint16_t minor, uint16_t release, uint16_t build) const;
  void SetPlatformText(const std::string& text) { FPlatformText = text; }
  // The text of the program's resource "BUILD_DESC" of type "Text"; empty when
  // there is none.
  static std::string BuildDescription();

  const std::string& FileName() const { return FFileName; }
  uint16_t Major() const { return FMajor; }
  uint16_t Minor() const { return FMinor; }
  uint16_t Release() const { return FRelease; }
  uint16_t Build() const { return FBuild; }
  const std::string& PlatformText() const { return FPlatformText; }

 private:
  bool IsZero() const { return FMajor == 0 && FMinor == 0 && FRelease == 0 && FBuild == 0; }

  std::string FFileName;
  uint16_t FMajor = 0;
  uint16_t FMinor = 0;
  uint16_t FRelease = 0;
  uint16_t FBuild = 0;
  std::string FPlatformText;
};

}  // namespace kx
