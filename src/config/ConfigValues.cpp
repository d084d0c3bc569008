// The value kinds of the settings tables over the storage's typed reads.
#include <algorithm>

#include "config/ConfigRows.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx::config {

namespace {

std::vector<std::string> ListOf(const TStrings& strings) {
  std::vector<std::string> items;
  items.reserve(static_cast<size_t>(strings.Count()));
  for (int i = 0; i < strings.Count(); ++i) items.push_back(strings[i]);
  return items;
}

std::vector<std::string> FromCommaText(const std::string& text) {
  TStringList list;
  list.SetCommaText(text);
  return ListOf(list);
}

// The components of an HD text, split at "^".
std::vector<std::string> Components(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t caret = text.find('^', start);
    parts.push_back(
        text.substr(start, caret == std::string::npos ? std::string::npos : caret - start));
    if (caret == std::string::npos) break;
    start = caret + 1;
  }
  return parts;
}

}  // namespace

uint8_t Byte::Read(IkxStorage& storage, const char* section, const char* key,
                   uint8_t defaultValue) {
  const int32_t value = storage.ReadInteger(section, key, defaultValue);
  return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : defaultValue;
}
void Byte::Write(IkxStorage& storage, const char* section, const char* key, uint8_t value) {
  storage.WriteInteger(section, key, value);
}

bool BoolText::Read(IkxStorage& storage, const char* section, const char* key, bool defaultValue) {
  return rtl::StrToBoolDef(storage.ReadString(section, key, defaultValue ? "True" : "False"),
                           defaultValue);
}
void BoolText::Write(IkxStorage& storage, const char* section, const char* key, bool value) {
  storage.WriteString(section, key, value ? "True" : "False");
}

CommaText::Value CommaText::Read(IkxStorage& storage, const char* section, const char* key,
                                 const Value& defaultValue) {
  if (!storage.ValueExists(section, key)) return defaultValue;
  return FromCommaText(storage.ReadString(section, key, std::string()));
}
void CommaText::Write(IkxStorage& storage, const char* section, const char* key, Param value) {
  TStringList list;
  for (const std::string& item : value) list.Add(item);
  storage.WriteString(section, key, list.CommaText());
}

QuotedCommaText::Value QuotedCommaText::Read(IkxStorage& storage, const char* section,
                                             const char* key, const Value& defaultValue) {
  if (!storage.ValueExists(section, key)) return defaultValue;
  std::string text = storage.ReadString(section, key, std::string());
  if (!text.empty() && text.find('"') == std::string::npos) text = '"' + text + '"';
  return FromCommaText(text);
}

SectionList::Value SectionList::Read(IkxStorage& storage, const char* section, const char*,
                                     const Value& defaultValue) {
  if (!storage.SectionExists(section)) return defaultValue;
  TStringList lines;
  storage.ReadSectionValues(section, lines);
  Value items;
  items.reserve(static_cast<size_t>(lines.Count()));
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const size_t equals = line.find('=');
    items.push_back(equals == std::string::npos ? std::string() : line.substr(equals + 1));
  }
  return items;
}
void SectionList::Write(IkxStorage& storage, const char* section, const char*, Param value) {
  storage.EraseSection(section);
  for (size_t i = 0; i < value.size(); ++i)
    storage.WriteString(section, std::string(section) + "_" + std::to_string(i), value[i]);
}

SectionValues::Value SectionValues::Read(IkxStorage& storage, const char* section, const char*,
                                         const Value& defaultValue) {
  if (!storage.SectionExists(section)) return defaultValue;
  TStringList lines;
  storage.ReadSectionValues(section, lines);
  return ListOf(lines);
}
void SectionValues::Write(IkxStorage& storage, const char* section, const char*, Param value) {
  storage.EraseSection(section);
  for (const std::string& line : value) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    storage.WriteString(section, line.substr(0, equals), line.substr(equals + 1));
  }
}

void FileExtension::Write(IkxStorage& storage, const char* section, const char* key,
                          const std::string& value) {
  std::string bare;
  std::copy_if(value.begin(), value.end(), std::back_inserter(bare),
               [](char c) { return c != '.' && c != ' '; });
  storage.WriteString(section, key, bare);
}

HD::Value HD::Read(IkxStorage& storage, const char* section, const char* key,
                   const Value& defaultValue) {
  const std::string text = storage.ReadString(section, key, std::string());
  if (text.empty()) return defaultValue;
  const std::vector<std::string> parts = Components(text);
  return TkxInterfacedObject::Create<TDefaultHD>(parts[0], parts.size() > 1 ? parts[1] : "",
                                                 parts.size() > 2 ? parts[2] : "");
}
std::string HD::Text(IHL7HD& hd) {
  std::string text = hd.GetNameSpaceID();
  const std::string universalID = hd.GetUniversalID();
  const std::string universalIDType = hd.GetUniversalIDType();
  if (!universalID.empty() || !universalIDType.empty()) text += '^' + universalID;
  if (!universalIDType.empty()) text += '^' + universalIDType;
  return text;
}
void HD::Write(IkxStorage& storage, const char* section, const char* key, Param value) {
  storage.WriteString(section, key, value ? Text(*value) : std::string());
}

HDList::Value HDList::Read(IkxStorage& storage, const char* section, const char* key,
                           const Value& defaultValue) {
  if (defaultValue && !storage.ValueExists(section, key)) return defaultValue;
  return HL7ValueTexts()->HDListFromText(storage.ReadString(section, key, std::string()));
}
void HDList::Write(IkxStorage& storage, const char* section, const char* key, Param value) {
  storage.WriteString(section, key, value ? HL7ValueTexts()->HDListText(value) : std::string());
}

XCN::Value XCN::Read(IkxStorage& storage, const char* section, const char* key,
                     const Value& defaultValue) {
  const std::string text = storage.ReadString(section, key, std::string());
  if (text.empty()) return defaultValue;
  return HL7ValueTexts()->XCNFromText(text);
}
void XCN::Write(IkxStorage& storage, const char* section, const char* key, Param value) {
  storage.WriteString(section, key, value ? HL7ValueTexts()->XCNText(value) : std::string());
}

XCNList::Value XCNList::Read(IkxStorage& storage, const char* section, const char* key,
                             const Value& defaultValue) {
  if (defaultValue && !storage.ValueExists(section, key)) return defaultValue;
  return HL7ValueTexts()->XCNListFromText(storage.ReadString(section, key, std::string()));
}
void XCNList::Write(IkxStorage& storage, const char* section, const char* key, Param value) {
  storage.WriteString(section, key, value ? HL7ValueTexts()->XCNListText(value) : std::string());
}

}  // namespace kx::config
