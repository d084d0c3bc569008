// A light pair that writes and reads JSON without building values: a streaming
// writer that appends members and values straight into a text buffer, and a
// pull reader that hands out tokens one by one. Used to serialise data types and
// tables into JSON replies and to read small request bodies quickly.
//
// Instances belong to one thread. A child writer shares its parent's buffer and
// must not outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class TStringBuffer;

namespace jsonstream {

// Appends the text escaped like a JSON string's content, without quotes:
// control characters, the double quote and the backslash are escaped, valid
// UTF-8 stays as it is, and a byte outside valid UTF-8 becomes the \u escape of
// its (ISO 8859-1) character.
void JSONEscape(std::string_view text, TStringBuffer& buffer);

// The streaming writer. Names given empty are left out together with their
// colon. Values at one level are separated by ", "; no line breaks.
class TJSONEncoder : public TObject {
 public:
  // Writes into the parent's buffer when a parent is given, else into an own one.
  explicit TJSONEncoder(TJSONEncoder* parent = nullptr);
  ~TJSONEncoder() override;
  TJSONEncoder(const TJSONEncoder&) = delete;
  TJSONEncoder& operator=(const TJSONEncoder&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Clear();
  std::string GetText() const;
  TStringBuffer& Buffer() { return *FBuffer; }
  // The separator when needed; the caller then appends a ready-made value.
  void NextValue();
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int64_t value);
  // General format, 15 significant digits, '.' as decimal separator.
  void WriteFloat(const std::string& name, double value);
  void WriteBoolean(const std::string& name, bool value);
  // The quoted text, or nothing when it is empty.
  void WriteValue(const std::string& text);
  // The name and ":"; the separator flag becomes the given flag.
  void WriteKey(const std::string& name, bool separatorFlag);
  // The name and ":", so that a following BeginObject or BeginArray writes no separator.
  void WriteKeyOpen(const std::string& name);

  int Level() const { return FLevel; }

 private:
  void Separator();
  void Name(const std::string& name);
  void Quoted(const std::string& text);

  std::unique_ptr<TStringBuffer> FOwnBuffer;
  TStringBuffer* FBuffer;
  bool FSeparator = false;
  int FLevel = 0;
};

enum TJSONTokenKind : int {
  jtkNone = 0,
  jtkString = 1,
  jtkWord = 2,
  jtkInteger = 3,
  jtkNumber = 4,
  jtkBeginObject = 5,
  jtkEndObject = 6,
  jtkBeginArray = 7,
  jtkEndArray = 8,
  jtkComma = 9,
  jtkColon = 10,
};

// The pull reader. Errors are plain exceptions: "JSON bad token.", "JSON integer
// conversion error.", "bad JSON unicode in string.", "bad JSON string." and
// "bad JSON string, \" expected". \u escapes are decoded to UTF-8 (surrogate
// pairs joined; a lone surrogate becomes U+FFFD).
class TJSONDecoder : public TObject {
 public:
  void SetText(std::string text);
  void NextToken();
  // Reads a token first when none is current; answers the token text; raises
  // "JSON bad token." when the kind differs; then reads the next token.
  std::string Expect(int kind);
  void ExpectBeginArray() { Expect(jtkBeginArray); }
  void ExpectBeginObject() { Expect(jtkBeginObject); }
  void ExpectEndObject() { Expect(jtkEndObject); }
  // A member name and its colon, or "" when the current token is not a string.
  std::string ReadKey();
  // A member name (as ReadKey) and a 32-bit integer value.
  void ReadInteger(std::string& name, int64_t& value);
  // A string value, or a member name, its colon and a string value.
  void ReadString(std::string& name, std::string& value);
  // True at the end, before } or ]; a comma is passed over (false).
  bool AtEnd();

  int TokenKind() const { return FKind; }
  const std::string& TokenText() const { return FToken; }
  size_t Position() const { return FPosition; }

 private:
  void Advance();
  void ReadStringToken();

  std::string FText;
  size_t FPosition = 0;
  char FCurrent = 0;
  int FKind = jtkNone;
  std::string FToken;
};

}  // namespace jsonstream
}  // namespace kx
