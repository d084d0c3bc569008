#include "json/JSONText.h"

#include "json/JSONReduce.h"
#include "json/JSONUtf8.h"
#include "json/JSONValues.h"
#include "json/JSONWriter.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace kx {

namespace json_text_detail {

constexpr int64_t kReadBufferSize = 32768;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace json_text_detail

using namespace json_text_detail;

// ---------------------------------------------------------------------------
// Lexeme decoding

std::string JSONStrDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  json_detail::TUtf16Joiner joiner;
  size_t i = 0;
  const size_t n = text.size();
  if (n > 0 && text[0] == '"') i = 1;
  while (i < n) {
    const char c = text[i];
    if (c == 0 || c == '"') break;
    if (c != '\\') {
      joiner.Flush(out);
      size_t end = i + 1;
      while (end < n && text[end] != 0 && text[end] != '"' && text[end] != '\\') ++end;
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    if (i + 1 >= n) break;
    const char e = text[i + 1];
    i += 2;
    if (e == 'u') {
      uint32_t value = 0;
      for (size_t k = 0; k < 4 && i < n; ++k, ++i) {
        const int digit = HexValue(text[i]);
        if (digit >= 0) value = value * 16 + static_cast<uint32_t>(digit);
      }
      joiner.Add(out, value);
      continue;
    }
    joiner.Flush(out);
    switch (e) {
      case '"':
      case '/':
      case '\\':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        break;  // an unknown escape is dropped with its backslash
    }
  }
  joiner.Flush(out);
  return out;
}

std::string JSONNormaliseNumber(const std::string& text) {
  std::string out;
  size_t i = 0;
  const size_t n = text.size();
  bool anyDigit = false;
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) out += text[i++];
  while (i + 1 < n && text[i] == '0' && IsDecimalDigit(text[i + 1])) ++i;
  for (; i < n && IsDecimalDigit(text[i]); ++i, anyDigit = true) out += text[i];
  if (i < n && text[i] == '.') {
    if (!anyDigit) out += '0';
    out += text[i++];
    for (; i < n && IsDecimalDigit(text[i]); ++i, anyDigit = true) out += text[i];
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    if (!anyDigit) out += '1';
    anyDigit = true;
    out += text[i++];
    if (i < n && (text[i] == '-' || text[i] == '+')) out += text[i++];
    while (i + 1 < n && text[i] == '0' && IsDecimalDigit(text[i + 1])) ++i;
    for (; i < n && IsDecimalDigit(text[i]); ++i) out += text[i];
  }
  return anyDigit ? out : std::string("0");
}

// ---------------------------------------------------------------------------
// The grammar

std::string jsonLexClass::TokenName(int32_t token) {
  static const std::vector<std::string_view> names = {
      "", "string", "number", "{", ",", "}", ":", "[", "]", "true", "false", "null"};
  return TokenNameFrom(token, jtokWhiteSpace, names);
}

jsonYaccClass::jsonYaccClass(SSLex* lexer, const SSYaccTable* table) : SSYacc(lexer, table) {
  SetOnError([this](const SSLexLexemePtr& lexeme) { EventError(lexeme); });
}

void jsonYaccClass::EventError(const SSLexLexemePtr& lexeme) {
  FErrorLine = lexeme->Line();
  FErrorOffset = lexeme->Offset();
  FErrorText = lexeme->Text();
}

SSYaccStackElementPtr jsonYaccClass::ShiftElement() {
  const int32_t token = Lookahead() ? Lookahead()->Token() : 0;
  if (token == jtokBeginObject || token == jtokBeginArray) {
    if (++FDepth > JSONMaxDepth) {
      throw EJSONError("JSON parse error: nesting deeper than " + IntToStr(JSONMaxDepth) +
                       " levels at line " + IntToStr(Lookahead()->Line()) + " offset " +
                       IntToStr(Lookahead()->Offset()));
    }
  }
  return StackElement();
}

TjsonStackElement& jsonYaccClass::Operand(int index) const {
  return static_cast<TjsonStackElement&>(*ElementFromProduction(index));
}

