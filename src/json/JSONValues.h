// The value classes of the JSON model. Create values with the static Create
// functions (they hand out shared references); NewValue is each class's value
// class (TJSONValueClass) for path creation.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/JSONIntf.h"

namespace kx {

class TJSONValue : public virtual IJSONValue, public std::enable_shared_from_this<TJSONValue> {
 public:
  ~TJSONValue() override = default;

  void WriteTo(TJSONEncoder& encoder) override = 0;
  IJSONArrayPtr ReadArray() override;
  bool ReadBoolean() override;
  int64_t ReadInteger() override;
  TJSONFloat ReadNumber() override;
  IJSONObjectPtr ReadObject() override;
  std::string ReadString() override;
  std::string AsJSON() override;
  std::string AsCompactJSON() override;
  int ValueKind() override = 0;
  std::string KindName() override;
  bool IsKind(int kind) override { return ValueKind() == kind; }
  IJSONValuePtr Lookup(const std::string& path, TJSONValueClass valueClass = nullptr,
                       const IJSONValuePtr& defaultValue = nullptr) override;
  void AssignBoolean(bool value) override;
  void AssignInteger(int64_t value) override;
  void AssignNumber(TJSONFloat value) override;
  void AssignString(const std::string& value) override;

 protected:
  IJSONValuePtr Self() { return std::static_pointer_cast<IJSONValue>(shared_from_this()); }
};

class TJSONNull : public TJSONValue, public IJSONNull {
 public:
  static std::shared_ptr<TJSONNull> Create() { return std::make_shared<TJSONNull>(); }
  static IJSONValuePtr NewValue() { return Create(); }
  void WriteTo(TJSONEncoder& encoder) override;
  int ValueKind() override { return jt_null; }
  std::string ReadString() override { return "null"; }
};

class TJSONBoolean : public TJSONValue, public IJSONBoolean {
 public:
  explicit TJSONBoolean(bool value = false) : FValue(value) {}
  static std::shared_ptr<TJSONBoolean> Create(bool value = false) {
    return std::make_shared<TJSONBoolean>(value);
  }
  static IJSONValuePtr NewValue() { return Create(); }
  void WriteTo(TJSONEncoder& encoder) override;
  int ValueKind() override { return jt_boolean; }
  bool ReadBoolean() override { return FValue; }
  std::string ReadString() override { return FValue ? "true" : "false"; }
  void AssignBoolean(bool value) override { FValue = value; }

 private:
  bool FValue;
};

class TJSONNumber : public TJSONValue, public IJSONNumber {
 public:
  TJSONNumber() = default;
  static std::shared_ptr<TJSONNumber> Create(TJSONFloat value = 0);
  static std::shared_ptr<TJSONNumber> CreateInteger(int64_t value);
  // A number read from JSON: the text is kept (written back as read) and the
  // value is its conversion (an overflowing exponent gives an infinite value).
  static std::shared_ptr<TJSONNumber> CreateFromText(std::string text);
  // Makes this number the one CreateFromText makes of the text.
  void SetText(std::string text);
  static IJSONValuePtr NewValue() { return std::make_shared<TJSONNumber>(); }

  void WriteTo(TJSONEncoder& encoder) override;
  int ValueKind() override { return jt_number; }
  int64_t ReadInteger() override;
  TJSONFloat ReadNumber() override { return FValue; }
  std::string ReadString() override;
  void AssignInteger(int64_t value) override;
  void AssignNumber(TJSONFloat value) override;

  TJSONFloat GetValue() override { return FValue; }
  bool IsInteger() override;
  void SetValue(TJSONFloat value) override { AssignNumber(value); }
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
  TJSONFloat FValue = 0;
};

class TJSONString : public TJSONValue, public IJSONString {
 public:
  TJSONString() = default;
  explicit TJSONString(const std::string& value) : FText(value) {}
  explicit TJSONString(std::string&& value) : FText(std::move(value)) {}
  static std::shared_ptr<TJSONString> Create(std::string value = {}) {
    return std::make_shared<TJSONString>(std::move(value));
  }
  static IJSONValuePtr NewValue() { return Create(); }

  void WriteTo(TJSONEncoder& encoder) override;
  int ValueKind() override { return jt_string; }
  bool ReadBoolean() override;
  TJSONFloat ReadNumber() override { return JSONTextToFloat(FText); }
  std::string ReadString() override { return FText; }
  void AssignString(const std::string& value) override { FText = value; }

