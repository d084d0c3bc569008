#include "server/HL7StatsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/data/IntegerList.h"
#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "db/DBUtil.h"
#include "db/DbLog.h"
#include "db/DbSettings.h"
#include "db/ServerReportImport.h"
#include "db/UIBSQLQuery.h"
#include "framework/NeighbourServicesIntf.h"
#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7ComboBase.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7ResultTexts.h"
#include "hl7/HL7SegmentsIntf.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "server/HL7DataManager.h"
#include "server/HL7StoreManagers.h"
#include "users/HL7Security.h"

namespace kx {

TDeliveryQueryType DeliveryQueryTypeFromName(const std::string& name) {
  const char* const names[] = {"dqAll", "dqDelivered", "dqError", "dqUndeliverable",
                               "dqDeliverable"};
  for (int32_t i = 0; i < 5; ++i)
    if (name == names[i]) return static_cast<TDeliveryQueryType>(i);
  return static_cast<TDeliveryQueryType>(5);
}

bool ProviderIDListed(const std::string& ids, const std::string& id) {
  const std::string wanted = Trim(id);
  if (wanted.empty()) return false;
  std::size_t start = 0;
  while (start <= ids.size()) {
    std::size_t end = ids.find_first_of(", ;", start);
    if (end == std::string::npos) end = ids.size();
    if (SameText(Trim(ids.substr(start, end - start)), wanted)) return true;
    start = end + 1;
  }
  return false;
}

namespace {

// The day of an HL7 date text; day -30000 when it cannot be read.
TDateTime HL7DatePart(const std::string& text) {
  return std::floor(TdmoImportXML::ReportDateTime(Trim(text)));
}

std::string NumberText(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

THL7ServerType ConfiguredServerType() {
  try {
    return GetHL7Registrar()->ServerType();
  } catch (const Exception&) {
    return THL7ServerType::stPractice;
  }
}

bool IsGatewayType(THL7ServerType type) {
  return type == THL7ServerType::stGateway || type == THL7ServerType::stIntermediary;
}

// The columns of the daily delivery report.
const std::vector<TTabularColumn>& DailyReportColumns() {
  static const std::vector<TTabularColumn> columns = {
      {"Report Title", "ST", 40},     {"Delivered", "TS", 24},
      {"Report Link", "EI", 0},       {"Namespace ID", "", 0},
      {"Universal ID", "", 0},        {"Universal ID Type", "", 0},
      {"Copy For", "ST", 40},         {"Message ID", "ST", 180},
      {"Source", "ST", 255},          {"To HD", "ST", 30},
      {"Patient", "ST", 50},          {"Observation Date", "TS", 24},
      {"MSH Message Date", "TS", 24}, {"Delivery Type", "ST", 15},
      {"Reviewed", "TS", 24},         {"Consumed", "TS", 24},
      {"Result status", "ST", 2},     {"Report Author", "ST", 30},
      {"Application ACK", "ST", 30},
  };
  return columns;
}

// "family, given (id)"; empty when all three are.
std::string PersonText(const std::string& family, const std::string& given, const std::string& id) {
  if (family.empty() && given.empty() && id.empty()) return {};
  return family + ", " + given + " (" + id + ")";
}

// An HL7 time as "d.m.yyyy hh:nn"; empty when it cannot be read.
std::string HL7TSToLocaleText(const std::string& ts, const char* format) {
  TDateTime value = 0;
  return TryHL7TSToDateTime(ts, value) ? FormatDateTime(format, value) : std::string();
}

std::string PatientText(const std::string& family, const std::string& given,
                        const std::string& dob) {
  return family + ", " + given + " (DOB: " + HL7TSToLocaleText(dob, "d.m.yyyy hh:nn") + ")";
}

// A patient-name filter value: letters kept, the listed punctuation dropped,
// upper-cased.
std::string CleanedName(const std::string& text) {
  static const std::string dropped = "0123456789 \"-!@#$%^&*()_+={}[]:;\\/<>,.?~`'";
  std::string out;
  for (const char c : text)
    if (dropped.find(c) == std::string::npos) out += c;
  return UpperCase(out);
}

std::string FirstWord(const std::string& text) {
  const std::string trimmed = Trim(text);
  return trimmed.substr(0, trimmed.find(' '));
}

class THL7IBX_STATS : public THL7_IBX_DM, public virtual ISTATSDataQuery {
 public:
  explicit THL7IBX_STATS(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7STATS") {
    for (TkxSQLQuery* query : {&InsertQuery(), &RetrieveQuery(), &DeleteQuery()})
      query->SQL().Clear();
  }

  // --- table counts

  void TableNames(std::vector<std::string>& names) override {
    TStringList list;
    TkxUIBSQLQuery::GetTableNames(Database(), list);
    for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list[i]);
  }

  int32_t TableRecordCount(ITabularResponse& response,
                           const std::vector<std::string>& tableNames) override {
    std::vector<std::string> known;
    TableNames(known);
    response.SetColumns({{"TABLENAME", "ST", 20}, {"RECORDCOUNT", "ST", 20}});
    int32_t rows = 0;
    for (const std::string& name : tableNames) {
      // Only the store's own tables are counted, each by its stored name.
      const auto found = std::find_if(known.begin(), known.end(), [&](const std::string& table) {
        return SameText(table, Trim(name));
      });
      if (found == known.end())
        ExceptionFactory().RaiseError<EHL7ParameterError>(
            this, "\"" + Trim(name) + "\" is not a table of the store");
      TkxSQLQuery& query = RetrieveQuery();
      SetSQL(query, {"SELECT COUNT (*) FROM \"" + *found + "\""});
      query.Open("THL7IBX_STATS.TableRecordCount");
      const TQueryCloser closer(query);
      if (query.NotEof()) {
        response.AddRdtRow({name, Trim(query.GetField(0).AsString())});
        ++rows;
      }
    }
    return rows;
  }

  // --- server statistics records

  int32_t SaveZSSRecord(IZSS& zss, const std::string& segmentText, TDateTime checkDate) override {
    const int32_t serverKey = ServerKey(zss);
    zss.SetCheck_date(FormatDateTime("yyyymmdd", checkDate));
    int32_t key = -1;
    double uptime = 0;
    const bool haveUptime = TryStrToFloat(Trim(zss.GetUptime_Percent()), uptime);
    TkxSQLQuery& query = RetrieveQuery();
    if (ZSSExists(checkDate, serverKey, key)) {
      SetSQL(query,
             {"UPDATE HL7ZSSRECORDS", "SET UPTIME = :UPTIME, SEGMENT_STRING = :SEGMENTSTRING",
              "WHERE GUID_KEY = :GUID_KEY"});
      SetUptime(query, haveUptime, uptime);
      query.ParamByName("SEGMENTSTRING")->SetAsBlobText(segmentText);
      query.ParamByName("GUID_KEY")->SetAsInteger(key);
      query.ExecSQL("THL7IBX_STATS.SaveZSSRecord-2");
      return key;
    }
    key = NewDBObjectID();
    SetSQL(query, {"INSERT INTO HL7ZSSRECORDS",
                   "(GUID_KEY, CREATE_DATE, CHECK_DATE, PRACTICE_HD_KEY, UPTIME, SEGMENT_STRING)",
                   "VALUES (:GUID_KEY, :CREATE_DATE, :CHECK_DATE, :PRACTICE_HD_KEY, :UPTIME, "
                   ":SEGMENT_STRING)"});
    query.ParamByName("GUID_KEY")->SetAsInteger(key);
    query.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    query.ParamByName("CHECK_DATE")->SetAsDate(std::floor(checkDate));
    query.ParamByName("PRACTICE_HD_KEY")->SetAsInteger(serverKey);
    SetUptime(query, haveUptime, uptime);
    query.ParamByName("SEGMENT_STRING")->SetAsBlobText(segmentText);
    query.ExecSQL("THL7IBX_STATS.SaveZSSRecord-1");
    return key;
  }

  void ReloadExistingZSS(IZSS& zss, TDateTime checkDate) override {
    int32_t key = -1;
    if (!ZSSExists(checkDate, ServerKey(zss), key)) return;
    TkxSQLQuery& query = RetrieveQuery();
    SetSQL(query, {"SELECT SEGMENT_STRING FROM HL7ZSSRECORDS", "WHERE GUID_KEY = :GUID_KEY"});
    query.ParamByName("GUID_KEY")->SetAsInteger(key);
    query.Open("THL7IBX_STATS.ReloadExistingZSS");
    const TQueryCloser closer(query);
    if (!query.NotEof()) return;
    if (auto* target = dynamic_cast<IHL7Segment*>(&zss))
      target->SetSegmentString(Trim(query.GetField(0).AsText()));
  }

  void ZSSRecordsForDate(THL7MsgTranslator& translator, const std::string& checkDate) override {
    TkxSQLQuery& query = RetrieveQuery();
    SetSQL(query, {"SELECT HL7ZSSRECORDS.SEGMENT_STRING,  HL7ZSSRECORDS.CHECK_DATE, "
                   "HL7HD.NAMESPACE_ID FROM HL7ZSSRECORDS ",
                   "JOIN HL7HD ON HL7HD.GUID_KEY = HL7ZSSRECORDS.PRACTICE_HD_KEY", "WHERE",
                   "HL7ZSSRECORDS.CHECK_DATE = :CHECKDATE", "AND HL7ZSSRECORDS.DELETE_DATE IS NULL",
                   "AND HL7ZSSRECORDS.PRACTICE_HD_KEY IS NOT NULL", "ORDER BY HL7HD.NAMESPACE_ID"});
    query.ParamByName("CHECKDATE")->SetAsDate(HL7DatePart(checkDate));
    query.Open("THL7IBX_STATS.ZSSRecordsForDate");
    AppendRecords(query, translator);
  }

  void ZSSRecordsForPractice(THL7MsgTranslator& translator, const std::string& startDate,
                             const std::string& endDate, int32_t serverHDKey) override {
    LogDatabase(3, " ZSS Debug -> From: \"" + startDate + "\"", "To: \"" + endDate + "\"");
    TkxSQLQuery& query = RetrieveQuery();
    SetSQL(query,
           {"SELECT SEGMENT_STRING, CHECK_DATE FROM HL7ZSSRECORDS WHERE",
            "CHECK_DATE >= :STARTDATE", "AND CHECK_DATE <= :ENDDATE", "AND DELETE_DATE IS NULL",
            "AND PRACTICE_HD_KEY = :SERVERHD", "ORDER BY CHECK_DATE"});
    query.ParamByName("STARTDATE")->SetAsDate(HL7DatePart(startDate));
    query.ParamByName("ENDDATE")->SetAsDate(HL7DatePart(endDate));
    query.ParamByName("SERVERHD")->SetAsInteger(serverHDKey);
    query.Open("THL7IBX_STATS.ZSSRecordsForPractice");
    AppendRecords(query, translator);
  }

  void UptimeRecords(const std::string& startDate, const std::string& endDate, bool zeroOnly,
                     float below, float above, ITabularResponse& response) override {
    // Deleted records take no part in the averages.
    std::vector<std::string> lines = {
        "SELECT AVG(HL7ZSSRECORDS.UPTIME), HL7HD.NAMESPACE_ID, HL7HD.UNIVERSAL_ID, "
        "HL7HD.UNIVERSAL_ID_TYPE FROM HL7ZSSRECORDS",
        "join hl7hd on HL7HD.GUID_KEY = HL7ZSSRECORDS.PRACTICE_HD_KEY",
        "WHERE HL7ZSSRECORDS.CHECK_DATE >= " + SQLDateText(HL7DatePart(startDate)),
        "AND HL7ZSSRECORDS.DELETE_DATE IS NULL"};
    if (!Trim(endDate).empty())
      lines.push_back("AND HL7ZSSRECORDS.CHECK_DATE <= " + SQLDateText(HL7DatePart(endDate)));
    lines.push_back(
        "GROUP BY HL7ZSSRECORDS.PRACTICE_HD_KEY, HL7HD.NAMESPACE_ID, HL7HD.UNIVERSAL_ID, "
        "HL7HD.UNIVERSAL_ID_TYPE");
    bool first = true;
    auto condition = [&](const std::string& text) {
      lines.push_back(first ? "HAVING " : " AND ");
      lines.push_back(text);
      first = false;
    };
    if (zeroOnly) {
      lines.push_back("HAVING AVG(HL7ZSSRECORDS.UPTIME) = 0.00");
      first = false;
    }
    if (below > 0) condition(" AVG(HL7ZSSRECORDS.UPTIME) < " + NumberText(below));
    if (above > 0) condition(" AVG(HL7ZSSRECORDS.UPTIME) > " + NumberText(above));
    lines.push_back("ORDER BY AVG(HL7ZSSRECORDS.UPTIME), HL7HD.NAMESPACE_ID");
    TkxSQLQuery& query = RetrieveQuery();
    SetSQL(query, lines);
    query.Open("THL7IBX_STATS.UptimeRecords");
    const TQueryCloser closer(query);
    response.SetColumns({{"Uptime", "ST", 0},
                         {"Namespace ID", "ST", 0},
                         {"Universal ID", "ST", 0},
                         {"Universal ID Type", "ST", 0}});
    for (; query.NotEof(); query.Next())
      response.AddRdtRow({Trim(query.GetField(0).AsString()) + "%",
                          query.GetField(1).AsTrimmedText(), query.GetField(2).AsTrimmedText(),
                          query.GetField(3).AsTrimmedText()});
  }

  // --- daily delivery report

  void DailyDeliveryReport(const std::vector<int32_t>* providerKeys, ITabularResponse& response,
                           TDateTime startTime, TDateTime endTime, const TStrings* parameters,
                           bool withAcks) override {
    TDeliveryQueryType type = dqAll;
    if (parameters && parameters->IndexOfName("QUERYTYPE") >= 0)
      type = DeliveryQueryTypeFromName(parameters->Values("QUERYTYPE"));
    DailyDeliveryReport(providerKeys, response, startTime, endTime, type, parameters, withAcks);
  }

  void DailyDeliveryReport(const std::vector<int32_t>* providerKeys, ITabularResponse& response,
                           TDateTime startTime, TDateTime endTime, TDeliveryQueryType queryType,
                           const TStrings* parameters, bool withAcks) override {
    const THL7ServerType serverType = ConfiguredServerType();
    const bool gateway = IsGatewayType(serverType) && DBVersion() >= 29;
    response.SetColumns(DailyReportColumns());
    const std::vector<int32_t> keys = providerKeys ? *providerKeys : std::vector<int32_t>();
    auto parameter = [&](const char* name) {
      return parameters ? parameters->Values(name) : std::string();
    };
    if (gateway)
      GatewayReport(keys, response, startTime, endTime, queryType, parameter, withAcks);
    else
      ClassicReport(keys, response, startTime, endTime, queryType, serverType, parameter);
  }

 protected:
  void PrepareQueries() override {}
  int32_t SaveDataset(THL7SrvDataSet&) override {
    throw EHL7Exception("HL7STATS.SaveObject should not be called");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EHL7Exception("HL7STATS.RetrieveObject should not be called");
  }

 private:
  std::shared_ptr<IHDDataQuery> HDManager() {
    const auto hd = FindQueryInterface<IHDDataQuery>("HL7HD");
    if (!hd) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
    return hd;
  }

  int32_t ServerKey(IZSS& zss) {
    const IHL7HDPtr server = zss.GetServer_ID();
    if (!server) throw EHL7ParameterError("ZSS segment without a server");
    return HDManager()->SaveHL7HD(*server);
  }

  static void SetUptime(TkxSQLQuery& query, bool have, double uptime) {
    if (have)
      query.ParamByName("UPTIME")->SetAsFloat(uptime);
    else
      query.ParamByName("UPTIME")->SetIsNull(true);
  }

  // Deleted records still count as existing: a day has one record per server.
  bool ZSSExists(TDateTime checkDate, int32_t serverKey, int32_t& key) {
    TkxSQLQuery& query = RetrieveQuery();
    SetSQL(query, {"SELECT GUID_KEY FROM HL7ZSSRECORDS WHERE", "CHECK_DATE = :CHECKDATE",
                   "AND PRACTICE_HD_KEY = :PRACTICE_KEY"});
    query.ParamByName("CHECKDATE")->SetAsDate(std::floor(checkDate));
    query.ParamByName("PRACTICE_KEY")->SetAsInteger(serverKey);
    key = FirstKey(query, "THL7IBX_STATS.ZSSExists");
    return key >= 0;
  }

  static void AppendRecords(TkxSQLQuery& query, THL7MsgTranslator& translator) {
    const TQueryCloser closer(query);
    for (; query.NotEof(); query.Next()) {
      // Decoded in a message of its own to fill in a missing check date.
      THL7ComboBase scratch;
      scratch.SetHL7MessageString("MSH|^~\\&|||||||ZSS^Z01|1|P|2.3.1\r" +
                                  Trim(query.GetField(0).AsText()) + "\r");
      const IInterfacePtr segment = scratch.HL7Decoder().SegmentAt(1);
      const auto zss = Supports<IZSS>(segment);
      const auto text = Supports<IHL7Segment>(segment);
      if (!zss || !text) continue;
      if (Trim(zss->GetCheck_date()).empty())
        zss->SetCheck_date(FormatDateTime("yyyymmdd", query.GetField(1).AsDate()));
      translator.AddSegmentFromText("ZSS", text->GetSegmentString());
    }
  }

  // The classic report over result copies.
  template <class P>
  void ClassicReport(const std::vector<int32_t>& keys, ITabularResponse& response,
                     TDateTime startTime, TDateTime endTime, TDeliveryQueryType queryType,
                     THL7ServerType serverType, P parameter) {
    if (queryType < dqAll || queryType > dqDeliverable)
      ExceptionFactory().RaiseError<EHL7ParameterError>(this, "Unknown Query type");
    const std::string ownHDs = HDManager()->FillerHDKeysText();
    // Without own HDs no copy can have been sent from here: an empty IN list
    // is no statement.
    if (Trim(ownHDs).empty() || Trim(ownHDs) == "()") return;
    const bool distributes =
        serverType == THL7ServerType::stDistribution || IsGatewayType(serverType);
    const bool setupJoined =
        queryType == dqError &&
        (serverType == THL7ServerType::stPractice || serverType == THL7ServerType::stBackup ||
         IsGatewayType(serverType) || serverType == THL7ServerType::stHistory);
    const std::string keyList = keys.empty() ? std::string() : IntegerArrayText(keys);
    THL7Security& security = Security();
    std::vector<std::string> lines;
    TSQLBound names;
    auto part = [&](bool clinicianToClinician) {
      lines.insert(lines.end(),
                   {"SELECT DISTINCT",
                    "HL7OBR.GUID_KEY, HL7OBR.FILLER_ORDER_NUMBER, "
                    "HL7OBR.OBSERVATION_DATETIME, HL7XPN.FAMILY_NAME,",
                    "HL7XPN.GIVEN_NAME, HL7XPN.DOB, HL7CE.TEXT, HL7DELIVERY_METHOD.METHOD_NAME,",
                    "HL7DELIVERY.DELIVERY_ACK_DATE, HL7COPIESTO.REVIEWED, HL7XCN_CX.CX_ID,",
                    "HL7XCN_XPN.FAMILY_NAME, HL7XCN_XPN.GIVEN_NAME, HL7HD.NAMESPACE_ID,",
                    "HL7HD.UNIVERSAL_ID, HL7HD.UNIVERSAL_ID_TYPE, HL7OBR.FILLER_ORDER_NUMBER,",
                    "HL7OBR.RESULT_STATUS, HL7COPIESTO.GUID_KEY, HL7PGPKEY.PGP_KEY_NAME,",
                    "HL7MSH.MSG_CONTROL_ID, HL7MSH.MESSAGE_DATE, TOHD.NAMESPACE_ID,",
                    "TOHD.UNIVERSAL_ID, TOHD.UNIVERSAL_ID_TYPE, HL7OBR.RESULT_INTERPRETER_KEY,",
                    "AUTHORID.CX_ID, AUTHORNAME.FAMILY_NAME, AUTHORNAME.GIVEN_NAME,",
                    "HL7CE.IDENTIFIER, HL7CE.CODING_SCHEME"});
      if (distributes)
        lines.insert(lines.end(), {"FROM HL7PV1ORU", " JOIN HL7COPIESTO ON",
                                   "  HL7COPIESTO.OBR_KEY = HL7PV1ORU.OBR_KEY AND "
                                   "HL7COPIESTO.TARGET_DOCTOR_KEY = HL7PV1ORU.TARGET_DOCTOR_KEY"});
      else
        lines.push_back("FROM HL7COPIESTO");
      lines.insert(lines.end(),
                   {"JOIN HL7OBR", "  ON HL7COPIESTO.OBR_KEY = HL7OBR.GUID_KEY",
                    "     AND HL7COPIESTO.CREATE_DATE >= " + SQLDateTime(true, startTime) +
                        " AND HL7COPIESTO.CREATE_DATE < " + SQLDateTime(true, endTime),
                    "     AND HL7COPIESTO.SENDING_AUTH_KEY in " + ownHDs});
      if (!keyList.empty())
        lines.push_back("     AND (NOT HL7COPIESTO.TARGET_DOCTOR_KEY in " + keyList + ")");
      if (!clinicianToClinician && !security.ViewAllUnrestrictedResults()) {
        // A user without providers of their own sees results without an interpreter.
        lines.push_back("      AND");
        lines.push_back(keyList.empty() ? "      HL7OBR.RESULT_INTERPRETER_KEY is null"
                                        : "      HL7OBR.RESULT_INTERPRETER_KEY in " + keyList);
      }
      lines.insert(lines.end(), {"AND HL7COPIESTO.DELETE_DATE IS NULL", "JOIN HL7HD",
                                 "  ON HL7OBR.FILLER_HD = HL7HD.GUID_KEY", "JOIN HL7XPN",
                                 "  ON HL7COPIESTO.XPN_KEY = HL7XPN.GUID_KEY"});
      AddNameFilters(lines, names, parameter, clinicianToClinician ? "C2C" : "");
      if (clinicianToClinician)
        lines.insert(lines.end(),
                     {"JOIN HL7XCN_CX", "  ON HL7COPIESTO.TARGET_DOCTOR_KEY = HL7XCN_CX.GUID_KEY",
                      "  AND (NOT HL7XCN_CX.GUID_KEY IN " + keyList + ")",
                      "LEFT OUTER JOIN HL7XCN_XPN", "  ON HL7XCN_CX.XPN_KEY = HL7XCN_XPN.GUID_KEY",
                      "LEFT OUTER JOIN HL7CE", "  ON HL7OBR.UNIVERSAL_SERVICE_ID = HL7CE.GUID_KEY",
                      queryType == dqDelivered ? "JOIN HL7DELIVERY" : "LEFT OUTER JOIN HL7DELIVERY",
                      "  ON HL7COPIESTO.GUID_KEY = HL7DELIVERY.COPIESTO_KEY"});
      else
        lines.insert(
            lines.end(),
            {"LEFT JOIN HL7XCN_CX", "  ON HL7COPIESTO.TARGET_DOCTOR_KEY = HL7XCN_CX.GUID_KEY",
             "LEFT JOIN HL7XCN_XPN", "  ON HL7XCN_CX.XPN_KEY = HL7XCN_XPN.GUID_KEY",
             "LEFT JOIN HL7CE", "  ON HL7OBR.UNIVERSAL_SERVICE_ID = HL7CE.GUID_KEY",
             queryType == dqDelivered ? "JOIN HL7DELIVERY" : "LEFT JOIN HL7DELIVERY",
             serverType == THL7ServerType::stDistribution
                 ? "  ON HL7PV1ORU.GUID_KEY = HL7DELIVERY.COPIESTO_KEY"
                 : "  ON HL7COPIESTO.GUID_KEY = HL7DELIVERY.COPIESTO_KEY"});
      lines.insert(lines.end(), {"left outer join HL7Delivery_XCN",
                                 "ON HL7XCN_CX.CX_ID = HL7Delivery_XCN.PROVIDER_NUMBER"});
      if (setupJoined)
        lines.insert(lines.end(),
                     {"LEFT OUTER JOIN HL7DELIVERY_SETUP",
                      "  ON HL7DELIVERY_XCN.DELIVERY_SETUP_KEY = HL7DELIVERY_SETUP.GUID_KEY"});
      const char* outer = clinicianToClinician ? "LEFT OUTER JOIN" : "LEFT JOIN";
      lines.insert(
          lines.end(),
          {std::string(outer) + " HL7DELIVERY_METHOD",
           "  ON HL7DELIVERY.DELIVERY_ACK_METHOD = HL7DELIVERY_METHOD.GUID_KEY",
           std::string(outer) + " HL7HD AS TOHD ON", "  TOHD.GUID_KEY = HL7DELIVERY.DESTINATION_HD",
           "JOIN HL7MSH ON", "    HL7MSH.GUID_KEY = HL7OBR.MSH_KEY", "JOIN HL7PGPKEY ON",
           "    HL7PGPKEY.GUID_KEY = HL7MSH.PGP_KEY", "LEFT JOIN HL7XCN_CX as AUTHORID",
           "  ON AUTHORID.GUID_KEY = HL7OBR.result_interpreter_key",
           "LEFT JOIN HL7XCN_XPN as AUTHORNAME", "  ON AUTHORID.xpn_key = AUTHORNAME.guid_key"});
      if (clinicianToClinician)
        lines.insert(lines.end(),
                     {"JOIN HL7RF1 ON", "  HL7RF1.MSH_KEY = HL7MSH.GUID_KEY", "JOIN HL7PRD ON",
                      "  HL7PRD.RF1_KEY = HL7RF1.GUID_KEY", "  AND HL7PRD.XCN_KEY IN " + keyList});
    };
    part(false);
    const bool union_ = settings::C2CDeliveryReport() && !keyList.empty();
    if (union_) {
      lines.push_back("UNION");
      part(true);
    }
    switch (queryType) {
      case dqAll:
        break;
      case dqDelivered:
        lines.insert(lines.end(), {"  WHERE HL7Delivery_XCN.PROVIDER_NUMBER IS NOT NULL",
                                   "  AND HL7Delivery.Delivery_Date IS NOT NULL"});
        break;
      case dqError:
        lines.insert(lines.end(), {"WHERE ((", "HL7Delivery_XCN.PROVIDER_NUMBER IS NOT NULL",
                                   "  AND HL7Delivery.Delivery_Date IS NULL", ") OR (",
                                   "HL7Delivery_XCN.PROVIDER_NUMBER IS NULL",
                                   "  AND HL7Delivery.Delivery_Date IS NOT NULL", "))"});
        if (setupJoined)
          lines.push_back("AND NOT (HL7DELIVERY_SETUP.PRACTICE_HD_KEY IN " + ownHDs + ")");
        break;
      case dqUndeliverable:
        lines.push_back("WHERE HL7Delivery_XCN.PROVIDER_NUMBER IS NULL");
        break;
      case dqDeliverable:
        lines.push_back("WHERE HL7Delivery_XCN.PROVIDER_NUMBER IS NOT NULL");
        break;
    }
    lines.push_back(union_ ? "ORDER BY 1" : "ORDER BY HL7OBR.CREATE_DATE");
    TkxSQLQuery& query =
        OpenReport(lines, names, "Daily Report SQL", "THL7IBX_STATS.DailyDeliveryReport");
    const TQueryCloser closer(query);
    const std::string recipients = parameter("RECIPIENTXCNIDS");
    const std::string authors = parameter("AUTHORXCNIDS");
    for (; query.NotEof(); query.Next()) {
      auto field = [&](int32_t i) { return query.GetField(i).AsTrimmedText(); };
      const std::string status = field(17);
      if (status != "F" && status != "C" && status != "P") continue;
      if (!recipients.empty() && !ProviderIDListed(recipients, field(10))) continue;
      if (!authors.empty() && !ProviderIDListed(authors, field(26))) continue;
      const std::string method = field(7);
      std::string reviewed = field(9);
      if (reviewed.empty() && StartsText("ZENTARO", method)) reviewed = "N/A";
      response.AddRdtRow({field(6), field(8), field(16), field(13), field(14), field(15),
                          PersonText(field(11), field(12), field(10)), field(20), field(19),
                          DestinationText(field(22), field(23), field(24)),
                          PatientText(field(3), field(4), field(5)), field(2), field(21), method,
                          reviewed, "", ResultStatusText(status, false),
                          PersonText(field(27), field(28), field(26))});
    }
  }

  // The gateway report over delivery units.
  template <class P>
  void GatewayReport(const std::vector<int32_t>& keys, ITabularResponse& response,
                     TDateTime startTime, TDateTime endTime, TDeliveryQueryType queryType,
                     P parameter, bool withAcks) {
    if (queryType < dqAll || queryType > dqDeliverable)
      ExceptionFactory().RaiseError<EHL7ParameterError>(this, "Unknown Query type");
    if (queryType == dqDelivered)
      ExceptionFactory().RaiseError<EHL7ParameterError>(
          this, "Delivered query type not available on a gateway server.");
    if (queryType == dqError)
      ExceptionFactory().RaiseError<EHL7ParameterError>(
          this, "Error query type not available on a gateway server.");
    const std::string ownHDs = HDManager()->FillerHDKeysText();
    if (Trim(ownHDs).empty() || Trim(ownHDs) == "()") return;
    const bool v96 = DBVersion() >= 96;
    const bool routeOnHD = settings::RouteOnHD();
    const bool storesSender = settings::GatewayStoreSenderXCN() && DBVersion() >= 81;
    const std::string result = v96 ? "DELIVERY_UNIT_ITEM_OBR" : "DELIVERY_UNIT_ITEM";
    THL7Security& security = Security();
    std::vector<std::string> lines = {
        "SELECT DISTINCT",
        "DELIVERY_UNIT_ITEM.GUID_KEY, " + result + ".ENTITY_IDENTIFIER, " + result +
            ".OBSERVATION_DATETIME,",
        "HL7XPN.FAMILY_NAME, HL7XPN.GIVEN_NAME, HL7XPN.DOB, HL7CE.TEXT,",
        "HL7DELIVERY_METHOD.METHOD_NAME, DELIVERY_UNIT_ITEM.TRANSPORT_ACK, "
        "DELIVERY_UNIT_ITEM.VIEW_ACK,",
        routeOnHD ? "NULL AS CX_ID, NULL AS FAMILY_NAME, NULL AS GIVEN_NAME,"
                  : "HL7XCN_CX.CX_ID, HL7XCN_XPN.FAMILY_NAME, HL7XCN_XPN.GIVEN_NAME,",
        "FILLER_HD.NAMESPACE_ID, FILLER_HD.UNIVERSAL_ID, FILLER_HD.UNIVERSAL_ID_TYPE,",
        result + ".ENTITY_IDENTIFIER, " + result +
            ".RESULT_STATUS, DELIVERY_UNIT_ITEM.CONSUME_ACK,",
        "TO_HD.NAMESPACE_ID AS TO_NAMESPACE,",
        "TO_HD.UNIVERSAL_ID AS TO_UNIVERSAL_ID,",
        "TO_HD.UNIVERSAL_ID_TYPE AS TO_UNIVERSAL_ID_TYPE,",
        "HL7PGPKEY.PGP_KEY_NAME, HL7MSH.MSG_CONTROL_ID, HL7MSH.MESSAGE_DATE,",
        "CASE WHEN DELIVERY_UNIT.PAYLOAD IS NULL THEN 'N' ELSE 'Y' END AS HAVEMESSAGECONTENT"};
    if (withAcks)
      lines.insert(lines.end(), {", HL7COPIESTO_ACK.ACK_DATE,", "HL7HD_ACK.NAMESPACE_ID,",
                                 "HL7COPIESTO_ACK.ACK_RESULT", ", HL7COPIESTO_ACK.CREATE_DATE"});
    lines.insert(lines.end(), {"FROM", "DELIVERY_UNIT_ITEM", "JOIN DELIVERY_UNIT ON",
                               "  (DELIVERY_UNIT.GUID_KEY = DELIVERY_UNIT_ITEM.DELIVERY_UNIT_KEY)",
                               "  AND DELIVERY_UNIT.FROM_HD IN " + ownHDs});
    if (v96)
      lines.push_back(
          " LEFT JOIN DELIVERY_UNIT_ITEM_OBR ON DELIVERY_UNIT_ITEM_OBR.DELIVERY_UNIT_ITEM_KEY = "
          "DELIVERY_UNIT_ITEM.GUID_KEY");
    lines.insert(lines.end(), {"LEFT OUTER JOIN HL7DELIVERY_METHOD ON",
                               "  HL7DELIVERY_METHOD.GUID_KEY = DELIVERY_UNIT_ITEM.METHOD_NAME",
                               "JOIN HL7XPN ON", "  HL7XPN.GUID_KEY = " + result + ".XPN_KEY"});
    TSQLBound bound;
    AddNameFilters(lines, bound, parameter, "");
    if (!routeOnHD)
      lines.insert(
          lines.end(),
          {"LEFT JOIN HL7XCN_CX ON", "  HL7XCN_CX.GUID_KEY = DELIVERY_UNIT_ITEM.TARGET_XCN",
           "left outer join HL7Delivery_XCN",
           "ON HL7XCN_CX.CX_ID = HL7Delivery_XCN.PROVIDER_NUMBER",
           "LEFT OUTER JOIN HL7DELIVERY_SETUP",
           "  ON HL7DELIVERY_XCN.DELIVERY_SETUP_KEY = HL7DELIVERY_SETUP.GUID_KEY",
           "LEFT JOIN HL7XCN_XPN ON", "  HL7XCN_XPN.GUID_KEY = HL7XCN_CX.XPN_KEY"});
    else if (DBVersion() < 102)
      lines.insert(lines.end(), {"LEFT OUTER JOIN HL7DELIVERY_SETUP",
                                 "  ON HL7DELIVERY_SETUP.PRACTICE_HD_KEY = DELIVERY_UNIT.TO_HD"});
    else
      lines.insert(lines.end(),
                   {"LEFT OUTER JOIN HL7DELIVERY_HD",
                    "  ON HL7DELIVERY_HD.PRACTICE_HD_KEY = DELIVERY_UNIT.TO_HD",
                    "LEFT OUTER JOIN HL7DELIVERY_SETUP",
                    "  ON HL7DELIVERY_SETUP.GUID_KEY = HL7DELIVERY_HD.DELIVERY_SETUP_KEY"});
    lines.insert(
        lines.end(),
        {"LEFT JOIN HL7HD AS FILLER_HD ON", "  FILLER_HD.GUID_KEY = " + result + ".FILLER_HD",
         "LEFT JOIN HL7HD AS TO_HD ON", "   TO_HD.GUID_KEY = DELIVERY_UNIT.TO_HD",
         "LEFT JOIN HL7CE ON", "  HL7CE.GUID_KEY = " + result + ".SERVICE_ID_CE_KEY",
         "JOIN HL7MSH ON", "HL7MSH.GUID_KEY = DELIVERY_UNIT_ITEM.MSH_KEY", "JOIN HL7PGPKEY ON",
         "HL7PGPKEY.GUID_KEY = HL7MSH.PGP_KEY"});
    if (!security.ViewAllResults() && !security.ViewAllUnrestrictedResults() && !storesSender) {
      lines.push_back("AND UPPER(HL7PGPKEY.PGP_KEY_NAME) = :SENDER_KEY_NAME");
      bound.Values.push_back({"SENDER_KEY_NAME", UpperCase(security.UserName())});
    }
    if (withAcks)
      lines.insert(lines.end(),
                   {"LEFT JOIN", "(  HL7COPIESTO_ACK", "  JOIN HL7HD HL7HD_ACK",
                    "    ON HL7HD_ACK.GUID_KEY = HL7COPIESTO_ACK.APPLICATION_KEY", ")   ON",
                    "    HL7COPIESTO_ACK.HL7PARENT_KEY = "
                    "DELIVERY_UNIT_ITEM.GUID_KEY"});
    // With routing on HDs the provider table is not joined: the setup decides.
    const std::string deliverable =
        routeOnHD ? "HL7DELIVERY_SETUP.GUID_KEY" : "HL7Delivery_XCN.PROVIDER_NUMBER";
    if (queryType == dqUndeliverable) lines.push_back("WHERE " + deliverable + " IS NULL");
    if (queryType == dqDeliverable) lines.push_back("WHERE " + deliverable + " IS NOT NULL");
    lines.push_back(queryType == dqAll ? "WHERE (" : "AND (");
    lines.push_back("     DELIVERY_UNIT.CREATE_DATE >= " + SQLDateTime(true, startTime) +
                    " AND DELIVERY_UNIT.CREATE_DATE < " + SQLDateTime(true, endTime));
    if (!keys.empty()) {
      TIntegerList list;
      for (const int32_t key : keys) list.Add(key);
      const std::string column =
          storesSender ? result + ".SENDER_XCN" : std::string("DELIVERY_UNIT_ITEM.TARGET_XCN");
      lines.push_back("AND (" + SQLInBatches(column, &list, 1500) + ")");
    }
    lines.insert(lines.end(),
                 {"  )", "ORDER BY DELIVERY_UNIT.CREATE_DATE, DELIVERY_UNIT_ITEM.GUID_KEY"});
    if (withAcks)
      lines.push_back("         ,HL7COPIESTO_ACK.ACK_DATE DESC, HL7COPIESTO_ACK.GUID_KEY DESC");
    TkxSQLQuery& query = OpenReport(lines, bound, "Daily Report SQL Gateway",
                                    "THL7IBX_STATS.DailyDeliveryReport_Gateway");
    const TQueryCloser closer(query);
    const std::string recipients = parameter("RECIPIENTXCNIDS");
    int32_t lastKey = -1;
    int32_t ackColumn = 0;
    int32_t acks = 0;
    bool listed = false;
    std::vector<std::string> row;
    auto flush = [&] {
      if (!row.empty()) response.AddRdtRow(row);
      row.clear();
    };
    for (; query.NotEof(); query.Next()) {
      auto field = [&](int32_t i) { return query.GetField(i).AsTrimmedText(); };
      const int32_t key = query.GetField(0).AsInteger();
      if (key != lastKey) {
        flush();
        lastKey = key;
        ackColumn = 0;
        listed = routeOnHD || recipients.empty() || ProviderIDListed(recipients, field(10));
        if (listed) {
          const std::string method = field(7);
          std::string reviewed = field(9);
          if (reviewed.empty() && StartsText("ZENTARO", method)) reviewed = "N/A";
          std::string consumed = field(18);
          if (consumed.empty() && StartsText("KESTRIN", method)) consumed = "N/A";
          row = {field(6),
                 field(8),
                 field(16),
                 field(13),
                 field(14),
                 field(15),
                 routeOnHD ? field(13) : PersonText(field(11), field(12), field(10)),
                 field(23),
                 field(22),
                 DestinationText(field(19), field(20), field(21)),
                 security.ViewAllResults() ? PatientText(field(3), field(4), field(5)) : "",
                 field(2),
                 field(24),
                 method,
                 reviewed,
                 consumed,
                 ResultStatusText(field(17), false),
                 ""};
        }
      }
      if (!listed || !withAcks || query.GetField(26).IsNull()) continue;
      const std::size_t column = 18 + static_cast<std::size_t>(ackColumn);
      if (row.size() <= column) row.resize(column + 1);
      row[column] =
          field(28) + " " + field(27) + " @ " + HL7TSToLocaleText(field(26), "d.m.yyyy hh:nn");
      acks = std::max(acks, ++ackColumn);
    }
    flush();
    if (acks > 1) {
      std::vector<TTabularColumn> columns = DailyReportColumns();
      for (int32_t n = 2; n <= acks; ++n) columns.push_back({"Application ACK", "ST", 30});
      response.SetColumns(columns);
    }
  }

  // Builds, logs and opens a report statement with its bound values.
  TkxSQLQuery& OpenReport(const std::vector<std::string>& lines, const TSQLBound& bound,
                          const std::string& title, const std::string& tag) {
    TkxSQLQuery& query = RetrieveQuery();
    SetSQL(query, lines);
    BindSQLValues(query, bound);
    LogDatabase(3, title, query.SQLText());
    query.Open(tag);
    return query;
  }

  // The patient-name filters as bound LIKE conditions (wildcards of the
  // value taken literally).
  template <class P>
  static void AddNameFilters(std::vector<std::string>& lines, TSQLBound& bound, P parameter,
                             const std::string& suffix) {
    const std::string family = CleanedName(parameter("FAMILYNAME"));
    const std::string given = CleanedName(FirstWord(parameter("GIVENNAME")));
    if (!family.empty()) {
      lines.push_back("    AND HL7XPN.SURNAME LIKE :FAMILYNAME" + suffix + " ESCAPE '\\'");
      bound.Values.push_back({"FAMILYNAME" + suffix, SQLLikeEscaped(family) + "%"});
    }
    if (!given.empty()) {
      lines.push_back("    AND HL7XPN.FIRSTNAME LIKE :GIVENNAME" + suffix + " ESCAPE '\\'");
      bound.Values.push_back({"GIVENNAME" + suffix, SQLLikeEscaped(given) + "%"});
    }
  }

  static std::string DestinationText(const std::string& nameSpace, const std::string& universal,
                                     const std::string& type) {
    if (nameSpace.empty() && universal.empty() && type.empty()) return {};
    std::string text = nameSpace;
    if (!universal.empty() || !type.empty()) text += "^" + universal;
    if (!type.empty()) text += "^" + type;
    return text;
  }
};

}  // namespace

void RegisterStatsManager() {
  RegisterDataManagerClasses({{"HL7STATS",
                               ISTATSDataQuery::IID,
                               {"HL7ZSSRECORDS"},
                               [](const TDataManagerSite& site) -> IInterfacePtr {
                                 return TkxInterfacedObject::Create<THL7IBX_STATS>(site);
                               }}});
}

}  // namespace kx
