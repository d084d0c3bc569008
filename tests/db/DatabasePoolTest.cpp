// The access object and its pool on a real embedded database: quotas and
// waits from the DATABASE settings, closing and shutting down, the connection
// test, the registry, and rows that isql-fb reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/errors/Exceptions.h"
#include "db/DbLibrary.h"
#include "db/FirebirdTestSupport.h"
#include "db/UIBDataIntf.h"
#include "db/UIBSQLQuery.h"
#include "framework/FrameworkTestSupport.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

const std::string& PoolDatabase() {
  static const std::string name = CreateTestDatabase(
      "pool",
      "CREATE TABLE PATIENT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60));\n"
      "CREATE TABLE HL7VERSION (VERSION INTEGER)");
  return name;
}

const std::string& NoVersionDatabase() {
  static const std::string name = CreateTestDatabase("noversion", "CREATE TABLE T (A INTEGER)");
  return name;
}

std::atomic<int32_t> GKey{5000};

class TPoolTest : public TFrameworkFixture {
 protected:
  // Starts the framework with the access object registered and the DATABASE
  // lines given (PATH and USERNAME are added).
  void Start(const std::string& databaseLines, const std::string& more = "") {
    WriteText("kestrin.ini",
              "[DATABASE]\nPATH=" + PoolDatabase() + "\nUSERNAME=SYSDBA\n" + databaseLines + more);
    RegisterDb();
    StartDefaultFramework();
    FIntf = GetDBInterface();
  }
  void TearDown() override {
    for (auto& [item, kind] : FHeld) FIntf->UnlockConnection(item, kind);
    FHeld.clear();
    FIntf.reset();
    TFrameworkFixture::TearDown();
  }
  TPooledItem* Lock(const std::string& kind) {
    IHL7DBTransactionPtr connection;
    TPooledItem* item = FIntf->LockConnection(kind, connection);
    FHeld.emplace_back(item, kind);
    return item;
  }
  void UnlockAll() {
    for (auto& [item, kind] : FHeld) FIntf->UnlockConnection(item, kind);
    FHeld.clear();
  }
  TOVDatabasePool& Pool() {
    return dynamic_cast<TOVDatabasePool&>(*dynamic_cast<TUIBDataIntf&>(*FIntf).Pool());
  }

  IDBInterfacePtr FIntf;
  std::vector<std::pair<TPooledItem*, std::string>> FHeld;
};

TEST_F(TPoolTest, ASixthReadWaitsTheRoundedWaitAndFails) {
  Start("DBPOOLSIZE=5\nDBWAIT=500\n");
  for (int i = 0; i < 5; ++i) Lock("READ");
  EXPECT_EQ(Pool().GetWaitSeconds(), 1);
  const auto start = std::chrono::steady_clock::now();
  try {
    Lock("read");
    FAIL() << "a sixth Read connection was lent";
  } catch (const EHL7PoolOverflowWaitTimeout& e) {
    EXPECT_EQ(e.Message(), "Wait timed out on Read pooled connection");
    EXPECT_EQ(e.RaisedBy(), "TOVDatabasePool, TOVDatabasePool");
  }
  // DBWAIT 500 waits a whole second, not none.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // A Read given back can be lent again at once.
  FIntf->UnlockConnection(FHeld.back().first, FHeld.back().second);
  FHeld.pop_back();
  EXPECT_NO_THROW(Lock("READ"));
}

TEST_F(TPoolTest, TheWriteQuotaRisesToMaxSaveWorkLists) {
  Start("WRITE=1\nDBPOOLSIZE=2\nROUTING_POOLSIZE=1\n", "[SERVER]\nMaxSaveWorkLists=3\n");
  const TDatabasePoolQuotas quotas = TUIBDataIntf::StoredQuotas();
  EXPECT_EQ(quotas.Write, 3);
  EXPECT_EQ(Pool().Quota(TDBConnectionKind::Write), 3);
  EXPECT_EQ(Pool().MaxSize(), 2 + 3 + 1 + 1);
  // Three Write connections at once, under any name that is not another kind.
  Lock("WRITE");
  Lock("write");
  Lock("");
}

