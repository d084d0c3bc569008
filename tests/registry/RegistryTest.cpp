// Every interface that the program's start-up registers resolves to an object
// of the class registered for it, and each class is registered under its own
// name; the registrar answers what it does not know in its own way.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigSettings.h"
#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/FrameworkSettings.h"
#include "framework/IniDatabaseIntf.h"
#include "framework/LogIntf.h"
#include "framework/NeighbourServicesIntf.h"
#include "framework/SQLPerformanceLogIntf.h"
#include "framework/ServiceIntf.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"
#include "framework/ThreadManagerIntf.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "program/ProgramBody.h"
#include "program/ProgramFixture.h"
#include "program/ProgramSettings.h"
#include "support/TempFolder.h"
#include "transport/HTTPServer.h"

namespace kx::test {
namespace {

struct TRegisteredCase {
  std::string RegistryName;       // what the interface carries
  std::string InterfaceTypeName;  // the interface's own type name
  std::string Mode;
  std::function<IInterfacePtr(const std::string& mode)> Get;
  std::string ExpectedClass;
};

template <RegisteredInterface I>
TRegisteredCase Registered(const char* mode, const char* expectedClass) {
  return {std::string(I::RegistryName), ClassNameOfType(typeid(I)), mode,
          [](const std::string& m) -> IInterfacePtr { return RegistrarGet<I>(m, false); },
          expectedClass};
}

std::string DynamicClassName(const IInterfacePtr& object) {
  if (!object) return "<none>";
  const IInterface& dynamic = *object;
  return ClassNameOfType(typeid(dynamic));
}

class RegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FFolder = new TTempFolder();  // released in TearDownTestSuite
    FTarget = "target=" + FFolder->Path() + "kestrin.ini";
    const char* argv[] = {"kx_registry_tests", FTarget.c_str()};
    SetCommandLine(2, argv);
    RegisterProgramLibraries();
    StartDefaultFramework();
  }
  static void TearDownTestSuite() {
    if (DefaultFrameworkRunning()) StopDefaultFramework();
    FinalizeFrameworkReg();
    delete FFolder;
    FFolder = nullptr;
  }

  static inline TTempFolder* FFolder = nullptr;
  static inline std::string FTarget;
};

TEST_F(RegistryTest, EveryRegisteredInterfaceResolvesToItsClass) {
  const std::vector<TRegisteredCase> cases = {
      Registered<IkxStore>("ANY", "TkxIniStore"),
      Registered<IkxLog>("MULTI", "TMultiLogFramework"),
      Registered<IHttpServerLog>("ANY", "TkxHttpServerWinLog"),
      Registered<IStatusManager>("ANY", "TStatusManager"),
      Registered<IThreadManager>("ANY", "TThreadmanager"),
      Registered<IkxPopup>("ANY", "TkxPopup2"),
      Registered<IkxResource>("ANY", "TdmResource"),
      Registered<IProvideHelp>("ANY", "TkxHTMLHelp"),
      Registered<IPostCode>("RUNTIME", "TkxPostCode"),
      Registered<ISQLPerformanceLog>("ANY", "TSQLPerformanceLog"),
      Registered<IkxStorageProtection>("ANY", "TkxStorageProtection"),
      Registered<IkxIniDatabaseProvider>("ANY", "TSQLiteIniDatabaseProvider"),
      Registered<ITabularResponse>("ANY", "TdmTBR"),
  };
  for (const TRegisteredCase& c : cases) {
    SCOPED_TRACE(c.RegistryName + " / " + c.Mode);
    // The name under which the interface is registered is its own type name.
    EXPECT_EQ(c.RegistryName, c.InterfaceTypeName);
    const IInterfacePtr object = c.Get(c.Mode);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(DynamicClassName(object), c.ExpectedClass);
    // The class is known under the name it carries, so the entry and the class
    // cannot name different things.
    EXPECT_TRUE(Registrar().FindClassFactory(c.ExpectedClass));
  }
}

TEST_F(RegistryTest, TheLogBackEndsAreEveryAnyEntryInRegistryOrder) {
  std::vector<std::string> names;
  for (const IkxLogPtr& log : RegistrarGetList<IkxLog>("ANY", false))
    names.push_back(DynamicClassName(log));
  EXPECT_EQ(names, (std::vector<std::string>{"TkxCSLogFramework", "TkxWinEventLogFramework"}));
}

TEST_F(RegistryTest, AClassIsFoundUnderItsNameInAnyCase) {
  // The thread manager was once registered as "TThreadManager"; names compare
  // without regard to case, so that spelling still finds its factory and entry.
  EXPECT_TRUE(Registrar().FindClassFactory("TThreadManager"));
  EXPECT_TRUE(Registrar().IsRegistered("ithreadmanager", "ANY"));
}

class IRegistryTestUnknown : public virtual IInterface {
 public:
  static constexpr std::string_view RegistryName = "IRegistryTestUnknown";
};

class IRegistryTestBroken : public virtual IInterface {
 public:
  static constexpr std::string_view RegistryName = "IRegistryTestBroken";
};

