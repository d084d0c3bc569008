#include "db/ServerReportImport.h"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "core/digests/Digests.h"
#include "db/DbLog.h"
#include "db/SQLQuery.h"
#include "platform/SysUtils.h"
#include "xml/XMLLite.h"

namespace kx {

namespace {

constexpr double DaysPerMonth = 365.0 / 12.0;
constexpr TDateTime NoReportDate = -30000;

// Parameters of one statement: each value is bound by name.
struct TValue {
  enum class TKind { Text, Integer, Int64, Float, DateTime, Date, Null, BlobText } Kind;
  std::string Text;
  int64_t Number = 0;
  double Real = 0;
};
TValue Make(TValue::TKind kind, std::string text, int64_t number, double real) {
  TValue value{kind, std::move(text), number, real};
  return value;
}
TValue Text(std::string text) {
  return Make(TValue::TKind::Text, std::move(text), 0, 0);
}
TValue BlobText(std::string text) {
  return Make(TValue::TKind::BlobText, std::move(text), 0, 0);
}
TValue Int(int64_t value) {
  return Make(TValue::TKind::Integer, {}, value, 0);
}
TValue Big(int64_t value) {
  return Make(TValue::TKind::Int64, {}, value, 0);
}
TValue Real(double value) {
  return Make(TValue::TKind::Float, {}, 0, value);
}
TValue Stamp(TDateTime value) {
  return Make(TValue::TKind::DateTime, {}, 0, value);
}
TValue Day(TDateTime value) {
  return Make(TValue::TKind::Date, {}, 0, value);
}
TValue Null() {
  return Make(TValue::TKind::Null, {}, 0, 0);
}
using TBinds = std::vector<std::pair<const char*, TValue>>;

void Bind(TkxSQLQuery& query, const TBinds& binds) {
  for (const auto& [name, value] : binds) {
    TkxParam* param = query.ParamByName(name);
    switch (value.Kind) {
      case TValue::TKind::Text:
        param->SetAsString(value.Text);
        break;
      case TValue::TKind::BlobText:
        param->SetAsBlobText(value.Text);
        break;
      case TValue::TKind::Integer:
        param->SetAsInteger(static_cast<int32_t>(value.Number));
        break;
      case TValue::TKind::Int64:
        param->SetAsInt64(value.Number);
        break;
      case TValue::TKind::Float:
        param->SetAsFloat(value.Real);
        break;
      case TValue::TKind::DateTime:
        param->SetAsDateTime(value.Real);
        break;
      case TValue::TKind::Date:
        param->SetAsDate(value.Real);
        break;
      case TValue::TKind::Null:
        param->SetIsNull(true);
        break;
    }
  }
}

std::string InsertText(const std::string& table, const std::vector<std::string>& columns) {
  std::string names;
  std::string params;
  for (const std::string& column : columns) {
    names += (names.empty() ? "" : ", ") + column;
    params += (params.empty() ? ":" : ", :") + column;
  }
  return "Insert Into " + table + "\n(" + names + ")\nValues\n(" + params + ")";
}

std::string Cut(const std::string& text, std::size_t width) {
  return text.substr(0, width);
}

// The integer value of a report attribute; a text that is not one fails the
// import with the conversion's own error.
int32_t RequiredInteger(const std::string& text) {
  return StrToInt(Trim(text));
}

int32_t IntegerOr(const std::string& text, int32_t fallback) {
  int32_t value = 0;
  return TryStrToInt(Trim(text), value) ? value : fallback;
}

TXMLNode* ChildElement(const TXMLNode& node, const std::string& name) {
  return node.FindChild(name);
}

std::vector<TXMLNode*> Elements(const TXMLNode* node) {
  std::vector<TXMLNode*> list;
  if (!node || !node->Children()) return list;
  for (int i = 0; i < node->Children()->GetElementCount(); ++i)
    list.push_back(node->Children()->GetElement(i));
  return list;
}

bool HasElements(const TXMLNode* node) {
  return !Elements(node).empty();
}

TServerIdentity IdentityOf(const TXMLNode& node) {
  return {node.GetAttribute("namespaceID"), Cut(Trim(node.GetAttribute("universalID")), 40),
          node.GetAttribute("universalIDType")};
}

// The file lists of a delivery report, in the order they are stored.
struct TFileList {
  const char* Element;
  bool Delivered;
  int16_t Number;
  // True when the reporting server sent the file.
  bool FromReporter;
};
constexpr TFileList FileLists[] = {
    {"inputFiles", false, 0, false},
    {"failedFiles", false, 1, false},
    {"routerOutgoingError", false, 2, false},
    {"routerOutgoingActive", false, 3, false},
    {"routerOutgoingUnroutable", false, 4, true},
    {"inTransit", false, 5, true},
    {"outgoingFiles", true, 0, true},
    {"incomingFiles", true, 1, false},
};

}  // namespace

// ---------------------------------------------------------------------------

class TdmoImportXML::TImpl {
 public:
  TImpl(const TSQLQueryClass& queryClass, TDBObject* database, int32_t dbVersion)
      : FQueryClass(queryClass), FDatabase(database) {
    const std::string hash = dbVersion >= 54 ? "ReportHash" : "Hash";
    Define("sqlGetNextPK", "Select Gen_ID(GenServerIDID, 1)\nFrom RDB$Database");
    Define("sqlSavepoint", "SAVEPOINT SW_IMPORT_REPORT");
    Define("sqlGetServerIDID",
           "Select ServerIDID\nFrom SW_ServerID\nWhere NamespaceID = :NamespaceID\n"
           "  And UniversalID = :UniversalID\n  And UniversalIDType = :UniversalIDType");
    Insert("sqlAddServerID", "SW_ServerID",
           {"ServerIDID", "NamespaceID", "UniversalID", "UniversalIDType"});
    Define("sqlGetServerParamsID",
           "Select ServerParamsID\nFrom SW_ServerParams\nWhere Host = :Host\n  And Port = :Port\n"
           "  And ServerType = :ServerType");
    Insert("sqlAddServerParams", "SW_ServerParams",
           {"ServerParamsID", "Host", "Port", "ServerType", "DatabaseName"});
    Insert("sqlAddServerReport", "SW_ServerReport",
           {"ServerReportID", "ServerIDID", "ServerParamsID", "RunTime", "Urgency", "ReportName",
            "IsError"});
    Insert("sqlAddRoutingReport", "SW_RoutingReport",
           {"RoutingReportID", "ServerReportID", "FromTime", "ToTime"});
    Insert("sqlAddNotDelivered", "SW_NotDelivered",
           {"NotDeliveredID", "RoutingReportID", "NotDeliveredCount", "KeyName"});
    Define("sqlGetXCNID", "Select XCNID\nFrom SW_XCN\nWhere IDNumber = :IDNumber");
    Insert("sqlAddXCN", "SW_XCN", {"XCNID", "IDNumber", "Name"});
    Insert("sqlAddNotRouted", "SW_NotRouted",
           {"NotRoutedID", "RoutingReportID", "XCNID", "CreateDate", "Name"});
    Insert("sqlAddDelivered", "SW_Delivered",
           {"DeliveredID", "RoutingReportID", "DeliveredCount", "KeyName"});
    Insert("sqlAddServerHits", "SW_ServerHits",
           {"ServerHitsID", "RoutingReportID", "ServerHitCount", "MessageType", "TriggerEvent",
            "KeyName", "ApplicationName"});
    Insert("sqlAddResultsInAndOut", "SW_ResultsInAndOut",
           {"ResultsInAndOutID", "RoutingReportID", "ResultTime", "Title", "Practice"});
    Insert("sqlAddVoskelCheck", "SW_VoskelCheck",
           {"VoskelCheckID", "ServerReportID", "TotalPendingCount"});
    Insert("sqlAddVoskelClients", "SW_VoskelClients",
           {"VoskelClientsID", "VoskelCheckID", "VoskelKeyID", "CurrentCount", "Count24Hrs",
            "LastHit"});
    Insert("sqlAddCheckForXCN", "SW_CheckForXCN",
           {"CheckForXCNID", "VoskelCheckID", "XCNID", "CheckType"});
    Insert("sqlAddCheckForVoskelKey", "SW_CheckForVoskelKey", {"VoskelKeyID", "CheckForXCNID"});
    Define("sqlGetVoskelKeyID", "Select VoskelKeyID\nFrom SW_VoskelKey\nWhere KeyName = :KeyName");
    Insert("sqlAddVoskelKey", "SW_VoskelKey", {"VoskelKeyID", "KeyName"});
    Define("sqlGetResultInAndOut",
           "Select First 1 rio.ResultsInAndOutID\nFrom SW_ResultsInAndOut rio\n"
           "  Join SW_RoutingReport rr\n    On rio.RoutingReportID = rr.RoutingReportID And\n"
           "       rio.ResultTime = :ResultTime And\n       rio.Title = :Title And\n"
           "       rio.Practice = :Practice\n      Join SW_ServerReport sr\n"
           "        On rr.ServerReportID = sr.ServerReportID\n      Join SW_RoutingReport cr\n"
           "        On cr.RoutingReportID = :RoutingReportID\n        Join SW_ServerReport cs\n"
           "          On cr.ServerReportID = cs.ServerReportID And\n"
           "             cs.ServerIDID = sr.ServerIDID");
    Define("sqlUpdateServerHits",
           "Update SW_ServerHits\nSet ServerHitCount = :ServerHitCount\n"
           "Where ServerHitsID = :ServerHitsID");
    // Counts of one period are matched within the same reporting server only:
    // another server's report of the same period keeps its own rows.
    Define("sqlGetServerHit",
           "Select First 1 sh.ServerHitsID\nFrom SW_ServerHits sh\n  Join SW_RoutingReport rr\n"
           "    On sh.RoutingReportID = rr.RoutingReportID And\n"
           "       sh.MessageType = :MessageType And\n       sh.TriggerEvent = :TriggerEvent And\n"
           "       sh.KeyName = :KeyName And\n       sh.ApplicationName = :ApplicationName\n"
           "  Join SW_ServerReport sr\n    On rr.ServerReportID = sr.ServerReportID\n"
           "    Join SW_RoutingReport cr\n      On cr.RoutingReportID = :RoutingReportID And\n"
           "         cr.FromTime = rr.FromTime\n    Join SW_ServerReport cs\n"
           "      On cr.ServerReportID = cs.ServerReportID And\n"
           "         cs.ServerIDID = sr.ServerIDID");
    Define("sqlGetDelivered",
           "Select First 1 dl.DeliveredID\nFrom SW_Delivered dl\n  Join SW_RoutingReport rr\n"
           "    On dl.RoutingReportID = rr.RoutingReportID And\n       dl.KeyName = :KeyName\n"
           "  Join SW_ServerReport sr\n    On rr.ServerReportID = sr.ServerReportID\n"
           "    Join SW_RoutingReport cr\n      On cr.RoutingReportID = :RoutingReportID And\n"
           "         cr.FromTime = rr.FromTime\n    Join SW_ServerReport cs\n"
           "      On cr.ServerReportID = cs.ServerReportID And\n"
           "         cs.ServerIDID = sr.ServerIDID");
    Define("sqlUpdateDelivered",
           "Update SW_Delivered\nSet DeliveredCount = :DeliveredCount\n"
           "Where DeliveredID = :DeliveredID");
    Define("sqlGetAlert",
           "Select First 1 a.AlertsID\nFrom SW_Alerts a\nWhere a.ServerIDID = :ServerIDID\n"
           "  And a.ServiceTypeID = :ServiceTypeID \n  And a.ReportGrouper = :ReportGrouper\n"
           "  And a.CreateDate >= Current_Date\n  And a.HandledBy Is Null");
    Define("sqlAddAlert",
           "Insert Into SW_Alerts\n(AlertsID, ServerIDID, ServiceTypeID, CreateDate, "
           "ReportGrouper)\nValues\n(:AlertsID, :ServerIDID, :ServiceTypeID, Current_Timestamp, "
           ":ReportGrouper)");
    Insert("sqlAddServiceIssue", "SW_ServiceIssue",
           {"ServiceIssueID", "AlertsID", "OriginalServerReportID", "ReportGrouper", "ServerIDID"});
    Define("sqlUpdateServiceIssue",
           "Update SW_ServiceIssue\nSet ResolvedServerReportID = :ResolvedServerReportID\n"
           "Where ServiceIssueId = :ServiceIssueID");
    // An open issue is found through any alert of the same server, service
    // and grouper, so that a report on a later day still closes it.
    Define("sqlGetDBServiceIssue",
           "Select svi.ServiceIssueID\nFrom SW_ServiceIssue svi\n  Join SW_Alerts a\n"
           "    On svi.AlertsID = a.AlertsID And\n       a.ServerIDID = :ServerIDID And\n"
           "       a.ServiceTypeID = 1\n  Join SW_ServerReport sr\n"
           "    On svi.OriginalServerReportID = sr.ServerReportID And\n"
           "       svi.ReportGrouper = :ReportGrouper And\n"
           "       svi.ResolvedServerReportID Is Null\n    Join SW_ServerParams sp\n"
           "      On sr.ServerParamsID = sp.ServerParamsID And\n         sp.Host = :Host And\n"
           "         sp.Port = :Port And\n         sp.ServerType = :ServerType And\n"
           "         sp.DatabaseName = :DatabaseName");
    Define("sqlGetKestrinServiceIssue",
           "Select svi.ServiceIssueID\nFrom SW_ServiceIssue svi\n  Join SW_Alerts a\n"
           "    On svi.AlertsID = a.AlertsID And\n       a.ServerIDID = :ReporterIDID And\n"
           "       a.ServiceTypeID = 2\nWhere svi.ReportGrouper = :ReportGrouper\n"
           "  And svi.ServerIDID = :ServerIDID\n  And svi.ResolvedServerReportID Is Null");
    Insert("sqlAddGenericReport", "SW_GenericReport",
           {"GenericReportID", "ServerReportID", "ReportAsXML"});
    Insert("sqlAddUmbrelRoutingError", "SW_UmbrelRoutingError",
           {"UmbrelRoutingErrorID", "ServerReportID", "ErrorClass", "ErrorMessage", "LogMessages",
            "OriginalFileName"});
    Insert("sqlAddBadResultFromACK", "SW_BadACKReport",
           {"BadACKReportID", "ServerReportID", "ToServerIDID", "BadACKReportErrorID",
            "TriggerEvent", "ControlID", "FillerID", "PGPKeyName", "BatchNumber"});
    Define("sqlGetBadResultFromACKError",
           "Select BadACKReportErrorID\nFrom SW_BadACKReportError\nWhere " + hash + " = :Hash");
    Define("sqlAddBadResultFromACKError",
           "Insert Into SW_BadACKReportError\n(BadACKReportErrorID, " + hash +
               ", Error_Msg)\nValues\n(:BadACKReportErrorID, :Hash, :Error_Msg)");
    // Delivery reports.
    Insert("sqlAddDelivery", "SW_DeliveryReport",
           {"DeliveryReportID", "ServerReportID", "MachineName", "LoggedInUser", "OSVersion",
            "DiskLetter", "DiskSpaceinMB", "ReportVersion", "ReportGenerationDate",
            "ReportStartDate", "ReportEndDate"});
    Define("sqlGetTarget", "Select TargetID\nFrom SW_Target\nWhere ProviderNo = :ProviderNo");
    Insert("sqlAddTarget", "SW_Target", {"TargetID", "ProviderNo", "Name", "Description"});
    Define("sqlGetDeliveryError",
           "Select DeliveryItemErrorID\nFrom SW_DeliveryItemError\n"
           "Where FromServerIDID = :FromServerIDID\n  And ToServerIDID = :ToServerIDID\n"
           "  And FileName = :FileName");
    Insert("sqlAddDeliveryError", "SW_DeliveryItemError",
           {"DeliveryItemErrorID", "DeliveryReportID", "FromServerIDID", "ToServerIDID", "FileName",
            "MessageSentStmp"});
    Insert("sqlAddDeliveryErrorDetails", "SW_DeliveryItemErrorDetails",
           {"DeliveryItemErrorID", "TargetID", "ErrorType", "FileAge", "LastLoggedStmp",
            "MessageType", "TriggerEvent"});
    Define("sqlUpdateDeliveryErrorDetails",
           "Update SW_DeliveryItemErrorDetails\n"
           "Set FileAge = :FileAge, LastLoggedStmp = :LastLoggedStmp\n"
           "Where DeliveryItemErrorID = :DeliveryItemErrorID");
    Define("sqlGetDelivery",
           "Select DeliveryItemID\nFrom SW_DeliveryItem\nWhere FromServerIDID = :FromServerIDID\n"
           "  And ToServerIDID = :ToServerIDID\n  And FileName = :FileName");
    Insert("sqlAddDeliveryItem", "SW_DeliveryItem",
           {"DeliveryItemID", "FromServerIDID", "ToServerIDID", "FileName", "MessageSentStmp"});
    Insert("sqlAddDeliveryItemDetails", "SW_DeliveryItemDetails",
           {"DeliveryItemID", "FromDeliveryReportID", "ToDeliveryReportID", "TargetID", "ItemType",
            "MessageType", "TriggerEvent", "FileSize"});
    // The link of the side that reports the file is set to its newest report,
    // whether or not it was set before.
    Define("sqlUpdateIncomingDetails",
           "Update SW_DeliveryItemDetails\nSet ToDeliveryReportID = :DeliveryReportID\n"
           "Where DeliveryItemID = :DeliveryItemID");
    Define("sqlUpdateOutgoingDetails",
           "Update SW_DeliveryItemDetails\nSet FromDeliveryReportID = :DeliveryReportID\n"
           "Where DeliveryItemID = :DeliveryItemID");
    Define("sqlGetDeliveryAckStamped",
           "Select Count(1)\nFrom SW_DeliveryItemAck\nWhere DeliveryItemID = :DeliveryItemID\n"
           "  And Description = :Description\n  And Timestmp = :Timestmp");
    Define("sqlGetDeliveryAckUnstamped",
           "Select Count(1)\nFrom SW_DeliveryItemAck\nWhere DeliveryItemID = :DeliveryItemID\n"
           "  And Description = :Description\n  And Timestmp Is Null");
    Insert("sqlAddDeliveryAck", "SW_DeliveryItemAck",
           {"DeliveryItemAckID", "DeliveryItemID", "HL7Date", "TriggerEvent", "Description",
            "Timestmp", "AckMessage"});
  }

