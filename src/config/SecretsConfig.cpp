// The areas whose settings include secrets: the GnuPG passphrases and the
// open LLP listeners' passwords. The store keeps every such key encrypted
// (RegisterProtectedConfigurationKeys registers them); the areas keep the value's own
// form inside that protection: a passphrase as its Base64 text, as older
// stores kept it in clear, a listener password as it is.
#include "config/ConfigAreaClasses.h"
#include "core/digests/Base64.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* GnuPGSection = "GNUPG";

bool IsListenerSection(const std::string& section) {
  return StartsStr(TLLPListenConfig::SectionPrefix, section);
}

}  // namespace

bool IsGnuPGPassphraseKey(const std::string& section, const std::string& key) {
  return SameText(Trim(section), GnuPGSection) && !SameText(key, "DEFAULT_KEY") &&
         !SameText(key, "KEYRING_FOLDER");
}

bool IsListenerPasswordKey(const std::string& section, const std::string& key) {
  // The store finds sections whatever their letter case, so the guard does too.
  const std::string prefix = TLLPListenConfig::SectionPrefix;
  return SameText(section.substr(0, prefix.size()), prefix) && SameText(key, "PASSWORD");
}

std::string TGNUPGConfig::Passphrase(const std::string& keyIdentifier) {
  std::string stored;
  {
    auto guard = AcquireReadLock();
    stored = MainStorage()->ReadString(GnuPGSection, keyIdentifier, "");
  }
  return Base64DecodeToString(stored);
}

void TGNUPGConfig::SetPassphrase(const std::string& keyIdentifier, const std::string& passphrase) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(GnuPGSection, keyIdentifier, Base64Encode(passphrase));
}

void TOpenLLPConfig::DeleteListener(const std::string& sectionName) {
  if (!IsListenerSection(sectionName)) throw Exception("Invalid key");
  auto guard = AcquireWriteLock();
  MainStorage()->EraseSection(sectionName);
}

std::shared_ptr<TLLPListenConfig> TOpenLLPConfig::GetListener(const std::string& sectionName) {
  auto listener = TkxInterfacedObject::Create<TLLPListenConfig>(sectionName);
  auto guard = AcquireReadLock();
  IkxStorage& storage = *MainStorage();
  listener->SetPort(storage.ReadInteger(sectionName, "PORT", 0));
  listener->SetMaxConnections(storage.ReadInteger(sectionName, "MAXCONNECTIONS", 2));
  listener->SetUsername(storage.ReadString(sectionName, "USERNAME", ""));
  listener->SetPassword(storage.ReadString(sectionName, "PASSWORD", ""));
  return listener;
}

int32_t TOpenLLPConfig::GetListenerCount() {
  TStringList names;
  GetListenerNames(names);
  return names.Count();
}

void TOpenLLPConfig::GetListenerNames(TStrings& list) {
  TStringList sections;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSections(sections);
  }
  for (int i = 0; i < sections.Count(); ++i)
    if (IsListenerSection(sections[i])) list.Add(sections[i]);
}

void TOpenLLPConfig::SaveListener(const std::string& sectionName,
                                  const std::shared_ptr<TLLPListenConfig>& listener) {
  Assert(listener != nullptr && IsListenerSection(sectionName), "Assertion failure", __FILE__,
         __LINE__);
  auto guard = AcquireWriteLock();
  IkxStorage& storage = *MainStorage();
  storage.WriteInteger(sectionName, "PORT", listener->Port());
  storage.WriteInteger(sectionName, "MAXCONNECTIONS", listener->MaxConnections());
  storage.WriteString(sectionName, "USERNAME", listener->Username());
  storage.WriteString(sectionName, "PASSWORD", listener->Password());
}

}  // namespace kx
