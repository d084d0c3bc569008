// The connection data module on real embedded databases: the registry's
// version gates, finding managers by name, the key blocks (read back by
// isql-fb, across connections and across a killed process), savepoints, the
// transaction guard, update scripts, backup and the administrator account.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "MessageStoreFixture.h"
#include "db/FBServices.h"
#include "db/UIBSQLQuery.h"
#include "server/HL7UIBConnection.h"

namespace kx::test {
namespace {

// Stands for the managers of the catalogue that are not built yet: a
// manager of the row's name that remembers the context lent to it.
class TProbeManager : public THL7_IBX_DM {
 public:
  TProbeManager(const TDataManagerSite& site, const std::string& name) : THL7_IBX_DM(site, name) {}
  THL7ParamObj* Context() const { return ParamObject(); }

 protected:
  int32_t SaveDataset(THL7SrvDataSet&) override { return 0; }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {}
};

// The catalogue with a probe maker in every row (no gate of its own).
std::vector<TDataManagerClass> ProbedCatalogue() {
  std::vector<TDataManagerClass> rows = DataManagerCatalogue();
  std::vector<TDataManagerClass> makers;
  for (const TDataManagerClass& row : rows) {
    const std::string name = row.Datatype;
    makers.push_back({name, TGUID{}, {}, [name](const TDataManagerSite& site) -> IInterfacePtr {
                        return TkxInterfacedObject::Create<TProbeManager>(site, name);
                      }});
  }
  MergeDataManagerClasses(rows, makers);
  return rows;
}

// A copy of the store's schema whose HL7VERSION ends at the version (0: as
// created), with a NOTE table for the transaction tests.
std::string StoreAtVersion(int32_t version) {
  const std::string path = Firebird().NewDatabaseName("connection");
  std::filesystem::copy_file(StoreTemplate(), path);
  std::string script = "CREATE TABLE NOTE (ID INTEGER NOT NULL);\nCOMMIT;\n";
  if (version > 0)
    script += "DELETE FROM HL7VERSION WHERE VERSION > " + std::to_string(version) + ";\nCOMMIT;\n";
  Isql(path, script);
  return path;
}

TConnectionSettings SysdbaOn(const std::string& path) {
  TConnectionSettings settings;
  settings.DatabaseName = path;
  settings.UserName = "SYSDBA";
  return settings;
}

std::shared_ptr<TdmHL7UIBConnection> Open(const std::string& path,
                                          std::vector<TDataManagerClass> rows = {}) {
  return TkxInterfacedObject::Create<TdmHL7UIBConnection>(SysdbaOn(path), std::move(rows));
}

int64_t GeneratorValue(const std::string& path, const std::string& generator) {
  return std::stoll(IsqlValueOf(path, "SELECT GEN_ID(" + generator + ", 0) FROM RDB$DATABASE"));
}

int32_t NoteCount(const std::string& path) {
  return std::stoi(IsqlValueOf(path, "SELECT COUNT(*) FROM NOTE"));
}

void InsertNote(IHL7DBTransaction& connection, int32_t id) {
  auto query = TComponent::Create<TkxUIBSQLQuery>();
  query->SetDatabase(connection.Database());
  query->SQL().SetText("INSERT INTO NOTE (ID) VALUES (:ID)");
  query->GetParam(0).SetAsInteger(id);
  query->ExecSQL("DataManagerConnectionTest.InsertNote");
}

// The store's fixture: a running framework and the schema scripts, so that
// copies of the store's template can be made.
class TConnectionTest : public TMessageStoreTest {};

TEST(DataManagerRegistry, ALaterMakerFillsTheCataloguedRowAndKeepsItsGate) {
  std::vector<TDataManagerClass> table = DataManagerCatalogue();
  const auto indexOf = [&](const std::string& name) {
    for (size_t i = 0; i < table.size(); ++i)
      if (SameText(table[i].Datatype, name)) return static_cast<int>(i);
    return -1;
  };
  const int audit = indexOf("AUDIT");
  ASSERT_GE(audit, 0);
  const size_t catalogued = table.size();
  const auto maker = [](const TDataManagerSite&) -> IInterfacePtr { return nullptr; };
  // A maker under another letter case, then a row that brings only tables.
  MergeDataManagerClasses(table, {{"audit", IHL7DataManager::IID, {}, maker}});
  MergeDataManagerClasses(table, {{"Audit", TGUID{}, {"USRACCESSLOG"}, nullptr}});
  ASSERT_EQ(table.size(), catalogued);
  EXPECT_EQ(indexOf("AUDIT"), audit);
  EXPECT_TRUE(table[audit].Create) << "a row without a maker took the maker away";
  EXPECT_EQ(table[audit].QueryIID, IHL7DataManager::IID);
  EXPECT_EQ(table[audit].Tables, std::vector<std::string>{"USRACCESSLOG"});
  EXPECT_EQ(table[audit].EffectiveGate().MinVersion, 49);
  EXPECT_FALSE(table[audit].EffectiveGate().Holds(48));

  // A name the catalogue does not list goes to the end, made always; a row
  // that brings a gate of its own sets it.
  MergeDataManagerClasses(table, {{"USR_SMS", TGUID{}, {}, maker}});
  ASSERT_EQ(table.size(), catalogued + 1);
  EXPECT_EQ(table.back().Datatype, "USR_SMS");
  EXPECT_TRUE(table.back().EffectiveGate().Holds(0));
  MergeDataManagerClasses(table, {{"USR_SMS", TGUID{}, {}, nullptr, TDataManagerGate{90, -1}}});
  EXPECT_FALSE(table.back().EffectiveGate().Holds(89));

  // The process's registry starts from the same catalogue.
  const std::vector<TDataManagerClass> registered = DataManagerClasses();
  ASSERT_GE(registered.size(), catalogued);
  EXPECT_EQ(registered[audit].Datatype, "AUDIT");
  EXPECT_EQ(registered[audit].EffectiveGate().MinVersion, 49);
}

TEST_F(TConnectionTest, TheDatabaseVersionGatesTheManagers) {
  struct TCase {
    int32_t Version;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  };
  const std::vector<TCase> cases = {
      {44, {"HL7PID", "HL7UTIL"}, {"USR_INTENT", "AUDIT"}},
      {48, {"USR_INTENT", "HL7PID"}, {"AUDIT", "SMD_IN", "HL7FAXSTATUS"}},
      {49, {"AUDIT"}, {"SMD_IN", "SMD_OUT", "ELS"}},
      {64, {"SMD_IN", "SMD_OUT", "ELS"}, {"HL7FAXSTATUS", "ArchiveRecords"}},
      {70, {"HL7FAXSTATUS"}, {"ArchiveRecords", "LinkServer"}},
      {83, {"ArchiveRecords"}, {"LinkServer"}},
      {89, {"LinkServer", "ArchiveRecords", "AUDIT"}, {}},
  };
  const std::vector<TDataManagerClass> rows = ProbedCatalogue();
  for (const TCase& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.Version));
    const auto module = Open(StoreAtVersion(c.Version), rows);
    EXPECT_EQ(module->DBVersion(), c.Version);
    for (const std::string& name : c.Present) EXPECT_NO_THROW(module->GetDataManager(name)) << name;
    for (const std::string& name : c.Absent) {
      try {
        module->GetDataManager(name);
        ADD_FAILURE() << name << " was made";
      } catch (const EDatamanagerNotFound& e) {
        EXPECT_EQ(e.Message(), "Unknown Datamanager \"" + name + "\"");
      }
    }
    // Made in the catalogue's order, each row whose gate holds.
    std::vector<std::string> expected;
    for (const TDataManagerClass& row : rows)
      if (row.EffectiveGate().Holds(c.Version)) expected.push_back(UpperCase(row.Datatype));
    EXPECT_EQ(module->DataManagerNames(), expected);
    if (c.Version >= 64) {
      EXPECT_EQ(module->DataManagerVersion("ELS"), 0);
      EXPECT_EQ(module->DataManagerVersion("SMD_IN"), c.Version);
    }
  }
}

