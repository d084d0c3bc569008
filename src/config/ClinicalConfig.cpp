// The hand-written operations of the printing, archetype, imported-settings,
// health-record and identifier-service areas: per-number sections, the
// label set, lists kept in one key, and values derived on reading.
#include <algorithm>

#include "config/ConfigAreaClasses.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* ServerPrintingSection = "SERVER_PRINTING";
constexpr const char* EPITSection = "EPIT_IMPORTED_SETTINGS";
constexpr const char* ArchetypeSeparator = "|||";

std::string ProviderSection(int32_t provider) {
  return "PROVIDER" + std::to_string(provider);
}

std::string WorkListSection(int32_t list) {
  return "WORKLISTS" + std::to_string(list);
}

}  // namespace

bool IsDefaultPrinterName(const std::string& name) {
  return name == "Default Printer" || name == "Windows Default Printer" ||
         name == "Default Session Printer" || name == DefaultWindowsPrinter;
}

std::vector<std::string> MyHealthRecordDefaultFilters() {
  return {"60591-5",   "57133-1",   "51852-2",   "18842-5",   "34133-9",
          "56445-0",   "100.16671", "100.16659", "100.17042", "100.16789",
          "100.16685", "100.16696", "100.16764", "100.16765", "100.16975"};
}

// --- Server printing

std::vector<std::string> TServerPrinting::ServerPrintingMap() {
  auto guard = AcquireReadLock();
  return config::SectionValues::Read(*MainStorage(), ServerPrintingSection, "", {});
}

void TServerPrinting::UpdateServerPrintingMap(const std::vector<std::string>& lines) {
  auto guard = AcquireWriteLock();
  config::SectionValues::Write(*MainStorage(), ServerPrintingSection, "", lines);
}

// --- Printing per provider

#define KX_PROVIDER_KEY(Property, Kind, Key, Default)                                           \
  config::Kind::Value TProviderPrint::Property(int32_t provider) {                              \
    auto guard = AcquireReadLock();                                                             \
    return config::Kind::Read(*MainStorage(), ProviderSection(provider).c_str(), Key, Default); \
  }                                                                                             \
  void TProviderPrint::Set##Property(int32_t provider, config::Kind::Param value) {             \
    auto guard = AcquireWriteLock();                                                            \
    config::Kind::Write(*MainStorage(), ProviderSection(provider).c_str(), Key, value);         \
  }
KX_PROVIDER_KEY(Fax, Bool, "FAX", false)
KX_PROVIDER_KEY(ID, String, "ID", "")
KX_PROVIDER_KEY(LabelPrint, Bool, "LABELPRINT", false)
KX_PROVIDER_KEY(LabelPrinterSetup, String, "LABELPRINTERSETUP", "")
KX_PROVIDER_KEY(Print, Bool, "PRINT", false)
KX_PROVIDER_KEY(PrinterSetup, String, "PRINTERSETUP", "")
KX_PROVIDER_KEY(StyleSheet, String, "STYLESHEET", "")
#undef KX_PROVIDER_KEY

int32_t TProviderPrint::FindOrAddProvider(const std::string& id) {
  // The first free number is taken under the write guard, so two callers
  // adding at once get two numbers.
  auto guard = AcquireWriteLock();
  for (int32_t provider = 0;; ++provider) {
    const std::string stored = ID(provider);
    if (stored == id) return provider;
    if (stored.empty()) {
      SetID(provider, id);
      return provider;
    }
  }
}

// --- Labels

bool TPrinterLabels::Landscape() {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadInteger(LabelsSection(), "ORIENTATION", 1) != 1;
}

void TPrinterLabels::SetLandscape(bool value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteInteger(LabelsSection(), "ORIENTATION", value ? 2 : 1);
}

// --- Work lists

std::string TWorkLists::Captions(int32_t list) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString(WorkListSection(list), "Captions", "");
}

std::string TWorkLists::Columns(int32_t list) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString(WorkListSection(list), "Columns",
                                   "\"Lab No.\",\"Patient Name\"");
}

