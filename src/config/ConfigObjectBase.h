// The base of every configuration area, the configuration guards and the
// list helpers the areas share.
//
// An area object keeps no setting values: each read and write goes to the
// framework's store at once, so what one thread, area object or tool writes
// is what the next read answers everywhere.
//
// Thread safety: area objects may be used from any thread. Every read holds
// the read guard, every write the write guard, over the default framework's
// store lock (ISync), which nests. Single reads and writes are atomic through
// the store's engine; a sequence of several is not, unless the caller holds
// AcquireWriteLock() around it.
#pragma once

#include <memory>
#include <string>

#include "config/ConfigRows.h"
#include "core/object/InterfacedObject.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"

namespace kx {

class IFrameworkConfig;
class TStrings;

// A configuration guard held for one access; dropping it ends the bracket.
class IConfigGuard : public virtual IInterface {};
using IConfigGuardPtr = std::shared_ptr<IConfigGuard>;

// The read guard: BeginRead (the store's shared lock) now, EndRead when the
// last reference goes.
IConfigGuardPtr AcquireReadLock();
// The write guard: BeginWrite (the store's exclusive lock) and EndWrite.
IConfigGuardPtr AcquireWriteLock();

// The common name of an X.509 distinguished name: the text after the first
// "CN=" (upper case) up to the next comma; the input when it holds no "CN=".
std::string CommonNameFromDN(const std::string& distinguishedName);

class TConfigObjectBase : public TkxInterfacedObject {
 public:
  // Raises EAssertionFailed "Assertion failure" for an empty framework.
  explicit TConfigObjectBase(IFrameworkPtr framework);

  const IFrameworkPtr& Framework() const { return FFramework; }
  // The configuration root of this object's framework (one area reaching
  // another).
  std::shared_ptr<IFrameworkConfig> FrameworkConfig() const;
  char PathDelimiter() const;
  // The path with the framework's delimiter appended unless it ends with it;
  // an empty path stays empty.
  std::string IncludeTrailingDelimiter(const std::string& path) const;
  // The framework's main folder (with its delimiter) followed by the word and,
  // with the flag, the delimiter again: the computed folder defaults.
  std::string MainFolderWith(const std::string& word, bool trailingDelimiter = true) const;

  // Appends the value part of every name=value line of the section of the
  // main storage (the text after the first "=", empty without one).
  void ReadSection(const std::string& section, TStrings& list);
  // Replaces the section by one key per line: <section>_0, <section>_1, ...
  void WriteList(const std::string& section, const TStrings& lines);
  // Replaces the section by the name=value lines.
  void WriteValues(const std::string& section, const TStrings& lines);

 protected:
  IkxStoragePtr MainStorage() const;
  IkxStoragePtr UserStorage() const;
  // The machine-wide shared store; raises "Nothing to implement Shared
  // Storage" where none is registered.
  IkxStoragePtr SharedStorage() const;

 private:
  IFrameworkPtr FFramework;
};

}  // namespace kx
