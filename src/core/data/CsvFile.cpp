#include "core/data/CsvFile.h"

#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace kx {

namespace csvfile_detail {

[[noreturn]] void RaiseListIndex(int index) {
  throw EStringListError(Format("List index out of bounds (%d)", {index}));
}

// A short, printable excerpt of a record for error messages.
std::string Excerpt(const std::string& line) {
  std::string text = line.substr(0, 60);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return line.size() > 60 ? text + "..." : text;
}

[[noreturn]] void RaiseUnclosed(const std::string& line, size_t quoteAt) {
  throw ECSVError(Format("Quoted field not closed (position %d): %s",
                         {static_cast<int>(quoteAt + 1), Excerpt(line)}));
}

[[noreturn]] void RaiseAfterQuote(const std::string& line, size_t at) {
  throw ECSVError(Format("Unexpected character after closing quote (position %d): %s",
                         {static_cast<int>(at + 1), Excerpt(line)}));
}

enum class TParseState { Start, Unquoted, Quoted, AfterQuote };

}  // namespace csvfile_detail

void ParseCSVLine(const std::string& line, TStrings& fields, char valueSeparator, char quoteChar) {
  using csvfile_detail::TParseState;
  const size_t n = line.size();
  if (n == 0) return;
  TParseState state = TParseState::Start;
  std::string collected;
  size_t quoteAt = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = line[i];
    const bool last = i + 1 == n;
    switch (state) {
      case TParseState::Start:
        if (c == quoteChar) {
          collected.clear();
          quoteAt = i;
          state = TParseState::Quoted;
        } else if (c == valueSeparator) {
          fields.Add("");
          if (last) fields.Add("");
        } else {
          collected.assign(1, c);
          if (last) fields.Add(collected);
          state = TParseState::Unquoted;
        }
        break;
      case TParseState::Unquoted:
        if (c == valueSeparator) {
          fields.Add(collected);
          if (last) fields.Add("");
          state = TParseState::Start;
        } else {
          collected += c;
          if (last) fields.Add(collected);
        }
        break;
      case TParseState::Quoted:
        if (c != quoteChar) {
          collected += c;
        } else if (last) {
          fields.Add(collected);
          return;
        } else if (line[i + 1] == valueSeparator) {
          state = TParseState::Unquoted;  // the separator then ends the field
        } else {
          state = TParseState::AfterQuote;
        }
        break;
      case TParseState::AfterQuote:
        if (c != quoteChar) csvfile_detail::RaiseAfterQuote(line, i);
        collected += quoteChar;
        state = TParseState::Quoted;
        break;
    }
  }
  // The line ended inside quotes: the field would be lost without a word.
  if (state == TParseState::Quoted || state == TParseState::AfterQuote)
    csvfile_detail::RaiseUnclosed(line, quoteAt);
}

std::string WriteCSVLine(const TStrings& fields, char valueSeparator, char quoteChar,
                         bool blankIfEmpty) {
  std::string text;
  text.reserve(4096);
  const int count = fields.Count();
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += valueSeparator;
    const std::string field = fields.Get(i);
    // A line break unquoted would end the record when the text is read back.
    if (field.find_first_of(std::string{valueSeparator, quoteChar, '\r', '\n'}) !=
        std::string::npos) {
      text += quoteChar;
      for (char c : field) {
        if (c == quoteChar) text += quoteChar;
        text += c;
      }
      text += quoteChar;
    } else {
      text += field;
    }
  }
  if (blankIfEmpty && count > 0 && text.size() == static_cast<size_t>(count - 1) &&
      text.find_first_not_of(valueSeparator) == std::string::npos)
    return {};
  return text;
}

// ---- TcsFile ------------------------------------------------------------------------

TcsFile::TcsFile(bool fieldsOnFirstLine, char separator, char quoteChar)
    : FFieldsOnFirstLine(fieldsOnFirstLine), FQuoteChar(quoteChar), FSeparator(separator) {
  if (FFieldsOnFirstLine) FLines.Add("");
}