SSYaccStackElementPtr jsonYaccClass::Reduce(int production, int length) {
  switch (production) {
    case 1:  // top -> value
      FResultValue = Operand(0).Value;
      return ElementFromProduction(0);
    case 2:   // top -> error
    case 3:   // members -> member-list
    case 9:   // elements -> element-list
    case 16:  // value -> object
    case 17:  // value -> array
      return ElementFromProduction(0);
    case 4: {  // members -> (empty)
      auto element = std::make_shared<TjsonStackElement>();
      element->Object = TJSONObject::Create();
      element->Value = element->Object;
      return element;
    }
    case 5: {  // member-list -> member-list , pair
      TjsonStackElement& pair = Operand(2);
      Operand(0).Object->Add(pair.Name, pair.Value);
      return ElementFromProduction(0);
    }
    case 6: {  // member-list -> pair
      auto element = ElementFromProduction(0);
      auto& pair = static_cast<TjsonStackElement&>(*element);
      auto object = TJSONObject::Create();
      object->Add(pair.Name, pair.Value);
      pair.Object = object;
      pair.Value = std::move(object);
      return element;
    }
    case 7:   // object -> { members }
    case 13:  // array -> [ elements ]
      --FDepth;
      return ElementFromProduction(1);
    case 8: {  // pair -> string : value
      auto element = ElementFromProduction(2);
      static_cast<TjsonStackElement&>(*element).Name = JSONStrDecode(Operand(0).Lexeme()->Text());
      return element;
    }
    case 10: {  // elements -> (empty)
      auto element = std::make_shared<TjsonStackElement>();
      element->Array = TJSONArray::Create();
      element->Value = element->Array;
      return element;
    }
    case 11: {  // element-list -> element-list , value
      Operand(0).Array->Add(Operand(2).Value);
      return ElementFromProduction(0);
    }
    case 12: {  // element-list -> value
      auto element = ElementFromProduction(0);
      auto& item = static_cast<TjsonStackElement&>(*element);
      auto array = TJSONArray::Create();
      array->Add(item.Value);
      item.Array = array;
      item.Value = std::move(array);
      return element;
    }
    case 14:    // value -> string
    case 15:    // value -> number
    case 18:    // value -> true
    case 19:    // value -> false
    case 20: {  // value -> null
      auto element = ElementFromProduction(0);
      auto& value = static_cast<TjsonStackElement&>(*element);
      const std::string& text = value.Lexeme()->Text();
      switch (production) {
        case 14:
          value.Value = TJSONString::Create(JSONStrDecode(text));
          break;
        case 15:
          value.Value = TJSONNumber::CreateFromText(JSONNormaliseNumber(text));
          break;
        case 18:
          value.Value = TJSONBoolean::Create(true);
          break;
        case 19:
          value.Value = TJSONBoolean::Create(false);
          break;
        default:
          value.Value = TJSONNull::Create();
          break;
      }
      return element;
    }
    default:
      return std::make_shared<TjsonStackElement>();
  }
}

const TJSONParserTables& JSONParserTables() {
  // Loaded once, thread safe, on first use; read-only afterwards.
  static const TJSONParserTables tables = [] {
    TJSONParserTables loaded;
    loaded.LexTable = SSLexTable::CreateFromResource("JSONLEX", "BIN");
    loaded.YaccTable = SSYaccTable::CreateFromResource("JSONYACC", "BIN");
    return loaded;
  }();
  return tables;
}

// ---------------------------------------------------------------------------
// TJSONText

TJSONText::TJSONText(const IJSONValuePtr& root) : FRoot(root ? root : TJSONObject::Create()) {}

