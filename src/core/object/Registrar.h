// The registrar: a process-wide table that maps an interface name and a mode
// (an implementation tag such as "ANY", "RUNTIME", "MULTI") to implementing
// class names, creates instances on request and caches them. The framework
// hands out all of its services through it.
//
// Classes are created by name through the class factories registered here
// (names compare without regard to case). Registration is explicit: a library
// registers its class factories and its registry entries from its Register
// function and removes them at shutdown.
//
// Thread safety: every registrar operation runs under Frame_CS (re-entrant),
// including the construction of instances, so a constructor may itself ask
// the registrar. The class factory table is guarded the same way.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/Interface.h"

namespace kx {

// How a registry entry creates its object.
enum TkxObjectKind : uint8_t {
  okNoLongerSupported = 0,  // creating from it fails an assertion
  okComponent = 1,          // a component class (TInterfacedComponent)
  okInterfacedObject = 2,   // a TkxInterfacedObject class
};

// Creates a new instance of a class; answers its IInterface.
using TkxClassFactory = std::function<IInterfacePtr()>;

class TkxRegistrar : public TObject {
 public:
  TkxRegistrar(const TkxRegistrar&) = delete;
  TkxRegistrar& operator=(const TkxRegistrar&) = delete;

  // --- class factories by name (the platform's class registration)
  void RegisterClassFactory(const std::string& className, TkxClassFactory factory);
  void UnregisterClassFactory(const std::string& className);
  // Empty when no factory is registered under the name.
  TkxClassFactory FindClassFactory(const std::string& className) const;
  template <class T>
  void RegisterInterfacedClass(const std::string& className) {
    RegisterClassFactory(className, [] { return IInterfacePtr(TkxInterfacedObject::Create<T>()); });
  }
  template <class T>
  void RegisterComponentClass(const std::string& className) {
    RegisterClassFactory(className,
                         [] { return IInterfacePtr(TInterfacedComponent::Create<T>()); });
  }

  // --- registry
  // The first implementation for the interface and mode (falling back to
  // "ANY"), from the cache when cached; empty when none is registered. With
  // cache, the result (also an empty one) is kept for later calls. A creation
  // error is raised as Exception " Error creating <INTERFACE>: <message>".
  IInterfacePtr GetObject(const std::string& interfaceName, const std::string& mode, bool cache);
  // Every implementation for the interface and mode, in registry order.
  std::vector<IInterfacePtr> GetObjectList(const std::string& interfaceName,
                                           const std::string& mode, bool cache);
  bool IsRegistered(const std::string& interfaceName, const std::string& mode);
  // An identical entry already present is ignored (its kind is kept).
  void RegisterObject(const std::string& interfaceName, const std::string& className, uint8_t kind,
                      const std::string& mode);
  // Drops the cached instances of the interface and mode, then the entry;
  // raises Exception "RemoveObject failed. Cannot find class/mode pair.
  // ClassName="...", Mode="..."" when the entry does not exist.
  void UnregisterObject(const std::string& interfaceName, const std::string& className,
                        uint8_t kind, const std::string& mode);

  // The explicit mode when set, else "RUNTIME" (no designer hosts this program).
  std::string Mode() const;
  void SetMode(const std::string& value);
  std::string Country() const;
  void SetCountry(const std::string& value);
  // Frees every cached instance list.
  void ClearCache();
  int32_t SecurityLevel() const { return FSecurityLevel; }

  // What is registered (entries and class factories) with the mode, country and
  // security level. A caller that must leave the registrar as it found it, such
  // as a test between one test and the next, saves it and restores it later;
  // restoring also empties the cache.
  struct TState;
  [[nodiscard]] std::shared_ptr<const TState> SaveState() const;
  void RestoreState(const TState& state);

 private:
  friend TkxRegistrar& Registrar();
  struct TPasskey {};

 public:
  explicit TkxRegistrar(TPasskey);
  ~TkxRegistrar() override;

 private:
  struct TEntry {
    std::string Text;  // upper-cased mode, "=", class name as registered
    uint8_t Kind;
  };
  using TKnownObject = std::vector<TEntry>;  // sorted by Text without regard to case, no duplicates

  std::vector<TEntry> Lookup(const std::string& upperInterface, const std::string& upperMode) const;
  IInterfacePtr CreateInstance(const TEntry& entry);
  IInterfacePtr CreateWrapped(const std::string& upperInterface, const TEntry& entry);

  std::string FCountry = "AUS";
  std::map<std::string, TKnownObject> FRegistry;  // by upper-cased interface name
  std::string FMode;
  std::map<std::string, std::vector<IInterfacePtr>> FCache;  // "INTERFACE:MODE"
  int32_t FSecurityLevel = 0;
  std::map<std::string, TkxClassFactory> FFactories;  // by upper-cased class name
};

// The one registrar of the process, created on first use.
TkxRegistrar& Registrar();

// ---- typed registry
// An interface the registrar hands out carries the name it is registered under
// beside its IID, so that the name is written once:
//   static constexpr std::string_view RegistryName = "IkxLog";
template <class I>
concept RegisteredInterface = requires {
  { I::RegistryName } -> std::convertible_to<std::string_view>;
};

template <RegisteredInterface I>
std::string RegistryNameOf() {
  return std::string(I::RegistryName);
}

// The name a class is registered under: its own class name, so that the
// registry entry and the class cannot drift apart.
template <class T>
std::string RegisteredClassName() {
  return ClassNameOfType(typeid(T));
}

// Registers T by its class name (as a component when it is one, else as an
// interfaced object) and as an implementation of I under the mode.
template <RegisteredInterface I, class T>
void RegistrarRegister(const std::string& mode) {
  static_assert(std::is_base_of_v<I, T>, "the class must implement the interface");
  TkxRegistrar& registrar = Registrar();
  const std::string className = RegisteredClassName<T>();
  if constexpr (std::is_base_of_v<TInterfacedComponent, T>) {
    registrar.RegisterComponentClass<T>(className);
    registrar.RegisterObject(RegistryNameOf<I>(), className, okComponent, mode);
  } else {
    registrar.RegisterInterfacedClass<T>(className);
    registrar.RegisterObject(RegistryNameOf<I>(), className, okInterfacedObject, mode);
  }
}

// Undoes RegistrarRegister<I, T>(mode); raises as UnregisterObject does.
template <RegisteredInterface I, class T>
void RegistrarUnregister(const std::string& mode) {
  const uint8_t kind =
      std::is_base_of_v<TInterfacedComponent, T> ? okComponent : okInterfacedObject;
  Registrar().UnregisterObject(RegistryNameOf<I>(), RegisteredClassName<T>(), kind, mode);
}

// GetObject for I; empty when nothing is registered (or the object found does
// not support I). Creation errors are raised as GetObject raises them.
template <RegisteredInterface I>
std::shared_ptr<I> RegistrarGet(const std::string& mode, bool cache) {
  return Supports<I>(Registrar().GetObject(RegistryNameOf<I>(), mode, cache));
}

// GetObjectList for I, in registry order; objects that do not support I are
// left out.
template <RegisteredInterface I>
std::vector<std::shared_ptr<I>> RegistrarGetList(const std::string& mode, bool cache) {
  std::vector<std::shared_ptr<I>> result;
  for (const IInterfacePtr& object : Registrar().GetObjectList(RegistryNameOf<I>(), mode, cache))
    if (auto typed = Supports<I>(object)) result.push_back(std::move(typed));
  return result;
}

}  // namespace kx
