// The machine-wide shared store: sections of settings that every server
// program of the machine sees, kept in one INI database file
// (TDISQLite3ThreadsafeIniFile) "OVSharedStore.db3" in the common folder.
// It is the configuration store's storage adapter over that file, so its
// access guard refuses protected items to remote readers and protected keys
// are kept encrypted with the installation key of the common folder.
//
// When the file does not exist yet it is filled once from the machine's
// shared settings file, an INI file whose sections (the first level and,
// written "Parent\Child", the second) become the store's sections. The file
// is built under a temporary name and linked into place, so a failed import
// leaves no store behind and the next start imports again.
//
// Thread safety: every operation may be called from any thread; the INI
// engine serialises writes between threads and processes.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "framework/ServiceIntf.h"
#include "framework/Storage.h"

namespace kx {

// Process-wide settings of the shared store, read when a store is made.
inline constexpr const char* DefaultCommonDirectory = "/var/lib/kestrin/common/";
inline constexpr const char* DefaultSharedSettingsFile = "/etc/kestrin/shared.ini";
inline constexpr const char* SharedStoreFileName = "OVSharedStore.db3";

// The common folder of the machine, with a trailing "/".
void SetCommonDirectory(const std::string& folder);
std::string CommonDirectory();
// The INI file the shared store is first filled from; a missing file fills
// nothing.
void SetSharedSettingsFile(const std::string& fileName);
std::string SharedSettingsFile();

// The sections of names that lie below the prefix: "Routes" of
// "Server\Routes" for the prefix "Server" or "Server\" (also with "/").
void AppendSubSections(const TStrings& sections, const std::string& prefix, TStrings& names);

// Builds the INI database file from the INI source when the file is missing:
// every section, key and value is checked as a write is, in one transaction
// of a temporary file linked into place. Raises on a bad entry or an I/O
// failure, leaving no file.
void ImportSharedSettings(const std::string& databaseFileName, const std::string& sourceFileName);

// IkxSharedStorage over one INI engine, which it owns.
class TSharedStorageAdapter : public TkxInterfacedObject,
                              public TkxStorageInterfaceAdapter,
                              public virtual IkxSharedStorage {
 public:
  explicit TSharedStorageAdapter(std::unique_ptr<TCustomIniFile> engine);

  void ReadSubSections(const std::string& prefix, TStrings& names) override;
};

class TSharedSQLiteStore : public TSharedStorageAdapter {
 public:
  // The machine's store: CommonDirectory() + "OVSharedStore.db3".
  TSharedSQLiteStore();
  explicit TSharedSQLiteStore(const std::string& fileName);
};

// Registers the store for IkxSharedStorage under "ANY" and "TServerFramework".
void RegisterSharedSQLiteStore();
void UnregisterSharedSQLiteStore();

}  // namespace kx
