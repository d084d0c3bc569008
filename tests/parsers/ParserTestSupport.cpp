#include "ParserTestSupport.h"

#include <deque>
#include <memory>
#include <mutex>

#include "parsers/ParserClasses.h"
#include "platform/Resources.h"

namespace kx {
// Generated from grammars/Calc.grammar by the test build.
void RegisterCalcTables();
}  // namespace kx

namespace kx::test {

namespace {

void PutInt(std::string& out, int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void SetInt(std::string& out, size_t at, int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

void RegisterCalc() {
  RegisterCalcTables();
  RegisterLexerClass("CalcLexClass", [](SSLexConsumer* consumer, const SSLexTable* table) {
    return std::unique_ptr<SSLex>(std::make_unique<CalcLex>(consumer, table));
  });
  RegisterParserClass("CalcYaccClass", [](const SSYaccTable* table) {
    return std::unique_ptr<SSYacc>(SSYacc::CreateWithTable<CalcYacc>(table));
  });
}

const SSLexTable& CalcLexTable() {
  static const auto table = [] {
    RegisterCalc();
    return SSLexTable::CreateFromResource("CALCLEX", "BIN");
  }();
  return *table;
}

const SSYaccTable& CalcYaccTable() {
  static const auto table = [] {
    RegisterCalc();
    return SSYaccTable::CreateFromResource("CALCYACC", "BIN");
  }();
  return *table;
}

std::string CalcLex::TokenName(int32_t token) {
  static const std::vector<std::string_view> names = {
      "", "num", "id", "+", "-", "*", "/", "(", ")", ";", "=", "string", "", "", "tag"};
  return TokenNameFrom(token, 1, names);
}

double CalcYacc::Operand(int index) const {
  return static_cast<CalcElement&>(*ElementFromProduction(index)).Value;
}

SSYaccStackElementPtr CalcYacc::Reduce(int production, int length) {
  if (production == StopAtProduction) return nullptr;
  auto result = std::make_shared<CalcElement>();
  auto text = [this](int index) { return ElementFromProduction(index)->Lexeme()->Text(); };
  switch (production) {
    case 3:
      Results.push_back(std::to_string(static_cast<long long>(Operand(0))));
      break;
    case 4:
      Variables[text(0)] = Operand(2);
      Results.push_back(text(0) + "=" + std::to_string(static_cast<long long>(Operand(2))));
      break;
    case 5:
      Results.push_back("error");
      break;
    case 6:
      result->Value = Operand(0) + Operand(2);
      break;
    case 7:
      result->Value = Operand(0) - Operand(2);
      break;
    case 8:
      result->Value = Operand(0) * Operand(2);
      break;
    case 9:
      result->Value = Operand(0) / Operand(2);
      break;
    case 10:
      result->Value = -Operand(1);
      break;
    case 11:
      result->Value = Operand(1);
      break;
    case 12:
      result->Value = std::stod(text(0));
      break;
    case 13:
      result->Value = Variables[text(0)];
      break;
    case 14:
    case 15:
      result->Value = static_cast<double>(text(0).size());
      break;
    default:
      break;
  }
  return result;
}

std::vector<std::string> CalcLexemes(SSLexConsumer& consumer) {
  CalcLex lexer(&consumer, &CalcLexTable());
  std::vector<std::string> out;
  while (auto lexeme = lexer.NextLexeme())
    out.push_back(std::to_string(lexeme->Token()) + ":" + lexeme->Text());
  return out;
}

std::string BuildExpressionList(const std::vector<TLexStateSpec>& states) {
  const size_t n = states.size();
  std::string out(88, '\0');
  out.replace(0, 4, "XLSS");
  const size_t records = 88;
  const size_t rowTable = records + 28 * n;
  SetInt(out, 40, static_cast<int64_t>(n));
  SetInt(out, 48, static_cast<int64_t>(rowTable));
  SetInt(out, 52, static_cast<int64_t>(records));
  for (const auto& s : states) {
    PutInt(out, s.Token);
    PutInt(out, s.ListIndex);
    PutInt(out, s.Flags);
    out.append(16, '\0');
  }
  size_t rowAt = rowTable + 4 * n;
  std::string rows;
  for (const auto& s : states) {
    PutInt(out, static_cast<int64_t>(rowAt + rows.size()));
    PutInt(rows, static_cast<int64_t>(s.Triples.size()));
    for (const auto& t : s.Triples)
      for (int32_t v : t) PutInt(rows, v);
  }
  out += rows;
  SetInt(out, 4, static_cast<int64_t>(out.size()));
  SetInt(out, 44, static_cast<int64_t>(out.size()));
  return out;
}

std::string BuildLexTable(const std::vector<std::string>& lists) {
  std::string out;
  PutInt(out, static_cast<int64_t>(lists.size()));
  out += "XLSS";
  out.append(28, '\0');
  for (const auto& l : lists) out += l;
  return out;
}

std::string BuildYaccTable(const std::vector<std::pair<int32_t, int32_t>>& productions,
                           const std::vector<TYaccRowSpec>& rows,
                           const std::vector<std::string>& lookaheadLists) {
  const size_t s = rows.size(), p = productions.size();
  std::string out = "CYSS";
  out += static_cast<char>(p & 0xFF);
  out += static_cast<char>(p >> 8);
  out += static_cast<char>(lookaheadLists.size() & 0xFF);
  out += static_cast<char>(lookaheadLists.size() >> 8);
  PutInt(out, static_cast<int64_t>(s));
  const size_t productionTable = 20 + 4 * s;
  const size_t firstRow = productionTable + 8 * p;
  PutInt(out, static_cast<int64_t>(firstRow));
  PutInt(out, static_cast<int64_t>(productionTable));
  std::string body;
  std::vector<size_t> offsets;
  for (const auto& r : rows) {
    offsets.push_back(firstRow + body.size());
    PutInt(body, r.Flags | (r.ErrorState >= 0 ? 0x02u : 0u));
    PutInt(body, static_cast<int64_t>(r.Gotos.size()));
    PutInt(body, static_cast<int64_t>(r.Actions.size()));
    for (const auto& [word, token] : r.Actions) PutInt(body, word), PutInt(body, token);
    for (const auto& [target, symbol] : r.Gotos) PutInt(body, target), PutInt(body, symbol);
    if (r.ErrorState >= 0) PutInt(body, r.ErrorState), PutInt(body, -2);
  }
  for (size_t offset : offsets) PutInt(out, static_cast<int64_t>(offset));
  for (const auto& [length, lhs] : productions) PutInt(out, length), PutInt(out, lhs);
  out += body;
  for (const auto& l : lookaheadLists) out += l;
  return out;
}

void RegisterTestResource(const std::string& type, const std::string& name, std::string bytes) {
  static std::mutex lock;
  static std::deque<std::string> kept;
  std::lock_guard guard(lock);
  kept.push_back(std::move(bytes));
  RegisterResource(type, name, reinterpret_cast<const unsigned char*>(kept.back().data()),
                   kept.back().size());
}

}  // namespace kx::test
