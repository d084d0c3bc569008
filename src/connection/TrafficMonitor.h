// The traffic monitor: every message the listeners receive or answer is
// counted in bytes per direction, per year, month and day, and per user and
// month, in the SQLite INI store "Traffic.db3" of the main folder:
//
//   INCOMING / OUTGOING              TOTAL-YEAR-YYYY, TOTAL-MONTH-YYYYMM, TOTAL-DAY-YYYYMMDD
//   INCOMING/USERS / OUTGOING/USERS  <user>/YYYYMM
//
// all values decimal byte counts. The listeners only queue a record; the
// monitor's thread adds what is queued to the totals, each total written once
// per round however many records it takes. The store is the INI database of
// the registered IkxIniDatabaseProvider. A legacy "Traffic.ini" is imported
// once, when the store is first made, and renamed "Traffic.imported".
//
// Thread safety: CountIncoming and CountOutgoing may be called from any
// thread; the store is changed by the monitor's thread and read by Report,
// both under the store lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connection/TrafficCounter.h"
#include "core/object/InterfacedObject.h"

namespace kx {

class TCustomIniFile;
class ITabularResponse;

struct TTrafficRecord {
  enum TDirection : uint8_t { Incoming = 0, Outgoing = 1 };
  TDirection Direction = Incoming;
  std::string UserName;
  // The HL7 date-time of the moment counted, beginning YYYYMMDD.
  std::string TimeStamp;
  int64_t Bytes = 0;
};

// One row of the monthly report; a user without traffic in one direction
// has an empty value there.
struct TTrafficReportRow {
  std::string Name;
  std::string Incoming;
  std::string Outgoing;
  bool operator==(const TTrafficReportRow&) const = default;
};

class TTrafficMonitor : public TkxInterfacedObject, public virtual ITrafficCounter {
 public:
  static constexpr const char* StoreName = "Traffic.db3";
  static constexpr const char* LegacyName = "Traffic.ini";
  static constexpr const char* ImportedName = "Traffic.imported";
  // Consecutive failed records after which counting stops for the run.
  static constexpr int FatalErrorCount = 12;

  // The store in mainFolder (with its trailing delimiter); counting starts.
  explicit TTrafficMonitor(const std::string& mainFolder);
  // The store in the framework's main folder.
  TTrafficMonitor();
  ~TTrafficMonitor() override;

  void CountIncoming(const std::string& userName, int64_t bytes) override;
  void CountOutgoing(const std::string& userName, int64_t bytes) override;
  // Adds one record to its four totals.
  void ProcessRecord(const TTrafficRecord& record);
  // Adds the records together, so that every total is written once however
  // many records it takes; raises before writing anything for a record
  // without a date.
  void ProcessRecords(const std::vector<TTrafficRecord>& records);
  // The month of monthText (its first 6 characters, YYYYMM): first the row
  // "TOTAL-YYYYMM" with the month totals ("0" when none), then one row per
  // user with traffic in either direction that month, in name order.
  std::vector<TTrafficReportRow> Report(const std::string& monthText);
  // The report as a table: columns "Traffic For" (ST), "Incoming" and
  // "Outgoing" (NM), one RDT per row.
  void Report(const std::string& monthText, ITabularResponse& response);
  // Starts the thread unless it runs, and enables counting.
  void Start();
  // Disables counting, adds what is queued and ends the thread.
  void Stop();
  void StopCounting() { FCounting = false; }
  bool Counting() const { return FCounting; }
  // Records added to the store so far.
  int64_t Processed() const { return FProcessed; }

 private:
  void Count(TTrafficRecord::TDirection direction, const std::string& userName, int64_t bytes);
  void OpenStore(const std::string& mainFolder);
  void Run();
  // Handles a record's failure; false when counting must stop.
  bool ReportError(const std::exception& e, int& errors);

  std::mutex FStoreLock;  // guards FStore
  std::unique_ptr<TCustomIniFile> FStore;
  std::mutex FQueueLock;  // guards FQueue and FStopping
  std::condition_variable FQueued;
  std::deque<TTrafficRecord> FQueue;
  bool FStopping = false;
  std::thread FThread;
  std::atomic<bool> FCounting{false};
  std::atomic<int64_t> FProcessed{0};
};

// Registers the monitor as the process's traffic counter (one per process).
void RegisterTrafficMonitor();

}  // namespace kx
