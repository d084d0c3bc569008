// The INI engines on SQLite files in a temporary folder, read back with the
// sqlite3 program: the schema and its triggers (also on a file of the earlier
// schema), names without case, integers, errors, and the write lock across
// two processes.
#include "sqlite/DISQLite3IniFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "platform/IniFiles.h"
#include "platform/KernelObjects.h"
#include "platform/StringList.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace kx {
namespace {

using test::RunProcess;
using test::TTempFolder;

std::string Sqlite3(const std::string& file, const std::string& sql) {
  return RunProcess({"sqlite3", "-batch", file, sql}).Output;
}

constexpr const char* SchemaObjects =
    "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY 1;";
constexpr const char* ExpectedSchema =
    "index iKeySectionID\ntable Keys\ntable Sections\ntrigger k\ntrigger sd\ntrigger su\n";

struct TEngine {
  const char* Name;
  std::function<std::unique_ptr<TCustomIniFile>(const std::string&)> Open;
};
const TEngine Engines[] = {
    {"thread-safe",
     [](const std::string& f) { return std::make_unique<TDISQLite3ThreadsafeIniFile>(f); }},
    {"memory", [](const std::string& f) { return std::make_unique<TDISQLite3MemIniFile>(f); }},
    {"plain", [](const std::string& f) { return std::make_unique<TDISQLite3IniFile>(f); }},
};

TEST(DISQLite3IniFile, ANewFileGetsTheTablesIndexAndTriggers) {
  for (const TEngine& engine : Engines) {
    SCOPED_TRACE(engine.Name);
    TTempFolder folder;
    const std::string file = folder.File("new.db3");
    auto ini = engine.Open(file);
    ini->WriteString("S", "K", "V");
    EXPECT_EQ(Sqlite3(file, SchemaObjects), ExpectedSchema);
  }
}

TEST(DISQLite3IniFile, AFileOfTheEarlierSchemaIsCompletedOnOpenAndKeepsItsKeys) {
  TTempFolder folder;
  const std::string file = folder.File("old.db3");
  test::CheckedOutput(
      {"sqlite3", "-batch", file,
       "CREATE TABLE Sections (SectionID INTEGER PRIMARY KEY, SectionName TEXT NOT NULL UNIQUE "
       "COLLATE NOCASE); CREATE TABLE Keys (KeyID INTEGER PRIMARY KEY, SectionID INTEGER NOT "
       "NULL, KeyName TEXT NOT NULL COLLATE NOCASE, KeyValue TEXT, UNIQUE (SectionID, KeyName));"
       "INSERT INTO Sections VALUES (1, 'SERVER'); INSERT INTO Keys VALUES (1, 1, 'PORT', "
       "'8000');"});
  {
    TDISQLite3ThreadsafeIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("server", "port", 1), 8000);
  }
  EXPECT_EQ(Sqlite3(file, SchemaObjects), ExpectedSchema);
  // The triggers work on the old rows: the last key takes its section along.
  TDISQLite3ThreadsafeIniFile ini(file);
  ini.DeleteKey("SERVER", "PORT");
  EXPECT_EQ(Sqlite3(file, "SELECT COUNT(*) FROM Sections;"), "0\n");
}

TEST(DISQLite3IniFile, NamesIgnoreCaseAndASectionLivesWhileItHoldsAKey) {
  for (const TEngine& engine : Engines) {
    SCOPED_TRACE(engine.Name);
    TTempFolder folder;
    const std::string file = folder.File("case.db3");
    auto ini = engine.Open(file);
    ini->WriteString("server", "PORT", "1");
    ini->WriteString("SERVER", "Port", "2");
    ini->WriteString("SERVER", "HOST", "h");
    EXPECT_EQ(Sqlite3(file,
                      "SELECT SectionName, KeyName, KeyValue FROM Keys NATURAL JOIN "
                      "Sections ORDER BY KeyID;"),
              "server|PORT|2\nserver|HOST|h\n");
    EXPECT_EQ(ini->ReadString("Server", "port", "?"), "2");
    ini->DeleteKey("SERVER", "port");
    EXPECT_TRUE(ini->SectionExists("server"));
    ini->DeleteKey("SERVER", "host");
    EXPECT_EQ(Sqlite3(file, "SELECT COUNT(*) FROM Sections;"), "0\n");
    EXPECT_FALSE(ini->SectionExists("server"));
    TStringList sections;
    ini->ReadSections(sections);
    EXPECT_EQ(sections.Count(), 0);
    // Erasing a section removes its keys with it (trigger sd).
    ini->WriteString("A", "x", "1");
    ini->WriteString("A", "y", "2");
    ini->EraseSection("a");
    EXPECT_EQ(Sqlite3(file, "SELECT COUNT(*) FROM Keys;"), "0\n");
  }
}

TEST(DISQLite3IniFile, IntegersReadTheDefaultUnlessTheTextIsAnInteger) {
  struct TCase {
    const char* Stored;  // nullptr: no key
    int32_t Expected;
  };
  const TCase cases[] = {{"abc", 7},   {"", 7},      {"12abc", 7}, {"42", 42},
                         {" -3 ", -3}, {"0x1F", 31}, {nullptr, 7}};
  for (const TEngine& engine : Engines) {
    TTempFolder folder;
    const std::string file = folder.File("int.db3");
    {
      TDISQLite3IniFile writer(file);
      for (const TCase& c : cases)
        if (c.Stored) writer.WriteString("S", std::string("k") + c.Stored, c.Stored);
    }
    auto ini = engine.Open(file);
    for (const TCase& c : cases) {
      const std::string key = c.Stored ? std::string("k") + c.Stored : "missing";
      EXPECT_EQ(ini->ReadInteger("S", key, 7), c.Expected) << engine.Name << " " << key;
    }
    // Booleans follow: a non-integer text is the default, not false.
    EXPECT_TRUE(ini->ReadBool("S", "kabc", true)) << engine.Name;
    ini->WriteInteger("S", "n", -12);
    EXPECT_EQ(ini->ReadInteger("S", "n", 0), -12) << engine.Name;
  }
}

