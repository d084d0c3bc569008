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
#include "framework/FrameworkIntf.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7SegmentsIntf.h"
#include "hl7/HL7Validators.h"
#include "hl7/HL7ZDLSegment.h"
#include "platform/Files.h"
#include "server/HL7DataManager.h"
#include "server/HL7ParamObj.h"
#include "server/HL7PatientManager.h"
#include "server/HL7RoutingRecords.h"
#include "server/HL7StoreManagers.h"
#include "server/HL7UIBConnection.h"
#include "server/ServerMonitor.h"
#include "servershell/StorageProtection.h"
#include "sqlite/SQLiteStores.h"
#include "support/TempFolder.h"
#include "users/HL7Security.h"

namespace kx {
namespace {

// Stands for the utility manager's key records and the PGP engine's key ring
// (not built yet); its routing operations are the real ones.
class TKeyNames : public THL7IBX_RoutingOperations, public virtual IUtilDataQuery {
 public:
  explicit TKeyNames(const TDataManagerSite& site) : THL7IBX_RoutingOperations(site, "HL7UTIL") {}
  int32_t SavePGPKeyName(const std::string&, int32_t) override { return 7; }
  // The key records the routing operations do not reach.
  int32_t SavePGPKey(const std::string&, const std::string&, const std::string&, uint32_t,
                     uint32_t) override {
    throw EAssertionFailed("not used");
  }
  bool FindEncryptionKey(const std::string&, int32_t&) override {
    throw EAssertionFailed("not used");
  }
  void PGPKeyNameFromDBKey(int32_t, std::string&) override { throw EAssertionFailed("not used"); }
  void RetrievePGPPublicKeyString(const std::string&, std::string&) override {
    throw EAssertionFailed("not used");
  }
  int32_t DatabaseVersion() override { throw EAssertionFailed("not used"); }
  TObject* UtilObject() override { return this; }

