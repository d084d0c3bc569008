// The message store's managers on one pooled Write connection of an embedded
// database made from the schema scripts: per iteration one ORU^R01's header,
// patient (demographics and ready segment), identifier and provider saves in
// one transaction, as a received result stores them; the argument is the
// number of messages per transaction (1 as the server stores them, 10 to show
// what the commit costs).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "config/ConfigObjects.h"
#include "db/CreateDatabase.h"
#include "db/DbLibrary.h"
#include "db/SchemaScripts.h"
#include "db/UIBDataIntf.h"
#include "framework/Frame.h"
#include "framework/Framework.h"
#include "platform/Files.h"
#include "server/HL7DataManager.h"
#include "server/HL7ParamObj.h"
#include "server/HL7PatientManager.h"
#include "server/HL7StoreManagers.h"
#include "server/HL7UIBConnection.h"
#include "server/ServerMonitor.h"
#include "servershell/StorageProtection.h"
#include "sqlite/SQLiteStores.h"
#include "support/TempFolder.h"
#include "users/HL7Security.h"

namespace kx {
namespace {

// One framework and one store database for the run.
IDBInterfacePtr Store() {
  static std::once_flag once;
  static test::TTempFolder folder;
  std::call_once(once, [] {
    ::mkdir((folder.Path() + "lock").c_str(), 0700);
    ::setenv("FIREBIRD_LOCK", (folder.Path() + "lock").c_str(), 1);
    const std::string database = folder.Path() + "store.fdb";
    WriteStringToFileAtomic(folder.Path() + "kestrin.ini",
                            "[DATABASE]\nPATH=" + database + "\nUSERNAME=SYSDBA\nWRITE=1\n");
    const std::string target = "target=" + folder.Path() + "kestrin.ini";
    const std::string program = ProgramFileName();
    const char* argv[] = {program.c_str(), target.c_str()};
    SetCommandLine(2, argv);
    RegisterFramework();
    RegisterSQLiteStores();
    RegisterServerShell();
    RegisterServerMonitor();
    RegisterDb();
    RegisterConfig();
    RegisterDatabaseScripts();
    StartDefaultFramework();
    TdmCreateDatabase module;
    if (!module.CreateDatabase(database, module.GetCurrentVersion(), "UTF8", false, ""))
      std::abort();
    RegisterMessageStoreManagers();
    RegisterDataManagerConnection();
  });
  return GetDBInterface();
}

constexpr const char* PIDText =
    "PID|1||4711^^^GENHOSP&2.16.840.1.113883.19.1&ISO^MR||NGUYEN^THI^LAN||19721115|F";

void BM_StoreResultHeaderPatientIdentifierProvider(benchmark::State& state) {
  const IDBInterfacePtr intf = Store();
  THL7ParamObj context;
  context.SetSecurity(std::make_shared<THL7Security>("bench", THL7Security::AllRights));
  int32_t patient = 1000;
  for (auto _ : state) {
    IHL7DBTransactionPtr connection;
    TPooledItem* item = intf->LockConnection("WRITE", connection);
    context.SetPooledConnection(connection);
    connection->StartTransaction(true, 10);
    for (int64_t n = 0; n < state.range(0); ++n) {
      ++patient;
      auto hd = Supports<IHDDataQuery>(context.DataManager("HL7HD"));
      TDefaultHD lab("NORTHLAB", "1.2.36.1.2001.1005.12", "ISO");
      const int32_t labKey = hd->SaveHL7HD(lab);

      TServerMSH msh;
      msh.SetField("SENDING_FACILITY_KEY", labKey);
      msh.SetField("MESSAGE_DATE", "20240312101012+1000");
      msh.SetField("MESSAGE_TYPE", "ORU");
      msh.SetField("TRIGGER_EVENT", "R01");
      msh.SetField("MSG_CONTROL_ID", "CTRL-" + std::to_string(patient));
      msh.SetField("VERSION_ID", "2.3.1");
      int32_t mshKey = 0;
      Supports<IHL7DataManager>(context.DataManager("HL7MSH"))->SaveObject(&msh, 0, mshKey);

      TServerPID pid;
      pid.SetField("PID_KEY", patient);
      pid.SetField("XPN_KEY", patient);
      pid.SetField("ASSIGNING_FACILITY", labKey);
      pid.SetField("SEX", "F");
      pid.SetField("DOB", "19721115");
      int32_t none = 0;
      Supports<IHL7DataManager>(context.DataManager("HL7PID"))->SaveObject(&pid, 0, none);
      Supports<IPIDDataQuery>(context.DataManager("HL7PID"))->SaveLookupValue(patient, PIDText);

      TServerCX cx;
      cx.SetField("PID_KEY", patient);
      cx.SetField("XPN_KEY", patient);
      cx.SetField("CX_ID", std::to_string(patient));
      cx.SetField("ASSIGNING_AUTHORITY", labKey);
      cx.SetField("IDENTIFIER_TYPE_CODE", "MR");
      int32_t cxKey = 0;
      Supports<IHL7DataManager>(context.DataManager("HL7CX"))->SaveObject(&cx, 0, cxKey);

      TServerXCN xcn;
      xcn.SetField("SURNAME", "OKAFOR");
      xcn.SetField("FIRSTNAME", "CHIDI");
      xcn.SetField("CX_ID", "4455667B");
      xcn.SetField("IDENTIFIER_TYPE_CODE", "UPIN");
      int32_t xcnKey = 0;
      Supports<IHL7DataManager>(context.DataManager("HL7XCN"))->SaveObject(&xcn, 0, xcnKey);

      benchmark::DoNotOptimize(mshKey + cxKey + xcnKey);
    }
    connection->Commit();
    context.ReleasePooledConnection();
    intf->UnlockConnection(item, "WRITE");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreResultHeaderPatientIdentifierProvider)->Arg(1)->Arg(10)->UseRealTime();

// Row keys handed out per second, each thread on a connection of its own
// (keys only: no managers are made). One generator call per 100 keys.
void BM_NewDBObjectID(benchmark::State& state) {
  Store();
  const auto module = TkxInterfacedObject::Create<TdmHL7UIBConnection>(
      StoredConnectionSettings(), std::vector<TDataManagerClass>{});
  for (auto _ : state) benchmark::DoNotOptimize(module->NewDBObjectID());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewDBObjectID)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace kx
