#include "server/HL7MasterTableManager.h"

#include <algorithm>

#include "core/errors/Exceptions.h"
#include "framework/NeighbourServicesIntf.h"
#include "platform/SysUtils.h"
#include "server/HL7DataManager.h"

namespace kx {

namespace {

// Deleted values and the sort order exist from database version 86 on.
constexpr int32_t SortOrderVersion = 85;

class THL7IBX_MASTERMan : public THL7_IBX_DM, public virtual IMASTERDataQuery {
 public:
  explicit THL7IBX_MASTERMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7MASTER") {
    const bool current = DBVersion() > SortOrderVersion;
    std::vector<std::string> lines = {
        "SELECT HL7_VALUE, DESCRIPTION, CODING_SCHEME FROM HL7DETAIL_TABLES ", "WHERE",
        "TABLE_NUMBER = :TABLE_NUMBER"};
    if (current) lines.push_back("AND DELETE_DATE IS NULL");
    lines.push_back("ORDER BY ");
    if (current) lines.push_back("  SORT_ORDER,");
    lines.push_back("  DESCRIPTION");
    SetSQL(RetrieveQuery(), lines);
  }

  int32_t MasterVTQ(ITabularResponse& response, int32_t tableNumber) override {
    TkxSQLQuery& query = RetrieveQuery();
    query.ParamByName("TABLE_NUMBER")->SetAsInteger(tableNumber);
    query.Open("THL7IBX_MASTERMan.MasterVTQ");
    const TQueryCloser closer(query);
    std::vector<std::vector<std::string>> rows;
    size_t longestCode = 1;
    size_t longestDescription = 1;
    for (; query.NotEof(); query.Next()) {
      std::vector<std::string> row = {Trim(query.GetField(0).AsString()),
                                      Trim(query.GetField(1).AsString()),
                                      Trim(query.GetField(2).AsString())};
      longestCode = std::max(longestCode, row[0].size());
      longestDescription = std::max(longestDescription, row[1].size());
      rows.push_back(std::move(row));
    }
    const bool any = !rows.empty();
    response.SetColumns({{"CODEFIELD", "ST", any ? static_cast<int32_t>(longestCode) : 4},
                         {"DESCFIELD", "ST", any ? static_cast<int32_t>(longestDescription) : 20},
                         {"CODING_SCHEME", "ST", 20}});
    for (const auto& row : rows) response.AddRdtRow(row);
    return static_cast<int32_t>(rows.size());
  }

