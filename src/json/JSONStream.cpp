#include "json/JSONStream.h"

#include "core/text/StringBuffer.h"
#include "json/JSONUtf8.h"
#include "platform/SysUtils.h"

namespace kx::jsonstream {

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

void JSONEscape(std::string_view text, TStringBuffer& buffer) {
  using namespace json_detail;
  if (JSONTextIsPlain(text)) {
    buffer.AppendBuffer(text.data(), static_cast<int32_t>(text.size()));
    return;
  }
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 32) {
      buffer.Append(JSONEscapeOf(c));
      ++i;
    } else if (c == '"' || c == '\\') {
      buffer.AppendChar('\\');
      buffer.AppendChar(static_cast<char>(c));
      ++i;
    } else if (c < 0x80) {
      buffer.AppendChar(static_cast<char>(c));
      ++i;
    } else if (const size_t n = Utf8SequenceLength(text, i)) {
      buffer.AppendBuffer(text.data() + i, static_cast<int32_t>(n));
      i += n;
    } else {
      buffer.Append(JSONEscapeOf(c));
      ++i;
    }
  }
}

// ---------------------------------------------------------------------------
// TJSONEncoder

TJSONEncoder::TJSONEncoder(TJSONEncoder* parent) {
  if (parent) {
    FBuffer = parent->FBuffer;
  } else {
    FOwnBuffer = std::make_unique<TStringBuffer>(256, 256);
    FBuffer = FOwnBuffer.get();
  }
}

TJSONEncoder::~TJSONEncoder() = default;

void TJSONEncoder::Separator() {
  if (FSeparator) FBuffer->Append(", ");
}

void TJSONEncoder::Quoted(const std::string& text) {
  FBuffer->AppendChar('"');
  JSONEscape(text, *FBuffer);
  FBuffer->AppendChar('"');
}

void TJSONEncoder::Name(const std::string& name) {
  if (name.empty()) return;
  Quoted(name);
  FBuffer->AppendChar(':');
}

void TJSONEncoder::BeginObject() {
  Separator();
  FBuffer->AppendChar('{');
  FSeparator = false;
  ++FLevel;
}

void TJSONEncoder::EndObject() {
  --FLevel;
  FBuffer->AppendChar('}');
  FSeparator = true;
}

void TJSONEncoder::BeginArray() {
  Separator();
  FBuffer->AppendChar('[');
  FSeparator = false;
  ++FLevel;
}

void TJSONEncoder::EndArray() {
  --FLevel;
  FBuffer->AppendChar(']');
  FSeparator = true;
}

void TJSONEncoder::Clear() {
  FSeparator = false;
  if (FOwnBuffer) FOwnBuffer->Reset(256, 256);
}

std::string TJSONEncoder::GetText() const {
  return FBuffer->CopyText();
}

void TJSONEncoder::NextValue() {
  Separator();
  FSeparator = true;
}

void TJSONEncoder::WriteString(const std::string& name, const std::string& value) {
  Separator();
  Name(name);
  Quoted(value);
  FSeparator = true;
}

void TJSONEncoder::WriteInteger(const std::string& name, int64_t value) {
  Separator();
  Name(name);
  FBuffer->Append(IntToStr(value));
  FSeparator = true;
}

void TJSONEncoder::WriteFloat(const std::string& name, double value) {
  Separator();
  Name(name);
  FBuffer->Append(FloatToStr(value));
  FSeparator = true;
}

void TJSONEncoder::WriteBoolean(const std::string& name, bool value) {
  Separator();
  Name(name);
  FBuffer->Append(value ? "true" : "false");
  FSeparator = true;
}

void TJSONEncoder::WriteValue(const std::string& text) {
  Separator();
  if (!text.empty()) Quoted(text);
  FSeparator = true;
}

void TJSONEncoder::WriteKey(const std::string& name, bool separatorFlag) {
  Separator();
  Name(name);
  FSeparator = separatorFlag;
}

void TJSONEncoder::WriteKeyOpen(const std::string& name) {
  WriteKey(name, false);
}

// ---------------------------------------------------------------------------
// TJSONDecoder

void TJSONDecoder::SetText(std::string text) {
  FText = std::move(text);
  FPosition = 0;
  FCurrent = FText.empty() ? 0 : FText[0];
  FKind = jtkNone;
  FToken.clear();
}

void TJSONDecoder::Advance() {
  if (FPosition < FText.size()) ++FPosition;
  FCurrent = FPosition < FText.size() ? FText[FPosition] : 0;
}

