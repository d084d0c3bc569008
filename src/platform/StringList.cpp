#include "platform/StringList.h"

#include <cstdio>

#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace kx {

void TListObject::RaiseInvalidCast() {
  throw EInvalidCast("Invalid class typecast");
}

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Error(const char* messageFormat, int data) const {
  char text[128];
  std::snprintf(text, sizeof text, messageFormat, data);
  throw EStringListError(text);
}

void TStrings::CheckIndex(int index, bool allowEnd) const {
  const int limit = allowEnd ? Count() : Count() - 1;
  if (index < 0 || index > limit) Error("List index out of bounds (%d)", index);
}

void TStrings::Put(int index, const std::string& value) {
  const TListObject object = GetObject(index);
  BeginUpdate();
  try {
    Delete(index);
    InsertObject(index, value, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TListObject TStrings::GetObject(int index) const {
  return TListObject();
}

void TStrings::PutObject(int index, const TListObject& object) {}

void TStrings::InsertObject(int index, const std::string& value, const TListObject& object) {
  Insert(index, value);
  PutObject(index, object);
}

int TStrings::Add(const std::string& value) {
  const int index = Count();
  Insert(index, value);
  return index;
}

int TStrings::AddObject(const std::string& value, const TListObject& object) {
  const int index = Add(value);
  PutObject(index, object);
  return index;
}

void TStrings::Exchange(int index1, int index2) {
  BeginUpdate();
  try {
    const std::string s = Get(index1);
    const TListObject o = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::IndexOf(const std::string& value) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Get(i), value) == 0) return i;
  return -1;
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  BeginUpdate();
  try {
    const std::string s = Get(curIndex);
    const TListObject o = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& source) {
  if (&source == this) return;
  BeginUpdate();
  try {
    Clear();
    FNameValueSeparator = source.FNameValueSeparator;
    FDelimiter = source.FDelimiter;
    FQuoteChar = source.FQuoteChar;
    FStrictDelimiter = source.FStrictDelimiter;
    FLineBreak = source.FLineBreak;
    AddStrings(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& source) {
  BeginUpdate();
  try {
    const int n = source.Count();
    for (int i = 0; i < n; ++i) AddObject(source.Get(i), source.GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(const TStrings& other) const {
  const int n = Count();
  if (n != other.Count()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
  return AnsiCompareText(a, b);
}

std::string TStrings::Names(int index) const {
  const std::string s = Get(index);
  const size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

int TStrings::IndexOfName(const std::string& name) const {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    const std::string s = Get(i);
    const size_t p = s.find(FNameValueSeparator);
    if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Values(const std::string& name) const {
  const int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : std::string();
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (!value.empty()) {
    if (i < 0) i = Add(std::string());
    Put(i, name + FNameValueSeparator + value);
  } else if (i >= 0) {
    Delete(i);
  }
}

std::string TStrings::ValueFromIndex(int index) const {
  if (index < 0) return std::string();
  const std::string s = Get(index);
  const size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
  if (!value.empty()) {
    if (index < 0) index = Add(std::string());
    Put(index, Names(index) + FNameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

int TStrings::IndexOfObject(const TListObject& object) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::DelimitedText() const {
  return DelimitedTextWith(FDelimiter, FQuoteChar);
}

std::string TStrings::DelimitedTextWith(char delimiter, char quoteChar) const {
  const int n = Count();
  if (n == 1 && Get(0).empty()) return std::string(2, quoteChar);
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string s = Get(i);
    bool quote = false;
    for (char c : s) {
      if (c == quoteChar || c == delimiter ||
          (!FStrictDelimiter && c != '\0' && static_cast<unsigned char>(c) <= ' ')) {
        quote = true;
        break;
      }
    }
    if (i > 0) out += delimiter;
    out += quote ? AnsiQuotedStr(s, quoteChar) : s;
  }
  return out;
}

void TStrings::SetDelimitedText(std::string_view text) {
  // A NUL ends the text, as it always has for this reader; reading on would
  // find an item that is neither blank nor delimited and never move past it.
  text = text.substr(0, text.find('\0'));
  auto isBlank = [](char c) { return c >= '\x01' && static_cast<unsigned char>(c) <= ' '; };
  BeginUpdate();
  try {
    Clear();
    size_t p = 0;
    const size_t n = text.size();
    if (!FStrictDelimiter)
      while (p < n && isBlank(text[p])) ++p;
    while (p < n) {
      std::string item;
      if (text[p] == FQuoteChar) {
        item = AnsiExtractQuotedStr(text, p, FQuoteChar);
      } else {
        const size_t start = p;
        while (p < n && text[p] != FDelimiter &&
               (FStrictDelimiter || static_cast<unsigned char>(text[p]) > ' '))
          ++p;
        item = std::string(text.substr(start, p - start));
      }
      Add(item);
      if (!FStrictDelimiter)
        while (p < n && isBlank(text[p])) ++p;
      if (p < n && text[p] == FDelimiter) {
        if (p + 1 == n) Add(std::string());
        do {
          ++p;
        } while (!FStrictDelimiter && p < n && isBlank(text[p]));
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::CommaText() const {
  return DelimitedTextWith(',', '"');
}

void TStrings::SetCommaText(std::string_view text) {
  const char delimiter = FDelimiter, quote = FQuoteChar;
  FDelimiter = ',';
  FQuoteChar = '"';
  try {
    SetDelimitedText(text);
  } catch (...) {
    FDelimiter = delimiter;
    FQuoteChar = quote;
    throw;
  }
  FDelimiter = delimiter;
  FQuoteChar = quote;
}

std::string TStrings::Text() const {
  std::string out;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    out += Get(i);
    out += FLineBreak;
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0;
    const size_t n = text.size();
    if (FLineBreak == sLineBreak || FLineBreak.empty()) {
      while (p < n) {
        const size_t start = p;
        while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
        Add(std::string(text.substr(start, p - start)));
        if (p < n && text[p] == '\r') ++p;
        if (p < n && text[p] == '\n') ++p;
      }
    } else {
      while (p < n) {
        size_t end = text.find(FLineBreak, p);
        if (end == std::string_view::npos) end = n;
        Add(std::string(text.substr(p, end - p)));
        p = end == n ? n : end + FLineBreak.size();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TStrings::LoadFromStream(TStream& stream) {
  const int64_t size = stream.Size() - stream.Position();
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  SetText(bytes);
}

void TStrings::SaveToStream(TStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text);
}

void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

// ---------------------------------------------------------------------------
// TStringList

const std::string& TStringList::At(int index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].FString;
}

std::string TStringList::Get(int index) const {
  return At(index);
}

void TStringList::Put(int index, const std::string& value) {
  if (FSorted) Error("Operation not allowed on sorted list", 0);
  CheckIndex(index);
  Changing();
  FList[static_cast<size_t>(index)].FString = value;
  Changed();
}

TListObject TStringList::GetObject(int index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].FObject;
}

void TStringList::PutObject(int index, const TListObject& object) {
  CheckIndex(index);
  Changing();
  FList[static_cast<size_t>(index)].FObject = object;
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  FList.erase(FList.begin() + index);
  Changed();
}

void TStringList::Insert(int index, const std::string& value) {
  InsertObject(index, value, TListObject());
}

void TStringList::InsertObject(int index, const std::string& value, const TListObject& object) {
  if (FSorted) Error("Operation not allowed on sorted list", 0);
  CheckIndex(index, true);
  InsertItem(index, value, object);
}

void TStringList::InsertItem(int index, const std::string& value, const TListObject& object) {
  Changing();
  FList.insert(FList.begin() + index, TStringItem{value, object});
  Changed();
}

int TStringList::Add(const std::string& value) {
  return AddObject(value, TListObject());
}

int TStringList::AddObject(const std::string& value, const TListObject& object) {
  int index;
  if (!FSorted) {
    index = Count();
  } else if (Find(value, index)) {
    switch (FDuplicates) {
      case dupIgnore:
        return index;
      case dupError:
        Error("String list does not allow duplicates", 0);
      case dupAccept:
        break;
    }
  }
  InsertItem(index, value, object);
  return index;
}

void TStringList::ExchangeItems(int index1, int index2) {
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  ExchangeItems(index1, index2);
  Changed();
}

int TStringList::IndexOf(const std::string& value) const {
  if (!FSorted) {
    const int n = Count();
    for (int i = 0; i < n; ++i)
      if (CompareStrings(FList[static_cast<size_t>(i)].FString, value) == 0) return i;
    return -1;
  }
  int index;
  return Find(value, index) ? index : -1;
}

int TStringList::IndexOfName(const std::string& name) const {
  const char separator = NameValueSeparator();
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    const std::string& s = FList[static_cast<size_t>(i)].FString;
    const size_t p = s.find(separator);
    if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::Assign(const TStrings& source) {
  if (&source == this) return;
  if (auto list = dynamic_cast<const TStringList*>(&source)) {
    // Take the list's order settings first so that a sorted source keeps its lines.
    BeginUpdate();
    try {
      Clear();
      FCaseSensitive = list->FCaseSensitive;
      FDuplicates = list->FDuplicates;
      FSorted = list->FSorted;
      TStrings::Assign(source);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TStrings::Assign(source);
}

bool TStringList::Find(const std::string& value, int& index) const {
  bool result = false;
  int l = 0, h = Count() - 1;
  while (l <= h) {
    const int i = (l + h) >> 1;
    const int c = CompareStrings(FList[static_cast<size_t>(i)].FString, value);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  index = l;
  return result;
}

void TStringList::QuickSort(int l, int r, const TStringListSortCompare& compare) {
  // The run time's own quick sort, so that lines that compare equal end up in
  // the same order as there.
  int i, j;
  do {
    i = l;
    j = r;
    int p = (l + r) >> 1;
    do {
      while (compare(*this, i, p) < 0) ++i;
      while (compare(*this, j, p) > 0) --j;
      if (i <= j) {
        if (i != j) ExchangeItems(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(l, j, compare);
    l = i;
  } while (i < r);
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // A sorted list keeps its own order.
  if (FSorted || Count() <= 1) return;
  Changing();
  QuickSort(0, Count() - 1, compare);
  Changed();
}

void TStringList::Sort() {
  if (Count() <= 1) return;
  Changing();
  QuickSort(0, Count() - 1, [](TStringList& list, int a, int b) {
    return list.CompareStrings(list.FList[static_cast<size_t>(a)].FString,
                               list.FList[static_cast<size_t>(b)].FString);
  });
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  if (FSorted) Sort();
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

}  // namespace kx
