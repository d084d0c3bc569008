#include "config/ConfigAreaClasses.h"
#include "hl7/HL7DefaultHD.h"

namespace kx {

namespace {

constexpr const char* IdentitySection = "MASTER IDENTIFIERS";

std::string Key(const char* prefix, const char* part) {
  return std::string(prefix) + part;
}

}  // namespace

// The identity brackets its own framework's store, not the default one's: it
// may be asked of a setup framework before the server's exists.
void THL7Identity::LoadHD(const char* prefix, IHL7HD& hd) {
  std::shared_ptr<ISync> sync = Framework()->Sync();
  TStoreReadLock lock(sync.get());
  IkxStoragePtr storage = MainStorage();
  if (!storage->ValueExists(IdentitySection, Key(prefix, "_NAMESPACEID"))) return;
  hd.SetNameSpaceID(storage->ReadString(IdentitySection, Key(prefix, "_NAMESPACEID"), ""));
  hd.SetUniversalID(storage->ReadString(IdentitySection, Key(prefix, "_UNIVERSALID"), ""));
  hd.SetUniversalIDType(storage->ReadString(IdentitySection, Key(prefix, "_UNIVERSALID_TYPE"), ""));
}

void THL7Identity::StoreHD(const char* prefix, const std::shared_ptr<IHL7HD>& hd) {
  std::shared_ptr<ISync> sync = Framework()->Sync();
  TStoreWriteLock lock(sync.get());
  IkxStoragePtr storage = MainStorage();
  storage->WriteString(IdentitySection, Key(prefix, "_NAMESPACEID"),
                       hd ? hd->GetNameSpaceID() : "");
  storage->WriteString(IdentitySection, Key(prefix, "_UNIVERSALID"),
                       hd ? hd->GetUniversalID() : "");
  storage->WriteString(IdentitySection, Key(prefix, "_UNIVERSALID_TYPE"),
                       hd ? hd->GetUniversalIDType() : "");
  storage->UpdateFile();
}

std::shared_ptr<IHL7HD> THL7Identity::GetAssigningAuthority() {
  auto hd = TkxInterfacedObject::Create<TDefaultHD>();
  LoadHD("AA", *hd);
  return hd;
}

std::shared_ptr<IHL7HD> THL7Identity::GetAssigningFacility() {
  auto hd = TkxInterfacedObject::Create<TDefaultHD>();
  LoadHD("AF", *hd);
  return hd;
}

void THL7Identity::LoadAssigningAuthority(const std::shared_ptr<IHL7HD>& hd) {
  if (hd) LoadHD("AA", *hd);
}

void THL7Identity::LoadAssigningFacility(const std::shared_ptr<IHL7HD>& hd) {
  if (hd) LoadHD("AF", *hd);
}

void THL7Identity::SetAssigningAuthority(const std::shared_ptr<IHL7HD>& hd) {
  StoreHD("AA", hd);
}

void THL7Identity::SetAssigningFacility(const std::shared_ptr<IHL7HD>& hd) {
  StoreHD("AF", hd);
}

}  // namespace kx
