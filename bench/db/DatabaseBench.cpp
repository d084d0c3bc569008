// Pooled inserts of a 1 KB row into an embedded database: one and eight
// writers, each insert in a transaction of its own or a hundred per
// transaction. Each pooled connection keeps its prepared statement, as data
// managers do.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "db/DbLibrary.h"
#include "db/FBClient.h"
#include "db/UIBDataIntf.h"
#include "db/UIBSQLQuery.h"
#include "framework/Frame.h"
#include "framework/Framework.h"
#include "platform/Files.h"
#include "servershell/StorageProtection.h"
#include "sqlite/SQLiteStores.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

constexpr int BatchRows = 100;
const std::string RowBody(1024, 'r');
std::atomic<int64_t> GKey{0};

// One framework, one database and one pool (eight Write connections) for the run.
IDBInterfacePtr Database() {
  static std::once_flag once;
  static test::TTempFolder folder;
  std::call_once(once, [] {
    ::mkdir((folder.Path() + "lock").c_str(), 0700);
    ::setenv("FIREBIRD_LOCK", (folder.Path() + "lock").c_str(), 1);
    const std::string database = folder.Path() + "bench.fdb";
    {
      TUIBDataBase db;
      db.SetDatabaseName(database);
      db.SetUserName("SYSDBA");
      db.CreateDatabase();
      TUIBTransaction transaction;
      transaction.SetDataBase(&db);
      transaction.StartTransaction();
      db.ExecuteImmediate(transaction,
                          "CREATE TABLE ROWS_1K (ID BIGINT NOT NULL, BODY VARCHAR(1024))");
      transaction.Commit();
    }
    WriteStringToFileAtomic(folder.Path() + "kestrin.ini",
                            "[DATABASE]\nPATH=" + database + "\nUSERNAME=SYSDBA\nWRITE=8\n");
    const std::string target = "target=" + folder.Path() + "kestrin.ini";
    const std::string program = ProgramFileName();
    const char* argv[] = {program.c_str(), target.c_str()};
    SetCommandLine(2, argv);
    RegisterFramework();
    RegisterSQLiteStores();
    RegisterServerShell();
    RegisterDb();
    StartDefaultFramework();
  });
  return GetDBInterface();
}

// The prepared insert of one pooled connection.
TkxSQLQuery& InsertOf(TPooledItem* item, IHL7DBTransaction& connection) {
  static std::mutex lock;
  static std::map<TPooledItem*, TComponentPtr<TkxSQLQuery>> queries;
  std::lock_guard guard(lock);
  auto& query = queries[item];
  if (!query) {
    query = TComponent::Create<TkxUIBSQLQuery>();
    query->SetDatabase(connection.Database());
    query->SQL().SetText("INSERT INTO ROWS_1K (ID, BODY) VALUES (:ID, :BODY)");
  }
  return *query;
}

void Insert(benchmark::State& state, int rowsPerTransaction) {
  const IDBInterfacePtr intf = Database();
  for (auto _ : state) {
    IHL7DBTransactionPtr connection;
    TPooledItem* item = intf->LockConnection("WRITE", connection);
    TkxSQLQuery& insert = InsertOf(item, *connection);
    connection->StartTransaction(true, 10);
    for (int i = 0; i < rowsPerTransaction; ++i) {
      insert.GetParam(0).SetAsInt64(++GKey);
      insert.GetParam(1).SetAsString(RowBody);
      insert.ExecSQL("DatabaseBench.Insert");
    }
    connection->Commit();
    intf->UnlockConnection(item, "WRITE");
  }
  state.SetItemsProcessed(state.iterations() * rowsPerTransaction);
}

void BM_InsertTransactionEach(benchmark::State& state) {
  Insert(state, 1);
}
BENCHMARK(BM_InsertTransactionEach)->Threads(1)->Threads(8)->UseRealTime();

void BM_InsertBatched(benchmark::State& state) {
  Insert(state, BatchRows);
}
BENCHMARK(BM_InsertBatched)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace kx
