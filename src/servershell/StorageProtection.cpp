#include "servershell/StorageProtection.h"

#include "core/errors/Exceptions.h"
#include "framework/FrameworkRegistry.h"
#include "platform/SysUtils.h"
#include "servershell/ServerHelm.h"

namespace kx {

namespace {

[[noreturn]] void RaiseAccessDenied() {
  throw EHL7AccessException("Access Denied");
}

std::string PairText(const std::string& section, const std::string& key) {
  // A line break cannot occur in a valid section or key name, so it keeps the
  // two parts of the pair apart.
  return Trim(section) + "\n" + Trim(key);
}

// Parts of key names that always mark a secret, whatever the section and
// whether or not the key was listed: compared with the name folded to lower
// case and without blanks, "_", "-" and ".".
constexpr const char* SecretNameParts[] = {"password", "passphrase", "secret", "token",
                                           "privatekey"};

}  // namespace

bool IsSecretKeyName(const std::string& key) {
  std::string folded;
  for (char c : key) {
    if (c == ' ' || c == '_' || c == '-' || c == '.' || c == '\t') continue;
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const char* part : SecretNameParts)
    if (folded.find(part) != std::string::npos) return true;
  return false;
}

TkxStorageProtection::TkxStorageProtection() {
  for (TStringList* list : {&FSections, &FKeys}) {
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    list->SetCaseSensitive(false);
  }
}

void TkxStorageProtection::CheckKeyAccess(const std::string& section, const std::string& key,
                                          IkxStorage* storage) {
  if (IsKeyProtected(section, key, storage)) RaiseAccessDenied();
}

void TkxStorageProtection::CheckSectionAccess(const std::string& section, IkxStorage* storage) {
  if (IsSectionProtected(section, storage)) RaiseAccessDenied();
}

void TkxStorageProtection::CheckSectionsAccess(const TStringList& sections, IkxStorage* storage) {
  for (int i = 0; i < sections.Count(); ++i) CheckSectionAccess(sections[i], storage);
}

bool TkxStorageProtection::IsKeyProtected(const std::string& section, const std::string& key,
                                          IkxStorage* storage) {
  if (IsSecretKeyName(key)) return true;
  std::vector<TKeyTest> tests;
  {
    std::lock_guard guard(FLock);
    int index = 0;
    if (FKeys.Find(PairText(section, key), index)) return true;
    tests = FKeyTests;
  }
  for (const TKeyTest& test : tests)
    if (test(section, key, storage)) return true;
  return false;
}

bool TkxStorageProtection::IsSectionProtected(const std::string& section, IkxStorage* storage) {
  std::vector<TSectionTest> tests;
  {
    std::lock_guard guard(FLock);
    int index = 0;
    if (FSections.Find(Trim(section), index)) return true;
    tests = FSectionTests;
  }
  for (const TSectionTest& test : tests)
    if (test(section, storage)) return true;
  return false;
}

void TkxStorageProtection::ProtectKey(const std::string& section, const std::string& key) {
  std::lock_guard guard(FLock);
  FKeys.Add(PairText(section, key));
}

void TkxStorageProtection::RegisterKeyTest(TKeyTest test) {
  Assert(static_cast<bool>(test), "", "lib\\core\\kxStorageProtection", 0);
  std::lock_guard guard(FLock);
  FKeyTests.push_back(std::move(test));
}

void TkxStorageProtection::ProtectSection(const std::string& section) {
  std::lock_guard guard(FLock);
  FSections.Add(Trim(section));
}

void TkxStorageProtection::RegisterSectionTest(TSectionTest test) {
  Assert(static_cast<bool>(test), "", "lib\\core\\kxStorageProtection", 0);
  std::lock_guard guard(FLock);
  FSectionTests.push_back(std::move(test));
}

void RegisterServerShell() {
  RegistrarRegister<IkxStorageProtection, TkxStorageProtection>("ANY");
  RegisterServerHelm();
}

}  // namespace kx
