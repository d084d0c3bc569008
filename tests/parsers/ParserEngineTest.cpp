#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "parsers/ParserEngine.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

struct TCalcRun {
  int Result = -1;
  std::vector<std::string> Results;
  std::vector<std::string> Errors;    // offending lexemes
  std::vector<std::string> Expected;  // token names at the first error
};

TCalcRun RunCalc(const std::string& text) {
  SSLexStringConsumer consumer(text, 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  auto parser = SSYacc::Create<CalcYacc>(&lexer, &CalcYaccTable());
  TCalcRun run;
  parser->SetOnError([&](const SSLexLexemePtr& lexeme) { run.Errors.push_back(lexeme->Text()); });
  parser->SetOnExpected([&](const TStringList& names) {
    if (run.Expected.empty())
      for (int i = 0; i < names.Count(); ++i) run.Expected.push_back(names[i]);
  });
  run.Result = parser->Parse();
  run.Results = parser->Results;
  return run;
}

TEST(ParserEngine, EvaluatesWithPrecedenceAndAssociativity) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Results;
  };
  const TCase cases[] = {
      {"1+2*3;", {"7"}},
      {"(1+2)*3;", {"9"}},
      {"8-2-1;", {"5"}},
      {"-2*3;", {"-6"}},
      {"2*-3-1;", {"-7"}},
      {"x=4; x*x;", {"x=4", "16"}},
      {"\"abc\"+1; #ab# * 2;", {"4", "4"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const TCalcRun run = RunCalc(c.Text);
    EXPECT_EQ(run.Result, 0) << c.Text;
    EXPECT_EQ(run.Results, c.Results) << c.Text;
    EXPECT_TRUE(run.Errors.empty()) << c.Text;
  }
}

TEST(ParserEngine, ErrorProductionRecoversAndReportsOnce) {
  const TCalcRun run = RunCalc("1+;2;3 4;5;");
  EXPECT_EQ(run.Result, 1);  // accepted, but an error occurred
  EXPECT_EQ(run.Results, (std::vector<std::string>{"error", "2", "error", "5"}));
  EXPECT_EQ(run.Errors, (std::vector<std::string>{";", "4"}));
  // The tokens that may start an expression, in row order.
  EXPECT_EQ(run.Expected, (std::vector<std::string>{"tag", "string", "(", "-", "id", "num"}));
}

TEST(ParserEngine, SecondParseWithoutResetReadsPastTheEnd) {
  SSLexStringConsumer consumer("1;", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  auto parser = SSYacc::Create<CalcYacc>(&lexer, &CalcYaccTable());
  EXPECT_EQ(parser->Parse(), 0);
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { parser->Parse(); }),
            test::TCodeAndMessage(ssErrReadPastEof, "SSYacc0103e: Attempted read past eof"));
  parser->Reset();
  SSLexStringConsumer again("2;", 0);
  CalcLex second(&again, &CalcLexTable());
  parser->SetLexer(&second);
  EXPECT_EQ(parser->Parse(), 0);
  EXPECT_EQ(parser->Results, (std::vector<std::string>{"1", "2"}));
}

TEST(ParserEngine, ReduceAnsweringNothingStopsTheParse) {
  SSLexStringConsumer consumer("1+2;3;", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  auto parser = SSYacc::Create<CalcYacc>(&lexer, &CalcYaccTable());
  parser->StopAtProduction = 6;  // expr -> expr + expr
  EXPECT_EQ(parser->Parse(), 1);
  EXPECT_TRUE(parser->Results.empty());
}

class EmptyProductionProbe : public CalcYacc {
 public:
  using CalcYacc::CalcYacc;
  SSYaccStackElementPtr Reduce(int production, int length) override {
    if (production == 2) ElementFromProduction(0);  // program -> (empty): nothing to reach
    return CalcYacc::Reduce(production, length);
  }
};

TEST(ParserEngine, ElementBeyondTheProductionRaisesCode17) {
  SSLexStringConsumer consumer("1;", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  auto parser = SSYacc::Create<EmptyProductionProbe>(&lexer, &CalcYaccTable());
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { parser->Parse(); }),
            test::TCodeAndMessage(ssErrInvalidElementIndex,
                                  "SSYacc0108e: Invalid index on ElementFromxxx"));
}

TEST(ParserEngine, MissingTableOrLexer) {
  ASSERT_EQ(
      test::CodeAndMessageOf<SSException>([&] { SSYacc::Create<CalcYacc>(nullptr, nullptr); }),
      test::TCodeAndMessage(ssErrYaccTableMissing, "SSYacc0109e: Table missing, required"));
  auto parser = SSYacc::CreateWithTable<CalcYacc>(&CalcYaccTable());
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { parser->Parse(); }),
            test::TCodeAndMessage(ssErrLexerMissing, "SSYacc0110e: Lexer missing, required"));
}

