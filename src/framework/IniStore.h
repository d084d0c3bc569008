// The configuration store of the running server: SQLite database files of INI
// sections and keys in the main folder — "<exe name>.db3" for the global and
// the counter store, "<user name>.db3" per user — and the one-time import of
// the plain INI files of older versions.
#pragma once

#include <memory>
#include <string>

#include "framework/Storage.h"

namespace kx {

class TkxIniStore : public TkxStorageBase {
 public:
  // main folder + exe name (or the install= program's name) + ".ini"; with the
  // target switch, the switch's value.
  virtual std::string GetMainStoreName();
  // main folder + the user's name + ".ini" ("Default.ini" in design mode or
  // when the name cannot be read).
  virtual std::string GetUserStoreName();

  // The INI file over "<name without extension>.db3". When that database does
  // not exist yet it is built complete under a temporary name and then put in
  // place: the old INI file "name" (when present) is copied into it and
  // renamed to "name.imported", and so is "UserConfiguration.ini" of the same
  // folder (its secret values removed from the renamed copy). Imported copies
  // are left readable by the owner only.
  std::unique_ptr<TCustomIniFile> OpenIniDatabase(const std::string& name);

 protected:
  std::unique_ptr<TCustomIniFile> OpenMainStore() override;
  std::unique_ptr<TCustomIniFile> OpenUserStore() override;
  std::unique_ptr<TCustomIniFile> OpenCounterStore() override;
  // Removes the values of protected keys from the imported main INI file.
  void ScrubLegacyFiles(IkxStorage& global) override;
};

// Registers TkxIniStore as "IkxStore" under "ANY".
void RegisterIniStore();

}  // namespace kx
