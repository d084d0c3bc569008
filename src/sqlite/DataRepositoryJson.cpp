#include "sqlite/DataRepositoryJson.h"

#include <cmath>

#include "hl7/HL7DateTime.h"
#include "json/JSONIntf.h"
#include "json/JSONValues.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

std::string ColumnName(int index) {
  return "column:" + std::to_string(index);
}

// The kind of data column n; String beyond the definition.
TDataRepositoryKind KindOf(const TDataRepositoryRDF& rdf, int index) {
  return index < rdf.ColumnCount() ? rdf.Column(index).Kind : TDataRepositoryKind::String;
}

}  // namespace

IJSONArrayPtr DataRepositoryColumnsJSON(const TDataRepositoryRDF& rdf) {
  auto columns = TJSONArray::Create();
  IJSONObjectPtr key = columns->AddObject();
  key->AddString("identifier", "dataKey");
  key->AddString("name", "dataKey");
  key->AddString("dataType", "integer");
  key->AddBoolean("visible", false);
  for (int n = 0; n < rdf.ColumnCount(); ++n) {
    IJSONObjectPtr column = columns->AddObject();
    column->AddString("identifier", ColumnName(n));
    column->AddString("name", rdf.Column(n).Name);
    column->AddBoolean("visible", true);
    column->AddString("dataType", DataRepositoryKindName(rdf.Column(n).Kind));
  }
  return columns;
}

IJSONObjectPtr DataRepositoryRowJSON(int64_t id, const TDataRepositoryRDT& row,
                                     const TDataRepositoryRDF& rdf) {
  auto object = TJSONObject::Create();
  object->AddNumber("rowID", static_cast<TJSONFloat>(id));
  for (int n = 0; n < row.DataCount(); ++n) {
    const std::string text = row.Data(n);
    if (KindOf(rdf, n) != TDataRepositoryKind::Date) {
      object->AddString(ColumnName(n), text);
      continue;
    }
    TDateTime value = 0;
    if (!text.empty() && TryHL7TSToDateTime(text, value))
      object->AddDateTime(ColumnName(n), value);
    else
      object->AddString(ColumnName(n), "");
  }
  return object;
}

TDataRepositoryRDT DataRepositoryRowFromJSON(const IJSONObjectPtr& object,
                                             const TDataRepositoryRDF& rdf, int64_t id) {
  TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(id);
  for (int i = 0; i < object->Count(); ++i) {
    const std::string name = object->NameAt(i);
    if (name == "dataKey") continue;
    const size_t colon = name.find(':');
    int32_t n = -1;
    if (colon == std::string::npos || !TryStrToInt(name.substr(colon + 1), n) || n < 0 ||
        n >= rdf.ColumnCount())
      throw EConvertError(Format("\"%s\" does not name a column of the table.", {name}));
    const IJSONValuePtr value = object->ValueAt(i);
    if (rdf.Column(n).Kind == TDataRepositoryKind::Date) {
      const bool empty = value->ValueKind() == jt_null ||
                         (value->ValueKind() == jt_string && value->ReadString().empty());
      if (empty) {
        row.SetData(n, "");
      } else {
        // Written to the minute, so rounded to the nearest one: a day count
        // with a few decimals must not fall a minute short.
        const TDateTime when = std::round(value->ReadNumber() * 1440.0) / 1440.0;
        const bool hasTime = when - static_cast<double>(static_cast<int64_t>(when)) != 0;
        row.SetData(n, DateTimeToHL7TS(hasTime ? 4 : 2, false, when));
      }
    } else {
      row.SetData(n,
                  value->ValueKind() == jt_string ? value->ReadString() : value->AsCompactJSON());
    }
  }
  return row;
}

}  // namespace kx
