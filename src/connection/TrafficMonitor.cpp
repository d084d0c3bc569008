#include "connection/TrafficMonitor.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>

#include "connection/EMailManager.h"
#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/IniDatabaseIntf.h"
#include "framework/LogIntf.h"
#include "framework/NeighbourServicesIntf.h"
#include "platform/Exception.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"

namespace kx {

namespace {

constexpr const char* ErrorSubject = "Traffic thread error";

// Now as an HL7 date-time (local time, to the second).
std::string NowAsHL7() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// A stored count; text that is no number counts as 0.
int64_t StoredCount(TCustomIniFile& store, const std::string& section, const std::string& key) {
  const std::string text = store.ReadString(section, key, std::string());
  if (text.empty() || text.size() > 19) return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

void AddTo(TCustomIniFile& store, const std::string& section, const std::string& key,
           int64_t bytes) {
  store.WriteString(section, key, std::to_string(StoredCount(store, section, key) + bytes));
}

// The users' values of the month: user name -> value.
std::map<std::string, std::string> UsersOfMonth(TCustomIniFile& store, const std::string& section,
                                                const std::string& month) {
  TStringList lines;
  store.ReadSectionValues(section, lines);
  std::map<std::string, std::string> users;
  const std::string suffix = "/" + month;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    if (key.size() > suffix.size() &&
        key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
      users[key.substr(0, key.size() - suffix.size())] = line.substr(equals + 1);
  }
  return users;
}

}  // namespace

TTrafficMonitor::TTrafficMonitor(const std::string& mainFolder) {
  OpenStore(mainFolder);
  Start();
}

TTrafficMonitor::TTrafficMonitor() : TTrafficMonitor(GetFramework()->MainDirectory()) {}

TTrafficMonitor::~TTrafficMonitor() {
  Stop();
}

void TTrafficMonitor::OpenStore(const std::string& mainFolder) {
  namespace fs = std::filesystem;
  const fs::path store = fs::path(mainFolder) / StoreName;
  const fs::path legacy = fs::path(mainFolder) / LegacyName;
  const bool created = !fs::exists(store);
  const auto provider = RegistrarGet<IkxIniDatabaseProvider>("ANY", true);
  if (!provider) throw EHL7ConfigError("No INI database provider is registered");
  if (created && fs::exists(legacy)) {
    TMemIniFile old(legacy.string());
    provider->ImportIniFile(store.string(), old);
    fs::rename(legacy, fs::path(mainFolder) / ImportedName);
  }
  FStore = provider->OpenIniDatabase(store.string());
}

void TTrafficMonitor::CountIncoming(const std::string& userName, int64_t bytes) {
  Count(TTrafficRecord::Incoming, userName, bytes);
}

void TTrafficMonitor::CountOutgoing(const std::string& userName, int64_t bytes) {
  Count(TTrafficRecord::Outgoing, userName, bytes);
}

void TTrafficMonitor::Count(TTrafficRecord::TDirection direction, const std::string& userName,
                            int64_t bytes) {
  if (!FCounting) return;
  {
    std::lock_guard guard(FQueueLock);
    if (FStopping) return;
    FQueue.push_back(TTrafficRecord{direction, userName, NowAsHL7(), bytes});
  }
  FQueued.notify_one();
}

void TTrafficMonitor::ProcessRecord(const TTrafficRecord& record) {
  ProcessRecords({record});
}

void TTrafficMonitor::ProcessRecords(const std::vector<TTrafficRecord>& records) {
  // (section, key) -> bytes to add
  std::map<std::pair<std::string, std::string>, int64_t> additions;
  for (const TTrafficRecord& record : records) {
    if (record.TimeStamp.size() < 8)
      throw EHL7ParameterError("Traffic record without a date: \"" + record.TimeStamp + "\"");
    const std::string section =
        record.Direction == TTrafficRecord::Outgoing ? "OUTGOING" : "INCOMING";
    const std::string month = record.TimeStamp.substr(0, 6);
    additions[{section, "TOTAL-YEAR-" + record.TimeStamp.substr(0, 4)}] += record.Bytes;
    additions[{section, "TOTAL-MONTH-" + month}] += record.Bytes;
    additions[{section, "TOTAL-DAY-" + record.TimeStamp.substr(0, 8)}] += record.Bytes;
    additions[{section + "/USERS", record.UserName + "/" + month}] += record.Bytes;
  }
  {
    std::lock_guard guard(FStoreLock);
    for (const auto& [place, bytes] : additions) AddTo(*FStore, place.first, place.second, bytes);
  }
  FProcessed += static_cast<int64_t>(records.size());
}

std::vector<TTrafficReportRow> TTrafficMonitor::Report(const std::string& monthText) {
  const std::string month = monthText.substr(0, 6);
  std::vector<TTrafficReportRow> rows;
  std::map<std::string, std::string> incoming, outgoing;
  {
    std::lock_guard guard(FStoreLock);
    rows.push_back({"TOTAL-" + month, FStore->ReadString("INCOMING", "TOTAL-MONTH-" + month, "0"),
                    FStore->ReadString("OUTGOING", "TOTAL-MONTH-" + month, "0")});
    incoming = UsersOfMonth(*FStore, "INCOMING/USERS", month);
    outgoing = UsersOfMonth(*FStore, "OUTGOING/USERS", month);
  }
  // Users with only outgoing traffic are reported too.
  std::map<std::string, TTrafficReportRow> users;
  for (const auto& [name, value] : incoming) users[name] = {name, value, std::string()};
  for (const auto& [name, value] : outgoing) {
    users[name].Name = name;
    users[name].Outgoing = value;
  }
  for (auto& [name, row] : users) rows.push_back(std::move(row));
  return rows;
}

void TTrafficMonitor::Report(const std::string& monthText, ITabularResponse& response) {
  response.SetColumns({{"Traffic For", "ST", 0}, {"Incoming", "NM", 0}, {"Outgoing", "NM", 0}});
  for (const TTrafficReportRow& row : Report(monthText))
    response.AddRdtRow({row.Name, row.Incoming, row.Outgoing});
}

void TTrafficMonitor::Start() {
  {
    std::lock_guard guard(FQueueLock);
    FStopping = false;
  }
  if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
  FCounting = true;
}

void TTrafficMonitor::Stop() {
  FCounting = false;
  {
    std::lock_guard guard(FQueueLock);
    FStopping = true;
  }
  FQueued.notify_all();
  if (FThread.joinable()) FThread.join();
}

bool TTrafficMonitor::ReportError(const std::exception& e, int& errors) {
  const std::string what = ExceptionClassName(e) + ":" + e.what();
  if (++errors >= FatalErrorCount) {
    GetFramework()->Log()->Log(llError, "Traffic thread Error", what);
    StopCounting();
    GetEMailManager()->SendAdminMessage(
        "Fatal Error in Traffic thread\r\n" + what + "\r\nServer should be restarted\r\n",
        std::string(), nullptr, ErrorSubject);
    return false;
  }
  GetEMailManager()->SendAdminMessage("Error in Traffic thread\r\n" + what + "\r\n", std::string(),
                                      nullptr, ErrorSubject);
  return true;
}

void TTrafficMonitor::Run() {
  int errors = 0;
  for (;;) {
    std::vector<TTrafficRecord> records;
    {
      std::unique_lock guard(FQueueLock);
      FQueued.wait(guard, [this] { return FStopping || !FQueue.empty(); });
      // What was queued before the stop is still counted.
      if (FQueue.empty()) return;
      records.assign(std::make_move_iterator(FQueue.begin()),
                     std::make_move_iterator(FQueue.end()));
      FQueue.clear();
    }
    try {
      ProcessRecords(records);
      errors = 0;
    } catch (const std::exception& e) {
      if (!ReportError(e, errors)) return;
    }
  }
}

void RegisterTrafficMonitor() {
  RegistrarRegister<ITrafficCounter, TTrafficMonitor>("ANY");
}

}  // namespace kx
