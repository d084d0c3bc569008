#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "parsers/LexerEngine.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

using TLexemes = std::vector<std::string>;

TLexemes LexString(const std::string& text, int stripMode = 0) {
  SSLexStringConsumer consumer(text, stripMode);
  return CalcLexemes(consumer);
}

TEST(LexerEngine, EmptyInputAnswersEndAtOnce) {
  SSLexStringConsumer consumer("", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  EXPECT_EQ(lexer.NextLexeme(), nullptr);
  EXPECT_EQ(lexer.NextLexeme(), nullptr);
}

TEST(LexerEngine, LongestMatchAndExpressionLists) {
  struct TCase {
    const char* Text;
    TLexemes Expected;
  };
  const TCase cases[] = {
      {"12+x", {"2:12", "4:+", "3:x"}},
      {"a/*b*c**/b", {"3:a", "3:b"}},                       // push and pop of the comment list
      {"\"two words\"+1", {"12:two words", "4:+", "2:1"}},  // the string list
      {"x#ab cd#y", {"3:x", "15:ab", "15:cd", "3:y"}},      // switch there and back
      {"a /* never closed", {"3:a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LexString(c.Text), c.Expected) << c.Text;
}

TEST(LexerEngine, LinesAndOffsets) {
  SSLexStringConsumer consumer("ab cd\n\n  ef\ngh", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  std::vector<std::array<int, 2>> positions;
  while (auto lexeme = lexer.NextLexeme()) positions.push_back({lexeme->Line(), lexeme->Offset()});
  // Offsets count from 0 on the first line and from 1 on later lines.
  const std::vector<std::array<int, 2>> expected = {{1, 0}, {1, 3}, {3, 3}, {4, 1}};
  EXPECT_EQ(positions, expected);
}

TEST(LexerEngine, InvalidTokenFiresOnErrorAndRaisesCode9) {
  SSLexStringConsumer consumer("1 +\n ?x", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  std::string reported;
  lexer.SetOnError([&](const SSLexLexemePtr& lexeme) { reported = lexeme->Text(); });
  EXPECT_EQ(lexer.NextLexeme()->Text(), "1");
  EXPECT_EQ(lexer.NextLexeme()->Text(), "+");
  ASSERT_EQ(
      test::CodeAndMessageOf<SSException>([&] { lexer.NextLexeme(); }),
      test::TCodeAndMessage(ssErrInvalidToken, "SSLex0105e: Invalid token, Line 2, Offset 2, ?"));
  EXPECT_EQ(reported, "?");
}

// A match cut short at the end of the input leaves the rest to be read again:
// nothing scanned past the accepted text is lost at the end of the input.
TEST(LexerEngine, TextAfterTheLongestMatchIsReadAgainAtTheEnd) {
  SSLexStringConsumer consumer("ab/", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  EXPECT_EQ(lexer.NextLexeme()->Text(), "ab");
  EXPECT_EQ(lexer.NextLexeme()->Text(), "/");
  EXPECT_EQ(lexer.NextLexeme(), nullptr);

  SSLexStringConsumer cut("a/*", 0);  // "/*" is a comment start; "/" alone is division
  EXPECT_EQ(CalcLexemes(cut), (TLexemes{"3:a"}));
}

TEST(LexerEngine, StripModeDropsCarriageReturnsAndCtrlZ) {
  // The calculator's white space has no carriage return: it only passes when stripped.
  EXPECT_EQ(LexString("1\r\n+\x1a"
                      "2",
                      1),
            (TLexemes{"2:1", "4:+", "2:2"}));
  EXPECT_THROW(LexString("1\r\n+2", 0), SSException);
}

// Lexemes that straddle buffer refills come out whole, for every buffer size.
TEST(LexerEngine, ChunkedConsumersRefillAcrossLexemes) {
  const std::string text = "alpha = 12345;\r\n\"a string\" /* note */ #tag# beta*(7-x);";
  const TLexemes expected = LexString(text, 1);
  TTempFolder dir;
  const std::string file = dir.Write("input.txt", text);
  for (int size = 1; size <= 9; ++size) {
    SSLexFileConsumer fileConsumer(file, size, size, 1);
    EXPECT_EQ(CalcLexemes(fileConsumer), expected) << "file, buffer " << size;
    TStringStream stream(text);
    SSLexStreamConsumer streamConsumer(stream, size, 3, 1);
    EXPECT_EQ(CalcLexemes(streamConsumer), expected) << "stream, buffer " << size;
  }
}

// NextToken hands out views of what NextLexeme hands out as objects: the same
// token, text, line and offset, also when lexemes, runs of one state and line
// feeds straddle the refills of a small buffer, and an invalid token still
// raises code 9 after the error event.
TEST(LexerEngine, TokenViewsMatchLexemes) {
  const std::string text =
      "alpha = 12345;\n\n  \"a long string\" /* a\nnote */ #tag# beta*(7-x);\nzeta";
  auto describe = [](int token, std::string_view lexemeText, int line, int offset) {
    return std::to_string(token) + ":" + std::string(lexemeText) + "@" + std::to_string(line) +
           "," + std::to_string(offset);
  };
  TLexemes objects;
  {
    SSLexStringConsumer consumer(text, 0);
    CalcLex lexer(&consumer, &CalcLexTable());
    while (auto lexeme = lexer.NextLexeme())
      objects.push_back(
          describe(lexeme->Token(), lexeme->Text(), lexeme->Line(), lexeme->Offset()));
  }
  ASSERT_EQ(objects.size(), 15u);
  for (int size = 1; size <= 9; ++size) {
    TStringStream stream(text);
    SSLexStreamConsumer consumer(stream, size, 3, 0);
    CalcLex lexer(&consumer, &CalcLexTable());
    TLexemes views;
    SSLexToken token;
    while (lexer.NextToken(token))
      views.push_back(describe(token.Token, token.Text, token.Line, token.Offset));
    EXPECT_EQ(views, objects) << "buffer " << size;
  }

  SSLexStringConsumer consumer("ab\n  $", 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  std::string reported;
  lexer.SetOnError([&reported](const SSLexLexemePtr& lexeme) {
    reported = std::to_string(lexeme->Line()) + "," + std::to_string(lexeme->Offset());
  });
  SSLexToken token;
  ASSERT_TRUE(lexer.NextToken(token));
  EXPECT_EQ(
      test::CodeAndMessageOf<SSException>([&] { lexer.NextToken(token); }),
      test::TCodeAndMessage(ssErrInvalidToken, "SSLex0105e: Invalid token, Line 2, Offset 3, $"));
  EXPECT_EQ(reported, "2,3");
}

TEST(LexerEngine, AChunkOfOnlyStrippedCharactersIsNotTheEnd) {
  TStringStream stream("1" + std::string(10, '\r') + "+2");
  SSLexStreamConsumer consumer(stream, 4, 4, 1);
  EXPECT_EQ(CalcLexemes(consumer), (TLexemes{"2:1", "4:+", "2:2"}));
}

TEST(LexerEngine, LexemeLongerThanAFixedBufferRaisesCode1) {
  TStringStream stream("ab abcdefgh");
  SSLexStreamConsumer consumer(stream, 4, 0, 0);
  CalcLex lexer(&consumer, &CalcLexTable());
  EXPECT_EQ(lexer.NextLexeme()->Text(), "ab");
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { lexer.NextLexeme(); }),
            test::TCodeAndMessage(ssErrLexemeTooLong, "SSLex0103e: Lexeme too long, 4"));
}

TEST(LexerEngine, MissingTableOrConsumerRaisesCode5) {
  SSLexStringConsumer consumer("", 0);
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { CalcLex lexer(&consumer, nullptr); }),
            test::TCodeAndMessage(ssErrTableOrConsumerMissing,
                                  "SSLex0107e: Table or consumer missing, required"));
}

TEST(LexerEngine, FileConsumerOfAMissingFileRaisesCode0) {
  ASSERT_EQ(test::CodeAndMessageOf<SSException>(
                [&] { SSLexFileConsumer consumer("/nonexistent/input.txt", 16, 16, 0); }),
            test::TCodeAndMessage(ssErrOpenFile,
                                  "SSLex0101e: Error opening file, /nonexistent/input.txt"));
}

// --- hand-built tables: the state flags no generated grammar of the system uses

// 'a' (state 1) then 'b's (state 2, lookahead point) then 'c' (state 3, final
// with trailing context): "abbc" is accepted as "abb" and "c" is read again.
TEST(LexerEngine, TrailingContextMovesTheAcceptMarkBack) {
  const std::string list = BuildExpressionList({
      {0, 0, 0, {{'a', 'a', 1}, {'c', 'c', 4}, {-1, -1, 5}}},
      {0, 0, 0, {{'b', 'b', 2}}},
      {0, 0, ssLexLookahead, {{'b', 'b', 2}, {'c', 'c', 3}}},
      {7, 0, ssLexFinal | ssLexTrailingContext, {}},
      {8, 0, ssLexFinal, {}},
      {-1, 0, ssLexFinal | ssLexIgnore, {}},
  });
  RegisterTestResource("BIN", "TRAILINGLEX", BuildLexTable({list}));
  auto table = SSLexTable::CreateFromResource("TrailingLex", "BIN");
  SSLexStringConsumer consumer("abbc", 0);
  CalcLex lexer(&consumer, table.get());
  auto first = lexer.NextLexeme();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Text(), "abb");
  EXPECT_EQ(first->Token(), 7);
  auto second = lexer.NextLexeme();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text(), "c");
  EXPECT_EQ(lexer.NextLexeme(), nullptr);
}

// A line feed followed by w's (state 2) has the leading-line-feed rule: after
// the first line such a lexeme loses its line feed and reports the next line
// at offset 1. A line feed alone is ignored (state 1).
TEST(LexerEngine, LeadingLineFeedRuleDropsTheLineFeed) {
  const std::string list = BuildExpressionList({
      {0, 0, 0, {{'\n', '\n', 1}, {' ', ' ', 4}, {'a', 'v', 3}, {'x', 'z', 3}, {-1, -1, 5}}},
      {0, 0, ssLexFinal | ssLexIgnore, {{'w', 'w', 2}}},
      {9, 0, ssLexFinal | ssLexLeadingLineFeed, {{'w', 'w', 2}}},
      {10, 0, ssLexFinal, {{'a', 'v', 3}, {'x', 'z', 3}}},
      {0, 0, ssLexFinal | ssLexIgnore, {}},
      {-1, 0, ssLexFinal | ssLexIgnore, {}},
  });
  TTempFolder dir;
  auto table = SSLexTable::CreateFromFile(dir.Write("leading.lex", BuildLexTable({list})));
  SSLexStringConsumer consumer("\nww\ncd\nww", 0);
  CalcLex lexer(&consumer, table.get());
  std::vector<std::string> seen;
  while (auto lexeme = lexer.NextLexeme())
    seen.push_back(lexeme->Text() + "@" + std::to_string(lexeme->Line()) + "," +
                   std::to_string(lexeme->Offset()));
  EXPECT_EQ(seen, (std::vector<std::string>{"\nww@1,0", "cd@3,1", "ww@4,1"}));
}

TEST(LexerEngine, ListActionsOfHandBuiltTables) {
  // '(' pushes list 1, ')' in list 1 pops it; '!' pops the only list; '>' pushes list 7.
  const std::string main = BuildExpressionList({
      {0, 0, 0, {{'!', '!', 1}, {'(', '(', 2}, {'>', '>', 3}, {-1, -1, 4}}},
      {1, 0, ssLexFinal | ssLexPop, {}},
      {2, 1, ssLexFinal | ssLexPush, {}},
      {3, 7, ssLexFinal | ssLexPush, {}},
      {-1, 0, ssLexFinal | ssLexIgnore, {}},
  });
  const std::string inner = BuildExpressionList({
      {0, 0, 0, {{')', ')', 1}, {'a', 'z', 2}}},
      {4, 0, ssLexFinal | ssLexPop, {}},
      {5, 0, ssLexFinal, {{'a', 'z', 2}}},
  });
  RegisterTestResource("BIN", "LISTSLEX", BuildLexTable({main, inner}));
  auto table = SSLexTable::CreateFromResource("LISTSLEX", "BIN");
  EXPECT_EQ(table->Count(), 2);

  SSLexStringConsumer consumer("(ab)(c)", 0);
  CalcLex lexer(&consumer, table.get());
  std::vector<int> tokens;
  while (auto lexeme = lexer.NextLexeme()) tokens.push_back(lexeme->Token());
  EXPECT_EQ(tokens, (std::vector<int>{2, 5, 4, 2, 5, 4}));

  struct TCase {
    const char* Text;
    uint8_t Code;
    const char* Message;
  };
  const TCase failures[] = {
      {"!", ssErrNoTop, "SSLifo0002e: No top, stack empty"},
      {">", ssErrInvalidListIndex, "SSLex0106e: Invalid expression list index, 7"},
  };
  for (const auto& f : failures) {
    SSLexStringConsumer input(f.Text, 0);
    CalcLex failing(&input, table.get());
    ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { failing.NextLexeme(); }),
              test::TCodeAndMessage(f.Code, f.Message))
        << f.Text;
  }
}