TEST_F(TConnectionTest, NamesMatchInAnyCaseAndAContextLosesThemOnRelease) {
  const auto module = Open(StoreAtVersion(48), ProbedCatalogue());
  const IInterfacePtr pid = module->GetDataManager("HL7PID");
  for (const char* name : {"hl7pid", "Hl7Pid", "HL7PID"})
    EXPECT_EQ(module->GetDataManager(name), pid) << name;
  EXPECT_EQ(module->GetDataManager("gatewayman"), module->GetDataManager("GatewayMan"));

  IInterfacePtr found;
  EXPECT_TRUE(module->GetDataManagerAs("hl7pid", IHL7DataManager::IID, found));
  EXPECT_EQ(found, pid);
  EXPECT_FALSE(module->GetDataManagerAs("hl7pid", IHL7DBConnection::IID, found));
  EXPECT_TRUE(module->FindDataManager(IHL7DataManager::IID, found));
  EXPECT_EQ(found, module->GetDataManager("HL7HD")) << "the first in creation order";

  THL7ParamObj context;
  context.SetPooledConnection(module);
  EXPECT_EQ(context.GetDataManager("hl7PID"), pid);
  const auto probe = std::dynamic_pointer_cast<TProbeManager>(pid);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Context(), &context);
  try {
    context.GetDataManager("AUDIT");
    FAIL() << "version 48 has an audit manager";
  } catch (const EDatamanagerNotFound& e) {
    EXPECT_EQ(e.Message(), "No Datamanager for table AUDIT");
  }
  bool released = false;
  context.OnRelease = [&] { released = true; };
  context.ReleasePooledConnection();
  EXPECT_TRUE(released);
  EXPECT_EQ(probe->Context(), nullptr);
  EXPECT_THROW(context.GetDataManager("HL7PID"), EDatamanagerNotFound);
  EXPECT_EQ(context.PooledConnection(), nullptr);
}

