// The run-time library's abstract INI file: sections of keys with text values
// behind virtual operations, and the typed reads and writes built on them
// (Booleans as "1"/"0", dates, times and numbers as text in the default
// format settings; a text that does not convert reads as the default).
// Concrete INI files (a database-backed one, for example) derive from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Interface.h"

namespace kx {

class TStrings;

class TCustomIniFile : public TObject {
 public:
  explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  ~TCustomIniFile() override = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  virtual std::string ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) = 0;
  virtual void WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) = 0;
  // The default when the key does not exist; otherwise the value as an integer
  // (the default when it is not one, unless an implementation says otherwise).
  virtual int32_t ReadInteger(const std::string& section, const std::string& ident,
                              int32_t defaultValue);
  virtual void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  // Each fills strings (cleared first).
  virtual void ReadSection(const std::string& section, TStrings& strings) = 0;
  virtual void ReadSections(TStrings& strings) = 0;
  virtual void ReadSectionValues(const std::string& section, TStrings& strings) = 0;
  virtual void EraseSection(const std::string& section) = 0;
  virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
  virtual bool SectionExists(const std::string& section);
  virtual bool ValueExists(const std::string& section, const std::string& ident);
  virtual void UpdateFile() = 0;

  // ReadInteger(section, ident, default ? 1 : 0) != 0.
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue);
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  double ReadFloat(const std::string& section, const std::string& ident, double defaultValue);
  void WriteFloat(const std::string& section, const std::string& ident, double value);
  TDateTime ReadDate(const std::string& section, const std::string& ident, TDateTime defaultValue);
  TDateTime ReadDateTime(const std::string& section, const std::string& ident,
                         TDateTime defaultValue);
  TDateTime ReadTime(const std::string& section, const std::string& ident, TDateTime defaultValue);
  void WriteDate(const std::string& section, const std::string& ident, TDateTime value);
  void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value);
  void WriteTime(const std::string& section, const std::string& ident, TDateTime value);

 private:
  std::string FFileName;
};

}  // namespace kx
