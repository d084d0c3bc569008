#include "db/SQLStatementLog.h"

#include <array>

#include "db/SQLQuery.h"
#include "platform/AsciiChars.h"
#include "platform/Exception.h"
#include "xml/XMLLite.h"

namespace kx {

namespace {

constexpr std::array<std::string_view, 6> SecretNameParts = {"PASSWORD", "PASSWD", "PWD",
                                                             "SECRET",   "TOKEN",  "PRIVATE_KEY"};

void AddText(TXMLNode& parent, const std::string& name, const std::string& text) {
  parent.AddChild(name)->WriteString(text);
}

// An Exception element for a failure met while building the record.
void AddFailure(TXMLNode& parent, const std::string& attribute, const std::string& value,
                const std::exception& e) {
  TXMLNode* node = parent.AddChild("Exception");
  node->AddAttribute(attribute, value);
  AddText(*node, attribute, value);
  AddText(*node, "ClassName", ClassNameOfType(typeid(e)));
  AddText(*node, "Message", e.what());
}

// Column names become element names: anything an XML name cannot hold is "_".
std::string ElementName(const std::string& column) {
  std::string name = column.empty() ? std::string("_") : column;
  for (char& c : name)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_' && c != '-' && c != '.') c = '_';
  if (!IsAsciiLetter(name[0]) && name[0] != '_') name.insert(name.begin(), '_');
  return name;
}

void AddParams(TkxSQLQuery& query, TXMLNode& record, const TSQLLogRequest& request,
               TSQLLogRecord& result) {
  TXMLNode* params = record.AddChild("Params");
  const int32_t count = query.ParamCount();
  for (int32_t i = 0; i < count; ++i) {
    TXMLNode* node = params->AddChild("Param");
    node->AddAttributeInt("Index", i);
    try {
      TkxParam& param = query.GetParam(i);
      node->AddAttribute("Name", param.Name());
      // Rendered even when it is not shown, so that a value the engine cannot
      // give is reported as such.
      const std::string value = param.AsString();
      if (request.WithValues && !IsSecretSQLName(param.Name()))
        node->WriteString(value);
      else
        node->WriteString(std::string(RedactedSQLValue));
    } catch (const std::exception& e) {
      AddFailure(*params, "ParamIndex", IntToStr(i), e);
      result.HadError = true;
    }
  }
}

void AddRows(TkxSQLQuery& query, TXMLNode& record, const TSQLLogRequest& request,
             TSQLLogRecord& result) {
  TXMLNode* dataset = record.AddChild("Dataset");
  TXMLNode* recordCount = dataset->AddChild("RecordCount");
  TXMLNode* records = dataset->AddChild("Records");
  result.WalkedRows = true;
  int32_t rows = 0;
  try {
    while (!query.GetEOF()) {
      TXMLNode* row = records->AddChild("Record");
      row->AddAttributeInt("Index", rows);
      const int32_t columns = query.FieldCount();
      for (int32_t c = 0; c < columns; ++c) {
        TkxField& field = query.GetField(c);
        const std::string name = field.FieldName();
        const bool shown = request.WithValues && !IsSecretSQLName(name);
        AddText(*row, ElementName(name), shown ? field.AsText() : std::string(RedactedSQLValue));
      }
      ++rows;
      query.Next();
    }
  } catch (...) {
    query.ResetCursor();
    throw;
  }
  recordCount->WriteInteger(rows);
  query.ResetCursor();
}

}  // namespace

bool IsSecretSQLName(std::string_view name) {
  const std::string upper = UpperCase(name);
  for (std::string_view part : SecretNameParts)
    if (upper.find(part) != std::string::npos) return true;
  return false;
}

TSQLLogRecord BuildSQLLogRecord(TkxSQLQuery& query, const TSQLLogRequest& request) {
  TSQLLogRecord result;
  auto doc = TXMLDoc::CreateWithRoot("OV_SQL_Log");
  doc->SetFormatOutput(true);
  TXMLNode& record = *doc->GetRoot();
  AddText(record, "Owner", query.Owner() ? query.Owner()->ClassName() : std::string());
  AddText(record, "Method", request.MethodName);
  if (request.Error) {
    TXMLNode* error = record.AddChild("Exception");
    error->WriteString(request.Error->what());
    error->AddAttribute("ClassName", ClassNameOfType(typeid(*request.Error)));
  }
  AddText(record, "LogType", request.LogType);
  AddText(record, "SQL", query.SQLText());

  if (!query.Transaction().InTransaction()) {
    record.AddChild("NoTransaction");
    result.XML = doc->GetXML();
    return result;
  }
  AddText(record, "TransactionID", query.Transaction().GetTransactionID());
  if (!query.GetPrepared()) {
    try {
      query.InternalPrepare();
    } catch (const std::exception& e) {
      AddFailure(record, "Action", "Prepare", e);
      result.HadError = true;
    }
  }
  if (query.GetPrepared()) {
    if (!query.IsInsert()) {
      try {
        AddText(record, "Plan", query.GetPlan());
      } catch (const std::exception& e) {
        AddFailure(record, "Action", "Retrive Plan", e);
        result.HadError = true;
      }
    }
    AddParams(query, record, request, result);
    const int64_t affected = query.GetRowsAffected();
    if (affected != -1) record.AddChild("RowsAffected")->WriteInt64(affected);
    if (request.WithRows && query.IsSelect()) AddRows(query, record, request, result);
    if (request.StartTime != 0) record.AddChild("StartTime")->WriteDateTime(request.StartTime);
    if (request.EndTime != 0) record.AddChild("EndTime")->WriteDateTime(request.EndTime);
    if (request.StartTime != 0 && request.EndTime != 0) {
      record.AddChild("DurationAsMilliSeconds")
          ->WriteInt64(MilliSecondsBetween(request.EndTime, request.StartTime));
      record.AddChild("DurationAsSeconds")
          ->WriteInt64(SecondsBetween(request.EndTime, request.StartTime));
      record.AddChild("DurationAsMinutes")
          ->WriteInt64(MinutesBetween(request.EndTime, request.StartTime));
    }
  }
  result.XML = doc->GetXML();
  return result;
}

}  // namespace kx