TEST_F(TConnectionTest, ADatabaseWithoutVersionIsRefused) {
  const std::string path = StoreAtVersion(0);
  Isql(path, "DELETE FROM HL7VERSION;\nCOMMIT;\n");
  try {
    Open(path);
    FAIL() << "opened a database without a version";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "DB Invalid");
  }
}

TEST_F(TConnectionTest, KeyBlocksAreTakenOneHundredAtATime) {
  const std::string path = StoreAtVersion(0);
  const auto module = Open(path);
  std::vector<int32_t> keys;
  for (int i = 0; i < 100; ++i) keys.push_back(module->NewDBObjectID());
  const int64_t c = GeneratorValue(path, "UNIQUEID");
  EXPECT_EQ(keys.front(), c - 100);
  EXPECT_EQ(keys.back(), c - 1);
  for (size_t i = 1; i < keys.size(); ++i) ASSERT_EQ(keys[i], keys[i - 1] + 1);
  // The 101st takes the next block, here inside the caller's transaction.
  module->StartTransaction(false, 0);
  EXPECT_EQ(module->NewDBObjectID(), c);
  module->Rollback();
  EXPECT_EQ(GeneratorValue(path, "UNIQUEID"), c + 100) << "a rollback gives no key back";

  // Observation keys have their own generator and block.
  const int32_t obx = module->NewOBXObjectID();
  EXPECT_EQ(obx, GeneratorValue(path, "OBXSEQUENTIALID") - 100);
  EXPECT_EQ(module->NewOBXObjectID(), obx + 1);
  // Reserved keys count down and file numbers up, one call each.
  const int32_t reserved = module->NewReservedID();
  EXPECT_EQ(module->NewReservedID(), reserved - 1);
  EXPECT_EQ(GeneratorValue(path, "RESERVEDID"), reserved - 1);
  const int32_t file = module->NewMessageFileNumber();
  EXPECT_EQ(module->NewMessageFileNumber(), file + 1);
  EXPECT_EQ(GeneratorValue(path, "MESSAGEFILENAME"), file + 1);
}