TEST(LexerEngine, DamagedTablesAreRefused) {
  const std::string good =
      BuildLexTable({BuildExpressionList({{-1, 0, ssLexFinal | ssLexIgnore, {}}})});
  std::string badMagic = good;
  badMagic[5] = 'Y';
  std::string badList = good;
  badList[36] = 'Y';
  std::string badNext = BuildLexTable({BuildExpressionList({{0, 0, 0, {{'a', 'a', 9}}}})});
  std::string cut = good.substr(0, good.size() - 8);
  RegisterTestResource("BIN", "BADMAGICLEX", badMagic);
  RegisterTestResource("BIN", "BADLISTLEX", badList);
  RegisterTestResource("BIN", "BADNEXTLEX", badNext);
  RegisterTestResource("BIN", "CUTLEX", cut);

  struct TCase {
    const char* Resource;
    uint8_t Code;
    const char* Message;
  };
  const TCase cases[] = {
      {"NOSUCHLEX", ssErrLexResourceMissing, "SSLex0108e: Unable to locate resource, BIN"},
      {"BADMAGICLEX", ssErrLexBadResource, "SSLex0109e: Bad resource format, BIN"},
      {"BADLISTLEX", ssErrInvalidTable, "SSLex0104e: Invalid table, BIN"},
      {"BADNEXTLEX", ssErrInvalidTable, "SSLex0104e: Invalid table, BIN"},
      {"CUTLEX", ssErrInvalidTable, "SSLex0104e: Invalid table, BIN"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(test::CodeAndMessageOf<SSException>(
                  [&] { SSLexTable::CreateFromResource(c.Resource, "BIN"); }),
              test::TCodeAndMessage(c.Code, c.Message))
        << c.Resource;
  }

  TTempFolder dir;
  ASSERT_EQ(test::CodeAndMessageOf<SSException>(
                [&] { SSLexTable::CreateFromFile(dir.Write("bad.lex", badMagic)); }),
            test::TCodeAndMessage(ssErrInvalidTable,
                                  "SSLex0104e: Invalid table, " + dir.File("bad.lex")));
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] {
              SSLexTable::CreateFromFile(dir.File("missing.lex"));
            }).first,
            ssErrOpenFile);
}

}  // namespace
}  // namespace kx::test
