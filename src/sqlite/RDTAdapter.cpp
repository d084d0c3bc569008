#include "sqlite/RDTAdapter.h"

#include <algorithm>
#include <array>

#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TOrderCodeMapRow {
  const char* System;
  const char* Alternative;
  int Column;
};

constexpr std::array<TOrderCodeMapRow, 15> OrderCodeMap = {{{"SCT", "", 7},
                                                            {"SCT_AU", "", 8},
                                                            {"SCTValueDomain", "", 9},
                                                            {"LN", "LOINC", 10},
                                                            {"AUSPATH", "", 11},
                                                            {"SPIA_NHDA", "", 12},
                                                            {"ICD-10-AM_Code", "", 13},
                                                            {"ICD-10-AM_Map", "", 14},
                                                            {"ICD-O", "", 15},
                                                            {"AUSMBS", "", 16},
                                                            {"Sonic", "", 17},
                                                            {"QML_Primary", "", 18},
                                                            {"Mater", "", 19},
                                                            {"Medlab", "", 20},
                                                            {"Docle", "", 21}}};

std::string DataOrEmpty(const TDataRepositoryRDT& row, int index) {
  return index < row.DataCount() ? row.Data(index) : std::string();
}

}  // namespace

int OrderCodeColumn(const std::string& codingSystem) {
  for (const TOrderCodeMapRow& row : OrderCodeMap)
    if (SameText(codingSystem, row.System) || SameText(codingSystem, row.Alternative))
      return row.Column;
  return -1;
}

std::optional<TOrderCodeCE> OrderCodeFromRepositoryRow(const TDataRepositoryRDT& row) {
  if (!row.IsValidWithData(6)) return std::nullopt;
  const std::string primary = row.Data(5);
  const int column = OrderCodeColumn(primary);
  const std::string code = column < 0 ? std::string() : DataOrEmpty(row, column);
  if (code.empty()) return std::nullopt;
  TOrderCodeCE ce;
  ce.Note = row.Data(3);
  ce.Identifier = code;
  ce.Text = row.Data(0);
  ce.NameOfCodingSystem = primary;
  if (row.DataCount() > 6) {
    const std::string alternate = row.Data(6);
    const int alternateColumn = OrderCodeColumn(alternate);
    const std::string alternateCode =
        alternateColumn < 0 ? std::string() : DataOrEmpty(row, alternateColumn);
    if (!alternate.empty() && !alternateCode.empty()) {
      ce.AlternateIdentifier = alternateCode;
      ce.AlternateText = ce.Text;
      ce.NameOfAlternateCodingSystem = alternate;
    }
  }
  return ce;
}

bool IsFastingOrderCode(const TOrderCodeCE& code) {
  return LowerCase(code.Note).find("fasting") != std::string::npos;
}

std::string RepositoryRowDescription(const TDataRepositoryRDT& row) {
  return row.DataCount() >= 2 ? row.Data(1) : std::string();
}

TRDTAdapter TRDTAdapter::FromMessageText(const std::string& text) {
  TRDTAdapter adapter;
  std::string segment;
  for (char c : text + "\r") {
    if (c != '\r' && c != '\n') {
      segment += c;
      continue;
    }
    const std::string name = segment.substr(0, segment.find('|'));
    if (name == "RDT")
      adapter.Add(TDataRepositoryRDT::FromText(segment));
    else if (name == "RDF")
      adapter.FRDF = segment;
    else if (name == "ERR")
      adapter.FERR = segment;
    segment.clear();
  }
  return adapter;
}

void TRDTAdapter::SetSortColumn(int column) {
  if (column != FSortColumn) Sort(column, true);
}

void TRDTAdapter::Sort(int column, bool detectNumbers) {
  FSortColumn = column;
  if (detectNumbers) {
    bool sawNumber = false, sawText = false;
    for (const TDataRepositoryRDT& row : FRows) {
      const std::string cell = Trim(row.Column(column));
      int64_t value = 0;
      if (cell.empty()) continue;
      if (TryStrToInt64(cell, value))
        sawNumber = true;
      else
        sawText = true;
    }
    if (sawText)
      FNumeric = false;
    else if (sawNumber)
      FNumeric = true;
  }
  // An empty cell compares as 0 and is left empty; a cell that is not a
  // number in a numeric sort compares as 0 too instead of raising mid-sort.
  auto number = [column](const TDataRepositoryRDT& row) {
    int64_t value = 0;
    return TryStrToInt64(Trim(row.Column(column)), value) ? value : 0;
  };
  const bool numeric = FNumeric;
  const int direction = FDirection;
  std::stable_sort(FRows.begin(), FRows.end(),
                   [&](const TDataRepositoryRDT& a, const TDataRepositoryRDT& b) {
                     int order;
                     if (numeric) {
                       const int64_t x = number(a), y = number(b);
                       order = x < y ? -1 : x > y ? 1 : 0;
                     } else {
                       const int c = a.Column(column).compare(b.Column(column));
                       order = c < 0 ? -1 : c > 0 ? 1 : 0;
                     }
                     return order * direction < 0;
                   });
}

std::optional<TOrderCodeCE> TRDTAdapter::OrderCode(int index) const {
  return OrderCodeFromRepositoryRow(RDT(index));
}

}  // namespace kx