  void Import(const std::string& text, const TServerIdentity& sender);

  std::string FStep = "DataModuleCreate";

  // --- statements
  void Define(const std::string& name, const std::string& sql) {
    auto query = FQueryClass.Create();
    query->SQL().SetText(sql);
    query->SetDatabase(FDatabase);
    FStatements.emplace(name, std::move(query));
  }
  void Insert(const std::string& name, const std::string& table,
              const std::vector<std::string>& columns) {
    Define(name, InsertText(table, columns));
  }
  TkxSQLQuery& Q(const std::string& name) { return *FStatements.at(name); }

  int32_t GetNextPK(const std::string& generator) {
    FStep = "GetNextPK";
    TkxSQLQuery& query = Q("sqlGetNextPK");
    query.SQL().SetText("Select Gen_ID(" + generator + ", 1)\nFrom RDB$Database");
    query.Open("TdmoImportXML.GetNextPK");
    const int32_t key = query.GetField(0).AsInteger();
    query.Close();
    return key;
  }
  // Runs a look-up: whether a row came and its first column (-1 without one).
  bool Lookup(const std::string& step, const std::string& name, const TBinds& binds, int32_t& key) {
    FStep = step;
    TkxSQLQuery& query = Q(name);
    Bind(query, binds);
    query.Open("TdmoImportXML." + step);
    const bool found = query.NotEof();
    key = found ? query.GetField(0).AsInteger() : -1;
    query.Close();
    return found;
  }
  // Runs an insert or update that must change exactly one row.
  void Change(const std::string& step, const std::string& name, const TBinds& binds,
              const std::string& failure) {
    FStep = step;
    TkxSQLQuery& query = Q(name);
    Bind(query, binds);
    query.ExecSQL("TdmoImportXML." + step);
    if (query.GetRowsAffected() != 1) throw EDBImportException(failure);
  }

