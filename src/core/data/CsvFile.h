// Delimited text files (CSV and its variants with ";" or tab separators) held
// in memory: the records, the field names of an optional header line and one
// current row split into fields.
//
// A quoted field may hold the separator, doubled quotes and line breaks; a
// record therefore ends at a line break (CR, LF or CR LF) outside quotes. A
// quoted field that is never closed, or a closing quote followed by anything
// but the separator, is refused with ECSVError rather than dropped.
//
// Not thread safe: one owner uses a file at a time.
#pragma once

#include <memory>
#include <string>

#include "core/text/SparseStringList.h"
#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/StringList.h"

namespace kx {

class TStream;

// Malformed quoting in a delimited line or file.
class ECSVError : public Exception {
  using Exception::Exception;
};

// Appends the fields of one record to fields (not cleared first). An empty
// line adds nothing; a record ending in the separator ends with an empty
// field; a doubled quote inside a quoted field gives one quote.
void ParseCSVLine(const std::string& line, TStrings& fields, char valueSeparator, char quoteChar);

// One record from fields: a field holding the separator, the quote or a line
// break is quoted with every quote doubled; others are written as they are.
// With blankIfEmpty, a record of empty fields only (nothing but separators)
// becomes the empty text.
std::string WriteCSVLine(const TStrings& fields, char valueSeparator, char quoteChar,
                         bool blankIfEmpty);

class TcsFile : public TObject {
 public:
  // An empty file. With fieldsOnFirstLine the lines start with one empty line
  // standing for the header.
  TcsFile(bool fieldsOnFirstLine, char separator, char quoteChar);
  // A file with a header line, "," and '"'.
  static std::unique_ptr<TcsFile> CreateWithHeaderRow();

  // Number of data rows (the header line is not one).
  int Count() const;

  // Replace the lines with those of the file, stream (from its position) or
  // text, then: no current row, a leading UTF-8 byte-order mark removed, and
  // with a header line the field names read from it.
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& stream);
  void LoadasString(const std::string& text);

  // The current row, counted from 0 among the data rows; -1 when none.
  int ItemIndex() const { return FItemIndex; }
  // Makes another row current (the list-index error for a row that does not
  // exist); setting the current row again does not re-read it.
  void SetItemIndex(int value);

  // Field index of the current row; "" past its last field.
  std::string FieldValue(int index) const;
  // Stores the value (line breaks removed) as field index of the current row
  // and rewrites the row's line. Needs a current row.
  void SetFieldValue(int index, const std::string& value);
  // The field of the current row in the column of that header name (ignoring
  // case); EListError "Unknown Field" for a name that is not a field name.
  std::string FieldbyName(const std::string& name) const;

  const TStringList& FieldList() const { return FFieldList; }
  void SetFieldList(const TStrings& names);
  // The longest field in column index over all data rows, computed once until
  // the next load or Clear.
  int MaxFieldLength(int index);

  char QuoteChar() const { return FQuoteChar; }
  char Separator() const { return FSeparator; }
  bool FieldsOnFirstLine() const { return FFieldsOnFirstLine; }

  // Empties everything and turns the header line off.
  void Clear();
  void DeleteCurrentRow();
  // Appends an empty row and makes it current.
  void AddRow();
  // Inserts an empty row before data row index (0..Count) and makes it current.
  void InsertRow(int index);

  std::string GetCurrentRow() const;
  std::string GetHeaderRow() const;

  // Every line followed by CR LF; the header is written from the field names.
  std::string SaveAsString() const;
  // Replaces the file as a whole (no partial file is ever left); no byte-order mark.
  void SaveToFile(const std::string& fileName) const;
  void SaveToStream(TStream& stream) const;

 private:
  int LineOfRow(int row) const { return FFieldsOnFirstLine ? row + 1 : row; }
  void CheckCurrentRow() const;
  void LoadRecords(const std::string& text);
  void AfterLoad();
  void ReadRow(int row);
  std::string EmptyRowLine() const;

  TStringList FLines;
  TStringList FFieldList;  // each name carries the longest length of its column once computed
  TSparseStringList FCurrentRow;  // reads past its end as empty
  bool FFieldsOnFirstLine;
  int FItemIndex = -1;
  char FQuoteChar;
  bool FLengthsComputed = false;
  char FSeparator;
};

}  // namespace kx
