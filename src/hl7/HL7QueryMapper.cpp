#include "hl7/HL7QueryMapper.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "hl7/HL7QueryOperators.def"
#include "platform/SysUtils.h"

namespace kx {

namespace {

enum class TBinding { Plain, Contains, Starts };

struct TOperator {
  std::string_view Code;
  std::string_view SQL;
  TBinding Binding;
};

constexpr TOperator kOperators[] = {
#define KX_HL7_QUERY_OPERATOR_ROW(Code, SQL, Binding) {Code, SQL, TBinding::Binding},
    KX_HL7_QUERY_OPERATORS(KX_HL7_QUERY_OPERATOR_ROW)
#undef KX_HL7_QUERY_OPERATOR_ROW
};

const TOperator* FindOperator(const std::string& Code) {
  const std::string code = UpperCase(Trim(Code));
  for (const TOperator& op : kOperators)
    if (op.Code == code) return &op;
  return nullptr;
}

// The LIKE pattern characters of a value are taken literally ("\" escapes).
std::string LikeLiteral(const std::string& Value) {
  std::string out;
  out.reserve(Value.size());
  for (char c : Value) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Quote(std::string_view What, const std::string& Name) {
  return std::string(What) + " \"" + Name + "\"";
}

}  // namespace

THL7QueryMapper::THL7QueryMapper(std::vector<THL7QueryTable> Tables,
                                 std::vector<THL7QueryProcedure> Procedures) {
  for (THL7QueryTable& table : Tables) {
    std::map<std::string, std::string> fields;
    for (auto& [name, column] : table.Fields) fields.emplace(UpperCase(name), std::move(column));
    table.Fields = std::move(fields);
    const std::string key = UpperCase(table.Name);
    FTables.emplace(key, std::move(table));
  }
  for (THL7QueryProcedure& procedure : Procedures) {
    for (std::string& parameter : procedure.Parameters) parameter = UpperCase(parameter);
    const std::string key = UpperCase(procedure.Name);
    FProcedures.emplace(key, std::move(procedure));
  }
}

THL7BoundQuery THL7QueryMapper::MapVTQ(IVTQ& Query) const {
  const IHL7CEPtr tableName = Query.GetVirtual_Table_Name();
  const std::string requested = tableName ? Trim(tableName->GetIdentifier()) : std::string();
  const auto table = FTables.find(UpperCase(requested));
  if (table == FTables.end())
    throw EHL7QueryRefused(Quote("The virtual table", requested) + " is not available");

  // Every criterion is checked before any text is formed.
  struct TCondition {
    const std::string* Column;
    const TOperator* Operator;
    std::string Value;
    std::string Conjunction;
  };
  std::vector<TCondition> conditions;
  const int32_t count = Query.Selection_Criteria_count();
  conditions.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    const IHL7QSCPtr criterion = Query.GetSelection_Criteria(i);
    const std::string field = Trim(criterion->GetNameOfField());
    const auto column = table->second.Fields.find(UpperCase(field));
    if (column == table->second.Fields.end())
      throw EHL7QueryRefused(Quote("The field", field) + " cannot be queried in " +
                             table->second.Name);
    const TOperator* op = FindOperator(criterion->GetRelationalOperator());
    if (!op)
      throw EHL7QueryRefused(Quote("The operator", criterion->GetRelationalOperator()) +
                             " is not supported");
    std::string conjunction = UpperCase(Trim(criterion->GetRelationalConjunction()));
    if (conjunction.empty()) conjunction = "AND";
    if (conjunction != "AND" && conjunction != "OR")
      throw EHL7QueryRefused(Quote("The conjunction", criterion->GetRelationalConjunction()) +
                             " is not supported");
    conditions.push_back({&column->second, op, criterion->GetValue1(), std::move(conjunction)});
  }

  THL7BoundQuery bound;
  bound.Table = table->second.Name;
  bound.SQL = "SELECT * FROM " + table->second.SQLTable;
  for (size_t i = 0; i < conditions.size(); ++i) {
    const TCondition& c = conditions[i];
    const std::string parameter = "P" + std::to_string(i + 1);
    bound.SQL += i == 0 ? " WHERE " : " " + conditions[i - 1].Conjunction + " ";
    bound.SQL += *c.Column + " " + std::string(c.Operator->SQL) + " :" + parameter;
    std::string value = c.Value;
    if (c.Operator->Binding == TBinding::Contains) value = "%" + LikeLiteral(value) + "%";
    if (c.Operator->Binding == TBinding::Starts) value = LikeLiteral(value) + "%";
    if (c.Operator->Binding != TBinding::Plain) bound.SQL += " ESCAPE '\\'";
    bound.Parameters.emplace_back(parameter, std::move(value));
  }
  return bound;
}

THL7ProcedureCall THL7QueryMapper::MapSPR(ISPR& Request) const {
  const IHL7CEPtr name = Request.GetStored_Proc_Name();
  const std::string requested = name ? Trim(name->GetIdentifier()) : std::string();
  const auto procedure = FProcedures.find(UpperCase(requested));
  if (procedure == FProcedures.end())
    throw EHL7QueryRefused(Quote("The stored procedure", requested) + " is not available");
  const std::vector<std::string>& allowed = procedure->second.Parameters;

  THL7ProcedureCall call;
  call.Procedure = procedure->second.Name;
  const int32_t count = Request.Input_Param_List_count();
  for (int32_t i = 0; i < count; ++i) {
    const IHL7QIPPtr parameter = Request.GetInput_Param_List(i);
    const std::string field = Trim(parameter->GetFieldName());
    if (std::find(allowed.begin(), allowed.end(), UpperCase(field)) == allowed.end())
      throw EHL7QueryRefused(Quote("The parameter", field) + " is not taken by " + call.Procedure);
    std::vector<std::string> values;
    const auto list = parameter->GetValueList();
    const int32_t valueCount = list ? list->Count() : 0;
    for (int32_t v = 0; v < valueCount; ++v) values.push_back(list->Get(v));
    call.Parameters.emplace_back(field, std::move(values));
  }
  return call;
}

void THL7QueryMapper::RefuseEQL(IEQL& Query) {
  throw EHL7QueryRefused("Embedded query language statements are not accepted (query tag \"" +
                         Query.GetQuery_Tag() + "\")");
}

}  // namespace kx
