#include "core/object/Registrar.h"

#include <algorithm>
#include <mutex>

#include "core/object/CreationLock.h"
#include "platform/SysUtils.h"

namespace kx {

namespace registrar_detail {

constexpr char UnitKxInterface[] = "lib\\core\\kxInterface";

std::string ModeOfEntry(const std::string& text) {
  return text.substr(0, text.find('='));
}
std::string ClassOfEntry(const std::string& text) {
  const size_t at = text.find('=');
  return at == std::string::npos ? std::string() : text.substr(at + 1);
}

}  // namespace registrar_detail

TkxRegistrar& Registrar() {
  static TkxRegistrar registrar{TkxRegistrar::TPasskey{}};
  return registrar;
}

// Frame_CS is made first, so that it outlives the registrar at program end.
TkxRegistrar::TkxRegistrar(TPasskey) {
  Frame_CS();
}

TkxRegistrar::~TkxRegistrar() = default;

// ---- class factories -------------------------------------------------------------------

void TkxRegistrar::RegisterClassFactory(const std::string& className, TkxClassFactory factory) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  FFactories[UpperCase(className)] = std::move(factory);
}

void TkxRegistrar::UnregisterClassFactory(const std::string& className) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  FFactories.erase(UpperCase(className));
}

TkxClassFactory TkxRegistrar::FindClassFactory(const std::string& className) const {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  auto it = FFactories.find(UpperCase(className));
  return it == FFactories.end() ? TkxClassFactory() : it->second;
}

// ---- registry ---------------------------------------------------------------------------

std::vector<TkxRegistrar::TEntry> TkxRegistrar::Lookup(const std::string& upperInterface,
                                                       const std::string& upperMode) const {
  using registrar_detail::ModeOfEntry;
  std::vector<TEntry> result;
  auto known = FRegistry.find(upperInterface);
  if (known == FRegistry.end()) return result;
  const auto hasMode = [&](const std::string& mode) {
    return std::any_of(known->second.begin(), known->second.end(),
                       [&](const TEntry& e) { return SameText(ModeOfEntry(e.Text), mode); });
  };
  const std::string mode = hasMode(upperMode) ? upperMode : std::string("ANY");
  for (const TEntry& entry : known->second)
    if (SameText(ModeOfEntry(entry.Text), mode)) result.push_back(entry);
  return result;
}

IInterfacePtr TkxRegistrar::CreateInstance(const TEntry& entry) {
  const std::string className = registrar_detail::ClassOfEntry(entry.Text);
  if (entry.Kind != okComponent && entry.Kind != okInterfacedObject)
    RaiseAssertion("This is no longer supported", registrar_detail::UnitKxInterface, __LINE__);
  TkxClassFactory factory;
  auto it = FFactories.find(UpperCase(className));
  if (it != FFactories.end()) factory = it->second;
  if (!factory)
    RaiseAssertion("Class " + className + " Not found", registrar_detail::UnitKxInterface,
                   __LINE__);
  return factory();
}

IInterfacePtr TkxRegistrar::CreateWrapped(const std::string& upperInterface, const TEntry& entry) {
  try {
    return CreateInstance(entry);
  } catch (const std::exception& e) {
    throw Exception(" Error creating " + upperInterface + ": " + ExceptionMessage(e));
  }
}

IInterfacePtr TkxRegistrar::GetObject(const std::string& interfaceName, const std::string& mode,
                                      bool cache) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  const std::string upperInterface = UpperCase(interfaceName);
  const std::string upperMode = UpperCase(mode);
  const std::string cacheName = upperInterface + ":" + upperMode;
  if (auto cached = FCache.find(cacheName); cached != FCache.end() && !cached->second.empty())
    return cached->second.front();
  IInterfacePtr result;
  const std::vector<TEntry> entries = Lookup(upperInterface, upperMode);
  if (!entries.empty()) result = CreateWrapped(upperInterface, entries.front());
  if (cache) FCache[cacheName] = {result};
  return result;
}