  std::unique_ptr<THL7SrvDataSet> LookupCDS(int32_t tableNumber) override {
    auto dataset = std::make_unique<THL7SrvDataSet>();
    TkxSQLQuery& query = RetrieveQuery();
    query.ParamByName("TABLE_NUMBER")->SetAsInteger(tableNumber);
    query.Open("THL7IBX_MASTERMan.LookupCDS");
    const TQueryCloser closer(query);
    struct TRow {
      std::string Code, Description, Scheme;
    };
    std::vector<TRow> rows;
    for (; query.NotEof(); query.Next())
      rows.push_back({Trim(query.GetField(0).AsString()), Trim(query.GetField(1).AsString()),
                      Trim(query.GetField(2).AsString())});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRow& a, const TRow& b) { return a.Description < b.Description; });
    for (const TRow& row : rows) {
      dataset->SetField("CODEFIELD", row.Code);
      dataset->SetField("DESCFIELD", row.Description);
      dataset->SetField("CODING_SCHEME", row.Scheme);
      dataset->AppendCurrent();
    }
    return dataset;
  }

  void LookupHL7Table(int32_t tableNumber, IHL7Table& table) override {
    table.GetItems()->Clear();
    SetTableQuery("details.TABLE_NUMBER = :hl7TableNumber");
    FTableQuery.ParamByName("hl7TableNumber")->SetAsInteger(tableNumber);
    FTableQuery.Open("THL7IBX_MASTERMan.LookupHL7Table");
    const TQueryCloser closer(FTableQuery);
    if (!FTableQuery.NotEof()) return;
    StartTable(table);
    for (; FTableQuery.NotEof(); FTableQuery.Next()) AddItem(table);
  }

  void LookupHL7TableList(const std::vector<int32_t>& tableNumbers,
                          IHL7TableList& tables) override {
    tables.Clear();
    if (tableNumbers.empty()) return;
    if (tableNumbers.size() == 1) {
      IHL7TablePtr table;
      tables.AddNew(table);
      LookupHL7Table(tableNumbers.front(), *table);
      return;
    }
    std::vector<int32_t> distinct;
    std::string list;
    for (const int32_t number : tableNumbers) {
      if (std::find(distinct.begin(), distinct.end(), number) != distinct.end()) continue;
      distinct.push_back(number);
      list += (list.empty() ? "( " : ", ") + std::to_string(number);
    }
    SetTableQuery("details.TABLE_NUMBER IN " + list + " )");
    FTableQuery.Open("THL7IBX_MASTERMan.LookupHL7Tables");
    const TQueryCloser closer(FTableQuery);
    int32_t previous = 0;
    IHL7TablePtr current;
    for (; FTableQuery.NotEof(); FTableQuery.Next()) {
      const int32_t number = FTableQuery.GetField(0).AsInteger();
      if (number != previous && number != 0) {
        tables.AddNew(current);
        StartTable(*current);
        previous = number;
      }
      if (current) AddItem(*current);
    }
  }

 protected:
  int32_t SaveDataset(THL7SrvDataSet&) override {
    throw EHL7Exception("MASTER.SaveObject should not be called");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EHL7Exception("MASTER.RetrieveObject should not be called");
  }

 private:
  void SetTableQuery(const std::string& condition) {
    const bool current = DBVersion() > SortOrderVersion;
    std::vector<std::string> lines = {"SELECT",
                                      "details.TABLE_NUMBER,",
                                      "master.TABLE_TYPE,",
                                      "master.DESCRIPTION AS \"TABLE_NAME\",",
                                      "details.HL7_VALUE,",
                                      "details.DESCRIPTION,",
                                      "details.CODING_SCHEME",
                                      "FROM HL7DETAIL_TABLES details",
                                      "INNER JOIN HL7MASTER_TABLES master",
                                      "ON master.TABLE_NUMBER = details.TABLE_NUMBER",
                                      "WHERE",
                                      condition};
    if (current) lines.push_back("AND details.DELETE_DATE IS NULL");
    lines.push_back("ORDER BY details.TABLE_NUMBER,");
    if (current) lines.push_back("details.SORT_ORDER,");
    lines.push_back("details.DESCRIPTION");
    SetSQL(FTableQuery, lines);
  }

  // Number, kind and name from the current row.
  void StartTable(IHL7Table& table) {
    const std::string kind = Trim(FTableQuery.GetField(1).AsString());
    THL7TableType type = THL7TableType::ttHL7;
    if (!FindHL7TableType(kind, type))
      throw EHL7Exception("Unknown HL7 table type \"" + kind + "\" in database.");
    table.SetNumber(FTableQuery.GetField(0).AsInteger());
    table.SetTableType(type);
    table.SetName(Trim(FTableQuery.GetField(2).AsString()));
  }

  void AddItem(IHL7Table& table) {
    IHL7TableItemPtr item;
    table.GetItems()->AddNew(item);
    item->SetValue(Trim(FTableQuery.GetField(3).AsString()));
    item->SetDescription(Trim(FTableQuery.GetField(4).AsString()));
    item->SetNameOfCodingSystem(Trim(FTableQuery.GetField(5).AsString()));
  }

  TkxSQLQuery& FTableQuery = NewQuery();
};

}  // namespace

void RegisterMasterTableManager() {
  RegisterDataManagerClasses({{"HL7MASTER",
                               IMASTERDataQuery::IID,
                               {"HL7MASTER_TABLES", "HL7DETAIL_TABLES"},
                               DataManagerMaker<THL7IBX_MASTERMan>()}});
}

}  // namespace kx
