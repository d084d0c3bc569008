#include "config/FrameworkConfig.h"

#include <mutex>

#include "config/ConfigAreaClasses.h"
#include "core/object/CreationLock.h"
#include "framework/Frame.h"
#include "platform/Exception.h"

namespace kx {

namespace {

// The configuration unit's creation lock: roots and first-use areas are made
// under it, each at most once.
TkxCreationLock ConfigCreationLock;

class TFrameworkConfig : public TkxInterfacedObject, public virtual IFrameworkConfig {
 public:
  explicit TFrameworkConfig(IFrameworkPtr framework) : FFramework(std::move(framework)) {
    Assert(FFramework != nullptr, "Assertion failure", __FILE__, __LINE__);
#define KX_CONFIG_AREA(Getter, Interface, Class, Made) KX_CONFIG_MAKE_##Made(Getter, Class)
#define KX_CONFIG_AREA_FOR(Getter, Interface, Class, ArgumentType, Argument)
#define KX_CONFIG_MAKE_Root(Getter, Class) \
  F##Getter = TkxInterfacedObject::Create<Class>(FFramework);
#define KX_CONFIG_MAKE_FirstUse(Getter, Class)
#define KX_CONFIG_MAKE_EachCall(Getter, Class)
#include "config/ConfigAreas.def"
  }

#define KX_CONFIG_AREA(Getter, Interface, Class, Made) \
  KX_CONFIG_GET_##Made(Getter, Interface, Class)
#define KX_CONFIG_AREA_FOR(Getter, Interface, Class, ArgumentType, Argument) \
  std::shared_ptr<Interface> Getter(ArgumentType Argument) override {        \
    return TkxInterfacedObject::Create<Class>(FFramework, Argument);         \
  }
#define KX_CONFIG_GET_Root(Getter, Interface, Class) \
  std::shared_ptr<Interface> Getter() override {     \
    return F##Getter;                                \
  }
#define KX_CONFIG_GET_FirstUse(Getter, Interface, Class)                                          \
  std::shared_ptr<Interface> Getter() override {                                                  \
    return KeptService<Interface>(FFieldLock, F##Getter, ConfigCreationLock, [this] {             \
      return std::static_pointer_cast<Interface>(TkxInterfacedObject::Create<Class>(FFramework)); \
    });                                                                                           \
  }
#define KX_CONFIG_GET_EachCall(Getter, Interface, Class)   \
  std::shared_ptr<Interface> Getter() override {           \
    return TkxInterfacedObject::Create<Class>(FFramework); \
  }
#include "config/ConfigAreas.def"

  bool IsServerFrameworkConfig() override {
    return DefaultFrameworkRunning() ? FFramework != GetFramework() : true;
  }
  std::string GetFrameworkName() override {
    return FFramework->GetName();
  }

 private:
  IFrameworkPtr FFramework;
  std::mutex FFieldLock;
#define KX_CONFIG_AREA(Getter, Interface, Class, Made) std::shared_ptr<Interface> F##Getter;
#define KX_CONFIG_AREA_FOR(Getter, Interface, Class, ArgumentType, Argument)
#include "config/ConfigAreas.def"
};

std::mutex RootsLock;
IFrameworkConfigPtr DefaultRoot;
IFrameworkConfigPtr NamedRoot;

IFrameworkConfigPtr CachedRoot(const IFrameworkConfigPtr& field) {
  std::lock_guard guard(RootsLock);
  return field;
}

}  // namespace

IFrameworkConfigPtr GetFrameworkConfig(const IFrameworkPtr& framework) {
  IFrameworkPtr held = framework;
  if (held && DefaultFrameworkRunning() && held == GetFramework()) held.reset();
  if (held && !held->GetName().empty()) return ServerFrameworkConfig(held);
  if (IFrameworkConfigPtr root = CachedRoot(DefaultRoot)) return root;
  TkxCreationLockGuard creation(ConfigCreationLock);
  if (IFrameworkConfigPtr root = CachedRoot(DefaultRoot)) return root;
  IFrameworkConfigPtr made = TkxInterfacedObject::Create<TFrameworkConfig>(GetFramework());
  std::lock_guard guard(RootsLock);
  DefaultRoot = made;
  return made;
}

IFrameworkConfigPtr ServerFrameworkConfig(const IFrameworkPtr& framework) {
  Assert(framework != nullptr, "Framework must be created before call to ServerFrameworkConfig",
         __FILE__, __LINE__);
  const std::string name = framework->GetName();
  auto matching = [&]() -> IFrameworkConfigPtr {
    IFrameworkConfigPtr root = CachedRoot(NamedRoot);
    return root && root->GetFrameworkName() == name ? root : nullptr;
  };
  if (IFrameworkConfigPtr root = matching()) return root;
  TkxCreationLockGuard creation(ConfigCreationLock);
  if (IFrameworkConfigPtr root = matching()) return root;
  IFrameworkConfigPtr made = TkxInterfacedObject::Create<TFrameworkConfig>(framework);
  std::lock_guard guard(RootsLock);
  NamedRoot = made;
  return made;
}

void ReleaseDefaultFrameworkConfig() {
  IFrameworkConfigPtr dropped;
  std::lock_guard guard(RootsLock);
  dropped.swap(DefaultRoot);
}

}  // namespace kx
