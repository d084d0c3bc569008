#include "sqlite/DataRepositoryRecords.h"

#include <array>

#include "hl7/HL7DateTime.h"
#include "hl7/HL7TextEscape.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TKindRow {
  const char* Name;
  const char* Code;
};
constexpr std::array<TKindRow, 6> Kinds = {{{"string", "ST"},
                                            {"integer", "NM"},
                                            {"boolean", "BOOLEAN"},
                                            {"date", "TS"},
                                            {"text", "TEXT"},
                                            {"binary", "BINARY"}}};

std::string Escape(const std::string& value) {
  return HL7EscapeStandardText(value, THL7LineBreakEscape::HexCodes);
}

std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const size_t close = value[i] == '\\' ? value.find('\\', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      out += value[i];
      continue;
    }
    const std::string code = value.substr(i + 1, close - i - 1);
    if (code == "F")
      out += '|';
    else if (code == "S")
      out += '^';
    else if (code == "T")
      out += '&';
    else if (code == "R")
      out += '~';
    else if (code == "E")
      out += '\\';
    else if (code == "X0D")
      out += '\r';
    else if (code == "X0A")
      out += '\n';
    else
      out += value.substr(i, close - i + 1);  // kept as written
    i = close;
  }
  return out;
}

std::string TSOfMinutes(TDateTime value) {
  const bool hasTime = value - static_cast<int64_t>(value) != 0;
  return DateTimeToHL7TS(hasTime ? 4 : 2, false, value);
}

}  // namespace

std::string DataRepositoryKindName(TDataRepositoryKind kind) {
  return Kinds[static_cast<size_t>(kind)].Name;
}
std::string DataRepositoryKindCode(TDataRepositoryKind kind) {
  return Kinds[static_cast<size_t>(kind)].Code;
}
TDataRepositoryKind DataRepositoryKindOfCode(const std::string& code) {
  for (size_t i = 0; i < Kinds.size(); ++i)
    if (SameText(code, Kinds[i].Code)) return static_cast<TDataRepositoryKind>(i);
  return TDataRepositoryKind::String;
}