std::unique_ptr<TcsFile> TcsFile::CreateWithHeaderRow() {
  return std::make_unique<TcsFile>(true, ',', '"');
}

int TcsFile::Count() const {
  if (FFieldsOnFirstLine) return FLines.Count() > 0 ? FLines.Count() - 1 : 0;
  return FLines.Count();
}

// Splits the text into records: a line break (CR, LF or CR LF) ends a record
// unless it lies inside a quoted field.
void TcsFile::LoadRecords(const std::string& text) {
  using csvfile_detail::TParseState;
  FLines.Clear();
  TParseState state = TParseState::Start;
  size_t start = 0;
  size_t quoteAt = 0;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (state == TParseState::Quoted) {
      if (c == FQuoteChar) state = TParseState::AfterQuote;
      ++i;
      continue;
    }
    if (state == TParseState::AfterQuote && c == FQuoteChar) {  // a doubled quote
      state = TParseState::Quoted;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      FLines.Add(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      start = i;
      state = TParseState::Start;
      continue;
    }
    if (c == FSeparator) {
      state = TParseState::Start;
    } else if (state == TParseState::Start && c == FQuoteChar) {
      state = TParseState::Quoted;
      quoteAt = i;
    } else {
      state = TParseState::Unquoted;
    }
    ++i;
  }
  if (state == TParseState::Quoted) {
    const std::string record = text.substr(start);
    FLines.Clear();
    csvfile_detail::RaiseUnclosed(record, quoteAt - start);
  }
  if (start < n) FLines.Add(text.substr(start));
}

void TcsFile::AfterLoad() {
  FItemIndex = -1;
  FCurrentRow.Clear();
  FLengthsComputed = false;
  if (FLines.Count() > 0) {
    const std::string& first = FLines.At(0);
    if (first.size() > 3 && first.compare(0, 3, "\xEF\xBB\xBF") == 0)
      FLines.Put(0, first.substr(3));
  }
  if (FFieldsOnFirstLine) {
    // Line 0 stands for the header even in an empty file.
    if (FLines.Count() == 0) FLines.Add("");
    FFieldList.Clear();
    ParseCSVLine(FLines.At(0), FFieldList, FSeparator, FQuoteChar);
  }
}

void TcsFile::LoadFromFile(const std::string& fileName) {
  LoadasString(ReadFileToString(fileName));
}

