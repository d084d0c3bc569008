#include "db/DBUtil.h"

#include <cmath>
#include <set>
#include <string_view>

#include "core/data/IntegerList.h"
#include "core/errors/Exceptions.h"
#include "db/SQLQuery.h"
#include "platform/AsciiChars.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr TDateTime HL7NullDate = -30000;

// A value that goes into SQL text unquoted: a decimal integer only.
const std::string& CheckedUnquoted(const std::string& value) {
  size_t start = !value.empty() && value[0] == '-' ? 1 : 0;
  bool digits = value.size() > start;
  for (size_t i = start; i < value.size(); ++i) digits = digits && IsAsciiDigit(value[i]);
  if (!digits) throw EHL7ParameterError("Unquoted SQL value is not a number: " + value);
  return value;
}

std::string ListValue(const std::string& value, bool quote, bool upper) {
  const std::string text = upper ? UpperCase(value) : value;
  return quote ? SQLQuoted(text) : CheckedUnquoted(text);
}

std::string Pad(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

// The substring of text at 1-based position from with count characters, when
// the text is longer than minLength; "" otherwise.
int PartAt(const std::string& text, size_t minLength, size_t from, size_t count) {
  if (text.size() <= minLength) return 0;
  int value = 0;
  const std::string part = Trim(text.substr(from - 1, count));
  if (part.empty()) return 0;
  if (!TryStrToInt(part, value)) throw EConvertError("'" + text + "' is not a valid date and time");
  return value;
}

struct TStateFormat {
  std::string_view State;
  std::string_view Format;
};

constexpr TStateFormat StateFormats[] = {
    {"ACT",
     "(((%s LIKE '260%%') OR (%s LIKE '261%%') OR (%s = '2620') OR (%s LIKE '29%%')) AND (%s <> "
     "'2619'))"},
    {"NSW",
     "(((%s LIKE '2%%') AND NOT ((%s LIKE '260%%') OR (%s LIKE '261%%') OR (%s = '2620') OR (%s "
     "LIKE '29%%')))) OR (%s = '2619')"},
    {"NT", "((%s LIKE '08%%') OR (%s LIKE '09%%'))"},
    {"QLD", "%s LIKE '4%%'"},
    {"SA", "%s LIKE '5%%'"},
    {"TAS", "%s LIKE '7%%'"},
    {"VIC", "%s LIKE '3%%'"},
    {"WA", "%s LIKE '6%%'"},
};

}  // namespace

std::string SQLQuoted(const std::string& value) {
  return AnsiQuotedStr(value, '\'');
}

