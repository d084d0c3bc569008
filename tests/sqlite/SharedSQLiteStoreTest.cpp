// The machine-wide shared store in a private common folder: the first-start
// import from the shared settings file (read back with sqlite3), its retry
// after a failed import, sub-section listing, observers and the registrar.
#include "sqlite/SharedSQLiteStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "core/object/ObserverPattern.h"
#include "framework/FrameworkTestSupport.h"
#include "platform/Files.h"
#include "platform/StringList.h"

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

}  // namespace
}  // namespace kx::test
