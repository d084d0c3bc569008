#include <gtest/gtest.h>

#include <cctype>

#include "parsers/ObjectLexYacc.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

enum { tkWord = 1, tkNumber = 2 };

// A scanner written the way the generated ones are: the DFA calls ScanChar and
// MarkRule/PushMatch, FindMatch picks the longest match, the rule actions return.
// Rule 1: letters, rule 2: digits, rule 3: white space (skipped).
class TWordLexer : public TOOLexer {
 public:
  int Run() override {
    for (;;) {
      NewToken();
      int state = 0;
      for (;;) {
        const char c = ScanChar();
        const auto u = static_cast<unsigned char>(c);
        if (state == 0 && std::isalpha(u)) {
          state = 1;
        } else if (state == 0 && std::isdigit(u)) {
          state = 2;
        } else if (state == 0 && (c == ' ' || c == '\t' || c == '\n')) {
          MarkRule(3);
          PushMatch(3);
          break;
        } else if (!((state == 1 && std::isalpha(u)) || (state == 2 && std::isdigit(u)))) {
          break;
        }
        MarkRule(state);
        if (Text().size() == 1) PushMatch(state);
      }
      int rule = 0;
      if (FindMatch(rule)) {
        if (rule == 1) Return(tkWord);
        if (rule == 2) Return(tkNumber);
        if (Done()) return ReturnValue();
      } else if (!DefaultAction()) {
        return 0;
      }
    }
  }
};

// Accepts words only: a number is a syntax error.
class TWordParser : public TOOYacc {
 public:
  using TOOYacc::TOOYacc;
  int Run() override {
    int count = 0;
    while (const int token = Lexer()->Run()) {
      if (token != tkWord) Error("number not allowed");
      ++count;
    }
    return count;
  }
};

std::string ErrorOf(const std::string& text) {
  TWordLexer lexer;
  lexer.SetInput(text);
  TWordParser parser(&lexer);
  try {
    parser.Run();
  } catch (const EYaccException& e) {
    EXPECT_EQ(parser.ErrorText(), e.Message());
    return e.Message();
  }
  return "no error";
}

TEST(ObjectLexYacc, SyntaxErrorsRaiseWithLineColumnAndToken) {
  struct TCase {
    const char* Text;
    const char* Error;
  };
  const TCase cases[] = {
      {"7 ab", "number not allowed Line:1 Col: 1 Token: 7"},
      {"ab\n7", "number not allowed Line:2 Col: 2 Token: 7"},
      {"ab\ncd 42 ef", "number not allowed Line:2 Col: 6 Token: 42"},
      {"\t7", "number not allowed Line:1 Col: 9 Token: 7"},
      {"ab cd", "no error"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.Text), c.Error) << c.Text;
}

TEST(ObjectLexYacc, UnmatchedCharactersAreEchoedToTheOutput) {
  TWordLexer lexer;
  lexer.SetInput("ab ?\n!cd");
  std::vector<int> tokens;
  while (const int token = lexer.Run()) tokens.push_back(token);
  EXPECT_EQ(tokens, (std::vector<int>{tkWord, tkWord}));
  EXPECT_EQ(lexer.Output(), "?!");
  lexer.PutChar('\n');
  lexer.PutChar(0);
  EXPECT_EQ(lexer.Output(), "?!\r\n");
}

TEST(ObjectLexYacc, PuttingBackRestoresLineAndColumn) {
  TWordLexer lexer;
  lexer.SetInput("a\tb\nc");
  EXPECT_EQ(lexer.GetChar(), 'a');
  EXPECT_EQ(lexer.ColNo(), 1);
  EXPECT_EQ(lexer.GetChar(), '\t');
  EXPECT_EQ(lexer.ColNo(), 9);
  EXPECT_EQ(lexer.GetChar(), 'b');
  EXPECT_EQ(lexer.GetChar(), '\n');
  EXPECT_EQ(lexer.LineNo(), 1);
  EXPECT_EQ(lexer.ColNo(), 1);
  lexer.UngetChar('\n');
  EXPECT_EQ(lexer.LineNo(), 0);
  EXPECT_EQ(lexer.ColNo(), 10);
  lexer.UngetChar('b');
  lexer.UngetChar('\t');
  EXPECT_EQ(lexer.ColNo(), 1);
  lexer.UngetChar('a');  // the first character: still the first line
  EXPECT_EQ(lexer.LineNo(), 0);
  EXPECT_EQ(lexer.ColNo(), 0);
  EXPECT_EQ(lexer.GetChar(), 'a');
}

TEST(ObjectLexYacc, FatalLimits) {
  TWordLexer lexer;
  lexer.SetInput("x");
  for (int rule = 1; rule <= TOOLexer::kMaxRules; ++rule) lexer.MarkRule(rule);
  ASSERT_EQ(test::MessageOf<EOOLexerException>([&] { lexer.MarkRule(257); }),
            "LexLib: TWordLexer too many rules");
  lexer.NewToken();
  for (size_t i = 0; i < TOOLexer::kMaxMatches; ++i) lexer.PushMatch(1);
  ASSERT_EQ(test::MessageOf<EOOLexerException>([&] { lexer.PushMatch(1); }),
            "LexLib: TWordLexer match stack overflow");
}

TEST(ObjectLexYacc, ResetEmptiesTheStringInput) {
  TWordLexer lexer;
  lexer.SetInput("ab cd");
  EXPECT_EQ(lexer.Run(), tkWord);
  lexer.Start(4);
  EXPECT_EQ(lexer.StartState(), 4);
  lexer.Reset();
  EXPECT_EQ(lexer.StartState(), 0);
  EXPECT_TRUE(lexer.BeginningOfLine());
  EXPECT_EQ(lexer.Run(), 0);
  EXPECT_TRUE(lexer.Wrap());
}

}  // namespace
}  // namespace kx