TEST(DISQLite3IniFile, ASQLFailureNamesItsCodeAndLeavesNothingBehind) {
  TTempFolder folder;
  const std::string file = folder.File("fail.db3");
  { TDISQLite3ThreadsafeIniFile create(file); }
  test::CheckedOutput({"sqlite3", "-batch", file,
                       "CREATE TRIGGER refuse BEFORE INSERT ON Keys WHEN new.KeyName = 'bad' "
                       "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"});
  TDISQLite3ThreadsafeIniFile ini(file);
  try {
    ini.WriteString("NEW", "bad", "x");
    ADD_FAILURE() << "the write went through";
  } catch (const EDISQLite3IniFileDb& e) {
    EXPECT_EQ(e.Message(), "DISQLite3IniFileDb Error " + std::to_string(SQLITE_CONSTRAINT_TRIGGER) +
                               ": forced failure");
  }
  // The section added before the failing key was rolled back with it.
  EXPECT_EQ(Sqlite3(file, "SELECT COUNT(*) FROM Sections;"), "0\n");
  ini.WriteString("NEW", "good", "y");
  EXPECT_EQ(Sqlite3(file, "SELECT KeyValue FROM Keys;"), "y\n");
}

TEST(DISQLite3IniFile, TheMemoryEngineReadsTheWholeFileAtCreation) {
  TTempFolder folder;
  const std::string file = folder.File("mem.db3");
  {
    TDISQLite3IniFile writer(file);
    writer.WriteString("A", "one", "1");
    writer.WriteString("B", "two", "2");
  }
  TDISQLite3MemIniFile memory(file);
  TDISQLite3IniFile other(file);
  other.WriteString("A", "one", "changed elsewhere");
  EXPECT_EQ(memory.ReadString("A", "one", ""), "1") << "reads come from memory";
  memory.WriteString("B", "three", "3");
  EXPECT_EQ(other.ReadString("B", "three", ""), "3") << "writes reach the file";
  TStringList values;
  memory.ReadSectionValues("B", values);
  ASSERT_EQ(values.Count(), 2);
  EXPECT_EQ(values[0], "two=2");
  EXPECT_EQ(values[1], "three=3");
}

TEST(DISQLite3IniFile, ABulkCopyIsOneTransaction) {
  TTempFolder folder;
  const std::string file = folder.File("bulk.db3");
  TMemIniFile source(std::string{});
  source.WriteString("GENERAL", "LOGLEVEL", "3");
  source.WriteString("SERVER", "PORT", "8000");
  TDISQLite3IniFile target(file);
  target.CopyFrom(source);
  EXPECT_EQ(Sqlite3(file, "SELECT KeyName || '=' || KeyValue FROM Keys ORDER BY KeyID;"),
            "LOGLEVEL=3\nPORT=8000\n");
  test::CheckedOutput({"sqlite3", "-batch", file,
                       "CREATE TRIGGER refuse BEFORE INSERT ON Keys WHEN new.KeyName = 'bad' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"});
  TMemIniFile failing(std::string{});
  failing.WriteString("NEW", "good", "1");
  failing.WriteString("NEW", "bad", "2");
  EXPECT_THROW(target.CopyFrom(failing), EDISQLite3IniFileDb);
  EXPECT_EQ(Sqlite3(file, "SELECT COUNT(*) FROM Sections WHERE SectionName = 'NEW';"), "0\n");
}

TEST(DISQLite3IniFile, TheWriteLockNameDropsCharactersNamesCannotHold) {
  EXPECT_EQ(TDISQLite3ThreadsafeIniFile::WriteLockName("C:\\Srv\\cfg.db3"), "OV_MUTEX_CSrvcfg.db3");
  EXPECT_EQ(TDISQLite3ThreadsafeIniFile::WriteLockName("/a/b<c>|d?*\"e\tf.db3"),
            "OV_MUTEX_abcdef.db3");
}

// A second process holds the file's write lock: a writer here gives up after
// the lock's 5000 ms; once the holder is killed the next write goes through.
TEST(DISQLite3IniFile, AWriterWaitsForTheLockOfAnotherProcess) {
  TTempFolder folder;
  const std::string file = folder.File("locked.db3");
  // The engine is made after the fork: a child would share the parent's lock
  // file description, which no separate process does.
  const std::string lockName = TDISQLite3ThreadsafeIniFile::WriteLockName(file);
  int toParent[2];
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    THandle mutex = CreateMutexObject(true, lockName);
    const char byte = mutex ? 'y' : 'n';
    if (::write(toParent[1], &byte, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  TDISQLite3ThreadsafeIniFile ini(file);
  const auto start = std::chrono::steady_clock::now();
  try {
    ini.WriteString("S", "k", "v");
    ADD_FAILURE() << "the write went through while another process held the lock";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to get write lock");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ini.WriteString("S", "k", "v");
  EXPECT_EQ(Sqlite3(file, "SELECT KeyValue FROM Keys;"), "v\n");
  ::close(toParent[0]);
  ::close(toParent[1]);
}

}  // namespace
}  // namespace kx
