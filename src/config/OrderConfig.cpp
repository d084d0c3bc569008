#include "config/ConfigAreaClasses.h"
#include "hl7/HL7Compare.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7DefaultHD.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* OrderGroupsSection = "ORDER_GROUPS";
constexpr const char* OrderNamesSection = "ORDER_NAMES";
constexpr const char* SendOutReportsSection = "SENDOUT_REPORTS";

void SetFromCommaText(TStrings& list, const std::string& text) {
  TStringList parsed;
  parsed.SetCommaText(text);
  list.Assign(parsed);
}

}  // namespace

// --- TCaptureMessage

std::string TCaptureMessage::SearchString() {
  auto guard = AcquireReadLock();
  return LowerCase(MainStorage()->ReadString("CAPTURE SETTINGS", "SEARCH_STRING", "re:"));
}

void TCaptureMessage::SetSearchString(const std::string& value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString("CAPTURE SETTINGS", "SEARCH_STRING", LowerCase(value));
}

// --- TSpecificServerConfig

std::shared_ptr<IHL7HD> TSpecificServerConfig::GetMasterFilesServerHD() {
  std::shared_ptr<IHL7HD> stored;
  {
    auto guard = AcquireReadLock();
    stored = config::HD::Read(*MainStorage(), "SERVER", "MASTER_FILES", nullptr);
  }
  if (stored) return stored;
  return TkxInterfacedObject::Create<TDefaultHD>("Master Repository Service",
                                                 "F7DCADA8-AB2F-4058-BC5A-9A13ECDB594F", "GUID");
}

// --- TOrderConfig

void TOrderConfig::GetOrderGroups(TStrings& lines) {
  auto guard = AcquireReadLock();
  TStringList values;
  MainStorage()->ReadSectionValues(OrderGroupsSection, values);
  lines.AddStrings(values);
}

void TOrderConfig::GetOrderNames(TStrings& lines) {
  auto guard = AcquireReadLock();
  TStringList values;
  MainStorage()->ReadSectionValues(OrderNamesSection, values);
  lines.AddStrings(values);
}

void TOrderConfig::GetSendOutReports(TStrings& lines) {
  auto guard = AcquireReadLock();
  TStringList values;
  MainStorage()->ReadSectionValues(SendOutReportsSection, values);
  lines.AddStrings(values);
}

void TOrderConfig::SetOrderGroups(const TStrings& lines) {
  WriteValues(OrderGroupsSection, lines);
}

void TOrderConfig::SetOrderNames(const TStrings& lines) {
  WriteValues(OrderNamesSection, lines);
}

void TOrderConfig::SetSendOutReports(const TStrings& lines) {
  WriteValues(SendOutReportsSection, lines);
}

void TOrderConfig::GetOrderGroup(const std::string& name, TStrings& list) {
  std::string text;
  {
    auto guard = AcquireReadLock();
    text = MainStorage()->ReadString(OrderGroupsSection, name, "");
  }
  SetFromCommaText(list, text);
}

void TOrderConfig::GetOrderName(const std::string& name, TStrings& list) {
  std::shared_ptr<IRemoteableStringList> remote;
  {
    // Made once; its fetches run outside this lock.
    std::lock_guard guard(FOrderNamesLock);
    if (!FOrderNamesList)
      FOrderNamesList = TkxInterfacedObject::Create<TRemoteableStringlist>(OrderNamesSection);
    remote = FOrderNamesList;
  }
  TStringList lines;
  for (const std::string& line : remote->GetList()) lines.Add(line);
  SetFromCommaText(list, lines.Values(name));
}

std::string TOrderConfig::GetSendOutReport(const std::string& name) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString(SendOutReportsSection, name, "");
}

bool TOrderConfig::IsSendOutReport(const std::string& name, const std::shared_ptr<IHL7CE>& code) {
  TStringList lines;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSectionValues(SendOutReportsSection, lines);
  }
  const std::string text = lines.Values(name);
  if (text.empty() || !code) return false;
  // A decoder's items share one view object, so each is compared as it is read.
  const IHL7CEListPtr stored = TextToCEList(text);
  for (int32_t index = 0; index < stored->GetCount(); ++index)
    if (CEEquals(code.get(), stored->GetItem(index).get())) return true;
  return false;
}

}  // namespace kx