TEST_F(RegistryTest, AnUnknownInterfaceResolvesToNothingAndABrokenEntryRaises) {
  EXPECT_EQ(RegistrarGet<IRegistryTestUnknown>("ANY", false), nullptr);
  EXPECT_TRUE(RegistrarGetList<IRegistryTestUnknown>("ANY", false).empty());
  EXPECT_FALSE(Registrar().IsRegistered("IRegistryTestUnknown", "ANY"));

  // An entry whose class no library registered: the registrar's creation error.
  Registrar().RegisterObject("IRegistryTestBroken", "TRegistryTestMissing", okInterfacedObject,
                             "ANY");
  try {
    RegistrarGet<IRegistryTestBroken>("ANY", false);
    ADD_FAILURE() << "a broken entry resolved";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind(" Error creating IREGISTRYTESTBROKEN: Class TRegistryTestMissing "
                                "Not found",
                                0),
              0u)
        << e.Message();
  }
  // The failure leaves the entry (and nothing cached) behind.
  EXPECT_TRUE(Registrar().IsRegistered("IRegistryTestBroken", "ANY"));
  Registrar().UnregisterObject("IRegistryTestBroken", "TRegistryTestMissing", okInterfacedObject,
                               "ANY");
  EXPECT_FALSE(Registrar().IsRegistered("IRegistryTestBroken", "ANY"));
}

// ---- settings tables

TEST_F(RegistryTest, EveryKeyHasOneRowInAllTheTables) {
  std::set<std::string> seen;
  for (const TSettingRow& row : settings::AllSettingRows()) {
    const std::string name = UpperCase(row.Section + "/" + row.Key);
    EXPECT_TRUE(seen.insert(name).second) << name << " has two rows";
  }
  EXPECT_GT(seen.count("GENERAL/LOGLEVEL"), 0u);
  EXPECT_GT(seen.count("THREADING/MAXIMUMTHREADS"), 0u);
  EXPECT_GT(seen.count("UPGRADE/PUBLICKEYFILE"), 0u);
}

TEST_F(RegistryTest, TheProtectedRowsAreProtectedInTheRunningStore) {
  IkxStoragePtr storage = GetFramework()->Storage();
  std::set<std::string> protectedRows;
  for (const TSettingRow& row : settings::AllSettingRows()) {
    SCOPED_TRACE(row.Section + "/" + row.Key);
    if (!row.Protected) continue;
    EXPECT_TRUE(storage->IsKeyProtected(row.Section, row.Key));
    protectedRows.insert(row.Section + "/" + row.Key);
  }
  // The configuration's secrets and the database passwords are rows marked protected.
  for (const char* secret :
       {"COMPLIANCE/ZUVA_Password", "PKI/PASSWORD", "VMRCACHE/CouchDbPassword",
        "DEMOGRAPHICS_CONNECTOR/SQL_PASSWORD", "DATABASE/password", "DATABASE/SYSDBA_PASSWORD",
        "DATABASE/DBA_PASSWORD", "DATABASE/APP_PASSWORD"})
    EXPECT_TRUE(protectedRows.count(secret)) << secret << " is not a protected row";
}

TEST_F(RegistryTest, TheStarterConfigurationReadsBackAsEveryDefault) {
  TStringList lines;
  StarterConfiguration(lines);
  IkxStoragePtr storage = GetFramework()->Storage();
  // Secrets the start-up itself made (the generated account passwords) are
  // there before; the starter configuration must neither add nor change one.
  std::map<std::string, std::string> secretsBefore;
  for (const TSettingRow& row : settings::AllSettingRows())
    if (row.Protected)
      secretsBefore[row.Section + "/" + row.Key] =
          storage->ValueExists(row.Section, row.Key) ? storage->ReadString(row.Section, row.Key, "")
                                                     : "<absent>";
  std::string section;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    EXPECT_FALSE(line.empty());
    if (line.front() == '[') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    ASSERT_FALSE(section.empty()) << "a key before its section: " << line;
    storage->WriteString(section, lines.Names(i), lines.ValueFromIndex(i));
  }
  for (const TSettingRow& row : settings::AllSettingRows()) {
    SCOPED_TRACE(row.Section + "/" + row.Key);
    if (row.Protected) {
      const std::string now = storage->ValueExists(row.Section, row.Key)
                                  ? storage->ReadString(row.Section, row.Key, "")
                                  : "<absent>";
      EXPECT_EQ(now, secretsBefore[row.Section + "/" + row.Key]) << "a secret has no starter value";
      continue;
    }
    // Each value reads back through the row's type as the default it stands for.
    switch (row.Type) {
      case TSettingType::stString:
        EXPECT_EQ(storage->ReadString(row.Section, row.Key, "<missing>"), row.Default);
        break;
      case TSettingType::stInteger:
        EXPECT_EQ(storage->ReadInteger(row.Section, row.Key, -12345), StrToInt(row.Default));
        break;
      case TSettingType::stBool:
        EXPECT_EQ(storage->ReadBool(row.Section, row.Key, row.Default != "1"), row.Default == "1");
        break;
    }
  }
  // The typed accessors read the same rows.
  EXPECT_EQ(settings::LogLevel(), llError);
  EXPECT_EQ(settings::ServiceAccount(), "kestrin");
  EXPECT_FALSE(settings::DeveloperMode());
}

}  // namespace
}  // namespace kx::test