void TWorkLists::SetCaptions(int32_t list, const std::string& value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(WorkListSection(list), "Captions", value);
}

void TWorkLists::SetColumns(int32_t list, const std::string& value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(WorkListSection(list), "Columns", value);
}

// --- Imported electronic PIT settings

std::string TePITConfig::ReadImportedSetting(const std::string& name) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString(EPITSection, name, "");
}

void TePITConfig::WriteImportedSetting(const std::string& name, const std::string& value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(EPITSection, name, value);
}

void TePITConfig::WriteImportedBool(const std::string& name, bool value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteBool(EPITSection, name, value);
}

void TePITConfig::WriteImportedDateTime(const std::string& name, double value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteDateTime(EPITSection, name, value);
}

void TePITConfig::WriteImportedFloat(const std::string& name, double value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteFloat(EPITSection, name, value);
}

// --- Archetypes

THl7Style TArchetypeConfig::HL7Style() {
  std::string name;
  {
    auto guard = AcquireReadLock();
    name = MainStorage()->ReadString("ARCHETYPE_SETUP", "HL7_STYLE", "hsOV");
  }
  return SameText(name, "hsOpenEHR") ? THl7Style::hsOpenEHR : THl7Style::hsOV;
}

void TArchetypeConfig::SetHL7Style(THl7Style value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString("ARCHETYPE_SETUP", "HL7_STYLE",
                             value == THl7Style::hsOpenEHR ? "hsOpenEHR" : "hsOV");
}

bool TEHRArchetypesConfig::ListContains(const std::string& identifier,
                                        const std::vector<std::string>& list) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return SameText(item, identifier); });
}

bool TEHRArchetypesConfig::IsArchetypeSelected(const std::string& identifier) {
  return ListContains(identifier, LoadArchetypes());
}

void TEHRArchetypesConfig::SetArchetypeSelected(const std::string& identifier, bool selected) {
  auto guard = AcquireWriteLock();
  std::vector<std::string> list = LoadArchetypes();
  if (selected) {
    if (!ListContains(identifier, list)) list.push_back(identifier);
  } else {
    std::erase_if(list, [&](const std::string& item) { return SameText(item, identifier); });
  }
  SaveArchetypes(list);
}

bool TEHRArchetypesConfig::HasArchetypes() {
  return !ArchetypesText().empty();
}

std::vector<std::string> TEHRArchetypesConfig::LoadArchetypes() {
  const std::string text = ArchetypesText();
  std::vector<std::string> list;
  if (text.empty()) return list;
  const std::string separator = ArchetypeSeparator;
  size_t start = 0;
  for (;;) {
    const size_t next = text.find(separator, start);
    list.push_back(text.substr(start, next == std::string::npos ? next : next - start));
    if (next == std::string::npos) return list;
    start = next + separator.size();
  }
}

void TEHRArchetypesConfig::SaveArchetypes(const std::vector<std::string>& list) {
  std::string text;
  for (size_t i = 0; i < list.size(); ++i) text += (i ? ArchetypeSeparator : "") + list[i];
  SetArchetypesText(text);
}

// --- National e-health services

std::string THIServiceConfig::HIClientCert() {
  auto guard = AcquireReadLock();
  return CommonNameFromDN(MainStorage()->ReadString("HISVC", "HI_ClientCert", ""));
}

std::vector<std::string> TMyHealthRecordConfig::DefaultFilters() {
  std::vector<std::string> filters;
  {
    auto guard = AcquireReadLock();
    filters = config::CommaText::Read(*MainStorage(), "MY_HEALTH_RECORD", "DEFAULT_FILTERS", {});
  }
  // A stored list that is empty as text (nothing, or one empty item) means
  // "not chosen".
  if (filters.empty() || (filters.size() == 1 && filters[0].empty()))
    return MyHealthRecordDefaultFilters();
  return filters;
}

}  // namespace kx