void TJSONText::Parse(SSLexConsumer& consumer) {
  const TJSONParserTables& tables = JSONParserTables();
  FRoot.reset();
  jsonLexClass lexer(&consumer, tables.LexTable.get());
  auto parser = SSYacc::Create<jsonYaccClass>(&lexer, tables.YaccTable.get());
  try {
    const int result = parser->Parse();
    if (parser->ErrorOccurred() || result != 0) {
      throw EJSONError("JSON parse error: failed at line " + IntToStr(parser->ErrorLine()) +
                       " offset " + IntToStr(parser->ErrorOffset()));
    }
    FRoot = parser->ResultValue();
  } catch (const SSException& e) {
    throw EJSONError("JSON parse error[" + e.Message() + "] at line " +
                     IntToStr(parser->ErrorLine()) + " offset " + IntToStr(parser->ErrorOffset()));
  }
}

void TJSONText::LoadFromString(const std::string& text) {
  SSLexStringConsumer consumer(text, 1);
  Parse(consumer);
}

void TJSONText::LoadFromFile(const std::string& fileName) {
  SSLexFileConsumer consumer(fileName, kReadBufferSize, kReadBufferSize, 1);
  Parse(consumer);
}

void TJSONText::LoadFromStream(TStream& stream) {
  SSLexStreamConsumer consumer(stream, kReadBufferSize, kReadBufferSize, 1);
  Parse(consumer);
}

void TJSONText::SaveToStream(TStream& stream) {
  if (!FRoot) return;
  TJSONAnsiStreamEncoder encoder(stream, 1, ' ');
  encoder.SetFormatted(true);
  FRoot->WriteTo(encoder);
  encoder.Flush();
}

std::string TJSONText::AsJSON() {
  return FRoot ? FRoot->AsJSON() : std::string();
}
std::string TJSONText::AsCompactJSON() {
  return FRoot ? FRoot->AsCompactJSON() : std::string();
}

IJSONValuePtr TJSONText::At(const std::string& path, TJSONValueClass valueClass,
                            const IJSONValuePtr& defaultValue) {
  if (!FRoot) {
    if (!valueClass) throw EJSONError("Lookup: undefined object");
    FRoot = TJSONObject::Create();
  }
  return FRoot->Lookup(path, valueClass, defaultValue);
}

IJSONArrayPtr TJSONText::GetArray(const std::string& path) {
  return At(path)->ReadArray();
}
bool TJSONText::GetBoolean(const std::string& path) {
  return At(path)->ReadBoolean();
}
TJSONFloat TJSONText::GetNumber(const std::string& path) {
  return At(path)->ReadNumber();
}
IJSONObjectPtr TJSONText::GetObject(const std::string& path) {
  return At(path)->ReadObject();
}
std::string TJSONText::GetString(const std::string& path) {
  return At(path)->ReadString();
}
IJSONValuePtr TJSONText::GetValue(const std::string& path) {
  return At(path);
}

void TJSONText::PutArray(const std::string& path, const IJSONArrayPtr& array) {
  At(path, &TJSONArray::NewValue, array);
}

void TJSONText::PutObject(const std::string& path, const IJSONObjectPtr& object) {
  At(path, &TJSONObject::NewValue, object);
}

void TJSONText::SetBoolean(const std::string& path, bool value) {
  At(path, &TJSONBoolean::NewValue)->AssignBoolean(value);
}

void TJSONText::SetNumber(const std::string& path, TJSONFloat value) {
  At(path, &TJSONNumber::NewValue)->AssignNumber(value);
}

void TJSONText::SetString(const std::string& path, const std::string& value) {
  At(path, &TJSONString::NewValue)->AssignString(value);
}

IJSONTextPtr JSONTextFromString(TJSONTextClass documentClass, const std::string& text) {
  IJSONTextPtr document = documentClass ? documentClass() : TJSONText::CreateEmpty();
  document->LoadFromString(text);
  return document;
}

IJSONTextPtr JSONTextFromStream(TJSONTextClass documentClass, TStream& stream) {
  IJSONTextPtr document = documentClass ? documentClass() : TJSONText::CreateEmpty();
  document->LoadFromStream(stream);
  return document;
}

IJSONTextPtr JSONTextFromString(const std::string& text) {
  return JSONTextFromString(nullptr, text);
}

}  // namespace kx
