// The local full-text index of stored results ("hl7", "OVHL7IDX.db3"): every
// live result of the server database is indexed once as its whole message
// text with its ids and observation date; results deleted in the store leave
// the index again. TSQLiteIndexManager brings the index up to date in batches
// of 100 as a job of the global thread pool, one run at a time.
//
// The server database is reached through IHL7ResultSource, which the
// database layer registers (the "HL7OBR" data manager on a pooled
// connection); the position lives in section SQLITEINDEX.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/threading/JobThread.h"
#include "platform/DateTime.h"
#include "platform/Interface.h"
#include "sqlite/FullTextSearch.h"

namespace kx {

class TSQLiteFullTextSearchHL7 : public TSQLiteFullTextSearch {
 public:
  static constexpr const char* Name = "hl7";
  std::string FileName() const override { return "OVHL7IDX.db3"; }
  std::string IndexName() const override { return Name; }
  // OBSERVATION_DATE (text), OBRID, PIDID (integer), DELETE_DATE (text).
  TSQLiteFullTextSearchIdentifiers NewIdentifiers() const override;
};

// A live result waiting to be indexed.
struct TIndexableResult {
  int64_t Key = 0;         // the OBR record's key
  int64_t PatientKey = 0;  // XPN_KEY stored with the result
  std::string ObservationDate;
};

class IHL7ResultSource : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5C1E7A93-2D4B-4F08-9E6A-B3D0C8F41A27}");
  static constexpr std::string_view RegistryName = "IHL7ResultSource";
  // At most maxCount live results with key above fromKey, in key order;
  // lastKey: the last one's key (fromKey when none).
  virtual std::vector<TIndexableResult> ResultsToIndex(int64_t fromKey, int maxCount,
                                                       int64_t& lastKey) = 0;
  // The whole HL7 text of the result's message.
  virtual std::string ResultMessageText(int64_t key) = 0;
  // Keys of results deleted after since with key not above upToKey.
  virtual std::vector<int64_t> DeletedResults(int64_t upToKey, TDateTime since) = 0;
};
using IHL7ResultSourcePtr = std::shared_ptr<IHL7ResultSource>;

// Where the index manager keeps its switch and position.
class ISQLiteIndexSettings : public virtual IInterface {
 public:
  virtual bool IndexActive() = 0;
  virtual int64_t IndexedUpTo() = 0;
  virtual void SetIndexedUpTo(int64_t key) = 0;
  // HL7 TS; empty when never checked.
  virtual std::string DeleteCheckDate() = 0;
  virtual void SetDeleteCheckDate(const std::string& ts) = 0;
};
using ISQLiteIndexSettingsPtr = std::shared_ptr<ISQLiteIndexSettings>;

// The SQLITEINDEX keys of the running framework's storage.
ISQLiteIndexSettingsPtr NewStoreIndexSettings();

class TSQLiteIndexManager : public TMclThreadHandler {
 public:
  static constexpr int BatchSize = 100;
  TSQLiteIndexManager(TSQLiteFullTextSearch& index, IHL7ResultSourcePtr source,
                      ISQLiteIndexSettingsPtr settings);

  bool IsRunning() const { return FRunning; }
  // Queues the manager on the global thread pool unless a run is active;
  // true when it was queued.
  bool Start();
  void Execute(TMclThread& thread) override;
  // One run on the calling thread: batches until none is left or stop
  // answers true. Answers the number of results indexed, -1 when another
  // run was active (nothing is done then). The position moves only after a
  // batch and its deletion pass are complete; a failed batch is indexed again
  // next time without duplicates.
  int Run(const std::function<bool()>& stop = {});

 private:
  TSQLiteFullTextSearch& FIndex;
  IHL7ResultSourcePtr FSource;
  ISQLiteIndexSettingsPtr FSettings;
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FQueued{false};
};

// The process-wide index manager on the full-text manager's "hl7" index, the
// registered result source and the store's SQLITEINDEX keys, made on first
// use; raises when no result source is registered.
std::shared_ptr<TSQLiteIndexManager> GetSQLiteIndexManager();

// Registers the HL7 index with a manager.
void RegisterHL7Index(TSQLiteFullTextSearchManager& manager);

}  // namespace kx
