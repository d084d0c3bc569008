#include "sqlite/HL7Index.h"

#include "core/object/CreationLock.h"
#include "core/object/Registrar.h"
#include "core/threading/GlobalThreadPool.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "hl7/HL7DateTime.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"
#include "sqlite/SQLiteSettings.h"

namespace kx {

TSQLiteFullTextSearchIdentifiers TSQLiteFullTextSearchHL7::NewIdentifiers() const {
  TSQLiteFullTextSearchIdentifiers identifiers;
  identifiers.AddText("OBSERVATION_DATE");
  identifiers.AddInteger("OBRID");
  identifiers.AddInteger("PIDID");
  identifiers.AddText("DELETE_DATE");
  return identifiers;
}

namespace {

class TStoreIndexSettings : public TkxInterfacedObject, public virtual ISQLiteIndexSettings {
 public:
  bool IndexActive() override { return settings::IndexActive(); }
  int64_t IndexedUpTo() override {
    int64_t key = 0;
    return TryStrToInt64(settings::IndexOBRID(), key) ? key : 0;
  }
  void SetIndexedUpTo(int64_t key) override {
    WriteSetting(*GetFramework()->Storage(), settings::IndexOBRIDSetting, std::to_string(key));
  }
  std::string DeleteCheckDate() override { return settings::IndexDeleteCheckDate(); }
  void SetDeleteCheckDate(const std::string& ts) override {
    WriteSetting(*GetFramework()->Storage(), settings::IndexDeleteCheckDateSetting, ts);
  }
};

}  // namespace

ISQLiteIndexSettingsPtr NewStoreIndexSettings() {
  return TkxInterfacedObject::Create<TStoreIndexSettings>();
}

TSQLiteIndexManager::TSQLiteIndexManager(TSQLiteFullTextSearch& index, IHL7ResultSourcePtr source,
                                         ISQLiteIndexSettingsPtr settings)
    : FIndex(index), FSource(std::move(source)), FSettings(std::move(settings)) {}

bool TSQLiteIndexManager::Start() {
  if (FRunning || FQueued.exchange(true)) return false;
  if (QueueThreadPoolJob(SharedThis<IMclThreadHandler>())) return true;
  FQueued = false;
  return false;
}

void TSQLiteIndexManager::Execute(TMclThread& thread) {
  FQueued = false;
  Run([&thread] { return thread.Terminated(); });
}

int TSQLiteIndexManager::Run(const std::function<bool()>& stop) {
  if (FRunning.exchange(true)) return -1;
  struct TRunningFlag {
    std::atomic<bool>& Flag;
    ~TRunningFlag() { Flag = false; }
  } running{FRunning};
  if (!FSettings->IndexActive()) return 0;
  TDateTime since = Now();
  const std::string checked = FSettings->DeleteCheckDate();
  if (!checked.empty() && !TryHL7TSToDateTime(checked, since)) since = Now();
  int64_t from = FSettings->IndexedUpTo();
  int indexed = 0;
  for (;;) {
    if (stop && stop()) break;
    int64_t last = from;
    const std::vector<TIndexableResult> results = FSource->ResultsToIndex(from, BatchSize, last);
    std::vector<TSQLiteFullTextDocument> documents;
    documents.reserve(results.size());
    for (const TIndexableResult& result : results) {
      TSQLiteFullTextDocument document{FSource->ResultMessageText(result.Key),
                                       FIndex.NewIdentifiers()};
      document.Identifiers.SetText("OBSERVATION_DATE", result.ObservationDate);
      document.Identifiers.SetInteger("OBRID", result.Key);
      document.Identifiers.SetInteger("PIDID", result.PatientKey);
      document.Identifiers.SetText("DELETE_DATE", "");
      documents.push_back(std::move(document));
    }
    if (!documents.empty()) FIndex.AddBatch(documents, "OBRID");
    const std::string checkTime = HL7NowToTS(5, true);
    for (int64_t key : FSource->DeletedResults(last, since)) {
      TSQLiteFullTextSearchIdentifiers identifiers = FIndex.NewIdentifiers();
      identifiers.SetInteger("OBRID", key);
      FIndex.Delete(identifiers);
    }
    // The position moves once the batch and its deletion pass are in.
    FSettings->SetIndexedUpTo(last);
    FSettings->SetDeleteCheckDate(checkTime);
    indexed += static_cast<int>(results.size());
    if (last == from) break;
    from = last;
  }
  return indexed;
}

TSQLiteFullTextSearchManager& GetSQLiteFullTextSearchManager() {
  static TkxCreationLock lock;
  static std::unique_ptr<TSQLiteFullTextSearchManager> manager;
  TkxCreationLockGuard guard(lock);
  if (!manager) {
    std::string folder = GetFramework()->MainDirectory();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    manager = std::make_unique<TSQLiteFullTextSearchManager>(folder + "HL7INDEX/");
    RegisterHL7Index(*manager);
  }
  return *manager;
}

std::shared_ptr<TSQLiteIndexManager> GetSQLiteIndexManager() {
  static TkxCreationLock lock;
  static std::shared_ptr<TSQLiteIndexManager> manager;
  TkxCreationLockGuard guard(lock);
  if (!manager) {
    auto source = RegistrarGet<IHL7ResultSource>("ANY", false);
    if (!source) throw Exception("Nothing to implement IHL7ResultSource with");
    manager = TkxInterfacedObject::Create<TSQLiteIndexManager>(
        *GetSQLiteFullTextSearchManager().Index(TSQLiteFullTextSearchHL7::Name), source,
        NewStoreIndexSettings());
  }
  return manager;
}

void RegisterHL7Index(TSQLiteFullTextSearchManager& manager) {
  manager.RegisterIndexClass(TSQLiteFullTextSearchHL7::Name,
                             [] { return std::make_unique<TSQLiteFullTextSearchHL7>(); });
}

}  // namespace kx