  // --- envelope
  int32_t StoreServerIDNode(const TServerIdentity& identity);
  int32_t StoreServerParamsNode(const TXMLNode& params);
  void StoreServerReport(const TXMLNode& root, int32_t serverID, int32_t paramsID);
  // --- routing report
  int32_t AddRoutingReport(int32_t reportID, const std::string& from, const std::string& to);
  void StoreRoutingReport(const TXMLNode& body, int32_t reportID);
  int32_t StoreXCN(const std::string& idNumber, const std::string& name);
  void StoreRoutingFailedReport(const TXMLNode& body, int32_t reportID, const std::string& runTime);
  // --- monitoring check
  void StoreVoskelCheck(const TXMLNode& body, int32_t reportID);
  int32_t StoreVoskelKey(const std::string& keyName);
  // --- alerts and issues
  int32_t StoreAlert(int32_t serverID, int32_t serviceType, const std::string& grouper);
  void OpenServiceIssue(int32_t alertID, int32_t reportID, const std::string& grouper,
                        int32_t watchedServerID);
  void CloseServiceIssue(int32_t issueID, int32_t reportID);
  void StoredatabaseProblem(const TXMLNode& root, const TXMLNode& body, int32_t serverID,
                            int32_t reportID);
  void StoreServerUptime(const TXMLNode& root, const TXMLNode& body, int32_t serverID,
                         int32_t reportID);
  // --- others
  void StoreUmbrelRoutingError(const TXMLNode& body, int32_t reportID);
  void StorebadresultFromACK(const TXMLNode& body, int32_t reportID);
  void StoreGenericReport(TXMLNode& body, int32_t reportID);
  // --- delivery report
  void StoreDelivery(const TXMLNode& body, int32_t serverID, int32_t reportID);
  int32_t StoreTarget(const TXMLNode& file);
  void StoreErrorItems(const TXMLNode& list, const TFileList& kind, int32_t serverID,
                       int32_t deliveryID);
  void StoreItems(const TXMLNode& list, const TFileList& kind, int32_t serverID,
                  int32_t deliveryID);
  void StoreItemACKs(const TXMLNode& file, int32_t itemID);