// --- hand-built tables

// Tokens of the letter lexer: 'a' 1, 'b' 2, 'c' 3, 'd' 4, ';' 5; blanks ignored.
const SSLexTable& LetterLexTable() {
  static const auto table = [] {
    RegisterTestResource("BIN", "LETTERLEX",
                         BuildLexTable({BuildExpressionList({
                             {0,
                              0,
                              0,
                              {{' ', ' ', 1},
                               {';', ';', 2},
                               {'a', 'a', 3},
                               {'b', 'b', 4},
                               {'c', 'c', 5},
                               {'d', 'd', 6},
                               {-1, -1, 1}}},
                             {-1, 0, ssLexFinal | ssLexIgnore, {}},
                             {5, 0, ssLexFinal, {}},
                             {1, 0, ssLexFinal, {}},
                             {2, 0, ssLexFinal, {}},
                             {3, 0, ssLexFinal, {}},
                             {4, 0, ssLexFinal, {}},
                         })}));
    return SSLexTable::CreateFromResource("LETTERLEX", "BIN");
  }();
  return *table;
}

class RecordingYacc : public SSYacc {
 public:
  using SSYacc::SSYacc;
  SSYaccStackElementPtr Reduce(int production, int length) override {
    Reductions.push_back(production);
    return ElementWithChildren();
  }
  int ReplayLexeme(const SSLexLexemePtr& lexeme) override {
    Replayed.push_back(lexeme->Token());
    return 0;
  }
  std::vector<int> Reductions;
  std::vector<int> Replayed;
};

struct TRecordedRun {
  int Result;
  std::vector<int> Reductions;
  std::vector<int> Replayed;
};

TRecordedRun RunRecording(const SSYaccTable& table, const std::string& text) {
  SSLexStringConsumer consumer(text, 0);
  CalcLex lexer(&consumer, &LetterLexTable());
  auto parser = SSYacc::Create<RecordingYacc>(&lexer, &table);
  const int result = parser->Parse();
  return {result, parser->Reductions, parser->Replayed};
}

// S -> X b c | Y b d; X -> a; Y -> a. After "a" the choice between X and Y
// needs two tokens: state 1 resolves "b" by lookahead list 0.
TEST(ParserEngine, LookaheadListsDecideOnTheSecondToken) {
  constexpr int32_t S = 0x4001, X = 0x4002, Y = 0x4003;
  const uint32_t shift = ssYaccShift, reduce = ssYaccReduce;
  const std::string list = BuildExpressionList({
      {0, 0, 0, {{2, 2, 1}}},
      {0, 0, 0, {{3, 3, 2}, {4, 4, 3}}},
      {3, 0, ssLexFinal | ssLexReduceRecord, {}},
      {4, 0, ssLexFinal | ssLexReduceRecord, {}},
  });
  const std::string bytes = BuildYaccTable({{2, 0}, {3, S}, {3, S}, {1, X}, {1, Y}},
                                           {
                                               {0, {{shift | 1, 1}}, {{2, S}, {3, X}, {4, Y}}},
                                               {0, {{ssYaccLookahead | 0, 2}}, {}},
                                               {0, {{ssYaccAccept, -1}}, {}},
                                               {0, {{shift | 5, 2}}, {}},
                                               {0, {{shift | 6, 2}}, {}},
                                               {0, {{shift | 7, 3}}, {}},
                                               {0, {{shift | 8, 4}}, {}},
                                               {0, {{reduce | 1, -1}}, {}},
                                               {0, {{reduce | 2, -1}}, {}},
                                           },
                                           {list});
  RegisterTestResource("BIN", "LOOKAHEADYACC", bytes);
  auto table = SSYaccTable::CreateFromResource("LOOKAHEADYACC", "BIN");
  EXPECT_EQ(table->LookaheadListCount(), 1);

  const TRecordedRun viaX = RunRecording(*table, "a b c");
  EXPECT_EQ(viaX.Result, 0);
  EXPECT_EQ(viaX.Reductions, (std::vector<int>{3, 1}));
  EXPECT_EQ(viaX.Replayed, (std::vector<int>{3}));  // "c", read ahead, comes back as a lookahead

  const TRecordedRun viaY = RunRecording(*table, "a b d");
  EXPECT_EQ(viaY.Result, 0);
  EXPECT_EQ(viaY.Reductions, (std::vector<int>{4, 2}));

  // No way on after "a b b": the lookahead error reaches recovery, which has no sync token.
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { RunRecording(*table, "a b b"); }),
            test::TCodeAndMessage(ssErrSyncNoToken, "SSYacc0105e: SyncErr failed, no valid token"));
}

