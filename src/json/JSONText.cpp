#include "json/JSONText.h"

#include <filesystem>

#include "json/JSONPlainReader.h"
#include "json/JSONReduce.h"
#include "json/JSONUtf8.h"
#include "json/JSONValues.h"
#include "json/JSONWriter.h"
#include "parsers/LalrDriver.h"
#include "platform/AsciiChars.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace kx {

namespace json_text_detail {

constexpr int64_t kReadBufferSize = 32768;

}  // namespace json_text_detail

using namespace json_text_detail;

// ---------------------------------------------------------------------------
// Lexeme decoding

std::string JSONStrDecode(std::string_view text) {
  if (!text.empty() && text[0] == '"') text.remove_prefix(1);
  size_t stop = 0;
  while (stop < text.size() && text[stop] != '"' && text[stop] != '\\' && text[stop] != 0) ++stop;
  // Most strings have no escape: the content is one copy.
  if (stop == text.size() || text[stop] != '\\') return std::string(text.substr(0, stop));
  std::string out;
  out.reserve(text.size());
  json_detail::TUtf16Joiner joiner;
  size_t i = 0;
  const size_t n = text.size();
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
        const int digit = HexDigitValue(text[i]);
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
  while (i + 1 < n && text[i] == '0' && IsAsciiDigit(text[i + 1])) ++i;
  for (; i < n && IsAsciiDigit(text[i]); ++i, anyDigit = true) out += text[i];
  if (i < n && text[i] == '.') {
    if (!anyDigit) out += '0';
    out += text[i++];
    for (; i < n && IsAsciiDigit(text[i]); ++i, anyDigit = true) out += text[i];
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    if (!anyDigit) out += '1';
    anyDigit = true;
    out += text[i++];
    if (i < n && (text[i] == '-' || text[i] == '+')) out += text[i++];
    while (i + 1 < n && text[i] == '0' && IsAsciiDigit(text[i + 1])) ++i;
    for (; i < n && IsAsciiDigit(text[i]); ++i) out += text[i];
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

namespace json_text_detail {

[[noreturn]] void RaiseTooDeep(int line, int offset) {
  throw EJSONError("JSON parse error: nesting deeper than " + IntToStr(JSONMaxDepth) +
                   " levels at line " + IntToStr(line) + " offset " + IntToStr(offset));
}

// What a shifted token leaves on the stack: a string's decoded text, a
// number's text; an opening bracket or brace counts the nesting.
void ShiftJSONToken(int32_t token, std::string_view text, int line, int offset, TJSONSlot& slot,
                    int& depth) {
  switch (token) {
    case jtokString:
      slot.Name = JSONStrDecode(text);
      break;
    case jtokNumber:
      slot.Name.assign(text);
      break;
    case jtokBeginObject:
    case jtokBeginArray:
      if (++depth > JSONMaxDepth) RaiseTooDeep(line, offset);
      break;
    default:
      break;
  }
}

template <class TContainer>
TContainer* NewContainer(TJSONSlot& slot) {
  auto container = TContainer::Create();
  TContainer* raw = container.get();
  slot.Value = std::move(container);
  return raw;
}

// The reduce actions of the JSON grammar over stack slots, shared by the
// object parser and the document reader. operand(i) is the i-th right-side
// slot. Answers the index of the operand whose slot becomes the left side, or
// -1 when the left side is built in place of `built`.
template <class TOperandAt>
int ReduceJSON(TJSONProduction production, TOperandAt&& operand, TJSONSlot& built, int& depth,
               IJSONValuePtr& result) {
  using P = TJSONProduction;
  switch (production) {
    case P::TopValue:
      result = operand(0).Value;
      return 0;
    case P::TopError:
    case P::MembersList:
    case P::ElementsList:
    case P::ValueObject:
    case P::ValueArray:
      return 0;
    case P::MembersEmpty:
      built.Object = NewContainer<TJSONObject>(built);
      return -1;
    case P::MemberListAdd: {
      TJSONSlot& pair = operand(2);
      operand(0).Object->Append(std::move(pair.Name), std::move(pair.Value));
      return 0;
    }
    case P::MemberListFirst: {
      TJSONSlot& pair = operand(0);
      std::string name = std::move(pair.Name);
      IJSONValuePtr value = std::move(pair.Value);
      pair.Object = NewContainer<TJSONObject>(pair);
      pair.Object->Append(std::move(name), std::move(value));
      return 0;
    }
    case P::ObjectBraces:
    case P::ArrayBrackets:
      --depth;
      return 1;
    case P::PairNameValue:
      operand(2).Name = std::move(operand(0).Name);
      return 2;
    case P::ElementsEmpty:
      built.Array = NewContainer<TJSONArray>(built);
      return -1;
    case P::ElementListAdd:
      operand(0).Array->Append(std::move(operand(2).Value));
      return 0;
    case P::ElementListFirst: {
      TJSONSlot& item = operand(0);
      IJSONValuePtr value = std::move(item.Value);
      item.Array = NewContainer<TJSONArray>(item);
      item.Array->Append(std::move(value));
      return 0;
    }
    case P::ValueString: {
      TJSONSlot& text = operand(0);
      text.Value = TJSONString::Create(std::move(text.Name));
      return 0;
    }
    case P::ValueNumber: {
      TJSONSlot& number = operand(0);
      number.Value = TJSONNumber::CreateFromText(JSONNumberLexemeText(number.Name));
      return 0;
    }
    case P::ValueTrue:
      operand(0).Value = TJSONBoolean::Create(true);
      return 0;
    case P::ValueFalse:
      operand(0).Value = TJSONBoolean::Create(false);
      return 0;
    case P::ValueNull:
      operand(0).Value = TJSONNull::Create();
      return 0;
  }
  return -1;
}

// The document reader: the JSON grammar on the engine's LALR driver over
// token views and slots, so that values go straight into their containers.
class TJSONDocumentReader : public TLalrViewParser<TJSONDocumentReader, TJSONSlot> {
  friend TLalrDriver<TJSONDocumentReader, SSLexToken, TJSONSlot>;
  friend TLalrViewParser;

 public:
  TJSONDocumentReader(SSLex& lexer, const SSYaccTable* table) : TLalrViewParser(lexer, table) {
    // An invalid token is reported at the lexer's position.
    FLexer.SetOnError(
        [this](const SSLexLexemePtr& lexeme) { RecordError(lexeme->Line(), lexeme->Offset()); });
  }

  const IJSONValuePtr& ResultValue() const { return FResult; }
  int ErrorLine() const { return FErrorLine; }
  int ErrorOffset() const { return FErrorOffset; }

 private:
  void RecordError(int line, int offset) {
    FErrorLine = line;
    FErrorOffset = offset;
  }
  bool ShiftValue(TEntry& entry) {
    ShiftJSONToken(FLookahead.Token, FLookahead.Text, FLookahead.Line, FLookahead.Offset,
                   entry.Value, FDepth);
    return true;
  }
  bool ReduceValue(TJSONSlot& value) {
    ReduceThrough(value, [&](auto&& operand) {
      return ReduceJSON(static_cast<TJSONProduction>(FProduction), operand, value, FDepth, FResult);
    });
    return true;
  }
  // Every syntax error ends the document: recovery discards the rest.
  int SyntaxError(int) {
    RecordError(FLookahead.Line, FLookahead.Offset);
    SyncErr();
    return 0;
  }

  IJSONValuePtr FResult;
  int FDepth = 0;
  int FErrorLine = 0;
  int FErrorOffset = 0;
};

}  // namespace json_text_detail

SSYaccStackElementPtr jsonYaccClass::ShiftElement() {
  auto element = std::make_shared<TjsonStackElement>();
  if (const auto& lexeme = Lookahead())
    ShiftJSONToken(lexeme->Token(), lexeme->Text(), lexeme->Line(), lexeme->Offset(), *element,
                   FDepth);
  return element;
}

TjsonStackElement& jsonYaccClass::Operand(int index) const {
  return static_cast<TjsonStackElement&>(*ElementFromProduction(index));
}

SSYaccStackElementPtr jsonYaccClass::Reduce(int production, int) {
  TJSONSlot built;
  const int passed = ReduceJSON(
      static_cast<TJSONProduction>(production),
      [this](int index) -> TJSONSlot& { return Operand(index); }, built, FDepth, FResultValue);
  if (passed >= 0) return ElementFromProduction(passed);
  auto element = std::make_shared<TjsonStackElement>();
  static_cast<TJSONSlot&>(*element) = std::move(built);
  return element;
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
  TJSONDocumentReader reader(lexer, tables.YaccTable.get());
  try {
    const int result = reader.Parse();
    if (reader.ErrorOccurred() || result != 0) {
      throw EJSONError("JSON parse error: failed at line " + IntToStr(reader.ErrorLine()) +
                       " offset " + IntToStr(reader.ErrorOffset()));
    }
    FRoot = reader.ResultValue();
  } catch (const SSException& e) {
    throw EJSONError("JSON parse error[" + e.Message() + "] at line " +
                     IntToStr(reader.ErrorLine()) + " offset " + IntToStr(reader.ErrorOffset()));
  }
}

bool TJSONText::LoadValid(const std::string& text) {
  std::string stripped;
  const bool strip = JSONNeedsStripping(text);
  if (strip) {
    stripped = text;
    std::erase_if(stripped, [](char c) { return c == '\r' || c == 26; });
  }
  auto root = JSONReadPlainDocument(strip ? stripped : text);
  if (!root) return false;
  FRoot = std::move(root);
  return true;
}

void TJSONText::LoadFromString(const std::string& text) {
  // A valid document takes the direct reader; anything else the grammar
  // reader, which reports the error.
  FRoot.reset();
  if (LoadValid(text)) return;
  SSLexStringConsumer consumer(text, 1);
  Parse(consumer);
}

void TJSONText::LoadFromFile(const std::string& fileName) {
  // Opening first raises the open error as before, leaving the root. Only a
  // regular file can be read twice (a pipe would be drained by the first read).
  SSLexFileConsumer consumer(fileName, kReadBufferSize, kReadBufferSize, 1);
  std::error_code error;
  std::string text;
  if (std::filesystem::is_regular_file(fileName, error) && TryReadFileToString(fileName, text) &&
      LoadValid(text))
    return;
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