TEST_F(TConnectionTest, ConnectionsOnThreadsNeverShareAKey) {
  const std::string path = StoreAtVersion(0);
  constexpr int Connections = 4;
  constexpr int KeysEach = 350;
  std::vector<std::vector<int32_t>> keys(Connections);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < Connections; ++t) {
    threads.emplace_back([&, t] {
      try {
        const auto module = Open(path);
        for (int i = 0; i < KeysEach; ++i) keys[t].push_back(module->NewDBObjectID());
      } catch (const std::exception&) {
        ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(failures.load(), 0);
  std::set<int32_t> all;
  for (const auto& own : keys) {
    ASSERT_EQ(own.size(), static_cast<size_t>(KeysEach));
    EXPECT_TRUE(std::is_sorted(own.begin(), own.end())) << "one connection's keys ascend";
    all.insert(own.begin(), own.end());
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(Connections * KeysEach));
}

// The child's side of the next test: hands out keys, writes each on its own
// line and waits to be killed. Runs only when the test below starts it.
TEST(KeyBlockChild, HandsOutKeysUntilKilled) {
  const char* database = std::getenv("KX_KEY_CHILD_DATABASE");
  if (!database) GTEST_SKIP() << "started only as the child of the kill test";
  // The parent's engine root and lock folder, so that both share the locks.
  ::setenv("FIREBIRD", std::getenv("KX_KEY_CHILD_FIREBIRD"), 1);
  ::setenv("FIREBIRD_LOCK", std::getenv("KX_KEY_CHILD_LOCK"), 1);
  const auto module = Open(database);
  for (int i = 0; i < 30; ++i) {
    const std::string line = std::to_string(module->NewDBObjectID()) + "\n";
    ASSERT_EQ(::write(STDOUT_FILENO, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
}

TEST_F(TConnectionTest, KeysOfAKilledProcessAreNeverHandedOutAgain) {
  const std::string path = StoreAtVersion(0);
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  // Everything the child needs is built before the fork: it only execs.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {exe, "--gtest_filter=KeyBlockChild.HandsOutKeysUntilKilled"};
  std::vector<std::string> env = {"KX_KEY_CHILD_DATABASE=" + path,
                                  std::string("KX_KEY_CHILD_FIREBIRD=") + std::getenv("FIREBIRD"),
                                  std::string("KX_KEY_CHILD_LOCK=") + std::getenv("FIREBIRD_LOCK")};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("GTEST_", 0) != 0) env.push_back(entry);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);

  // Reads the child's keys until it has written 30 (bounded to a minute).
  std::string output;
  std::vector<int32_t> childKeys;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (childKeys.size() < 30 && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{fromChild[0], POLLIN, 0};
    if (::poll(&fd, 1, 1000) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = output.find('\n')) != std::string::npos) {
      const std::string line = output.substr(0, end);
      output.erase(0, end + 1);
      // gtest's own lines come before the keys.
      if (!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit))
        childKeys.push_back(std::stoi(line));
    }
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(toChild[1]);
  ::close(fromChild[0]);
  ASSERT_EQ(childKeys.size(), 30u) << output;
  EXPECT_TRUE(WIFSIGNALED(status));

  const auto module = Open(path);
  const int32_t first = module->NewDBObjectID();
  EXPECT_GT(first, *std::max_element(childKeys.begin(), childKeys.end()));
  // The rest of the child's block is lost, not reused.
  EXPECT_GE(first, childKeys.front() + 100);
}

TEST_F(TConnectionTest, SavepointsKeepOrUndoWorkInTheOneTransaction) {
  struct TCase {
    const char* Name;
    bool CommitFirst;  // commit the savepoint before rolling back to it
    int32_t Kept;
  };
  for (const TCase& c :
       {TCase{"committed then rolled back", true, 2}, TCase{"rolled back", false, 1}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = StoreAtVersion(0);
    const auto module = Open(path);
    module->StartTransaction(true, 5);
    InsertNote(*module, 1);
    module->StartNestedTransaction("STEP");
    InsertNote(*module, 2);
    if (c.CommitFirst) module->CommitNestedTransaction("STEP");
    module->RollbackNestedTransaction("STEP");
    module->Commit();
    EXPECT_EQ(NoteCount(path), c.Kept);
  }

  // Without a transaction nothing runs and nothing raises.
  const std::string path = StoreAtVersion(0);
  const auto module = Open(path);
  EXPECT_NO_THROW(module->StartNestedTransaction("IDLE"));
  EXPECT_NO_THROW(module->RollbackNestedTransaction("IDLE"));
  EXPECT_NO_THROW(module->CommitNestedTransaction("IDLE"));
  EXPECT_FALSE(module->InTransaction());
  module->StartTransaction(false, 0);
  EXPECT_THROW(module->StartNestedTransaction("X; DELETE FROM NOTE"), EHL7ParameterError);
  module->Rollback();
}

TEST_F(TConnectionTest, StartingAnActiveTransactionRollsItBackAndRaises) {
  const std::string path = StoreAtVersion(0);
  const auto module = Open(path);
  module->StartTransaction(false, 0);
  InsertNote(*module, 1);
  EXPECT_THROW(module->StartTransaction(false, 0), EDatabaseError);
  EXPECT_FALSE(module->InTransaction());
  EXPECT_EQ(NoteCount(path), 0) << "the first transaction's row was committed";
  // The connection goes on working.
  module->StartTransaction(true, 1);
  InsertNote(*module, 2);
  module->Commit();
  EXPECT_EQ(NoteCount(path), 1);
  EXPECT_THROW(module->StartTransaction(true, 65535), EAssertionFailed);
  EXPECT_FALSE(module->InTransaction());
}

TEST_F(TConnectionTest, UpdateScriptsRunWholeOrNotAtAll) {
  const std::string path = StoreAtVersion(0);
  const auto module = Open(path);
  for (const char* script : {"drop database;", "DROP DATABASE",
                             "INSERT INTO NOTE VALUES (7);\n"
                             "Drop\n  DataBase;"}) {
    try {
      module->ApplyUpdateScript(script);
      ADD_FAILURE() << script;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "DROP Yourself");
    }
  }
  // A failing statement takes the ones before it back.
  EXPECT_ANY_THROW(
      module->ApplyUpdateScript("INSERT INTO NOTE VALUES (1);\nINSERT INTO NO_SUCH VALUES (2);"));
  EXPECT_FALSE(module->InTransaction());
  EXPECT_EQ(NoteCount(path), 0);
  module->ApplyUpdateScript(
      "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN INSERT INTO NOTE VALUES (3); END^\nSET TERM ; ^\n"
      "INSERT INTO NOTE VALUES (4);");
  EXPECT_EQ(NoteCount(path), 2);
  // Never inside the caller's transaction: the script would commit its work.
  module->StartTransaction(false, 0);
  EXPECT_THROW(module->ApplyUpdateScript("INSERT INTO NOTE VALUES (5);"), EDatabaseError);
  EXPECT_TRUE(module->InTransaction());
  module->Rollback();
}

TEST_F(TConnectionTest, ALocalDatabaseIsBackedUpBesideItself) {
  const std::string path = StoreAtVersion(0);
  Isql(path, "INSERT INTO NOTE VALUES (42);\nCOMMIT;\n");
  const auto module = Open(path);
  module->BackupDatabase("", false);
  std::vector<std::string> backups;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::string stem = std::filesystem::path(path).stem().string();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem + ".", 0) == 0 && entry.path().extension() == ".GSUP")
      backups.push_back(entry.path().string());
  }
  ASSERT_EQ(backups.size(), 1u);
  // The backup restores to a database holding the row.
  const std::string restored = Firebird().NewDatabaseName("restored");
  FBServiceRestore({"", restored, "SYSDBA", ""}, backups[0], 4096, nullptr);
  EXPECT_EQ(NoteCount(restored), 1);
}

TEST_F(TConnectionTest, TheAdministratorAccountHasNoBuiltInPassword) {
  const auto module = Open(FDatabase);
  module->UseDBAAccount();
  EXPECT_TRUE(module->GetActive());
  EXPECT_EQ(module->Database()->UserName(), "ORVANEDBA");
  const std::string password = settings::DBAPassword();
  EXPECT_GE(password.size(), 16u) << "a generated password was stored";
  EXPECT_EQ(password.find("q7tKwn52"), std::string::npos);
  module->StartTransaction(false, 0);
  auto query = TComponent::Create<TkxUIBSQLQuery>();
  query->SetDatabase(module->Database());
  query->SQL().SetText("SELECT CURRENT_USER FROM RDB$DATABASE");
  query->Open("DataManagerConnectionTest.CurrentUser");
  EXPECT_EQ(query->GetField(0).AsString(), "ORVANEDBA");
  query->Close();
  module->Rollback();
}

}  // namespace
}  // namespace kx::test
