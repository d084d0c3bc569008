#include "config/ConfigObjectBase.h"

#include "config/FrameworkConfig.h"
#include "framework/Frame.h"
#include "framework/ServiceIntf.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

namespace {

// The guards bracket the default framework's store lock whatever framework
// an area belongs to, so that one lock orders every configuration access.
template <bool Exclusive>
class TConfigGuard : public TkxInterfacedObject, public virtual IConfigGuard {
 public:
  TConfigGuard() : FSync(GetFramework()->Sync()), FLock(FSync.get()) {}

 private:
  std::shared_ptr<ISync> FSync;
  TStoreLock<Exclusive> FLock;
};

}  // namespace

IConfigGuardPtr AcquireReadLock() {
  return TkxInterfacedObject::Create<TConfigGuard<false>>();
}

IConfigGuardPtr AcquireWriteLock() {
  return TkxInterfacedObject::Create<TConfigGuard<true>>();
}

std::string CommonNameFromDN(const std::string& distinguishedName) {
  const size_t start = distinguishedName.find("CN=");
  if (start == std::string::npos) return distinguishedName;
  const size_t from = start + 3;
  const size_t comma = distinguishedName.find(',', from);
  return distinguishedName.substr(from,
                                  comma == std::string::npos ? std::string::npos : comma - from);
}

TConfigObjectBase::TConfigObjectBase(IFrameworkPtr framework) : FFramework(std::move(framework)) {
  Assert(FFramework != nullptr, "Assertion failure", __FILE__, __LINE__);
}

std::shared_ptr<IFrameworkConfig> TConfigObjectBase::FrameworkConfig() const {
  return GetFrameworkConfig(FFramework);
}

char TConfigObjectBase::PathDelimiter() const {
  return FFramework->PathDelimiter();
}

std::string TConfigObjectBase::IncludeTrailingDelimiter(const std::string& path) const {
  if (path.empty() || path.back() == PathDelimiter()) return path;
  return path + PathDelimiter();
}

std::string TConfigObjectBase::MainFolderWith(const std::string& word,
                                              bool trailingDelimiter) const {
  const std::string folder = FFramework->MainDirectory() + word;
  return trailingDelimiter ? folder + PathDelimiter() : folder;
}

IkxStoragePtr TConfigObjectBase::MainStorage() const {
  return FFramework->Storage();
}

IkxStoragePtr TConfigObjectBase::UserStorage() const {
  return FFramework->UserStorage();
}

IkxStoragePtr TConfigObjectBase::SharedStorage() const {
  return FFramework->SharedStorage();
}

void TConfigObjectBase::ReadSection(const std::string& section, TStrings& list) {
  auto guard = AcquireReadLock();
  TStringList lines;
  MainStorage()->ReadSectionValues(section, lines);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    const size_t equals = line.find('=');
    list.Add(equals == std::string::npos ? std::string() : line.substr(equals + 1));
  }
}

void TConfigObjectBase::WriteList(const std::string& section, const TStrings& lines) {
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  storage->EraseSection(section);
  for (int i = 0; i < lines.Count(); ++i)
    storage->WriteString(section, section + "_" + std::to_string(i), lines[i]);
}

void TConfigObjectBase::WriteValues(const std::string& section, const TStrings& lines) {
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  storage->EraseSection(section);
  for (int i = 0; i < lines.Count(); ++i)
    storage->WriteString(section, lines.Names(i), lines.ValueFromIndex(i));
}

}  // namespace kx
