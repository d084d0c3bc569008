// Repository rows as a sortable table (the RDT adapter) and a row read as an
// order code: a coded element chosen by coding system, with its note.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sqlite/DataRepositoryRecords.h"

namespace kx {

struct TOrderCodeCE {
  std::string Identifier;
  std::string Text;
  std::string NameOfCodingSystem;
  std::string AlternateIdentifier;
  std::string AlternateText;
  std::string NameOfAlternateCodingSystem;
  std::string Note;
};

// The data column holding a coding system's codes (case ignored; an empty
// name is "SCT"); -1 for a system the table does not know.
int OrderCodeColumn(const std::string& codingSystem);
// The row as an order code: valid with at least 6 data columns, a known
// primary coding system (data column 5) and a code in its column.
std::optional<TOrderCodeCE> OrderCodeFromRepositoryRow(const TDataRepositoryRDT& row);
bool IsFastingOrderCode(const TOrderCodeCE& code);
std::string RepositoryRowDescription(const TDataRepositoryRDT& row);

class TRDTAdapter {
 public:
  TRDTAdapter() = default;
  // The RDF, ERR and RDT segments of a message text; others are ignored.
  static TRDTAdapter FromMessageText(const std::string& text);

  void Add(const TDataRepositoryRDT& row) { FRows.push_back(row); }
  void Clear() { FRows.clear(); }
  int Count() const { return static_cast<int>(FRows.size()); }
  const TDataRepositoryRDT& RDT(int index) const { return FRows.at(static_cast<size_t>(index)); }
  const std::string& RDF() const { return FRDF; }
  const std::string& ERR() const { return FERR; }
  int SortColumn() const { return FSortColumn; }
  bool Descending() const { return FDirection < 0; }
  // Takes effect at the next sort.
  void SetDescending(bool value) { FDirection = value ? -1 : 1; }
  // Sorts when the column differs from the current one.
  void SetSortColumn(int column);
  // Sorts by the RDT column (column 0 is the key). With detection, a column
  // whose non-empty cells all read as integers sorts numerically, empty cells
  // counting as 0 (and staying empty); else the order is the texts' byte
  // order. Rows that compare equal keep their order.
  void Sort(int column, bool detectNumbers);
  std::optional<TOrderCodeCE> OrderCode(int index) const;

 private:
  std::string FRDF, FERR;
  std::vector<TDataRepositoryRDT> FRows;
  int FSortColumn = -1;
  int FDirection = 1;
  bool FNumeric = false;
};

}  // namespace kx
