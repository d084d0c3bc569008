#include "config/HL7Identity.h"

#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"

namespace kx {

namespace {

constexpr const char* kSection = "MASTER IDENTIFIERS";

void ReadConfiguredHD(const std::string& kind, IHL7HD& hd) {
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  TStoreReadLock lock(framework->Sync().get());
  if (!storage->ValueExists(kSection, kind + "_NAMESPACEID")) return;
  hd.SetNameSpaceID(storage->ReadString(kSection, kind + "_NAMESPACEID", ""));
  hd.SetUniversalID(storage->ReadString(kSection, kind + "_UNIVERSALID", ""));
  hd.SetUniversalIDType(storage->ReadString(kSection, kind + "_UNIVERSALID_TYPE", ""));
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

void THL7Identity::ReadAssigningAuthority(IHL7HD& hd) {
  ReadConfiguredHD("AA", hd);
}

void THL7Identity::ReadAssigningFacility(IHL7HD& hd) {
  ReadConfiguredHD("AF", hd);
}

THDValues THL7Identity::OtherAssigningFacilities() {
  IFrameworkPtr framework = GetFramework();
  std::string text;
  {
    TStoreReadLock lock(framework->Sync().get());
    text = framework->Storage()->ReadString(kSection, "OTHER ASSIGNING FACILITIES", "");
  }
  THDValues facilities;
  if (text.empty()) return facilities;
  for (const std::string& repeat : Split(text, '~')) {
    std::vector<std::string> parts = Split(repeat, '^');
    parts.resize(3);
    if (parts[0].empty() && parts[1].empty() && parts[2].empty()) continue;
    facilities.push_back(TkxInterfacedObject::Create<TDefaultHD>(parts[0], parts[1], parts[2]));
  }
  return facilities;
}

void RegisterHL7Identity() {
  RegistrarRegister<IHL7Identity, THL7Identity>("ANY");
}

}  // namespace kx
