// The run-time library's string lists: an ordered list of byte strings, each
// with an optional attached object, name=value access, sorting with duplicate
// control, and the comma, delimited and line-broken text forms with the exact
// quoting rules of the run time.
//
// Not thread safe: one owner uses a list at a time (guard shared lists with a lock).
#pragma once

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class TStream;

// The object attached to a line: empty, or any copyable, equality-comparable
// value (an integer, a std::shared_ptr, a plain pointer). Copies share what a
// shared_ptr points to, so owning a line's object means holding it by shared_ptr.
class TListObject {
 public:
  TListObject() = default;
  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, TListObject> &&
           !std::is_same_v<std::decay_t<T>, std::any>) TListObject(T value)
      : FValue(std::move(value)), FEquals(&EqualsOf<std::decay_t<T>>) {}

  bool Assigned() const { return FValue.has_value(); }
  const std::type_info& Type() const { return FValue.type(); }
  // The value as T; T{} when nothing is attached; EInvalidCast when another type is attached.
  template <class T>
  T As() const {
    if (!FValue.has_value()) return T{};
    if (auto p = std::any_cast<T>(&FValue)) return *p;
    RaiseInvalidCast();
  }
  // The value as T, or nullptr when nothing or another type is attached.
  template <class T>
  const T* TryAs() const {
    return std::any_cast<T>(&FValue);
  }

  friend bool operator==(const TListObject& a, const TListObject& b) {
    if (!a.Assigned() || !b.Assigned()) return a.Assigned() == b.Assigned();
    return a.FEquals == b.FEquals && a.FEquals(a.FValue, b.FValue);
  }

 private:
  template <class T>
  static bool EqualsOf(const std::any& a, const std::any& b) {
    return *std::any_cast<T>(&a) == *std::any_cast<T>(&b);
  }
  [[noreturn]] static void RaiseInvalidCast();

  std::any FValue;
  bool (*FEquals)(const std::any&, const std::any&) = nullptr;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// The abstract list. Errors: EStringListError "List index out of bounds (%d)"
// for a bad index.
class TStrings : public TObject {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // --- the operations a concrete list provides
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& value);
  virtual TListObject GetObject(int index) const;
  virtual void PutObject(int index, const TListObject& object);
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Insert(int index, const std::string& value) = 0;
  virtual void InsertObject(int index, const std::string& value, const TListObject& object);
  virtual int Add(const std::string& value);
  virtual int AddObject(const std::string& value, const TListObject& object);
  virtual void Exchange(int index1, int index2);
  virtual int IndexOf(const std::string& value) const;
  virtual void Move(int curIndex, int newIndex);
  virtual void Assign(const TStrings& source);
  virtual void AddStrings(const TStrings& source);

  // --- property access
  std::string Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::string& value) { Put(index, value); }
  std::string operator[](int index) const { return Get(index); }
  TListObject Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, const TListObject& object) { PutObject(index, object); }
  void Append(const std::string& value) { Add(value); }
  bool Equals(const TStrings& other) const;

  // --- name=value lines
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char value) { FNameValueSeparator = value; }
  // The text before the first separator; "" when the line has none.
  std::string Names(int index) const;
  // The value of the first line whose name matches (CompareStrings); "" when none.
  std::string Values(const std::string& name) const;
  // Sets the value of the first matching line, appending one when none;
  // an empty value deletes the matching line.
  void SetValues(const std::string& name, const std::string& value);
  // The text after the first separator; "" when the line has none.
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const std::string& value);
  // First line whose name matches; -1 when none.
  virtual int IndexOfName(const std::string& name) const;
  int IndexOfObject(const TListObject& object) const;

  // --- text forms
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char value) { FDelimiter = value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char value) { FQuoteChar = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }
  // Writing: lines joined by Delimiter; a line holding the quote character, the
  // delimiter or (unless StrictDelimiter) a character up to ' ' is quoted with
  // QuoteChar (inner quotes doubled); a list of one empty line gives two quotes.
  // Reading (replaces the list): quoted items are unquoted; unless
  // StrictDelimiter, blanks and control characters also separate items and are
  // skipped around them; a delimiter at the very end adds an empty item.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  // DelimitedText with ',' and '"' (StrictDelimiter as set on the list).
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  std::string LineBreak() const { return FLineBreak; }
  void SetLineBreak(std::string value) { FLineBreak = std::move(value); }
  // Every line followed by LineBreak.
  std::string Text() const;
  // Replaces the list. With the default line break (CR LF) a line ends at CR,
  // LF or CR LF; with another LineBreak only at that text. A final line break
  // adds no empty line.
  void SetText(std::string_view text);

  // --- files and streams (bytes as they stand)
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;

  // --- change notification
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Compares two lines the way this list does (IndexOf, IndexOfName, Find).
  virtual int CompareStrings(const std::string& a, const std::string& b) const;

 protected:
  // Called when the update count moves from 0 to 1 (updating = true) and back.
  virtual void SetUpdateState(bool updating) {}
  [[noreturn]] void Error(const char* messageFormat, int data) const;
  std::string DelimitedTextWith(char delimiter, char quoteChar) const;
  void CheckIndex(int index, bool allowEnd = false) const;

 private:
  int FUpdateCount = 0;
  char FNameValueSeparator = '=';
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
  std::string FLineBreak{"\r\n"};
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
// Answers < 0, 0 or > 0 for the lines at index1 and index2.
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

// The concrete list. Sorted lists keep their order with CompareStrings
// (AnsiCompareText, or AnsiCompareStr when CaseSensitive) and refuse Insert and
// Put with EStringListError "Operation not allowed on sorted list"; Add on a
// sorted list follows Duplicates: dupIgnore answers the existing index, dupError
// raises EStringListError "String list does not allow duplicates".
class TStringList : public TStrings {
 public:
  TStringList() = default;
  // Copies lines, objects and the text settings.
  explicit TStringList(const TStrings& source) { Assign(source); }

  int Count() const override { return static_cast<int>(FList.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& value) override;
  TListObject GetObject(int index) const override;
  void PutObject(int index, const TListObject& object) override;
  void Clear() override;
  void Delete(int index) override;
  void Insert(int index, const std::string& value) override;
  void InsertObject(int index, const std::string& value, const TListObject& object) override;
  int Add(const std::string& value) override;
  int AddObject(const std::string& value, const TListObject& object) override;
  void Exchange(int index1, int index2) override;
  int IndexOf(const std::string& value) const override;
  int IndexOfName(const std::string& name) const override;
  int CompareStrings(const std::string& a, const std::string& b) const override;
  void Assign(const TStrings& source) override;

  // Direct read access without a copy.
  const std::string& At(int index) const;

  // Binary search of a sorted list: true when found (the first of equal lines
  // under dupAccept); index is the match or the insertion point.
  bool Find(const std::string& value, int& index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  // Raised before and after every change while no update is in progress.
  void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }
  void SetOnChanging(TNotifyEvent handler) { FOnChanging = std::move(handler); }

 protected:
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();
  // Inserts without the sorted check (used by Add on sorted lists).
  virtual void InsertItem(int index, const std::string& value, const TListObject& object);

 private:
  struct TStringItem {
    std::string FString;
    TListObject FObject;
  };
  void ExchangeItems(int index1, int index2);
  void QuickSort(int l, int r, const TStringListSortCompare& compare);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
};

}  // namespace kx
