// The machine-wide shared store in a private common folder: the first-start
// import from the shared settings file (read back with sqlite3), its retry
// after a failed import, sub-section listing, observers and the registrar.
#include "sqlite/SharedSQLiteStore.h"

#include "sqlite/MobileSharedStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "core/object/ObserverPattern.h"
#include "framework/FrameworkTestSupport.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "sqlite/DISQLite3IniFile.h"

namespace kx::test {
namespace {

class TSharedStoreTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    RegisterSharedSQLiteStore();
    SetCommonDirectory(FFolder + "common");
    SetSharedSettingsFile(FFolder + "shared.ini");
    StartDefaultFramework();
  }
  void TearDown() override {
    TFrameworkFixture::TearDown();
    SetCommonDirectory(DefaultCommonDirectory);
    SetSharedSettingsFile(DefaultSharedSettingsFile);
  }
  std::string StoreFile() { return FFolder + "common/OVSharedStore.db3"; }
  std::string SqliteOf(const std::string& sql) {
    return RunProcess({"sqlite3", "-batch", "-noheader", StoreFile(), sql}, {.MergeErrors = true})
        .Output;
  }
  std::string Listing(const TStringList& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) text += "<" + list[i] + ">";
    return text;
  }
};

constexpr const char* AllValues =
    "SELECT s.SectionName || '|' || k.KeyName || '|' || k.KeyValue FROM Keys k JOIN Sections s "
    "ON s.SectionID = k.SectionID ORDER BY 1;";

TEST_F(TSharedStoreTest, TheFirstStartImportsTheSettingsFileTwoLevelsDeep) {
  WriteText("shared.ini", "[Server]\nPort=8080\n[Server\\Routes]\nLab=10.0.0.5\n");
  auto shared = GetFramework()->SharedStorage();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetFileName(), StoreFile());
  EXPECT_EQ(shared->ReadInteger("Server", "Port", 0), 8080);
  EXPECT_EQ(SqliteOf(AllValues), "Server\\Routes|Lab|10.0.0.5\nServer|Port|8080\n");
  TStringList names;
  shared->ReadSubSections("Server", names);
  // The section named exactly as the prefix lists as an empty name.
  EXPECT_EQ(Listing(names), "<><Routes>");
  // A later start finds the file and imports nothing again.
  WriteText("shared.ini", "[Other]\nKey=1\n");
  TSharedSQLiteStore again(StoreFile());
  EXPECT_FALSE(again.SectionExists("Other"));
}

TEST_F(TSharedStoreTest, AMissingSettingsFileGivesAnEmptyStore) {
  auto shared = GetFramework()->SharedStorage();
  TStringList sections;
  shared->ReadSections(sections);
  EXPECT_EQ(sections.Count(), 0);
  EXPECT_TRUE(FileExists(StoreFile()));
  EXPECT_EQ(SqliteOf("SELECT count(*) FROM Keys;"), "0\n");
}

// A bad entry fails the whole import: no store file and no temporary file stay
// behind, and the next start imports the mended file.
TEST_F(TSharedStoreTest, AFailedImportLeavesNoStoreAndIsRetried) {
  WriteText("shared.ini", "[Server]\nPort=8080\nBad=a\x01z\n");
  EXPECT_THROW(GetFramework()->SharedStorage(), Exception);
  EXPECT_FALSE(FileExists(StoreFile()));
  std::string left;
  for (const auto& entry : std::filesystem::directory_iterator(FFolder + "common/"))
    left += entry.path().filename().string() + " ";
  EXPECT_EQ(left, "");
  WriteText("shared.ini", "[Server]\nPort=8080\n");
  TSharedSQLiteStore store(StoreFile());
  EXPECT_EQ(store.ReadString("Server", "Port", ""), "8080");
  EXPECT_EQ(SqliteOf(AllValues), "Server|Port|8080\n");
}

TEST(SharedSubSections, NamesBelowThePrefix) {
  struct TCase {
    const char* Prefix;
    const char* Expected;
  };
  const TCase cases[] = {
      {"Server", "<><Routes><Routes\\Lab><A>"},
      {"Server\\", "<Routes><Routes\\Lab>"},
      {"Server/", "<A>"},
      {"server", ""},  // letter case counts
      {"", ""},
  };
  TStringList sections;
  for (const char* s : {"Server", "Server\\Routes", "Server\\Routes\\Lab", "Server/A", "Other"})
    sections.Add(s);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Prefix);
    TStringList names;
    names.Add("kept");
    AppendSubSections(sections, c.Prefix, names);
    names.Delete(0);
    std::string text;
    for (int i = 0; i < names.Count(); ++i) text += "<" + names[i] + ">";
    EXPECT_EQ(text, c.Expected);
  }
}

std::atomic<int> Notified{0};

TEST_F(TSharedStoreTest, UpdateFileOnlyNotifiesTheObservers) {
  auto shared = GetFramework()->SharedStorage();
  shared->WriteFloat("Rates", "Tax", 0.125);
  EXPECT_DOUBLE_EQ(shared->ReadFloat("Rates", "Tax", 0), 0.125);
  const std::string before = SqliteOf(AllValues);
  Notified = 0;
  shared->GetObservers()->AddProcedure([] { ++Notified; });
  shared->UpdateFile();
  EXPECT_EQ(Notified.load(), 1);
  EXPECT_EQ(SqliteOf(AllValues), before);
}

