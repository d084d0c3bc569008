// The records of the data repository: a row is an RDT segment (column 0 the
// data key, column 1 the delete date, data columns from 2), a table's
// definition an RDF segment (one RCD repetition per column: name^HL7 type).
// Column values are held decoded; the segment text escapes the delimiters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace kx {

class EDataRepositoryRDT : public Exception {
  using Exception::Exception;
};

// Value kinds by ordinal: repository type name and HL7 type code.
enum class TDataRepositoryKind : uint8_t { String, Integer, Boolean, Date, Text, Binary };
std::string DataRepositoryKindName(TDataRepositoryKind kind);
std::string DataRepositoryKindCode(TDataRepositoryKind kind);
// The kind of an HL7 code (case ignored); String for an unknown code.
TDataRepositoryKind DataRepositoryKindOfCode(const std::string& code);

// Splits segment text into its decoded fields (field 0 is the segment name)
// and joins them back with the standard delimiters escaped.
std::vector<std::string> SplitSegmentFields(const std::string& segmentText);
std::string JoinSegmentFields(const std::vector<std::string>& fields);

class TDataRepositoryRDT {
 public:
  TDataRepositoryRDT() = default;
  // Parses "RDT|..." text; raises EDataRepositoryRDT when it is not an RDT.
  static TDataRepositoryRDT FromText(const std::string& segmentText);
  // A row with the key and an empty delete date.
  static TDataRepositoryRDT WithKey(int64_t key);

  std::string AsText() const;
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  std::string Column(int index) const;
  void SetColumn(int index, const std::string& value);

  int64_t Key() const;
  void SetKey(int64_t key) { SetColumn(0, std::to_string(key)); }
  TDateTime DeleteDate() const;
  // 0 empties the column; else an HL7 TS of minutes (or the date alone).
  void SetDeleteDate(TDateTime value);
  void SetDeleteDateText(const std::string& ts);
  int DataCount() const { return ColumnCount() < 2 ? 0 : ColumnCount() - 2; }
  std::string Data(int index) const;
  void SetData(int index, const std::string& value);
  int AddData(const std::string& value);
  bool IsValid() const;
  bool IsValidWithData(int count) const { return IsValid() && DataCount() >= count; }

 private:
  void Require(int columns) const;
  std::vector<std::string> FColumns;  // decoded RDT-1 ...
};

struct TDataRepositoryColumn {
  std::string Name;
  TDataRepositoryKind Kind = TDataRepositoryKind::String;
};

class TDataRepositoryRDF {
 public:
  // The two fixed columns "Key" (ST) and "DeleteDate" (TS).
  TDataRepositoryRDF();
  static TDataRepositoryRDF FromText(const std::string& segmentText);
  std::string AsText() const;
  int ColumnCount() const { return static_cast<int>(FColumns.size()) - 2; }
  const TDataRepositoryColumn& Column(int index) const { return FColumns.at(index + 2); }
  int AddColumn(const std::string& name, TDataRepositoryKind kind);

 private:
  std::vector<TDataRepositoryColumn> FColumns;
};

// A data key with its row text, as search and retrieval hand rows out.
struct TDataRepositoryRowData {
  int64_t ID = 0;
  std::string Text;
};
using TDataRepositoryDataList = std::vector<TDataRepositoryRowData>;

struct TDataRepositoryTableMetaDataItem {
  std::string TableName;
  std::string Version;  // the highest row id: the master's continuation pointer
  int32_t RecordCount = 0;
};
using TDataRepositoryTableMetaData = std::vector<TDataRepositoryTableMetaDataItem>;

}  // namespace kx