TEST(TConnectionKindTest, NamesOfKinds) {
  const std::pair<const char*, TDBConnectionKind> cases[] = {
      {"READ", TDBConnectionKind::Read},       {"read", TDBConnectionKind::Read},
      {"Routing", TDBConnectionKind::Routing}, {"AUDIT", TDBConnectionKind::Audit},
      {"WRITE", TDBConnectionKind::Write},     {"", TDBConnectionKind::Write},
      {"anything", TDBConnectionKind::Write},  {" READ", TDBConnectionKind::Write},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(ConnectionKindFromName(name), kind) << name;
  const std::pair<int32_t, int32_t> waits[] = {{8000, 8}, {999, 1}, {1000, 1},
                                               {1001, 2}, {0, 0},   {-5, 0}};
  for (const auto& [milliseconds, seconds] : waits)
    EXPECT_EQ(PoolWaitSeconds(milliseconds), seconds) << milliseconds;
}

TEST_F(TPoolTest, ShutdownIsFinalAndCloseIsNot) {
  Start("DBPOOLSIZE=2\n");
  Lock("READ");
  const std::string report = FIntf->GetPoolStateReport();
  EXPECT_EQ(report.rfind("----- Begin Database Pool Connection Pool state report ---", 0), 0u);
  EXPECT_NE(report.find("Pooled Items in Use 1/"), std::string::npos) << report;
  EXPECT_NE(report.find("----- End Database Pool Connection Pool state report ---"),
            std::string::npos);
  // A connection in use keeps the pool open, and no new one is lent.
  try {
    FIntf->CloseDatabase();
    FAIL() << "closed with a connection in use";
  } catch (const EHL7PoolShutdownErorrConnectionInUse& e) {
    EXPECT_EQ(e.Message(), "Server still busy - try again later");
  }
  try {
    Lock("READ");
    FAIL() << "lent from a closing pool";
  } catch (const EHL7PoolShutdownError& e) {
    EXPECT_EQ(e.Message(),
              "Server database connection pool is shutting down - no new connections available");
  }
  UnlockAll();
  FIntf->CloseDatabase();
  // The next request makes a new pool.
  EXPECT_NO_THROW(Lock("READ"));
  UnlockAll();
  FIntf->ShutdownDatabase();
  try {
    Lock("READ");
    FAIL() << "lent after the shutdown";
  } catch (const EDatamanagerShutdown& e) {
    EXPECT_EQ(e.Message(), "Data manager shutting down");
  }
}

TEST_F(TPoolTest, ARowCommittedThroughThePoolIsReadByIsql) {
  Start("");
  const int32_t id = ++GKey;
  IHL7DBTransactionPtr connection;
  TPooledItem* item = FIntf->LockConnection("WRITE", connection);
  FHeld.emplace_back(item, "WRITE");
  connection->StartTransaction(false, 0);
  auto query = FIntf->QueryClass().Create();
  query->SetDatabase(connection->Database());
  query->SQL().SetText("INSERT INTO PATIENT (ID, NAME) VALUES (:ID, :NAME)");
  query->ParamByName("ID")->SetAsInteger(id);
  query->ParamByName("NAME")->SetAsString("O'Brien, Seán");
  query->ExecSQL("TPoolTest.Insert");
  connection->Commit();
  UnlockAll();
  FIntf->CloseDatabase();
  const std::string out =
      Isql(PoolDatabase(),
           "SET LIST ON; SELECT NAME FROM PATIENT WHERE ID = " + std::to_string(id) + ";");
  EXPECT_NE(out.find("O'Brien, Seán"), std::string::npos) << out;
}

TEST_F(TPoolTest, ConnectionTestReportsTheVersion) {
  Start("");
  std::string message;
  int32_t version = 99;
  EXPECT_TRUE(FIntf->TestDBConnection("SYSDBA", NoVersionDatabase(), "", message, version));
  EXPECT_EQ(message, "Connection Attempt...\n\rSuccessful");
  EXPECT_EQ(version, -1);
  // An empty HL7VERSION: the maximum is null, read as 0.
  EXPECT_TRUE(FIntf->TestStoredDBConnection(version));
  EXPECT_EQ(version, 0);
  EXPECT_FALSE(FIntf->TestDBConnection("SYSDBA", FTemp.File("missing.fdb"), "", message, version));
  EXPECT_EQ(message.rfind("Connection Attempt...\n\rFailed - ", 0), 0u) << message;
  EXPECT_EQ(version, -1);
}

TEST_F(TPoolTest, AServerNameIsRefusedUntilRemoteIsOnWithAPassword) {
  for (const char* lines : {"", "REMOTE=1\n", "password=\nREMOTE=1\n"}) {
    WriteText("kestrin.ini",
              std::string("[DATABASE]\nPATH=dbhost:/srv/main.fdb\nUSERNAME=ORVANEAPP\n") + lines);
    RegisterDb();
    StartDefaultFramework();
    IHL7DBTransactionPtr connection;
    try {
      GetDBInterface()->LockConnection("READ", connection);
      ADD_FAILURE() << "connected with " << lines;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("switched off"), std::string::npos) << e.Message();
    }
    StopDefaultFramework();
    FinalizeFrameworkReg();
  }
}

TEST_F(TPoolTest, RegistryHoldsOneInterface) {
  Start("");
  try {
    RegisterDBInterface(TkxInterfacedObject::Create<TUIBDataIntf>());
    FAIL() << "registered twice";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "DBInterface is already Assigned - is UIB and trying to register UIB");
  }
  EXPECT_TRUE(IsDBInterfaceRegistered());
  StopDefaultFramework();  // the shutdown step clears it
  EXPECT_FALSE(IsDBInterfaceRegistered());
  try {
    GetDBInterface();
    FAIL() << "an interface after the shutdown";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No DB Interface registered");
  }
}

TEST_F(TPoolTest, MaintenanceThreadCarriesThePoolName) {
  Start("");
  Lock("READ");
  const std::string expected = ("DBPOOL-" + std::to_string(::getpid())).substr(0, 15);
  auto named = [&] {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name == expected) return true;
    }
    return false;
  };
  EXPECT_TRUE(WaitUntil(named, 10000));
  UnlockAll();
  FIntf->CloseDatabase();
  EXPECT_TRUE(WaitUntil([&] { return !named(); }, 10000));
}

TEST_F(TPoolTest, ConcurrentReadersNeverExceedTheQuota) {
  Start("DBPOOLSIZE=3\nDBWAIT=20000\n");
  std::atomic<int> inUse{0};
  std::atomic<int> most{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        try {
          IHL7DBTransactionPtr connection;
          TPooledItem* item = FIntf->LockConnection("READ", connection);
          const int now = ++inUse;
          int seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          connection->StartTransaction(true, 0);
          connection->Commit();
          --inUse;
          FIntf->UnlockConnection(item, "READ");
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(most.load(), 3);
  EXPECT_GE(most.load(), 1);
}

}  // namespace
}  // namespace kx::test
