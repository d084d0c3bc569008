#include "core/object/Registrar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "support/Exceptions.h"
#include "support/RegistrarState.h"

namespace kx::registrar_test {

class IService : public virtual IInterface {
 public:
  virtual std::string Which() = 0;
};

std::atomic<int> gCreated{0};

class TServiceAlpha : public TkxInterfacedObject, public virtual IService {
 public:
  TServiceAlpha() { ++gCreated; }
  std::string Which() override { return "alpha"; }
};

class TServiceBeta : public TkxInterfacedObject, public virtual IService {
 public:
  TServiceBeta() { ++gCreated; }
  std::string Which() override { return "beta"; }
};

class TServiceComponent : public TInterfacedComponent, public virtual IService {
 public:
  std::string Which() override { return "component"; }
};

class TFailing : public TkxInterfacedObject, public virtual IService {
 public:
  TFailing() { throw EInvalidOperation("no database"); }
  std::string Which() override { return "never"; }
};

// Each test uses interface names of its own: the registrar is one per process.
// What a test registers and caches is taken back after it, so that it finds the
// registrar as it expects also when it runs again in the same process.
class RegistrarTest : public ::testing::Test {
 protected:
  test::TScopedRegistrarState FRestoreRegistrar;

  static void SetUpTestSuite() {
    Registrar().RegisterInterfacedClass<TServiceAlpha>("TServiceAlpha");
    Registrar().RegisterInterfacedClass<TServiceBeta>("TServiceBeta");
    Registrar().RegisterComponentClass<TServiceComponent>("TServiceComponent");
    Registrar().RegisterInterfacedClass<TFailing>("TFailing");
  }
  static std::string Which(const IInterfacePtr& object) {
    auto service = Supports<IService>(object);
    return service ? service->Which() : std::string("<none>");
  }
};

TEST_F(RegistrarTest, ModeFallsBackToAny) {
  TkxRegistrar& registrar = Registrar();
  registrar.RegisterObject("IRegAnyOnly", "TServiceAlpha", okInterfacedObject, "ANY");
  EXPECT_EQ(Which(registrar.GetObject("IRegAnyOnly", "RUNTIME", false)), "alpha");
  EXPECT_EQ(Which(registrar.GetObject("iregANYonly", "design", false)), "alpha");

  registrar.RegisterObject("IRegRuntime", "TServiceBeta", okInterfacedObject, "Runtime");
  EXPECT_EQ(Which(registrar.GetObject("IRegRuntime", "RUNTIME", false)), "beta");
  EXPECT_EQ(registrar.GetObject("IRegRuntime", "DESIGN", false), nullptr);
  EXPECT_FALSE(registrar.IsRegistered("IRegRuntime", "DESIGN"));
  registrar.RegisterObject("IRegRuntime", "TServiceAlpha", okInterfacedObject, "ANY");
  EXPECT_EQ(Which(registrar.GetObject("IRegRuntime", "DESIGN", false)), "alpha");
  EXPECT_EQ(Which(registrar.GetObject("IRegRuntime", "RUNTIME", false)), "beta");
  EXPECT_FALSE(registrar.IsRegistered("IRegNobody", "ANY"));
}

TEST_F(RegistrarTest, EntriesComeInSortedOrder) {
  TkxRegistrar& registrar = Registrar();
  // Registered beta first: the entry text "MULTI=TServiceAlpha" sorts first.
  registrar.RegisterObject("IRegTwo", "TServiceBeta", okInterfacedObject, "MULTI");
  registrar.RegisterObject("IRegTwo", "TServiceAlpha", okInterfacedObject, "MULTI");
  registrar.RegisterObject("IRegTwo", "TServiceAlpha", okInterfacedObject,
                           "multi");  // the same entry again
  EXPECT_EQ(Which(registrar.GetObject("IRegTwo", "MULTI", false)), "alpha");
  const auto all = registrar.GetObjectList("IRegTwo", "MULTI", false);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(Which(all[0]), "alpha");
  EXPECT_EQ(Which(all[1]), "beta");
}

TEST_F(RegistrarTest, CacheKeepsInstancesUntilCleared) {
  TkxRegistrar& registrar = Registrar();
  registrar.RegisterObject("IRegCached", "TServiceAlpha", okInterfacedObject, "ANY");
  const int before = gCreated.load();
  IInterfacePtr first = registrar.GetObject("IRegCached", "ANY", true);
  IInterfacePtr second = registrar.GetObject("ireGcached", "any", true);
  EXPECT_EQ(first, second);
  EXPECT_EQ(gCreated.load(), before + 1);
  // Without cache a new instance every time.
  EXPECT_NE(registrar.GetObject("IRegCached", "OTHER", false), first);

  // An unregistered interface is cached as empty until the cache is cleared.
  EXPECT_EQ(registrar.GetObject("IRegLate", "ANY", true), nullptr);
  registrar.RegisterObject("IRegLate", "TServiceBeta", okInterfacedObject, "ANY");
  EXPECT_EQ(registrar.GetObject("IRegLate", "ANY", true), nullptr);
  registrar.ClearCache();
  EXPECT_EQ(Which(registrar.GetObject("IRegLate", "ANY", true)), "beta");
  EXPECT_NE(registrar.GetObject("IRegCached", "ANY", true), first);
}

TEST_F(RegistrarTest, ListsAreCachedAsAWhole) {
  TkxRegistrar& registrar = Registrar();
  registrar.RegisterObject("IRegList", "TServiceAlpha", okInterfacedObject, "ANY");
  registrar.RegisterObject("IRegList", "TServiceComponent", okComponent, "ANY");
  const auto first = registrar.GetObjectList("IRegList", "ANY", true);
  const auto second = registrar.GetObjectList("IRegList", "ANY", true);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Which(first[0]), "alpha");
  EXPECT_EQ(Which(first[1]), "component");
  EXPECT_TRUE(registrar.GetObjectList("IRegNoList", "ANY", true).empty());
}