std::string SQLLikeEscaped(const std::string& value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    if (c == '%' || c == '_' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

std::string SQLEquals(const std::string& column, const std::string& value) {
  return "(" + column + " = " + SQLQuoted(value) + ")";
}

std::string SQLEqualsInteger(const std::string& column, int32_t value) {
  return SQLEquals(column, std::to_string(value));
}

std::string SQLEqualsOrNull(const std::string& column, const std::string& value) {
  return value.empty() ? "(" + column + " IS NULL )" : SQLEquals(column, value);
}

std::string SQLLikeOrNull(const std::string& column, const std::string& value) {
  if (value.empty()) return "(" + column + " IS NULL )";
  return "(" + column + " LIKE " + SQLQuoted(SQLLikeEscaped(value) + "%") + " ESCAPE '\\')";
}

std::string SQLOrEquals(const std::string& column, const TStrings* values) {
  if (column.empty() || !values) throw EAssertionFailed("SQLOrEquals needs a column and values");
  std::string text = "(";
  for (int i = 0; i < values->Count(); ++i) {
    if (i > 0) text += " OR ";
    text += column + " = " + SQLQuoted(values->Get(i));
  }
  return text + ")";
}

std::string SQLIntegerList(const TIntegerList* values) {
  if (!values || values->Count() == 0) return {};
  std::set<int32_t> seen;
  std::string text = "( ";
  bool first = true;
  for (int i = 0; i < values->Count(); ++i) {
    const int32_t value = values->Get(i);
    if (!seen.insert(value).second) continue;
    text += first ? " " : " , ";
    text += std::to_string(value);
    first = false;
  }
  return text + " )";
}

std::string IntegerListCommaText(const TIntegerList* values) {
  if (!values) return {};
  std::string text;
  for (int i = 0; i < values->Count(); ++i)
    text += (i > 0 ? " , " : "") + std::to_string(values->Get(i));
  return text;
}

std::string IntegerArrayText(const std::vector<int32_t>& values) {
  if (values.empty()) return {};
  std::string text = "(";
  for (size_t i = 0; i < values.size(); ++i)
    text += (i > 0 ? ", " : "") + std::to_string(values[i]);
  return text + ")";
}

std::string SQLStringList(const TStrings* values, bool quote, bool upper) {
  if (!values || values->Count() == 0) return {};
  std::string text = "( ";
  for (int i = 0; i < values->Count(); ++i)
    text += (i > 0 ? " , " : "") + ListValue(values->Get(i), quote, upper);
  return text + " )";
}

std::string SQLIntegerInClause(const std::string& column, const TIntegerList* values) {
  if (!values || values->Count() == 0) return {};
  if (values->Count() == 1) return "AND " + column + " = " + std::to_string(values->Get(0));
  return "AND " + column + " IN " + SQLIntegerList(values);
}

std::string SQLStringInClause(const std::string& column, const TStrings* values, bool quote,
                              bool upper) {
  if (!values || values->Count() == 0) return {};
  if (values->Count() == 1)
    return "AND " + column + " = " + ListValue(values->Get(0), quote, upper);
  return "AND " + column + " IN " + SQLStringList(values, quote, upper);
}

std::string SQLStringInList(const std::string& column, const TStrings* values, bool quote) {
  if (!values || values->Count() == 0) return {};
  if (values->Count() == 1) return column + " = " + ListValue(values->Get(0), quote, false);
  return column + " IN " + SQLStringList(values, quote, false);
}

std::string SQLInBatches(const std::string& column, const TIntegerList* values, int32_t batchSize) {
  if (batchSize < 1) throw EHL7ParameterError("Batch size must be at least 1");
  if (!values || values->Count() == 0) return {};
  std::string text = "(";
  for (int i = 0; i < values->Count(); ++i) {
    if (i % batchSize == 0)
      text += (i > 0 ? ") or " : "") + column + " in (";
    else
      text += ", ";
    text += std::to_string(values->Get(i));
  }
  return text + "))";
}

namespace {

template <class TItem>
std::string InBatches(const std::string& column, int count, int32_t firstIndex, int32_t lastIndex,
                      int32_t batchSize, TItem item) {
  if (batchSize < 1) throw EHL7ParameterError("Batch size must be at least 1");
  const int first = firstIndex == -1 ? 0 : firstIndex;
  const int last = lastIndex == -1 ? count - 1 : lastIndex;
  if (last < first || first < 0 || last >= count) return {};
  std::string text;
  std::string batch;
  int inBatch = 0;
  for (int i = first; i <= last; ++i) {
    batch += (inBatch > 0 ? " , " : "") + item(i);
    if (++inBatch == batchSize || i == last) {
      text += "(" + column + " IN ( " + batch + " ))\r\n";
      if (i != last) text += "OR ";
      batch.clear();
      inBatch = 0;
    }
  }
  return text;
}

}  // namespace

std::string SQLInBatchesOfStrings(const std::string& column, const TStrings* values,
                                  int32_t firstIndex, int32_t lastIndex, int32_t batchSize) {
  if (!values) return {};
  return InBatches(column, values->Count(), firstIndex, lastIndex, batchSize,
                   [&](int i) { return SQLQuoted(values->Get(i)); });
}

std::string SQLInBatchesOfIntegers(const std::string& column, const TIntegerList* values,
                                   int32_t firstIndex, int32_t lastIndex, int32_t batchSize) {
  if (!values) return {};
  return InBatches(column, values->Count(), firstIndex, lastIndex, batchSize,
                   [&](int i) { return std::to_string(values->Get(i)); });
}

TSQLBound SQLStringInBound(const std::string& column, const TStrings& values,
                           const std::string& prefix) {
  TSQLBound bound;
  if (values.Count() == 0) {
    bound.Text = "(1=0)";
    return bound;
  }
  bound.Text = "(" + column + " IN (";
  for (int i = 0; i < values.Count(); ++i) {
    const std::string name = prefix + std::to_string(i);
    bound.Text += (i > 0 ? ", :" : ":") + name;
    bound.Values.emplace_back(name, values.Get(i));
  }
  bound.Text += "))";
  return bound;
}

TSQLBound SQLLikeBound(const std::string& column, const std::string& value,
                       const std::string& name) {
  return {"(" + column + " LIKE :" + name + " ESCAPE '\\')", {{name, SQLLikeEscaped(value) + "%"}}};
}

void BindSQLValues(TkxSQLQuery& query, const TSQLBound& bound) {
  for (const auto& [name, value] : bound.Values) {
    TkxParam* param = query.ParamByName(name);
    if (!param) throw EHL7ParameterError("The statement has no parameter " + name);
    param->SetAsString(value);
  }
}

std::string DateTimeToKeyText(TDateTime value) {
  if (value == 0 || value == HL7NullDate) return {};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
  return Pad(year, 4) + Pad(month, 2) + Pad(day, 2) + Pad(hour, 2) + Pad(minute, 2) +
         Pad(second, 2) + Pad(millisecond, 3);
}

std::string SQLDateText(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return SQLQuoted(Pad(year, 4) + "-" + Pad(month, 2) + "-" + Pad(day, 2));
}

std::string SQLDateTime(bool quote, TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
  const std::string text = Pad(year, 4) + "-" + Pad(month, 2) + "-" + Pad(day, 2) + " " +
                           Pad(hour, 2) + ":" + Pad(minute, 2) + ":" + Pad(second, 2);
  return quote ? SQLQuoted(text) : text;
}

TDateTime ParseSQLDateTime(const std::string& text) {
  const int year = text.size() >= 4 ? PartAt(text, 3, 1, 4) : 0;
  const int month = PartAt(text, 6, 6, 2);
  const int day = PartAt(text, 9, 9, 2);
  const int hour = PartAt(text, 12, 12, 2);
  const int minute = PartAt(text, 15, 15, 2);
  const int second = PartAt(text, 18, 18, 4);
  TDateTime value = 0;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, value))
    throw EConvertError("'" + text + "' is not a valid date and time");
  return value;
}

std::string StatePostcodeCondition(const std::string& state, const std::string& column) {
  const std::string upper = UpperCase(state);
  for (const TStateFormat& entry : StateFormats) {
    if (entry.State != upper) continue;
    std::string text;
    for (size_t i = 0; i < entry.Format.size(); ++i) {
      if (entry.Format[i] == '%' && i + 1 < entry.Format.size()) {
        const char next = entry.Format[i + 1];
        if (next == 's') {
          text += column;
          ++i;
          continue;
        }
        if (next == '%') {
          text += '%';
          ++i;
          continue;
        }
      }
      text += entry.Format[i];
    }
    return text;
  }
  return {};
}

}  // namespace kx