// L -> L a ; | (empty), where state 1 marks all its tokens as sync tokens:
// recovery discards the stray "a" and goes on.
TEST(ParserEngine, SyncTokensOfARowLetRecoveryGoOn) {
  constexpr int32_t L = 0x4001;
  const uint32_t shift = ssYaccShift, reduce = ssYaccReduce;
  const std::string bytes = BuildYaccTable(
      {{2, 0}, {3, L}, {0, L}}, {
                                    {0, {{reduce | 2, 1}, {reduce | 2, -1}}, {{1, L}}},
                                    {ssYaccRowSyncAll, {{shift | 2, 1}, {ssYaccAccept, -1}}, {}},
                                    {0, {{shift | 3, 5}}, {}},
                                    {0, {{reduce | 1, 1}, {reduce | 1, -1}}, {}},
                                });
  TTempFolder dir;
  auto table = SSYaccTable::CreateFromFile(dir.Write("sync.yacc", bytes));
  const TRecordedRun clean = RunRecording(*table, "a; a;");
  EXPECT_EQ(clean.Result, 0);
  EXPECT_EQ(clean.Reductions, (std::vector<int>{2, 1, 1}));
  const TRecordedRun recovered = RunRecording(*table, "a a;");
  EXPECT_EQ(recovered.Result, 1);
  EXPECT_EQ(recovered.Reductions, (std::vector<int>{2, 1}));

  // Without any sync token or error entry recovery cannot start.
  const std::string plain = BuildYaccTable({{2, 0}, {3, L}, {0, L}},
                                           {
                                               {0, {{reduce | 2, 1}, {reduce | 2, -1}}, {{1, L}}},
                                               {0, {{shift | 2, 1}, {ssYaccAccept, -1}}, {}},
                                               {0, {{shift | 3, 5}}, {}},
                                               {0, {{reduce | 1, 1}, {reduce | 1, -1}}, {}},
                                           });
  auto plainTable = SSYaccTable::CreateFromFile(dir.Write("plain.yacc", plain));
  EXPECT_THROW(RunRecording(*plainTable, "a a;"), SSException);
}

TEST(ParserEngine, DamagedTablesAreRefused) {
  const std::string good = BuildYaccTable({{2, 0}}, {{0, {{ssYaccAccept, -1}}, {}}});
  std::string badMagic = good;
  badMagic[0] = 'X';
  std::string badTarget = BuildYaccTable({{2, 0}}, {{0, {{ssYaccShift | 4, 1}}, {}}});
  std::string tooBig = "CYSS";
  tooBig += std::string("\x01\x00\x00\x00", 4);
  tooBig += std::string("\xfc\x3f\x00\x00", 4);  // 16380 states
  tooBig += std::string(8, '\0');
  RegisterTestResource("BIN", "BADMAGICYACC", badMagic);
  RegisterTestResource("BIN", "BADTARGETYACC", badTarget);
  RegisterTestResource("BIN", "TOOBIGYACC", tooBig);

  struct TCase {
    const char* Resource;
    uint8_t Code;
    const char* Message;
  };
  const TCase cases[] = {
      {"NOSUCHYACC", ssErrYaccResourceMissing, "SSYacc0107e: Unable to locate resource, BIN"},
      {"BADMAGICYACC", ssErrYaccBadResource, "SSYacc0108e: Invalid resource, BIN"},
      {"BADTARGETYACC", ssErrYaccBadResource, "SSYacc0108e: Invalid resource, BIN"},
      {"TOOBIGYACC", ssErrYaccTableTooBig, "SSYacc0112e: Table too big"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(test::CodeAndMessageOf<SSException>(
                  [&] { SSYaccTable::CreateFromResource(c.Resource, "BIN"); }),
              test::TCodeAndMessage(c.Code, c.Message))
        << c.Resource;
  }
  TTempFolder dir;
  ASSERT_EQ(test::CodeAndMessageOf<SSException>(
                [&] { SSYaccTable::CreateFromFile(dir.Write("bad.yacc", badMagic)); }),
            test::TCodeAndMessage(ssErrYaccReadTable,
                                  "SSYacc0111e: Error reading table, " + dir.File("bad.yacc")));
  ASSERT_EQ(test::CodeAndMessageOf<SSException>(
                [&] { SSYaccTable::CreateFromFile(dir.File("missing.yacc")); }),
            test::TCodeAndMessage(ssErrYaccOpenFile,
                                  "SSYacc0101e: Open file failed, " + dir.File("missing.yacc")));
}

}  // namespace
}  // namespace kx::test