TEST_F(RegistrarTest, UnregisterDropsEntryAndCache) {
  TkxRegistrar& registrar = Registrar();
  registrar.RegisterObject("IRegGone", "TServiceAlpha", okInterfacedObject, "ANY");
  IInterfacePtr cached = registrar.GetObject("IRegGone", "ANY", true);
  ASSERT_TRUE(cached);
  registrar.UnregisterObject("IRegGone", "TServiceAlpha", okInterfacedObject, "any");
  EXPECT_EQ(registrar.GetObject("IRegGone", "ANY", true), nullptr);
  EXPECT_EQ(test::MessageOf<Exception>([&] {
              registrar.UnregisterObject("IRegGone", "TServiceAlpha", okInterfacedObject, "ANY");
            }),
            "RemoveObject failed. Cannot find class/mode pair. ClassName=\"TServiceAlpha\", "
            "Mode=\"ANY\"");
}

TEST_F(RegistrarTest, RestoredStateForgetsLaterRegistrationsModeAndCache) {
  TkxRegistrar& registrar = Registrar();
  registrar.RegisterObject("IRegKept", "TServiceAlpha", okInterfacedObject, "ANY");
  const std::string mode = registrar.Mode();
  const std::string country = registrar.Country();
  const auto saved = registrar.SaveState();

  registrar.RegisterObject("IRegKept", "TServiceBeta", okInterfacedObject, "ANY");
  registrar.RegisterObject("IRegAfter", "TServiceBeta", okInterfacedObject, "ANY");
  registrar.RegisterInterfacedClass<TServiceBeta>("TServiceLate");
  registrar.SetMode("DESIGN");
  registrar.SetCountry("NZL");
  ASSERT_EQ(registrar.GetObjectList("IRegKept", "ANY", false).size(), 2u);
  const IInterfacePtr cached = registrar.GetObject("IRegKept", "ANY", true);

  registrar.RestoreState(*saved);
  EXPECT_FALSE(registrar.IsRegistered("IRegAfter", "ANY"));
  EXPECT_FALSE(registrar.FindClassFactory("TServiceLate"));
  EXPECT_TRUE(registrar.FindClassFactory("TServiceAlpha")) << "earlier factories stay";
  ASSERT_EQ(registrar.GetObjectList("IRegKept", "ANY", false).size(), 1u);
  EXPECT_EQ(Which(registrar.GetObject("IRegKept", "ANY", false)), "alpha");
  EXPECT_NE(registrar.GetObject("IRegKept", "ANY", true), cached) << "the cache was emptied";
  EXPECT_EQ(registrar.Mode(), mode);
  EXPECT_EQ(registrar.Country(), country);
}

TEST_F(RegistrarTest, CreationErrorsAreWrapped) {
  TkxRegistrar& registrar = Registrar();
  struct TCase {
    const char* Interface;
    const char* Class;
    uint8_t Kind;
    const char* Message;
  };
  const TCase cases[] = {
      {"IRegFails", "TFailing", okInterfacedObject, " Error creating IREGFAILS: no database"},
      {"IRegUnknownClass", "TNoSuchClass", okInterfacedObject,
       " Error creating IREGUNKNOWNCLASS: Class TNoSuchClass Not found (lib\\core\\kxInterface, "
       "line "},
      {"IRegOld", "TServiceAlpha", okNoLongerSupported,
       " Error creating IREGOLD: This is no longer supported (lib\\core\\kxInterface, line "},
  };
  for (const TCase& c : cases) {
    registrar.RegisterObject(c.Interface, c.Class, c.Kind, "ANY");
    try {
      registrar.GetObject(c.Interface, "ANY", true);
      ADD_FAILURE() << c.Interface << ": nothing raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind(c.Message, 0), 0u) << e.Message();
    }
    // Nothing was cached: the next call fails the same way.
    EXPECT_THROW(registrar.GetObject(c.Interface, "ANY", true), Exception);
  }
}

TEST_F(RegistrarTest, ModeCountryAndSecurityLevel) {
  TkxRegistrar& registrar = Registrar();
  EXPECT_EQ(registrar.Mode(), "RUNTIME");
  registrar.SetMode("FULL");
  EXPECT_EQ(registrar.Mode(), "FULL");
  registrar.SetMode("");
  EXPECT_EQ(registrar.Mode(), "RUNTIME");
  EXPECT_EQ(registrar.Country(), "AUS");
  EXPECT_EQ(registrar.SecurityLevel(), 0);
}

// A constructor that asks the registrar itself runs under Frame_CS already.
class TNested : public TkxInterfacedObject, public virtual IService {
 public:
  TNested() : FInner(Registrar().GetObject("IRegInner", "ANY", false)) {}
  std::string Which() override { return "nested:" + RegistrarTest_Which(FInner); }
  static std::string RegistrarTest_Which(const IInterfacePtr& p) {
    auto s = Supports<IService>(p);
    return s ? s->Which() : "<none>";
  }

 private:
  IInterfacePtr FInner;
};

TEST_F(RegistrarTest, ConstructorsMayAskTheRegistrar) {
  TkxRegistrar& registrar = Registrar();
  registrar.RegisterInterfacedClass<TNested>("TNested");
  registrar.RegisterObject("IRegInner", "TServiceBeta", okInterfacedObject, "ANY");
  registrar.RegisterObject("IRegOuter", "TNested", okInterfacedObject, "ANY");
  EXPECT_EQ(Which(registrar.GetObject("IRegOuter", "ANY", true)), "nested:beta");
}

}  // namespace kx::registrar_test
