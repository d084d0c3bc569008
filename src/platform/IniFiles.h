// The run-time library's in-memory INI file: sections of name=value lines,
// read from a file when created and written back by UpdateFile. Section and
// key names compare without regard to (ASCII) case.
//
// Not thread safe: one owner uses it at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/CustomIniFile.h"
#include "platform/StringList.h"

namespace kx {

class TMemIniFile : public TCustomIniFile {
 public:
  // Loads the file when it exists; a missing file gives an empty INI file.
  // Lines are trimmed; empty lines and lines starting with ';' are skipped;
  // "[name]" starts a section; other lines before the first section are
  // ignored; a key line keeps its name and value trimmed around the first '='.
  explicit TMemIniFile(std::string fileName);
  ~TMemIniFile() override;

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  // (ReadInteger, ReadBool and the other typed forms come from TCustomIniFile:
  // decimal or "0x"/"$" hexadecimal integers, Booleans written as "1"/"0".)

  // Fills strings (cleared first) with the key names of the section.
  void ReadSection(const std::string& section, TStrings& strings) override;
  // Fills strings (cleared first) with the section names.
  void ReadSections(TStrings& strings) override;
  // Fills strings (cleared first) with the section's name=value lines.
  void ReadSectionValues(const std::string& section, TStrings& strings) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
  bool SectionExists(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;
  void Clear();

  // The whole content as lines: "[section]", its lines, an empty line, per section.
  void GetStrings(TStrings& list) const;
  // Replaces the content with the lines (parsed as a file is).
  void SetStrings(const TStrings& list);

  // Writes the content to FileName (all or nothing: a temporary file renamed
  // over the old one). Raises EFCreateError or EWriteError.
  void UpdateFile() override;

 private:
  TStringList* FindSection(const std::string& section) const;
  TStringList& AddSection(const std::string& section);
  void LoadValues();

  // Section names in order of appearance; each object is its lines
  // (std::shared_ptr<TStringList>).
  TStringList FSections;
};

}  // namespace kx