std::vector<std::string> SplitSegmentFields(const std::string& segmentText) {
  std::vector<std::string> fields;
  std::string text = segmentText;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    fields.push_back(Unescape(text.substr(start, bar == std::string::npos ? bar : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

std::string JoinSegmentFields(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i)
    text += (i ? "|" : "") + (i ? Escape(fields[i]) : fields[i]);
  return text;
}

TDataRepositoryRDT TDataRepositoryRDT::FromText(const std::string& segmentText) {
  std::vector<std::string> fields = SplitSegmentFields(Trim(segmentText));
  if (fields.front() != "RDT") throw EDataRepositoryRDT("The text is not an RDT segment.");
  TDataRepositoryRDT row;
  row.FColumns.assign(fields.begin() + 1, fields.end());
  return row;
}

TDataRepositoryRDT TDataRepositoryRDT::WithKey(int64_t key) {
  TDataRepositoryRDT row;
  row.SetKey(key);
  row.SetColumn(1, "");
  return row;
}

std::string TDataRepositoryRDT::AsText() const {
  std::vector<std::string> fields{"RDT"};
  fields.insert(fields.end(), FColumns.begin(), FColumns.end());
  return JoinSegmentFields(fields);
}

std::string TDataRepositoryRDT::Column(int index) const {
  return index >= 0 && index < ColumnCount() ? FColumns[static_cast<size_t>(index)] : std::string();
}

void TDataRepositoryRDT::SetColumn(int index, const std::string& value) {
  if (index >= ColumnCount()) FColumns.resize(static_cast<size_t>(index) + 1);
  FColumns[static_cast<size_t>(index)] = value;
}

void TDataRepositoryRDT::Require(int columns) const {
  if (ColumnCount() < columns) throw EDataRepositoryRDT("RDT field count is incorrect.");
}

int64_t TDataRepositoryRDT::Key() const {
  Require(1);
  int64_t key = 0;
  if (!TryStrToInt64(Column(0), key))
    throw EDataRepositoryRDT(
        "Unable to get key; RDT does not respect the data repository structure.");
  return key;
}

TDateTime TDataRepositoryRDT::DeleteDate() const {
  Require(1);
  const std::string text = Column(1);
  if (text.empty()) return 0;
  TDateTime value = 0;
  if (TryHL7TSToDateTime(text, value) || TryStrToDateTime(text, value)) return value;
  throw EDataRepositoryRDT(
      "Unable to get delete date; RDT does not respect the data repository structure.");
}

void TDataRepositoryRDT::SetDeleteDate(TDateTime value) {
  Require(1);
  SetColumn(1, value == 0 ? std::string() : TSOfMinutes(value));
}

void TDataRepositoryRDT::SetDeleteDateText(const std::string& ts) {
  Require(1);
  SetColumn(1, ts);
}

std::string TDataRepositoryRDT::Data(int index) const {
  Require(index + 3);
  return Column(index + 2);
}

void TDataRepositoryRDT::SetData(int index, const std::string& value) {
  Require(2);
  SetColumn(index + 2, value);
}

int TDataRepositoryRDT::AddData(const std::string& value) {
  const int position = std::max(ColumnCount(), 2);
  SetColumn(position, value);
  return position - 2;
}

bool TDataRepositoryRDT::IsValid() const {
  int64_t key = 0;
  if (ColumnCount() < 1 || !TryStrToInt64(Column(0), key)) return false;
  if (ColumnCount() < 2 || Column(1).empty()) return true;
  TDateTime value = 0;
  return TryHL7TSToDateTime(Column(1), value) || TryStrToDateTime(Column(1), value);
}

TDataRepositoryRDF::TDataRepositoryRDF()
    : FColumns{{"Key", TDataRepositoryKind::String}, {"DeleteDate", TDataRepositoryKind::Date}} {}

TDataRepositoryRDF TDataRepositoryRDF::FromText(const std::string& segmentText) {
  const std::string text = Trim(segmentText);
  if (text.rfind("RDF|", 0) != 0) throw EDataRepositoryRDT("The text is not an RDF segment.");
  TDataRepositoryRDF rdf;
  rdf.FColumns.clear();
  // RDF-2: repetitions "name^type" split before unescaping.
  size_t start = text.find('|', 4);
  const std::string field = start == std::string::npos ? std::string() : text.substr(start + 1);
  size_t pos = 0;
  while (pos <= field.size() && !field.empty()) {
    size_t end = field.find_first_of("~|", pos);
    const std::string repetition = field.substr(pos, end == std::string::npos ? end : end - pos);
    const size_t caret = repetition.find('^');
    std::string type = caret == std::string::npos ? std::string() : repetition.substr(caret + 1);
    type = type.substr(0, type.find('^'));
    rdf.FColumns.push_back(
        {SplitSegmentFields(repetition.substr(0, caret)).front(), DataRepositoryKindOfCode(type)});
    if (end == std::string::npos || field[end] == '|') break;
    pos = end + 1;
  }
  if (rdf.FColumns.size() < 2)
    throw EDataRepositoryRDT("The RDF segment has no Key and DeleteDate columns.");
  return rdf;
}

std::string TDataRepositoryRDF::AsText() const {
  std::string columns;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    std::string name = Escape(FColumns[i].Name);
    columns += (i ? "~" : "") + name + "^" + DataRepositoryKindCode(FColumns[i].Kind);
  }
  return "RDF|" + std::to_string(FColumns.size()) + "|" + columns;
}

int TDataRepositoryRDF::AddColumn(const std::string& name, TDataRepositoryKind kind) {
  FColumns.push_back({name, kind});
  return ColumnCount() - 1;
}

}  // namespace kx