  std::string GetValue() override { return FText; }
  void SetValue(const std::string& value) override { FText = value; }

 private:
  std::string FText;
};

class TJSONArray : public TJSONValue, public IJSONArray, public IJSONArrayEdit {
 public:
  static std::shared_ptr<TJSONArray> Create() { return std::make_shared<TJSONArray>(); }
  static IJSONValuePtr NewValue() { return Create(); }

  void WriteTo(TJSONEncoder& encoder) override;
  int ValueKind() override { return jt_array; }
  IJSONArrayPtr ReadArray() override;

  int Add(const IJSONValuePtr& value) override;
  // Add without a copy of the reference, for readers that build in place.
  void Append(IJSONValuePtr&& value) { FItems.push_back(std::move(value)); }
  void Reserve(size_t count) { FItems.reserve(count); }
  void AddString(const std::string& value) override;
  void AddNumber(TJSONFloat value) override;
  void AddBoolean(bool value) override;
  void AddDateTime(TDateTime value) override;
  IJSONObjectPtr AddObject() override;
  int Count() override { return static_cast<int>(FItems.size()); }
  IJSONValuePtr GetItem(int index) override;
  void SetItem(int index, const IJSONValuePtr& value) override;
  IJSONValuePtr Find(const IJSONValuePtr& value, const TJSONCompare& compare = nullptr) override;

  void Clear() override { FItems.clear(); }
  void Delete(int index) override;

 private:
  std::vector<IJSONValuePtr> FItems;
};

class TJSONObject : public TJSONValue, public IJSONObject, public IJSONObjectEdit {
 public:
  static std::shared_ptr<TJSONObject> Create() { return std::make_shared<TJSONObject>(); }
  static IJSONValuePtr NewValue() { return Create(); }

  void WriteTo(TJSONEncoder& encoder) override;
  int ValueKind() override { return jt_object; }
  IJSONObjectPtr ReadObject() override;

  int Add(const std::string& name, const IJSONValuePtr& value) override;
  // Add without copies, for readers that build in place; the same refusal of
  // a duplicate name.
  void Append(std::string&& name, IJSONValuePtr&& value);
  void Reserve(size_t count) { FMembers.reserve(count); }
  void AddString(const std::string& name, const std::string& value) override;
  void AddBoolean(const std::string& name, bool value) override;
  void AddNumber(const std::string& name, TJSONFloat value) override;
  void AddStrings(const std::string& name, const TStrings& lines) override;
  void AddDateTime(const std::string& name, TDateTime value) override;
  IJSONObjectPtr AddObject(const std::string& name) override;
  IJSONArrayPtr AddArray(const std::string& name) override;
  void AddMembers(const IJSONObjectPtr& object) override;
  IJSONArrayPtr GetArray(const std::string& name) override;
  int Count() override { return static_cast<int>(FMembers.size()); }
  IJSONValuePtr Find(const std::string& name) override;
  std::string GetString(const std::string& name) override;
  IJSONValuePtr ValueAt(int index) override;
  bool GetBoolean(const std::string& name) override;
  bool GetBooleanDef(const std::string& name, bool defaultValue) override;
  TJSONFloat GetNumber(const std::string& name) override;
  int64_t GetInteger(const std::string& name) override;
  int64_t GetIntegerDef(const std::string& name, int64_t defaultValue) override;
  TDateTime GetDateTime(const std::string& name) override;
  TJSONFloat GetNumberDef(const std::string& name, TJSONFloat defaultValue) override;
  std::string GetStringDef(const std::string& name, const std::string& defaultValue) override;
  std::string NameAt(int index) override;
  IJSONObjectPtr GetObject(const std::string& name) override;
  void Put(const std::string& name, const IJSONValuePtr& value) override;

  void Clear() override;
  void Delete(int index) override;
  void Remove(const std::string& name) override;
  void ReplaceAt(int index, const IJSONValuePtr& value) override;
  void Replace(const std::string& name, const IJSONValuePtr& value) override;

 private:
  int IndexOf(const std::string& name);
  IJSONValuePtr Required(const std::string& name);
  void DropIndex() { FIndex.clear(); }

  std::vector<std::pair<std::string, IJSONValuePtr>> FMembers;
  // Name lookup for larger objects, built on demand; small objects are searched directly.
  std::unordered_map<std::string, int> FIndex;
};

// Raises EListError "List index out of bounds (<index>)".
[[noreturn]] void RaiseJSONListIndexError(int index);

}  // namespace kx
