#include "sqlite/DataRepositorySync.h"

#include <algorithm>

#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "framework/Settings.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DateTime.h"
#include "platform/SysUtils.h"
#include "sqlite/SQLite.h"
#include "sqlite/SQLiteSettings.h"

namespace kx {

namespace {

constexpr const char* VersionSection = "DATA_REPOSITORY";

std::string VersionKey(const std::string& table) {
  return "table_" + table;
}

std::string SegmentName(const std::string& segment) {
  return segment.substr(0, segment.find('|'));
}

void LogDebug(const std::string& title, const std::string& text) {
  if (!DefaultFrameworkRunning()) return;
  try {
    GetFramework()->Log()->Log(llDebug, title, text);
  } catch (const Exception&) {
    // The debug record is optional; the exchange is not.
  }
}

}  // namespace

std::vector<std::string> SplitReplySegments(const std::string& text) {
  std::vector<std::string> segments;
  std::string current;
  for (char c : text + "\r") {
    if (c == '\r' || c == '\n') {
      if (!current.empty()) segments.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return segments;
}

TDataRepositoryHL7Producer::TDataRepositoryHL7Producer(TDataRepositorySQLite& repository,
                                                       IDataRepositoryMasterLinkPtr link,
                                                       IkxStorage& storage)
    : FRepository(repository), FLink(std::move(link)), FStorage(storage) {}

bool TDataRepositoryHL7Producer::SyncEnabled() {
  return FLink && !settings::MasterServer(FStorage) &&
         !Trim(settings::MasterFiles(FStorage)).empty();
}

std::string TDataRepositoryHL7Producer::Exchange(const TDataRepositoryRequest& request,
                                                 const char* title) {
  if (!SyncEnabled())
    throw EDataRepository("No data repository master is configured (SERVER/MASTER_FILES).");
  LogDebug(std::string("SPQ-Z22 HL7 Request (") + title + ")", request.Operation);
  const std::string reply = FLink->Exchange(Trim(settings::MasterFiles(FStorage)), request);
  LogDebug(std::string("SPQ-Z22 HL7 Response (") + title + ")", reply);
  return reply;
}

void TDataRepositoryHL7Producer::UpdateData(const std::string& table) {
  try {
    CheckDataRepositoryTableName(table);
    const std::string version = FStorage.ReadString(VersionSection, VersionKey(table), "0");
    const std::string reply =
        Exchange({"DATA_UPDATE", {{"TableName", table}, {"DSC", version}}, {}}, "UpdateData");
    std::optional<std::string> continuation;
    TDataRepositoryDataList inserts;
    std::vector<std::pair<int64_t, std::string>> changes;  // key, row text ("" for a deletion)
    std::string definition;
    for (const std::string& segment : SplitReplySegments(reply)) {
      const std::string name = UpperCase(SegmentName(segment));
      if (name == "RDF") {
        definition = segment;
      } else if (name == "RDT") {
        const TDataRepositoryRDT row = TDataRepositoryRDT::FromText(segment);
        int64_t key = 0;
        if (!TryStrToInt64(row.Column(0), key))
          throw EDataRepository(
              Format("Data key \"%s\" of table \"%s\" is not an integer.", {row.Column(0), table}));
        changes.emplace_back(key, row.Column(1).empty() ? row.AsText() : std::string());
      } else if (name == "DSC") {
        continuation = Trim(SplitSegmentFields(segment).size() > 1 ? SplitSegmentFields(segment)[1]
                                                                   : std::string());
      }
    }
    int64_t newVersion = 0;
    if (!continuation || !TryStrToInt64(*continuation, newVersion))
      throw EDataRepository(
          Format("The master's reply for table \"%s\" has no continuation "
                 "pointer.",
                 {table}));
    // The whole reply is applied in one transaction, or not at all.
    TSQLiteTransaction transaction(FRepository.Database());
    if (!definition.empty() && !FRepository.TableExists(table))
      FRepository.CreateTable(table, definition);
    for (const auto& [key, text] : changes) {
      if (text.empty()) {
        FRepository.Delete(table, key);
      } else if (FRepository.KeyExists(table, key)) {
        FRepository.Replace(table, key, text);
      } else {
        inserts.push_back({key, text});
      }
    }
    FRepository.InsertRows(table, inserts);
    transaction.Commit();
    FStorage.WriteString(VersionSection, VersionKey(table), std::to_string(newVersion));
  } catch (const Exception& e) {
    if (DefaultFrameworkRunning())
      GetFramework()->Log()->Log(llError, "Unable to update Data Repository", e.Message());
    throw;
  }
}

TDataRepositoryTableMetaData TDataRepositoryHL7Producer::RetrieveTableMetaData() {
  const std::string reply = Exchange({"RETRIEVE_TABLE_META_DATA", {}, {}}, "RetrieveTableMetaData");
  TDataRepositoryTableMetaData items;
  for (const std::string& segment : SplitReplySegments(reply)) {
    if (!SameText(SegmentName(segment), "RDT")) continue;
    const std::vector<std::string> fields = SplitSegmentFields(segment);
    if (fields.size() != 4) continue;
    int32_t count = 0;
    if (!TryStrToInt(fields[3], count)) count = 0;
    items.push_back({fields[1], fields[2], count});
  }
  return items;
}

int TDataRepositoryHL7Producer::SendUserCodes() {
  if (!FRepository.TableExists(DataRepositoryUserCodesTable)) return 0;
  TDataRepositoryRequest request{"SendUserCodesToMaster", {}, {}};
  for (const TDataRepositoryRowData& row : FRepository.AllRows(DataRepositoryUserCodesTable))
    request.Rows.push_back(row.Text);
  if (request.Rows.empty()) return 0;
  const std::string reply = Exchange(request, "SendUserCodesToMaster");
  int taken = 0;
  for (const std::string& segment : SplitReplySegments(reply)) {
    if (!SameText(SegmentName(segment), "RDT")) continue;
    int64_t key = 0;
    const std::vector<std::string> fields = SplitSegmentFields(segment);
    if (fields.size() < 2 || !TryStrToInt64(fields[1], key)) continue;
    FRepository.Delete(DataRepositoryUserCodesTable, key);
    ++taken;
  }
  return taken;
}

int TDataRepositoryHL7Producer::UpdateAllTables() {
  if (!settings::DataRepositoryEnabled(FStorage) || !SyncEnabled()) return 0;
  int updated = 0;
  for (const TDataRepositoryTableMetaDataItem& item : RetrieveTableMetaData()) {
    if (SameText(item.TableName, DataRepositoryUserCodesTable)) continue;
    if (!IsValidDataRepositoryTableName(item.TableName)) {
      if (DefaultFrameworkRunning())
        GetFramework()->Log()->Log(llError, "Unable to update Data Repository",
                                   "The master named an invalid table \"" + item.TableName + "\".");
      continue;
    }
    int64_t master = 0, local = 0;
    const bool masterIsNumber = TryStrToInt64(item.Version, master);
    const bool localIsNumber =
        TryStrToInt64(FStorage.ReadString(VersionSection, VersionKey(item.TableName), "0"), local);
    if (!masterIsNumber || !localIsNumber || local < master || master == 0) {
      UpdateData(item.TableName);
      ++updated;
    }
  }
  FStorage.WriteString(VersionSection, std::string(settings::DataRepositoryLastUpdatedSetting.Key),
                       HL7NowToTS(5, true));
  SendUserCodes();
  return updated;
}

bool IsDataRepositoryUpdateDue(TDateTime lastUpdated, int32_t intervalMinutes, TDateTime now) {
  if (lastUpdated == 0) return true;
  const double minutes = (now - lastUpdated) * 24 * 60;
  return static_cast<int64_t>(minutes + 1e-9) >= std::max<int32_t>(intervalMinutes, 1);
}

bool CheckForDataRepositoryUpdates(TDataRepositoryHL7Producer& producer, IkxStorage& storage) {
  if (!settings::DataRepositoryEnabled(storage) || !producer.SyncEnabled()) return false;
  TDateTime last = 0;
  const std::string text = settings::DataRepositoryLastUpdated(storage);
  if (!text.empty() && !TryHL7TSToDateTime(text, last)) last = 0;
  if (!IsDataRepositoryUpdateDue(last, settings::DataRepositoryUpdateIntervalMinutes(storage),
                                 Now()))
    return false;
  producer.UpdateAllTables();
  return true;
}

std::string DataRepositoryFileName() {
  std::string folder = GetFramework()->MainDirectory();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "data_repository.db3";
}

bool CheckForDataRepositoryUpdates() {
  IkxStoragePtr storage = GetFramework()->Storage();
  auto link = RegistrarGet<IDataRepositoryMasterLink>("ANY", false);
  if (!link || !settings::DataRepositoryEnabled(*storage)) return false;
  TDataRepositorySQLite repository(DataRepositoryFileName());
  TDataRepositoryHL7Producer producer(repository, link, *storage);
  return CheckForDataRepositoryUpdates(producer, *storage);
}

}  // namespace kx
