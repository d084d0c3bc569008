#include "db/DbAccounts.h"

#include <sys/random.h>

#include <cerrno>

#include "db/DbSettings.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"
#include "platform/Exception.h"

namespace kx {

namespace {

constexpr size_t PasswordLength = 24;

const TSetting<TSettingString>& PasswordSetting(TDatabaseAccount account) {
  switch (account) {
    case TDatabaseAccount::Engine:
      return settings::EnginePasswordSetting;
    case TDatabaseAccount::Administrator:
      return settings::DBAPasswordSetting;
    case TDatabaseAccount::Application:
      return settings::AppPasswordSetting;
  }
  throw EAssertionFailed("Unknown database account");
}

}  // namespace

const char* DatabaseAccountName(TDatabaseAccount account) {
  switch (account) {
    case TDatabaseAccount::Engine:
      return "SYSDBA";
    case TDatabaseAccount::Administrator:
      return "ORVANEDBA";
    case TDatabaseAccount::Application:
      return "ORVANEAPP";
  }
  return "";
}

std::string GeneratePassword(size_t length) {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned AlphabetSize = sizeof Alphabet - 1;  // 62
  std::string password;
  while (password.size() < length) {
    unsigned char bytes[64];
    const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EOSError("No random bytes for a password", errno);
    }
    for (ssize_t i = 0; i < got && password.size() < length; ++i)
      // Bytes of 248 and above are dropped, so that every letter is as likely.
      if (bytes[i] < 248) password.push_back(Alphabet[bytes[i] % AlphabetSize]);
  }
  return password;
}

std::string DatabaseAccountPassword(TDatabaseAccount account) {
  const TSetting<TSettingString>& setting = PasswordSetting(account);
  const IFrameworkPtr framework = GetFramework();
  const IkxStoragePtr storage = framework->Storage();
  TStoreWriteLock guard(*framework->Store());
  std::string password = ReadSetting(*storage, setting);
  if (password.empty()) {
    password = GeneratePassword(PasswordLength);
    WriteSetting(*storage, setting, password);
    storage->UpdateFile();
  }
  return password;
}

void EnsureDatabaseAccountPasswords() {
  for (const auto account :
       {TDatabaseAccount::Engine, TDatabaseAccount::Administrator, TDatabaseAccount::Application})
    DatabaseAccountPassword(account);
}

}  // namespace kx