void TJSONDecoder::ReadStringToken() {
  json_detail::TUtf16Joiner joiner;
  Advance();  // the opening quote
  for (;;) {
    if (FPosition >= FText.size()) throw Exception("bad JSON string, \" expected");
    const char c = FCurrent;
    if (c == '"') {
      Advance();
      break;
    }
    if (c != '\\') {
      joiner.Flush(FToken);
      FToken += c;
      Advance();
      continue;
    }
    Advance();
    if (FPosition >= FText.size()) throw Exception("bad JSON string, \" expected");
    const char e = FCurrent;
    Advance();
    if (e == 'u') {
      uint32_t value = 0;
      for (int k = 0; k < 4; ++k) {
        const int digit = FPosition < FText.size() ? HexDigitValue(FCurrent) : -1;
        if (digit < 0) throw Exception("bad JSON unicode in string.");
        value = value * 16 + static_cast<uint32_t>(digit);
        Advance();
      }
      joiner.Add(FToken, value);
      continue;
    }
    joiner.Flush(FToken);
    switch (e) {
      case '"':
      case '/':
      case '\\':
        FToken += e;
        break;
      case 'b':
        FToken += '\b';
        break;
      case 'f':
        FToken += '\f';
        break;
      case 'n':
        FToken += '\n';
        break;
      case 'r':
        FToken += '\r';
        break;
      case 't':
        FToken += '\t';
        break;
      default:
        throw Exception("bad JSON string.");
    }
  }
  joiner.Flush(FToken);
  FKind = jtkString;
}

void TJSONDecoder::NextToken() {
  while (FPosition < FText.size() &&
         (FCurrent == '\t' || FCurrent == '\n' || FCurrent == '\r' || FCurrent == ' '))
    Advance();
  FToken.clear();
  if (FPosition >= FText.size()) {
    FKind = jtkNone;
    return;
  }
  const char c = FCurrent;
  switch (c) {
    case '"':
      ReadStringToken();
      return;
    case ',':
      FKind = jtkComma;
      Advance();
      return;
    case ':':
      FKind = jtkColon;
      Advance();
      return;
    case '{':
      FKind = jtkBeginObject;
      Advance();
      return;
    case '}':
      FKind = jtkEndObject;
      Advance();
      return;
    case '[':
      FKind = jtkBeginArray;
      Advance();
      return;
    case ']':
      FKind = jtkEndArray;
      Advance();
      return;
    default:
      break;
  }
  if (c == '-' || IsDigitChar(c)) {
    FKind = jtkInteger;
    auto digits = [this]() {
      while (FPosition < FText.size() && IsDigitChar(FCurrent)) {
        FToken += FCurrent;
        Advance();
      }
    };
    if (c == '-') {
      FToken += c;
      Advance();
    }
    digits();
    if (FPosition < FText.size() && FCurrent == '.') {
      FKind = jtkNumber;
      FToken += FCurrent;
      Advance();
      digits();
    }
    if (FPosition < FText.size() && (FCurrent == 'e' || FCurrent == 'E')) {
      FKind = jtkNumber;
      FToken += FCurrent;
      Advance();
      if (FPosition < FText.size() && (FCurrent == '+' || FCurrent == '-')) {
        FToken += FCurrent;
        Advance();
      }
      digits();
    }
    return;
  }
  if (IsLetter(c)) {
    FKind = jtkWord;
    while (FPosition < FText.size() && (IsLetter(FCurrent) || IsDigitChar(FCurrent))) {
      FToken += FCurrent;
      Advance();
    }
    return;
  }
  Advance();
  FKind = jtkNone;
}

std::string TJSONDecoder::Expect(int kind) {
  if (FKind == jtkNone) NextToken();
  if (FKind != kind) throw Exception("JSON bad token.");
  std::string text = FToken;
  NextToken();
  return text;
}

std::string TJSONDecoder::ReadKey() {
  if (FKind == jtkNone) NextToken();
  if (FKind != jtkString) return {};
  std::string name = FToken;
  NextToken();
  Expect(jtkColon);
  return name;
}

void TJSONDecoder::ReadInteger(std::string& name, int64_t& value) {
  name = ReadKey();
  const std::string text = Expect(jtkInteger);
  int32_t converted = 0;
  if (!TryStrToInt(text, converted)) throw Exception("JSON integer conversion error.");
  value = converted;
}

void TJSONDecoder::ReadString(std::string& name, std::string& value) {
  if (FKind == jtkNone) NextToken();
  name.clear();
  value.clear();
  if (FKind != jtkString) return;
  value = FToken;
  NextToken();
  if (FKind == jtkColon) {
    name = value;
    NextToken();
    value = Expect(jtkString);
  }
}

bool TJSONDecoder::AtEnd() {
  if (FKind == jtkNone || FKind == jtkEndObject || FKind == jtkEndArray) return true;
  if (FKind == jtkComma) {
    NextToken();
    return false;
  }
  return false;
}

}  // namespace kx::jsonstream
