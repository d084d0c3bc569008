// The access protection of a configuration storage: protected sections and
// keys are refused to remote configuration access, left out of exports and
// kept encrypted at rest by the store.
//
// Thread safe: the lists and the registered tests are kept under the object's
// own lock; tests are called outside it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/StoreIntf.h"
#include "platform/StringList.h"

namespace kx {

class TkxStorageProtection : public TkxInterfacedObject, public virtual IkxStorageProtection {
 public:
  TkxStorageProtection();

  // Raise EHL7AccessException "Access Denied" when the test is true.
  void CheckKeyAccess(const std::string& section, const std::string& key,
                      IkxStorage* storage) override;
  void CheckSectionAccess(const std::string& section, IkxStorage* storage) override;
  void CheckSectionsAccess(const TStringList& sections, IkxStorage* storage) override;
  // A secret's name (IsSecretKeyName), listed (names trimmed, case ignored) or
  // any registered test says so.
  bool IsKeyProtected(const std::string& section, const std::string& key,
                      IkxStorage* storage) override;
  bool IsSectionProtected(const std::string& section, IkxStorage* storage) override;
  void ProtectKey(const std::string& section, const std::string& key) override;
  // A test must be assigned (an empty one fails an assertion).
  void RegisterKeyTest(TKeyTest test) override;
  void ProtectSection(const std::string& section) override;
  void RegisterSectionTest(TSectionTest test) override;

 private:
  std::mutex FLock;
  TStringList FSections;  // sorted, duplicates ignored, case-insensitive
  TStringList FKeys;      // "section=key" lines, likewise
  std::vector<TKeyTest> FKeyTests;
  std::vector<TSectionTest> FSectionTests;
};

// True when a key name says it holds a secret: it contains "password",
// "passphrase", "secret", "token" or "private key" (any case; blanks, "_",
// "-" and "." between the words ignored).
bool IsSecretKeyName(const std::string& key);

// The server shell library's registrations: TkxStorageProtection as
// "IkxStorageProtection" under "ANY" and the helm's shutdown procedures.
void RegisterServerShell();

}  // namespace kx
