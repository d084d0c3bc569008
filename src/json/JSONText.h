// A JSON document: one root value with path access, loading from text, files
// and streams, and saving. Loading runs the JSON grammar over the table-driven
// lexer and parser engines with the "BIN" resources JSONLEX and JSONYACC (see
// RegisterJson). Text and files that hold a valid document are read by a
// direct reader that builds the same values (JSONPlainReader.h) and leaves
// every error to the grammar. This fixes the JSON dialect the whole system accepts:
// carriage returns and Ctrl-Z are dropped from the whole input, raw control
// characters and bytes above 127 are accepted inside strings, \u escapes are
// decoded to UTF-8, and objects and arrays nest at most JSONMaxDepth deep.
//
// A document is used by one thread at a time; the shared tables are read-only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "json/JSONIntf.h"

namespace kx {

class TStream;
class SSLexConsumer;

// The deepest nesting of objects and arrays that reading accepts.
inline constexpr int JSONMaxDepth = 1000;

class IJSONText;
using IJSONTextPtr = std::shared_ptr<IJSONText>;

// Paths as in IJSONValue::Lookup, applied to the root.
class IJSONText : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A44C5F58-D3A3-4B26-8747-F9E4EA35CA6C}");
  virtual IJSONArrayPtr GetArray(const std::string& path) = 0;
  virtual bool GetBoolean(const std::string& path) = 0;
  virtual TJSONFloat GetNumber(const std::string& path) = 0;
  virtual IJSONObjectPtr GetObject(const std::string& path) = 0;
  virtual std::string GetString(const std::string& path) = 0;
  // Formatted text of the root; "" without a root.
  virtual std::string AsJSON() = 0;
  virtual IJSONValuePtr GetValue(const std::string& path) = 0;
  virtual std::string AsCompactJSON() = 0;
  virtual IJSONValuePtr GetRoot() = 0;
  // The loads replace the root; a failed load leaves no root (except that a
  // file that cannot be opened leaves the previous root).
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void LoadFromString(const std::string& text) = 0;
  // The root formatted; nothing without a root.
  virtual void SaveToStream(TStream& stream) = 0;
  // The array (object) at the path; when absent it is stored there, with the
  // objects and arrays on the way created as needed. A present value stays.
  virtual void PutArray(const std::string& path, const IJSONArrayPtr& array) = 0;
  // The value at the path, created with the kind when absent, then assigned.
  virtual void SetBoolean(const std::string& path, bool value) = 0;
  virtual void SetNumber(const std::string& path, TJSONFloat value) = 0;
  virtual void PutObject(const std::string& path, const IJSONObjectPtr& object) = 0;
  virtual void SetString(const std::string& path, const std::string& value) = 0;
  virtual void SetJSON(const std::string& text) = 0;
  virtual void SetRoot(const IJSONValuePtr& root) = 0;
};

class TJSONText : public IJSONText {
 public:
  // The root is the value, or a new empty object when it is nullptr.
  explicit TJSONText(const IJSONValuePtr& root);
  // No root.
  TJSONText() = default;
  static IJSONTextPtr Create(const IJSONValuePtr& root = nullptr) {
    return std::make_shared<TJSONText>(root);
  }
  static IJSONTextPtr CreateEmpty() { return std::make_shared<TJSONText>(); }

  IJSONArrayPtr GetArray(const std::string& path) override;
  bool GetBoolean(const std::string& path) override;
  TJSONFloat GetNumber(const std::string& path) override;
  IJSONObjectPtr GetObject(const std::string& path) override;
  std::string GetString(const std::string& path) override;
  std::string AsJSON() override;
  IJSONValuePtr GetValue(const std::string& path) override;
  std::string AsCompactJSON() override;
  IJSONValuePtr GetRoot() override { return FRoot; }
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromStream(TStream& stream) override;
  void LoadFromString(const std::string& text) override;
  void SaveToStream(TStream& stream) override;
  void PutArray(const std::string& path, const IJSONArrayPtr& array) override;
  void SetBoolean(const std::string& path, bool value) override;
  void SetNumber(const std::string& path, TJSONFloat value) override;
  void PutObject(const std::string& path, const IJSONObjectPtr& object) override;
  void SetString(const std::string& path, const std::string& value) override;
  void SetJSON(const std::string& text) override { LoadFromString(text); }
  void SetRoot(const IJSONValuePtr& root) override { FRoot = root; }

 protected:
  // Replaces the root by the document read from the consumer.
  void Parse(SSLexConsumer& consumer);
  // Replaces the root by the document when it is valid (the direct reader);
  // false, the root untouched, for the grammar reader to report the error.
  bool LoadValid(const std::string& text);

 private:
  IJSONValuePtr At(const std::string& path, TJSONValueClass valueClass = nullptr,
                   const IJSONValuePtr& defaultValue = nullptr);
  IJSONValuePtr FRoot;
};

// A document class: creates an empty document.
using TJSONTextClass = IJSONTextPtr (*)();

IJSONTextPtr JSONTextFromString(TJSONTextClass documentClass, const std::string& text);
IJSONTextPtr JSONTextFromStream(TJSONTextClass documentClass, TStream& stream);
// With the plain document class.
IJSONTextPtr JSONTextFromString(const std::string& text);

// The content of a string lexeme: the quotes dropped, escapes decoded, \u escapes
// (surrogate pairs included) as UTF-8; a raw NUL ends the text.
std::string JSONStrDecode(std::string_view lexemeText);
// A number lexeme with leading zeros dropped from mantissa and exponent.
std::string JSONNormaliseNumber(const std::string& text);

}  // namespace kx