void TcsFile::LoadFromStream(TStream& stream) {
  const int64_t remaining = stream.Size() - stream.Position();
  std::string text(static_cast<size_t>(remaining > 0 ? remaining : 0), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  LoadasString(text);
}

void TcsFile::LoadasString(const std::string& text) {
  try {
    LoadRecords(text);
  } catch (...) {
    FLines.Clear();
    if (FFieldsOnFirstLine) FLines.Add("");
    FFieldList.Clear();
    FItemIndex = -1;
    FCurrentRow.Clear();
    FLengthsComputed = false;
    throw;
  }
  AfterLoad();
}

void TcsFile::ReadRow(int row) {
  const int line = LineOfRow(row);
  if (row < 0 || line >= FLines.Count()) csvfile_detail::RaiseListIndex(row);
  TStringList fields;
  ParseCSVLine(FLines.At(line), fields, FSeparator, FQuoteChar);
  FCurrentRow.Strings().Assign(fields);
  FItemIndex = row;
}

void TcsFile::SetItemIndex(int value) {
  if (value == FItemIndex) return;
  ReadRow(value);
}

void TcsFile::CheckCurrentRow() const {
  if (FItemIndex < 0 || LineOfRow(FItemIndex) >= FLines.Count())
    csvfile_detail::RaiseListIndex(FItemIndex);
}

std::string TcsFile::FieldValue(int index) const {
  return FCurrentRow.Get(index);
}

void TcsFile::SetFieldValue(int index, const std::string& value) {
  CheckCurrentRow();
  if (index < 0) csvfile_detail::RaiseListIndex(index);
  std::string clean;
  clean.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n') clean += c;
  FCurrentRow.Put(index, clean);
  FLines.Put(LineOfRow(FItemIndex), WriteCSVLine(FCurrentRow.Strings(), FSeparator, '"', false));
}

std::string TcsFile::FieldbyName(const std::string& name) const {
  const int index = FFieldList.IndexOf(name);
  if (index < 0) throw EListError("Unknown Field");
  return FieldValue(index);
}

void TcsFile::SetFieldList(const TStrings& names) {
  FFieldList.Assign(names);
}

int TcsFile::MaxFieldLength(int index) {
  if (!FLengthsComputed) {
    const int saved = FItemIndex;
    for (int c = 0; c < FFieldList.Count(); ++c) FFieldList.PutObject(c, TListObject(0));
    for (int r = 0; r < Count(); ++r) {
      ReadRow(r);
      for (int c = 0; c < FFieldList.Count(); ++c) {
        const int length = static_cast<int>(FieldValue(c).size());
        if (length > FFieldList.Objects(c).As<int>()) FFieldList.PutObject(c, TListObject(length));
      }
    }
    FLengthsComputed = true;
    if (saved >= 0) {
      ReadRow(saved);
    } else {
      FItemIndex = -1;
      FCurrentRow.Clear();
    }
  }
  if (index < 0 || index >= FFieldList.Count()) csvfile_detail::RaiseListIndex(index);
  return FFieldList.Objects(index).As<int>();
}

void TcsFile::Clear() {
  FLines.Clear();
  FFieldList.Clear();
  FCurrentRow.Clear();
  FFieldsOnFirstLine = false;
  FItemIndex = -1;
  FLengthsComputed = false;
}

void TcsFile::DeleteCurrentRow() {
  CheckCurrentRow();
  FLines.Delete(LineOfRow(FItemIndex));
  FCurrentRow.Clear();
  FItemIndex = -1;
}

std::string TcsFile::EmptyRowLine() const {
  int fields;
  if (FFieldsOnFirstLine)
    fields = FFieldList.Count();
  else
    fields = Count() < 1 ? 0 : FCurrentRow.Count();
  TStringList empty;
  for (int i = 0; i < fields; ++i) empty.Add("");
  return WriteCSVLine(empty, FSeparator, FQuoteChar, false);
}

void TcsFile::AddRow() {
  FLines.Add(EmptyRowLine());
  ReadRow(Count() - 1);
}

void TcsFile::InsertRow(int index) {
  if (index < 0 || index > Count()) csvfile_detail::RaiseListIndex(index);
  FLines.Insert(LineOfRow(index), EmptyRowLine());
  // Always read: the row that was current at this index has moved down, and
  // keeping its fields as the new row's would copy it over the new line.
  ReadRow(index);
}

std::string TcsFile::GetCurrentRow() const {
  CheckCurrentRow();
  return FLines.At(LineOfRow(FItemIndex));
}

std::string TcsFile::GetHeaderRow() const {
  return FFieldsOnFirstLine && FLines.Count() > 0 ? FLines.At(0) : std::string();
}

std::string TcsFile::SaveAsString() const {
  std::string text;
  int first = 0;
  if (FFieldsOnFirstLine) {
    text += WriteCSVLine(FFieldList, FSeparator, '"', false);
    text += "\r\n";
    first = 1;
  }
  for (int i = first; i < FLines.Count(); ++i) {
    text += FLines.At(i);
    text += "\r\n";
  }
  return text;
}

void TcsFile::SaveToFile(const std::string& fileName) const {
  WriteStringToFileAtomic(fileName, SaveAsString());
}

void TcsFile::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(SaveAsString());
}

}  // namespace kx