 private:
  TSQLQueryClass FQueryClass;
  TDBObject* FDatabase;
  std::map<std::string, TComponentPtr<TkxSQLQuery>> FStatements;
};

// ---------------------------------------------------------------------------
// Envelope

void TdmoImportXML::TImpl::Import(const std::string& text, const TServerIdentity& sender) {
  FStep = "ImportReportFromXML";
  if (text.size() > MaxReportSize)
    throw EDBImportException("Server watch report of " + std::to_string(text.size()) +
                             " bytes refused: the limit is " + std::to_string(MaxReportSize));
  auto document = TXMLDoc::Create();
  document->LoadFromString(text);
  // A report is plain data: a document type (with its entities) is refused.
  if (!Trim(document->DocType).empty())
    throw EDBImportException("Server watch report with a document type refused");

  TkxTransaction& transaction = Q("sqlGetNextPK").Transaction();
  const bool started = !transaction.InTransaction();
  // Inside the caller's transaction a savepoint keeps a failed report from
  // leaving part of itself behind.
  TkxSQLQuery& savepoint = Q("sqlSavepoint");
  try {
    if (started) {
      transaction.StartTransaction();
    } else {
      savepoint.SQL().SetText("SAVEPOINT SW_IMPORT_REPORT");
      savepoint.ExecSQL("TdmoImportXML.ImportReportFromXML");
    }
    FStep = "StoreReport";
    TXMLNode* root = document->GetRoot();
    if (!root || root->Name() != "serverReport")
      throw EDBImportException("RootNode <> \"serverReport\"");
    TXMLNode* serverID = ChildElement(*root, "serverID");
    if (!serverID) throw EDBImportException("Node \"serverID\" not found");
    TXMLNode* serverParams = ChildElement(*root, "serverParams");
    if (!serverParams) throw EDBImportException("Node \"serverParams\" not found");
    FStep = "StoreServerIDNode";
    const TServerIdentity reporter = IdentityOf(*serverID);
    if (reporter.NamespaceID != sender.NamespaceID ||
        reporter.UniversalID != Cut(Trim(sender.UniversalID), 40) ||
        reporter.UniversalIDType != sender.UniversalIDType)
      throw EDBImportException("Report of server \"" + reporter.NamespaceID +
                               "\" sent by another server \"" + sender.NamespaceID + "\"");
    const int32_t serverKey = StoreServerIDNode(reporter);
    const int32_t paramsKey = StoreServerParamsNode(*serverParams);
    StoreServerReport(*root, serverKey, paramsKey);
    if (started) {
      transaction.Commit();
    } else {
      savepoint.SQL().SetText("RELEASE SAVEPOINT SW_IMPORT_REPORT");
      savepoint.ExecSQL("TdmoImportXML.ImportReportFromXML");
    }
  } catch (const std::exception& e) {
    if (started && transaction.InTransaction()) {
      transaction.Rollback();
    } else if (!started) {
      savepoint.SQL().SetText("ROLLBACK TO SAVEPOINT SW_IMPORT_REPORT");
      savepoint.ExecSQL("TdmoImportXML.ImportReportFromXML");
    }
    const std::string title = "Error in processing XML Server watch message in \"" + FStep + "\"";
    const std::string detail = ExceptionClassName(e) + ":" + e.what();
    LogDatabase(2, title, detail);
    throw EDBImportException(title + " -> " + detail);
  }
}

int32_t TdmoImportXML::TImpl::StoreServerIDNode(const TServerIdentity& identity) {
  FStep = "StoreServerIDNode";
  const TBinds binds = {{"NamespaceID", Text(identity.NamespaceID)},
                        {"UniversalID", Text(identity.UniversalID)},
                        {"UniversalIDType", Text(identity.UniversalIDType)}};
  int32_t key = -1;
  if (Lookup("ServerIDExists", "sqlGetServerIDID", binds, key)) return key;
  key = GetNextPK("GenServerIDID");
  TBinds insert = binds;
  insert.push_back({"ServerIDID", Int(key)});
  Change("AddServerID", "sqlAddServerID", insert, "AddServerID failed");
  return key;
}

int32_t TdmoImportXML::TImpl::StoreServerParamsNode(const TXMLNode& params) {
  FStep = "StoreServerParamsNode";
  const TBinds binds = {{"Host", Text(params.GetAttribute("host"))},
                        {"Port", Int(IntegerOr(params.GetAttribute("port"), 0))},
                        {"ServerType", Text(params.GetAttribute("serverType"))}};
  int32_t key = -1;
  if (Lookup("ServerparamsExists", "sqlGetServerParamsID", binds, key)) return key;
  key = GetNextPK("GenServerParamsID");
  TBinds insert = binds;
  insert.push_back({"ServerParamsID", Int(key)});
  insert.push_back({"DatabaseName", Text(params.GetAttribute("database"))});
  Change("AddServerParams", "sqlAddServerParams", insert, "AddServerParams failed");
  return key;
}

void TdmoImportXML::TImpl::StoreServerReport(const TXMLNode& root, int32_t serverID,
                                             int32_t paramsID) {
  FStep = "StoreServerReport";
  const std::string runTime = root.GetAttribute("runTime");
  const std::string reportName = root.GetAttribute("reportName");
  const std::string isError = root.GetAttribute("isError");
  const int32_t reportID = GetNextPK("GenServerReportID");
  Change("AddServerReport", "sqlAddServerReport",
         {{"ServerReportID", Int(reportID)},
          {"ServerIDID", Int(serverID)},
          {"ServerParamsID", Int(paramsID)},
          {"RunTime", Text(runTime)},
          {"Urgency", Text(root.GetAttribute("urgency"))},
          {"ReportName", Text(reportName)},
          {"IsError", Text(isError.empty() ? "F" : isError.substr(0, 1))}},
         "AddServerReport failed");
  FStep = "StoreServerReport";
  TXMLNode* body = ChildElement(root, reportName);
  if (reportName.empty() || !body)
    throw EDBImportException("Node \"" + reportName + "\" not found");
  if (reportName == "routingReport")
    StoreRoutingReport(*body, reportID);
  else if (reportName == "deliveryError")
    StoreRoutingFailedReport(*body, reportID, runTime);
  else if (reportName == "voskelCheck")
    StoreVoskelCheck(*body, reportID);
  else if (reportName == "databaseProblem")
    StoredatabaseProblem(root, *body, serverID, reportID);
  else if (reportName == "serverUptime")
    StoreServerUptime(root, *body, serverID, reportID);
  else if (reportName == "zentaroReport")
    StoreDelivery(*body, serverID, reportID);
  else if (reportName == "umbrelRoutingError")
    StoreUmbrelRoutingError(*body, reportID);
  else if (reportName == "badResultFromACKReport")
    StorebadresultFromACK(*body, reportID);
  else
    StoreGenericReport(*body, reportID);
}

// ---------------------------------------------------------------------------
// Routing report

int32_t TdmoImportXML::TImpl::AddRoutingReport(int32_t reportID, const std::string& from,
                                               const std::string& to) {
  const int32_t key = GetNextPK("GenRoutingReportID");
  Change("AddRoutingReport", "sqlAddRoutingReport",
         {{"RoutingReportID", Int(key)},
          {"ServerReportID", Int(reportID)},
          {"FromTime", Text(from)},
          {"ToTime", Text(to)}},
         "AddRoutingReport failed");
  return key;
}

void TdmoImportXML::TImpl::StoreRoutingReport(const TXMLNode& body, int32_t reportID) {
  FStep = "StoreRoutingReport";
  const int32_t routingID =
      AddRoutingReport(reportID, body.GetAttribute("FromTime"), body.GetAttribute("ToTime"));
  for (TXMLNode* item : Elements(ChildElement(body, "notRouted"))) {
    FStep = "StoreNotRouted";
    const std::string firstName = item->GetAttribute("firstName");
    const std::string surname = item->GetAttribute("surname");
    const std::string name = item->GetAttribute("name");
    const int32_t xcn = StoreXCN(item->GetAttribute("idNumber"),
                                 firstName.empty() ? surname : firstName + " " + surname);
    Change("StoreNotRouted", "sqlAddNotRouted",
           {{"NotRoutedID", Int(GetNextPK("GenNotRoutedID"))},
            {"RoutingReportID", Int(routingID)},
            {"XCNID", Int(xcn)},
            {"CreateDate", Text(item->GetAttribute("createDate"))},
            {"Name", Text(name)}},
           "AddNotRouted failed on item \"" + name + "\"");
  }
  for (TXMLNode* item : Elements(ChildElement(body, "delivered"))) {
    FStep = "StoreDelivered";
    const int32_t count = RequiredInteger(item->GetAttribute("count"));
    const std::string keyName = item->GetAttribute("keyName");
    int32_t found = -1;
    if (Lookup("DevilveredExistsOnSameDay", "sqlGetDelivered",
               {{"KeyName", Text(keyName)}, {"RoutingReportID", Int(routingID)}}, found))
      Change("UpdatedDelivered", "sqlUpdateDelivered",
             {{"DeliveredCount", Int(count)}, {"DeliveredID", Int(found)}},
             "UpdatedDelivered failed");
    else
      Change("AddDelivered", "sqlAddDelivered",
             {{"DeliveredID", Int(GetNextPK("GenDeliveredID"))},
              {"RoutingReportID", Int(routingID)},
              {"DeliveredCount", Int(count)},
              {"KeyName", Text(keyName)}},
             "AddDelivered failed on item \"" + keyName + "\"");
  }
  for (TXMLNode* item : Elements(ChildElement(body, "notDelivered"))) {
    FStep = "StoreNotDelivered";
    const int32_t count = RequiredInteger(item->GetAttribute("count"));
    const std::string keyName = item->GetAttribute("keyName");
    Change("StoreNotDelivered", "sqlAddNotDelivered",
           {{"NotDeliveredID", Int(GetNextPK("GenNotDeliveredID"))},
            {"RoutingReportID", Int(routingID)},
            {"NotDeliveredCount", Int(count)},
            {"KeyName", Text(keyName)}},
           "AddNotDelivered failed on item \"" + keyName + "\"");
  }
  for (TXMLNode* item : Elements(ChildElement(body, "serverHits"))) {
    FStep = "StoreServerHits";
    const int32_t count = RequiredInteger(item->GetAttribute("count"));
    const std::string keyName = item->GetAttribute("keyName");
    // Cut to the column, so that a long name is stored and matched the same way.
    const TBinds match = {
        {"MessageType", Text(item->GetAttribute("messageType"))},
        {"TriggerEvent", Text(item->GetAttribute("triggerEvent"))},
        {"KeyName", Text(keyName)},
        {"ApplicationName", Text(Cut(Trim(item->GetAttribute("applicationName")), 50))},
        {"RoutingReportID", Int(routingID)}};
    int32_t found = -1;
    if (Lookup("ServerHitsExistsInSameDay", "sqlGetServerHit", match, found)) {
      Change("UpdateServerHits", "sqlUpdateServerHits",
             {{"ServerHitCount", Int(count)}, {"ServerHitsID", Int(found)}},
             "UpdateServerHits failed");
    } else {
      TBinds insert = match;
      insert.push_back({"ServerHitsID", Int(GetNextPK("GenServerHitsID"))});
      insert.push_back({"ServerHitCount", Int(count)});
      Change("AddServerHits", "sqlAddServerHits", insert,
             "AddServerHits failed on item \"" + keyName + "\"");
    }
  }
  for (TXMLNode* item : Elements(ChildElement(body, "resultsInAndOut"))) {
    FStep = "StoreResultsInAndOut";
    const std::string title = item->GetAttribute("title");
    const TBinds match = {{"ResultTime", Text(item->GetAttribute("time"))},
                          {"Title", Text(title)},
                          {"Practice", Text(item->GetAttribute("practice"))},
                          {"RoutingReportID", Int(routingID)}};
    int32_t found = -1;
    if (Lookup("ResultsInAndOutExistsOnSameDay", "sqlGetResultInAndOut", match, found)) continue;
    TBinds insert = match;
    insert.push_back({"ResultsInAndOutID", Int(GetNextPK("GenResultsInAndOutID"))});
    Change("StoreResultsInAndOut", "sqlAddResultsInAndOut", insert,
           "AddResultsInAndOut failed on item \"" + title + "\"");
  }
}

int32_t TdmoImportXML::TImpl::StoreXCN(const std::string& idNumber, const std::string& name) {
  FStep = "StoreXCN";
  int32_t key = -1;
  if (Lookup("XCNExists", "sqlGetXCNID", {{"IDNumber", Text(idNumber)}}, key)) return key;
  key = GetNextPK("GenXCNID");
  Change("AddXCN", "sqlAddXCN",
         {{"XCNID", Int(key)}, {"IDNumber", Text(idNumber)}, {"Name", Text(Cut(name, 50))}},
         "AddXCN failed");
  return key;
}

void TdmoImportXML::TImpl::StoreRoutingFailedReport(const TXMLNode& body, int32_t reportID,
                                                    const std::string& runTime) {
  FStep = "StoreRoutingFailedReport";
  const int32_t routingID = AddRoutingReport(reportID, runTime, runTime);
  TXMLNode* keyNode = ChildElement(body, "keyName");
  const std::string keyName = keyNode ? keyNode->ReadString() : std::string();
  if (keyName.empty()) return;
  TXMLNode* errors = ChildElement(body, "errors");
  const int32_t count = errors ? static_cast<int32_t>(Elements(errors).size()) : 1;
  Change("StoreNotDeliveredError", "sqlAddNotDelivered",
         {{"NotDeliveredID", Int(GetNextPK("GenNotDeliveredID"))},
          {"RoutingReportID", Int(routingID)},
          {"NotDeliveredCount", Int(count)},
          {"KeyName", Text(keyName)}},
         "StoreNotDeliveredError failed on item \"" + keyName + "\"");
}

// ---------------------------------------------------------------------------
// Monitoring check

int32_t TdmoImportXML::TImpl::StoreVoskelKey(const std::string& keyName) {
  FStep = "StoreVoskelKey";
  int32_t key = -1;
  if (Lookup("VoskelKeyExists", "sqlGetVoskelKeyID", {{"KeyName", Text(keyName)}}, key)) return key;
  key = GetNextPK("GenVoskelKeyID");
  Change("AddVoskelKey", "sqlAddVoskelKey", {{"VoskelKeyID", Int(key)}, {"KeyName", Text(keyName)}},
         "AddVoskelKey failed on key \"" + keyName + "\"");
  return key;
}

void TdmoImportXML::TImpl::StoreVoskelCheck(const TXMLNode& body, int32_t reportID) {
  FStep = "StoreVoskelCheck";
  TXMLNode* pending = ChildElement(body, "totalPending");
  if (!pending) throw EDBImportException("VoskelCheck does not include totalPending");
  const int32_t checkID = GetNextPK("GenVoskelCheckID");
  Change("StoreVoskelCheck", "sqlAddVoskelCheck",
         {{"VoskelCheckID", Int(checkID)},
          {"ServerReportID", Int(reportID)},
          {"TotalPendingCount", Int(RequiredInteger(pending->GetAttribute("count")))}},
         "AddVoskelCheck failed");
  const std::pair<const char*, int32_t> lists[] = {
      {"duplicateDownloadXCN", 1}, {"noDeliveryForXCN", 2}, {"noRoutingForXCN", 3}};
  for (const auto& [listName, checkType] : lists) {
    for (TXMLNode* item : Elements(ChildElement(body, listName))) {
      FStep = "StoreCheckForXCN";
      const std::string name = item->GetAttribute("name");
      const int32_t xcn = StoreXCN(item->GetAttribute("idnumber"), name);
      const int32_t checkForXCN = GetNextPK("GenCheckForXCNID");
      Change("StoreCheckForXCN", "sqlAddCheckForXCN",
             {{"CheckForXCNID", Int(checkForXCN)},
              {"VoskelCheckID", Int(checkID)},
              {"XCNID", Int(xcn)},
              {"CheckType", Int(checkType)}},
             "StoreCheckForXCN failed on XCN \"" + name + "\" for CheckType " +
                 std::to_string(checkType));
      for (TXMLNode* keyNode : Elements(item)) {
        const std::string keyName = keyNode->GetAttribute("name");
        const int32_t keyID = StoreVoskelKey(keyName);
        Change("StoreCheckForVoskelKey", "sqlAddCheckForVoskelKey",
               {{"VoskelKeyID", Int(keyID)}, {"CheckForXCNID", Int(checkForXCN)}},
               "AddCheckForVoskelKey failed on key \"" + keyName + "\"");
      }
    }
  }
  for (TXMLNode* item : Elements(ChildElement(body, "voskelClients"))) {
    FStep = "StoreVoskelClients";
    const int32_t count = RequiredInteger(item->GetAttribute("count"));
    const int32_t count24 = count > 0 ? RequiredInteger(item->GetAttribute("count24hrs")) : 0;
    const int32_t keyID = StoreVoskelKey(item->GetAttribute("keyName"));
    Change("StoreVoskelClients", "sqlAddVoskelClients",
           {{"VoskelClientsID", Int(GetNextPK("GenVoskelClientsID"))},
            {"VoskelCheckID", Int(checkID)},
            {"VoskelKeyID", Int(keyID)},
            {"CurrentCount", Int(count)},
            {"Count24Hrs", Int(count24)},
            {"LastHit", Text(item->GetAttribute("lastHit"))}},
           "ddVoskelClients failed");
  }
}

// ---------------------------------------------------------------------------
// Alerts and service issues

int32_t TdmoImportXML::TImpl::StoreAlert(int32_t serverID, int32_t serviceType,
                                         const std::string& grouper) {
  FStep = "StoreAlert";
  const TBinds binds = {{"ServerIDID", Int(serverID)},
                        {"ServiceTypeID", Int(serviceType)},
                        {"ReportGrouper", Text(Cut(grouper, 50))}};
  int32_t key = -1;
  if (Lookup("AlertExistsOnSameday", "sqlGetAlert", binds, key)) return key;
  key = GetNextPK("GenAlertsID");
  TBinds insert = binds;
  insert.push_back({"AlertsID", Int(key)});
  Change("AddAlert", "sqlAddAlert", insert, "AddAlert failed");
  return key;
}

void TdmoImportXML::TImpl::OpenServiceIssue(int32_t alertID, int32_t reportID,
                                            const std::string& grouper, int32_t watchedServerID) {
  Change("OpenServiceIssue", "sqlAddServiceIssue",
         {{"ServiceIssueID", Int(GetNextPK("GenServiceIssueID"))},
          {"AlertsID", Int(alertID)},
          {"OriginalServerReportID", Int(reportID)},
          {"ReportGrouper", Text(Cut(grouper, 50))},
          {"ServerIDID", watchedServerID < 0 ? Null() : Int(watchedServerID)}},
         "AddServiceIsssue failed");
}

void TdmoImportXML::TImpl::CloseServiceIssue(int32_t issueID, int32_t reportID) {
  Change("CloseServiceIssue", "sqlUpdateServiceIssue",
         {{"ResolvedServerReportID", Int(reportID)}, {"ServiceIssueID", Int(issueID)}},
         "CloseServiceIssue failed");
}

void TdmoImportXML::TImpl::StoredatabaseProblem(const TXMLNode& root, const TXMLNode& body,
                                                int32_t serverID, int32_t reportID) {
  FStep = "StoredatabaseProblem";
  const TXMLNode& params = *ChildElement(root, "serverParams");
  const std::string host = params.GetAttribute("host");
  const std::string isDown = body.GetAttribute("isdown");
  const int32_t alertID = StoreAlert(serverID, 1, host);
  int32_t issueID = -1;
  Lookup("GetDBServiceIssue", "sqlGetDBServiceIssue",
         {{"ServerIDID", Int(serverID)},
          {"ReportGrouper", Text(Cut(host, 50))},
          {"Host", Text(host)},
          {"Port", Int(IntegerOr(params.GetAttribute("port"), 0))},
          {"ServerType", Text(params.GetAttribute("serverType"))},
          {"DatabaseName", Text(params.GetAttribute("database"))}},
         issueID);
  if (isDown == "true") {
    if (issueID < 0) OpenServiceIssue(alertID, reportID, host, -1);
  } else if (issueID >= 0) {
    CloseServiceIssue(issueID, reportID);
  }
}

void TdmoImportXML::TImpl::StoreServerUptime(const TXMLNode& root, const TXMLNode& body,
                                             int32_t serverID, int32_t reportID) {
  FStep = "StoreServerUptime";
  const std::string host = ChildElement(root, "serverParams")->GetAttribute("host");
  const int32_t alertID = StoreAlert(serverID, 2, host);
  for (TXMLNode* watched : Elements(&body)) {
    const int32_t watchedID = StoreServerIDNode(IdentityOf(*watched));
    FStep = "StoreServerUptime";
    int32_t issueID = -1;
    Lookup("getKestrinServiceIssue", "sqlGetKestrinServiceIssue",
           {{"ReporterIDID", Int(serverID)},
            {"ReportGrouper", Text(Cut(host, 50))},
            {"ServerIDID", Int(watchedID)}},
           issueID);
    if (watched->GetAttribute("status") == "DOWN") {
      if (issueID < 0) OpenServiceIssue(alertID, reportID, host, watchedID);
    } else if (issueID >= 0) {
      CloseServiceIssue(issueID, reportID);
    }
  }
}

// ---------------------------------------------------------------------------
// Adapter errors, bad acknowledgements and other reports

void TdmoImportXML::TImpl::StoreUmbrelRoutingError(const TXMLNode& body, int32_t reportID) {
  Change("StoreUmbrelRoutingError", "sqlAddUmbrelRoutingError",
         {{"UmbrelRoutingErrorID", Int(GetNextPK("GenUmbrelRoutingErrorID"))},
          {"ServerReportID", Int(reportID)},
          {"ErrorClass", Text(body.GetAttribute("errorClass"))},
          {"ErrorMessage", Text(body.GetAttribute("errorMessage"))},
          {"LogMessages", BlobText(body.GetAttribute("logMessages"))},
          {"OriginalFileName", Text(body.GetAttribute("originalFilename"))}},
         "StoreUmbrelRoutingError failed");
}

void TdmoImportXML::TImpl::StorebadresultFromACK(const TXMLNode& body, int32_t reportID) {
  FStep = "StorebadresultFromACK";
  const std::string keyName = body.GetAttribute("PGPKeyname");
  const int32_t batch = IntegerOr(body.GetAttribute("BatchNumber"), 0);
  TXMLNode* destination = ChildElement(body, "destination");
  if (!destination)
    throw EDBImportException("No destination for BadResultFromACK on ServerReportID " +
                             std::to_string(reportID));
  const int32_t toServer = StoreServerIDNode(IdentityOf(*destination));
  FStep = "StorebadresultFromACK";
  TXMLNode* errorNode = ChildElement(body, "ErrorMsg");
  if (!errorNode)
    throw EDBImportException("No error for BadResultFromACK on ServerReportID " +
                             std::to_string(reportID));
  const std::string error = errorNode->ReadString();
  FStep = "StorebadResultFromACKErrorNode";
  const std::string hash = MD5Hex(error);
  int32_t errorID = -1;
  if (!Lookup("StorebadResultFromACKErrorNode", "sqlGetBadResultFromACKError",
              {{"Hash", Text(hash)}}, errorID)) {
    errorID = GetNextPK("GenBadACKReportErrorID");
    Change("StorebadResultFromACKErrorNode", "sqlAddBadResultFromACKError",
           {{"BadACKReportErrorID", Int(errorID)},
            {"Hash", Text(hash)},
            {"Error_Msg", BlobText(error)}},
           "StoreBadResultFromACKErrorNode failed");
  }
  Change("StorebadresultFromACK", "sqlAddBadResultFromACK",
         {{"BadACKReportID", Int(GetNextPK("GenBadACKReportID"))},
          {"ServerReportID", Int(reportID)},
          {"ToServerIDID", Int(toServer)},
          {"BadACKReportErrorID", Int(errorID)},
          {"TriggerEvent", Text(body.GetAttribute("TriggerEvent"))},
          {"ControlID", Text(body.GetAttribute("ControlID"))},
          {"FillerID", Text(body.GetAttribute("FillerID"))},
          {"PGPKeyName", keyName.empty() ? Null() : Text(keyName)},
          {"BatchNumber", batch == 0 ? Null() : Int(batch)}},
         "StoreBadResultFromACK failed");
}

void TdmoImportXML::TImpl::StoreGenericReport(TXMLNode& body, int32_t reportID) {
  FStep = "StoreGenericReport";
  const std::string xml = body.GetXMLFormatted(true);
  if (Trim(xml).empty()) throw EDBImportException("GenericReportNode is empty");
  Change("StoreGenericReport", "sqlAddGenericReport",
         {{"GenericReportID", Int(GetNextPK("GenGenericReportID"))},
          {"ServerReportID", Int(reportID)},
          {"ReportAsXML", BlobText(xml)}},
         "StoreGenericReport failed");
}

// ---------------------------------------------------------------------------
// Delivery report

void TdmoImportXML::TImpl::StoreDelivery(const TXMLNode& body, int32_t serverID, int32_t reportID) {
  FStep = "StoreDelivery";
  TXMLNode* machine = ChildElement(body, "machineInfo");
  auto required = [&](TXMLNode* parent, const char* name) -> TXMLNode& {
    TXMLNode* node = parent ? ChildElement(*parent, name) : nullptr;
    if (!node) throw EDBImportException(std::string("Node \"") + name + "\" not found");
    return *node;
  };
  const std::string machineName = required(machine, "machineName").ReadString();
  const std::string user = required(machine, "loggedInUser").ReadString();
  std::string osVersion = required(machine, "OSVersion").ReadString();
  TXMLNode* disk = ChildElement(required(machine, "diskSpace"), "disk");
  if (osVersion.size() > 20)
    osVersion = Cut(StringReplace(osVersion, "Windows", "Win", rfReplaceAll | rfIgnoreCase), 20);
  const std::string letter = disk ? disk->GetAttribute("letter") : std::string();
  const int32_t space = disk ? IntegerOr(disk->GetAttribute("spaceMB"), -1) : -1;
  TXMLNode* info = ChildElement(body, "reportInfo");
  if (!info) throw EDBImportException("No report Info node");
  const int32_t deliveryID = GetNextPK("GenDeliveryReportID");
  Change("StoreDelivery", "sqlAddDelivery",
         {{"DeliveryReportID", Int(deliveryID)},
          {"ServerReportID", Int(reportID)},
          {"MachineName", Text(machineName)},
          {"LoggedInUser", Text(user)},
          {"OSVersion", Text(osVersion)},
          {"DiskLetter", Text(letter.empty() ? "?" : letter.substr(0, 1))},
          {"DiskSpaceinMB", Int(space)},
          {"ReportVersion", Text(info->GetAttribute("version"))},
          {"ReportGenerationDate", Stamp(ReportDateTime(info->GetAttribute("generationDate")))},
          {"ReportStartDate", Day(std::floor(ReportDateTime(info->GetAttribute("startDate"))))},
          {"ReportEndDate", Day(std::floor(ReportDateTime(info->GetAttribute("endDate"))))}},
         "StoreDelivery failed");
  for (const TFileList& kind : FileLists) {
    TXMLNode* list = ChildElement(body, kind.Element);
    if (!list) continue;
    if (kind.Delivered)
      StoreItems(*list, kind, serverID, deliveryID);
    else
      StoreErrorItems(*list, kind, serverID, deliveryID);
  }
}

int32_t TdmoImportXML::TImpl::StoreTarget(const TXMLNode& file) {
  FStep = "StoreTarget";
  const std::string providerNo = file.GetAttribute("targetID");
  int32_t key = -1;
  if (Lookup("StoreTarget", "sqlGetTarget", {{"ProviderNo", Text(providerNo)}}, key)) return key;
  key = GetNextPK("GenTargetID");
  Change("StoreTarget", "sqlAddTarget",
         {{"TargetID", Int(key)},
          {"ProviderNo", Text(providerNo)},
          {"Name", Text(file.GetAttribute("targetName"))},
          {"Description", Text(file.GetAttribute("description"))}},
         "StoreTarget failed");
  return key;
}

namespace {

std::string SentDateText(const TXMLNode& file) {
  return file.HasAttribute("fileTimeStmp") ? file.GetAttribute("fileTimeStmp")
                                           : file.GetAttribute("hl7Date");
}

}  // namespace

void TdmoImportXML::TImpl::StoreErrorItems(const TXMLNode& list, const TFileList& kind,
                                           int32_t serverID, int32_t deliveryID) {
  for (TXMLNode* group : Elements(&list)) {
    if (!HasElements(group)) continue;
    const int32_t other = StoreServerIDNode(IdentityOf(*group));
    const int32_t from = kind.FromReporter ? serverID : other;
    const int32_t to = kind.FromReporter ? other : serverID;
    for (TXMLNode* file : Elements(group)) {
      FStep = "StoreErrorItems";
      const TDateTime sent = ReportDateTime(SentDateText(*file));
      const std::string fileName = file->GetAttribute("filename");
      FStep = "DisplayAgeToAgeInDays";
      const double age = DisplayAgeToAgeInDays(file->GetAttribute("fileAge"));
      const int32_t target = StoreTarget(*file);
      // The age is in days: the file was last seen that many days after it was sent.
      const TDateTime lastLogged = sent + age;
      int32_t errorID = -1;
      if (Lookup("IsNewDeliveryError", "sqlGetDeliveryError",
                 {{"FromServerIDID", Int(from)},
                  {"ToServerIDID", Int(to)},
                  {"FileName", Text(fileName)}},
                 errorID)) {
        Change("UpdateDeliveryError", "sqlUpdateDeliveryErrorDetails",
               {{"FileAge", Real(age)},
                {"LastLoggedStmp", Stamp(lastLogged)},
                {"DeliveryItemErrorID", Int(errorID)}},
               "UpdateDeliveryError failed");
        continue;
      }
      errorID = GetNextPK("GenDeliveryItemErrorID");
      Change("AddDeliveryError", "sqlAddDeliveryError",
             {{"DeliveryItemErrorID", Int(errorID)},
              {"DeliveryReportID", Int(deliveryID)},
              {"FromServerIDID", Int(from)},
              {"ToServerIDID", Int(to)},
              {"FileName", Text(fileName)},
              {"MessageSentStmp", Stamp(sent)}},
             "AddDeliveryError failed");
      Change("AddDeliveryError", "sqlAddDeliveryErrorDetails",
             {{"DeliveryItemErrorID", Int(errorID)},
              {"TargetID", Int(target)},
              {"ErrorType", Int(kind.Number)},
              {"FileAge", Real(age)},
              {"LastLoggedStmp", Stamp(lastLogged)},
              {"MessageType", Text(file->GetAttribute("messageType"))},
              {"TriggerEvent", Text(file->GetAttribute("messageTriggerEvent"))}},
             "AddDeliveryErrorDetails failed");
    }
  }
}

void TdmoImportXML::TImpl::StoreItems(const TXMLNode& list, const TFileList& kind, int32_t serverID,
                                      int32_t deliveryID) {
  const bool outgoing = kind.FromReporter;
  for (TXMLNode* group : Elements(&list)) {
    if (!HasElements(group)) continue;
    const int32_t other = StoreServerIDNode(IdentityOf(*group));
    const int32_t from = outgoing ? serverID : other;
    const int32_t to = outgoing ? other : serverID;
    for (TXMLNode* file : Elements(group)) {
      FStep = "StoreItems";
      const TDateTime sent = ReportDateTime(SentDateText(*file));
      const std::string fileName = file->GetAttribute("filename");
      int64_t size = -1;
      if (!TryStrToInt64(Trim(file->GetAttribute("fileSize")), size)) size = -1;
      const int32_t target = StoreTarget(*file);
      int32_t itemID = -1;
      if (Lookup("IsNewDelivery", "sqlGetDelivery",
                 {{"FromServerIDID", Int(from)},
                  {"ToServerIDID", Int(to)},
                  {"FileName", Text(fileName)}},
                 itemID)) {
        // The side reporting the file now links it to this report, also
        // when it had not reported it before.
        FStep = "UpdateDeliveryDetails";
        TkxSQLQuery& update = Q(outgoing ? "sqlUpdateOutgoingDetails" : "sqlUpdateIncomingDetails");
        Bind(update, {{"DeliveryReportID", Int(deliveryID)}, {"DeliveryItemID", Int(itemID)}});
        update.ExecSQL("TdmoImportXML.UpdateDeliveryDetails");
      } else {
        itemID = GetNextPK("GenDeliveryItemID");
        Change("AddDelivery", "sqlAddDeliveryItem",
               {{"DeliveryItemID", Int(itemID)},
                {"FromServerIDID", Int(from)},
                {"ToServerIDID", Int(to)},
                {"FileName", Text(fileName)},
                {"MessageSentStmp", Stamp(sent)}},
               "AddDeliveryItem failed");
        Change("AddDelivery", "sqlAddDeliveryItemDetails",
               {{"DeliveryItemID", Int(itemID)},
                {"FromDeliveryReportID", outgoing ? Int(deliveryID) : Null()},
                {"ToDeliveryReportID", outgoing ? Null() : Int(deliveryID)},
                {"TargetID", Int(target)},
                {"ItemType", Int(kind.Number)},
                {"MessageType", Text(file->GetAttribute("messageType"))},
                {"TriggerEvent", Text(file->GetAttribute("messageTriggerEvent"))},
                {"FileSize", size < 0 ? Null() : Big(size)}},
               "AddDeliveryItemDetails failed");
      }
      if (HasElements(file)) StoreItemACKs(*file, itemID);
    }
  }
}

void TdmoImportXML::TImpl::StoreItemACKs(const TXMLNode& file, int32_t itemID) {
  for (TXMLNode* ack : Elements(&file)) {
    FStep = "StoreItemACKs";
    const std::string description = ack->GetAttribute("description");
    const std::string stampText = ack->GetAttribute("MSHTimestamp");
    const TBinds match = stampText.empty() ? TBinds{{"DeliveryItemID", Int(itemID)},
                                                    {"Description", Text(description)}}
                                           : TBinds{{"DeliveryItemID", Int(itemID)},
                                                    {"Description", Text(description)},
                                                    {"Timestmp", Stamp(ReportDateTime(stampText))}};
    int32_t count = 0;
    Lookup("IsNewDeliveryAck",
           stampText.empty() ? "sqlGetDeliveryAckUnstamped" : "sqlGetDeliveryAckStamped", match,
           count);
    if (count > 0) continue;
    Change("AddDeliveryAck", "sqlAddDeliveryAck",
           {{"DeliveryItemAckID", Int(GetNextPK("GenDeliveryItemAckID"))},
            {"DeliveryItemID", Int(itemID)},
            {"HL7Date", Text(Cut(ack->GetAttribute("HL7Date"), 19))},
            {"TriggerEvent", Text(ack->GetAttribute("messageTriggerEvent"))},
            {"Description", Text(description)},
            {"Timestmp", stampText.empty() ? Null() : Stamp(ReportDateTime(stampText))},
            {"AckMessage", Text(Cut(Trim(ack->GetAttribute("message")), 250))}},
           "AddDeliveryAck failed");
  }
}

// ---------------------------------------------------------------------------

TdmoImportXML::TdmoImportXML(const TSQLQueryClass& queryClass, TDBObject* database,
                             int32_t dbVersion)
    : FImpl(std::make_unique<TImpl>(queryClass, database, dbVersion)) {}

TdmoImportXML::~TdmoImportXML() = default;

void TdmoImportXML::ImportReportFromXML(const std::string& text, const TServerIdentity& sender) {
  FImpl->Import(text, sender);
}

const std::string& TdmoImportXML::Step() const {
  return FImpl->FStep;
}

double TdmoImportXML::DisplayAgeToAgeInDays(const std::string& age) {
  double days = 0;
  // Where the last "m " token ends: an "m" token before it is the months
  // (found once, so that the scan stays linear).
  const std::size_t lastMinute = age.rfind("m ");
  std::size_t start = 0;
  for (std::size_t blank = age.find(' '); blank != std::string::npos;
       start = blank + 1, blank = age.find(' ', start)) {
    if (blank == start) continue;
    const std::string token = age.substr(start, blank - start);
    const char unit = token.back();
    const double number = StrToInt(token.substr(0, token.size() - 1));
    switch (unit) {
      case 'y':
        days += number * 365;
        break;
      case 'M':
        days += number * DaysPerMonth;
        break;
      case 'd':
        days += number;
        break;
      case 'h':
        days += number / 24;
        break;
      // Months and minutes share the letter: an "m" followed later by
      // another "m " token is the months.
      case 'm':
        days += lastMinute != std::string::npos && lastMinute > blank ? number * DaysPerMonth
                                                                      : number / 1440;
        break;
      case 's':
        days += number / 86400;
        break;
      default:
        break;
    }
  }
  return days;
}

TDateTime TdmoImportXML::ReportDateTime(const std::string& text) {
  auto part = [&](std::size_t from, std::size_t width, int fallback) {
    int32_t value = 0;
    if (text.size() < from + width) return fallback;
    const std::string digits = text.substr(from, width);
    for (const char c : digits)
      if (c < '0' || c > '9') return fallback;
    return TryStrToInt(digits, value) ? static_cast<int>(value) : fallback;
  };
  const int year = part(0, 4, -1);
  if (year < 0) return NoReportDate;
  TDateTime date = 0;
  if (!TryEncodeDate(year, part(4, 2, 1), part(6, 2, 1), date)) return NoReportDate;
  const int hour = part(8, 2, 0);
  const int minute = part(10, 2, 0);
  const int second = part(12, 2, 0);
  if (hour > 23 || minute > 59 || second > 59) return date;
  return date + (hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace kx