// The layered store: the machine's files are written here through plain
// stores of their own, the program's through the aggregate.
class TMobileStoreTest : public TSharedStoreTest {
 protected:
  std::string Common() { return FFolder + "common/"; }
  std::string Own() { return FFolder + "kestrintray"; }
  std::unique_ptr<TDISQLite3ThreadsafeIniFile> Machine(const char* name) {
    ForceDirectories(Common());
    return std::make_unique<TDISQLite3ThreadsafeIniFile>(Common() + name);
  }
  std::vector<TLogEntry> StubEntries() {
    std::vector<TLogEntry> found;
    for (const TLogEntry& e : TRecordingLog::Snapshot())
      if (e.Op == "Log" && e.Text.find("stub store in use") != std::string::npos)
        found.push_back(e);
    return found;
  }
};

TEST_F(TMobileStoreTest, ReadsTakeOverrideThenOwnThenDefault) {
  auto defaults = Machine("OV_MobileSharedStore.Defaults.db3");
  auto overrides = Machine("OV_MobileSharedStore.Overrides.db3");
  defaults->WriteString("S", "K", "machine default");
  defaults->WriteString("Only", "Default", "d");
  TMobileSharedSQLiteStoreAggregate store(Own(), Common(), false);
  EXPECT_EQ(store.ReadString("S", "K", "caller"), "machine default");
  EXPECT_EQ(store.ReadString("S", "Missing", "caller"), "caller");
  store.WriteString("S", "K", "own");
  EXPECT_EQ(store.ReadString("S", "K", "caller"), "own");
  overrides->WriteString("S", "K", "");
  // An empty override wins too.
  EXPECT_EQ(store.ReadString("S", "K", "caller"), "");
  overrides->WriteInteger("S", "N", 7);
  store.WriteInteger("S", "N", 3);
  EXPECT_EQ(store.ReadInteger("S", "N", 0), 7);
  EXPECT_TRUE(store.ValueExists("Only", "Default"));
  // Writes and listings are the program's own.
  EXPECT_EQ(defaults->ReadString("S", "K", "none"), "machine default");
  EXPECT_EQ(overrides->ReadString("S", "K", "none"), "");
  TStringList sections;
  store.ReadSections(sections);
  EXPECT_EQ(Listing(sections), "<S>");
  EXPECT_EQ(store.GetFileName(), Own() + ".mshared.db3");
  EXPECT_EQ(RunProcess({"sqlite3", "-batch", Own() + ".mshared.db3", AllValues}).Output,
            "S|K|own\nS|N|3\n");
  EXPECT_TRUE(StubEntries().empty());
}

TEST_F(TMobileStoreTest, MissingMachineFilesAreStubsUnlessForced) {
  {
    TMobileSharedSQLiteStoreAggregate store(Own(), Common(), false);
    EXPECT_EQ(store.ReadString("S", "K", "caller"), "caller");
    store.WriteString("S", "K", "own");
    EXPECT_EQ(store.ReadString("S", "K", "caller"), "own");
  }
  const std::vector<TLogEntry> logged = StubEntries();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].Level, 3);
  EXPECT_EQ(logged[0].Text,
            Common() + "OV_MobileSharedStore.Overrides.db3 does not exist so stub store in use. ");
  EXPECT_EQ(logged[0].Details,
            "To force creation of this file use -use_common_mobile_shared_stores startup "
            "parameter ");
  EXPECT_FALSE(FileExists(Common() + "OV_MobileSharedStore.Defaults.db3"));
  TMobileSharedSQLiteStoreAggregate forced(Own(), Common(), true);
  EXPECT_TRUE(FileExists(Common() + "OV_MobileSharedStore.Defaults.db3"));
  EXPECT_TRUE(FileExists(Common() + "OV_MobileSharedStore.Overrides.db3"));
  EXPECT_EQ(StubEntries().size(), 2u);
}

TEST_F(TMobileStoreTest, TheLegacyFileIsImportedOnceAndRenamed) {
  WriteText("kestrintray.srv", "[Server]\nPort=8080\n");
  {
    TMobileSharedSQLiteStoreAggregate store(Own(), Common(), false);
    EXPECT_EQ(store.ReadInteger("Server", "Port", 0), 8080);
  }
  EXPECT_FALSE(FileExists(Own() + ".srv"));
  EXPECT_TRUE(FileExists(Own() + ".srv.imported"));
  WriteText("kestrintray.srv", "[Server]\nPort=1\n");
  TMobileSharedSQLiteStoreAggregate again(Own(), Common(), false);
  EXPECT_EQ(again.ReadInteger("Server", "Port", 0), 8080);
}

TEST_F(TMobileStoreTest, TheLayeredStoreAnswersTheGeneralTagOnly) {
  // A program that moves between machines registers the layered store
  // instead of the machine-wide one for the general tag.
  UnregisterSharedSQLiteStore();
  RegisterMobileSharedStore();
  const auto general = RegistrarGet<IkxSharedStorage>("ANY", false);
  ASSERT_TRUE(std::dynamic_pointer_cast<TMobileSharedSQLiteStoreAggregate>(general));
  general->WriteString("S", "K", "own value");
  EXPECT_EQ(general->ReadString("S", "K", ""), "own value");
  EXPECT_NE(general->GetFileName().find(".mshared.db3"), std::string::npos)
      << general->GetFileName();
  // The server's tag keeps the machine-wide store where that is registered.
  RegistrarRegister<IkxSharedStorage, TSharedSQLiteStore>("TServerFramework");
  EXPECT_TRUE(std::dynamic_pointer_cast<TSharedSQLiteStore>(
      RegistrarGet<IkxSharedStorage>("TServerFramework", false)));
  UnregisterMobileSharedStore();
  EXPECT_FALSE(RegistrarGet<IkxSharedStorage>("ANY", false));
}

}  // namespace
}  // namespace kx::test