 protected:
  bool RingHasKey(uint32_t, uint32_t) override { return true; }
  void AddArmouredKeys(const std::string&) override {}
  int32_t SaveDataset(THL7SrvDataSet&) override { return 0; }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {}
};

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
    RegisterHL7Registrar();
    StartDefaultFramework();
    // Stopped before the statics go, so that the registrar's observers are
    // let go while the framework still stands.
    std::atexit([] { StopDefaultFramework(); });
    TdmCreateDatabase module;
    if (!module.CreateDatabase(database, module.GetCurrentVersion(), "UTF8", false, ""))
      std::abort();
    RegisterMessageStoreManagers();
    RegisterDataManagerConnection();
    RegisterDataManagerClasses(
        {{"HL7UTIL", IUtilDataQuery::IID, {}, [](const TDataManagerSite& site) -> IInterfacePtr {
            return TkxInterfacedObject::Create<TKeyNames>(site);
          }}});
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
// The routing thread's search for practices with results to deliver, over
// 1,000 routing records (one provider each) and 100,000 unacknowledged
// copies of results for 2,000 provider identifiers sent from this server.
// Argument 0: the complete search (as after EXECUTE_COMPLETE_QUERY_EVERY_X_HOURS);
// 1: the restricted one over recent copies.
void FillRoutingRecordsAndCopies(const IDBInterfacePtr& intf) {
  static std::once_flag once;
  std::call_once(once, [&] {
    RegisterHL7MessageObjects();
    RegisterHL7SegmentClasses();
    RegisterHL7RoutingSegments();
    THL7ParamObj context;
    context.SetSecurity(std::make_shared<THL7Security>("bench", THL7Security::AllRights));
    IHL7DBTransactionPtr connection;
    TPooledItem* item = intf->LockConnection("WRITE", connection);
    context.SetPooledConnection(connection);
    connection->StartTransaction(true, 10);
    auto util = Supports<IUtilDataQuery>(context.DataManager("HL7UTIL"));
    const int32_t own = Supports<IHDDataQuery>(context.DataManager("HL7HD"))->FirstFillerHDKey();
    const TZDLSender master{nullptr, true};
    for (int i = 0; i < 1000; ++i) {
      const std::string n = std::to_string(i);
      const std::string number = GenerateProviderNumber(std::string(6 - n.size(), '0') + n, "1");
      auto message = THL7_Message::Create();
      message->SetHL7MessageString("MSH|^~\\&|A|B|C|D|20240101||ZDL^Z01|1|P|2.3.1\rZDL|Practice " +
                                   n + "|P" + n + "^1.2.36.5." + n + "^ISO|PGP|key-" + n +
                                   "|1|||||" + number + "^DOCTOR|SERVER||||||||Y\r");
      THL7MsgTranslator translator;
      translator.SetMessage(message);
      bool saved = false;
      util->SaveZDL(*Supports<IZDL>(translator.SegmentAt(1)), message->GetHL7SegmentString(1),
                    master, saved);
      if (!saved) std::abort();
    }
    auto fill = intf->QueryClass().Create();
    fill->SetDatabase(connection->Database());
    fill->SQL().SetText(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N VARCHAR(60); BEGIN\n"
        "  FOR SELECT PROVIDER_NUMBER FROM HL7DELIVERY_XCN INTO :N DO BEGIN\n"
        "    INSERT INTO HL7XCN_CX (GUID_KEY, CREATE_DATE, CX_ID, IDENTIFIER_TYPE_CODE)\n"
        "      VALUES (80000000 + :I, CURRENT_TIMESTAMP, :N, 'UPIN');\n"
        "    I = I + 1; END\n"
        "  WHILE (I < 2000) DO BEGIN\n"
        "    INSERT INTO HL7XCN_CX (GUID_KEY, CREATE_DATE, CX_ID, IDENTIFIER_TYPE_CODE)\n"
        "      VALUES (80000000 + :I, CURRENT_TIMESTAMP, 'NOROUTE' || :I, 'UPIN');\n"
        "    I = I + 1; END\n"
        "  I = 0;\n"
        "  WHILE (I < 100000) DO BEGIN\n"
        "    INSERT INTO HL7COPIESTO (GUID_KEY, CREATE_DATE, OBR_KEY, TARGET_DOCTOR_KEY,\n"
        "                             SENDING_AUTH_KEY)\n"
        "      VALUES (81000000 + :I, DATEADD(-MOD(:I, 397) DAY TO CURRENT_TIMESTAMP), :I,\n"
        "              80000000 + MOD(:I, 2000), " +
        std::to_string(own) +
        ");\n"
        "    I = I + 1; END\n"
        "END");
    fill->ExecSQL("bench fill");
    fill.reset();
    connection->Commit();
    context.ReleasePooledConnection();
    intf->UnlockConnection(item, "WRITE");
  });
}

void BM_DeliveryPracticesWithResults(benchmark::State& state) {
  const IDBInterfacePtr intf = Store();
  FillRoutingRecordsAndCopies(intf);
  THL7ParamObj context;
  context.SetSecurity(std::make_shared<THL7Security>("bench", THL7Security::AllRights));
  IHL7DBTransactionPtr connection;
  TPooledItem* item = intf->LockConnection("WRITE", connection);
  context.SetPooledConnection(connection);
  auto util = Supports<IUtilDataQuery>(context.DataManager("HL7UTIL"));
  int32_t found = 0;
  for (auto _ : state) {
    GetFramework()->Storage()->WriteDateTime("SERVER", "LAST_COMPLETE_DELIVERY_DATE",
                                             state.range(0) == 0 ? 0 : Now());
    connection->StartTransaction(true, 10);
    auto message = THL7_Message::Create();
    THL7MsgTranslator translator;
    translator.SetMessage(message);
    util->DeliveryPracticesWithResults(translator);
    found = message->SegmentCount();
    connection->Commit();
  }
  if (state.range(0) == 0 && found != 1000)
    state.SkipWithError("not every practice with results was found");
  context.ReleasePooledConnection();
  intf->UnlockConnection(item, "WRITE");
  state.counters["practices"] = found;
}
BENCHMARK(BM_DeliveryPracticesWithResults)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kx
