#include "platform/CustomIniFile.h"

#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                    int32_t defaultValue) {
  const std::string text = ReadString(section, ident, std::string());
  if (text.empty()) return defaultValue;
  return StrToIntDef(text, defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                  int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::SectionExists(const std::string& section) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident,
                              bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& ident,
                                 double defaultValue) {
  const std::string text = ReadString(section, ident, std::string());
  double value = defaultValue;
  if (!text.empty() && TryStrToFloat(text, value)) return value;
  return defaultValue;
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& ident,
                                double value) {
  WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const std::string& section, const std::string& ident,
                                   TDateTime defaultValue) {
  const std::string text = ReadString(section, ident, std::string());
  TDateTime value = defaultValue;
  if (!text.empty() && TryStrToDate(text, value)) return value;
  return defaultValue;
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& section, const std::string& ident,
                                       TDateTime defaultValue) {
  const std::string text = ReadString(section, ident, std::string());
  TDateTime value = defaultValue;
  if (!text.empty() && TryStrToDateTime(text, value)) return value;
  return defaultValue;
}

TDateTime TCustomIniFile::ReadTime(const std::string& section, const std::string& ident,
                                   TDateTime defaultValue) {
  const std::string text = ReadString(section, ident, std::string());
  TDateTime value = defaultValue;
  if (!text.empty() && TryStrToTime(text, value)) return value;
  return defaultValue;
}

void TCustomIniFile::WriteDate(const std::string& section, const std::string& ident,
                               TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

void TCustomIniFile::WriteDateTime(const std::string& section, const std::string& ident,
                                   TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

void TCustomIniFile::WriteTime(const std::string& section, const std::string& ident,
                               TDateTime value) {
  WriteString(section, ident, TimeToStr(value));
}

}  // namespace kx