std::vector<IInterfacePtr> TkxRegistrar::GetObjectList(const std::string& interfaceName,
                                                       const std::string& mode, bool cache) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  const std::string upperInterface = UpperCase(interfaceName);
  const std::string upperMode = UpperCase(mode);
  const std::string cacheName = upperInterface + ":" + upperMode;
  std::vector<IInterfacePtr> result;
  if (auto cached = FCache.find(cacheName); cached != FCache.end())
    result.insert(result.end(), cached->second.begin(), cached->second.end());
  if (!result.empty()) return result;
  for (const TEntry& entry : Lookup(upperInterface, upperMode))
    result.push_back(CreateWrapped(upperInterface, entry));
  if (cache) {
    auto& list = FCache[cacheName];
    list.insert(list.end(), result.begin(), result.end());
  }
  return result;
}

bool TkxRegistrar::IsRegistered(const std::string& interfaceName, const std::string& mode) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  return !Lookup(UpperCase(interfaceName), UpperCase(mode)).empty();
}

void TkxRegistrar::RegisterObject(const std::string& interfaceName, const std::string& className,
                                  uint8_t kind, const std::string& mode) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  TKnownObject& known = FRegistry[UpperCase(interfaceName)];
  TEntry entry{UpperCase(mode) + "=" + className, kind};
  auto at = std::lower_bound(
      known.begin(), known.end(), entry,
      [](const TEntry& a, const TEntry& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
  if (at != known.end() && AnsiCompareText(at->Text, entry.Text) == 0) return;
  known.insert(at, std::move(entry));
}

void TkxRegistrar::UnregisterObject(const std::string& interfaceName, const std::string& className,
                                    uint8_t kind, const std::string& mode) {
  std::vector<IInterfacePtr> dropped;
  {
    std::lock_guard<std::recursive_mutex> lock(Frame_CS());
    const std::string upperInterface = UpperCase(interfaceName);
    if (auto cached = FCache.find(upperInterface + ":" + UpperCase(mode)); cached != FCache.end()) {
      dropped.swap(cached->second);
      FCache.erase(cached);
    }
    TKnownObject& known = FRegistry[upperInterface];
    const std::string text = UpperCase(mode) + "=" + className;
    auto at = std::find_if(known.begin(), known.end(),
                           [&](const TEntry& e) { return AnsiCompareText(e.Text, text) == 0; });
    if (at == known.end())
      throw Exception(
          Format("RemoveObject failed. Cannot find class/mode pair. ClassName=\"%s\", Mode=\"%s\"",
                 {className, mode}));
    known.erase(at);
  }
  // The dropped instances are released outside Frame_CS: their destructors
  // may take locks of their own.
}

std::string TkxRegistrar::Mode() const {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  return FMode.empty() ? std::string("RUNTIME") : FMode;
}

void TkxRegistrar::SetMode(const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  FMode = value;
}

std::string TkxRegistrar::Country() const {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  return FCountry;
}

void TkxRegistrar::SetCountry(const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  FCountry = value;
}

void TkxRegistrar::ClearCache() {
  std::map<std::string, std::vector<IInterfacePtr>> dropped;
  {
    std::lock_guard<std::recursive_mutex> lock(Frame_CS());
    dropped.swap(FCache);
  }
}

// ---- saved state ---------------------------------------------------------------------

struct TkxRegistrar::TState {
  std::map<std::string, TKnownObject> Registry;
  std::map<std::string, TkxClassFactory> Factories;
  std::string Mode;
  std::string Country;
  int32_t SecurityLevel;
};

std::shared_ptr<const TkxRegistrar::TState> TkxRegistrar::SaveState() const {
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  return std::make_shared<const TState>(
      TState{FRegistry, FFactories, FMode, FCountry, FSecurityLevel});
}

void TkxRegistrar::RestoreState(const TState& state) {
  std::map<std::string, std::vector<IInterfacePtr>> dropped;  // freed outside the lock
  std::lock_guard<std::recursive_mutex> lock(Frame_CS());
  FRegistry = state.Registry;
  FFactories = state.Factories;
  FMode = state.Mode;
  FCountry = state.Country;
  FSecurityLevel = state.SecurityLevel;
  dropped.swap(FCache);
}

}  // namespace kx
