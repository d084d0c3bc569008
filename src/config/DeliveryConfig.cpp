#include "config/ConfigAreaClasses.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

namespace {

constexpr const char* ZentaroForwardingSection = "ZENTARO_FORWARDING";
constexpr const char* VoskelClientsSection = "VOSKEL_CLIENTS";

}  // namespace

void TDeliveryConfig::AddDeliveryReportUser(const std::shared_ptr<IHL7XCN>& provider) {
  IHL7ValueTextsPtr texts = HL7ValueTexts();
  const std::string id = provider ? texts->XCNIDNumber(provider) : std::string();
  if (!texts->IsProviderNumberKind(id)) return;
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  const std::shared_ptr<IHL7XCNList> users =
      texts->XCNListFromText(storage->ReadString("DELIVERY_REPORTS", "USERSFORREPORT", ""));
  if (texts->XCNListHasID(users, id)) return;
  texts->XCNListAdd(users, provider);
  storage->WriteString("DELIVERY_REPORTS", "USERSFORREPORT", texts->XCNListText(users));
}

void TDeliveryConfig::GetZentaroForwarding(TStrings& lines) {
  TStringList values;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSectionValues(ZentaroForwardingSection, values);
  }
  lines.AddStrings(values);
}

void TDeliveryConfig::SetZentaroForwarding(const TStrings& lines) {
  WriteValues(ZentaroForwardingSection, lines);
}

void TDeliveryConfig::GetVoskelClients(TStrings& names) {
  TStringList keys;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSection(VoskelClientsSection, keys);
  }
  names.AddStrings(keys);
}

void TDeliveryConfig::SetVoskelClients(const TStrings& names) {
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  storage->EraseSection(VoskelClientsSection);
  for (int i = 0; i < names.Count(); ++i)
    storage->WriteString(VoskelClientsSection, names[i], "CHECK");
}

bool TDeliveryConfig::IsVoskelClient(const std::string& name) {
  auto guard = AcquireReadLock();
  return MainStorage()->ValueExists(VoskelClientsSection, name);
}

std::shared_ptr<IHL7XCNList> TDeliveryConfig::GetUserList(const std::string& section) {
  std::shared_ptr<IHL7XCNList> list = HL7ValueTexts()->XCNListFromText("");
  GetUserListForKey(section, list);
  return list;
}

void TDeliveryConfig::GetUserListForKey(const std::string& section,
                                        const std::shared_ptr<IHL7XCNList>& list) {
  Assert(list != nullptr, "Nil XCNList passed to Getuserllist for key", __FILE__, __LINE__);
  TStringList lines;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSectionValues(section, lines);
  }
  IHL7ValueTextsPtr texts = HL7ValueTexts();
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string value = lines.ValueFromIndex(i);
    const size_t caret = value.find('^');
    texts->XCNListAdd(
        list, texts->NewXCN(lines.Names(i), value.substr(0, caret),
                            caret == std::string::npos ? std::string() : value.substr(caret + 1)));
  }
}

}  // namespace kx
