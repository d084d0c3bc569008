#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "framework/OVLoggerIntf.h"
#include "parsers/ParserBase.h"
#include "parsers/ParserClasses.h"
#include "platform/Resources.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

// Records what the parser base sends to the debug logger.
class TRecordingLogger : public TOVLoggerStub {
 public:
  void SendString(const std::string& name, const std::string& value) override {
    Entries.push_back(name + " | " + value);
  }
  std::vector<std::string> Entries;
};

class ParserBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterCalc();
    FLogger = std::make_shared<TRecordingLogger>();
    FPrevious = SetOVLogger(FLogger);
  }
  void TearDown() override { SetOVLogger(FPrevious); }

  std::shared_ptr<TParserBase> CreateCalcParser() {
    return TParserBase::Create("CALCLEX", "CALCYACC", "CalcLexClass", "CalcYaccClass");
  }
  std::vector<std::string> Results(IParser& parser) {
    return static_cast<CalcYacc*>(parser.GetYacc())->Results;
  }

  std::shared_ptr<TRecordingLogger> FLogger;
  IOVLoggerPtr FPrevious;
};

TEST_F(ParserBaseTest, ParsesAStringWithTheRegisteredClasses) {
  auto parser = CreateCalcParser();
  EXPECT_EQ(parser->GetLexer(), nullptr);
  EXPECT_TRUE(parser->ParseString("x=6; x*7;"));
  EXPECT_NE(parser->GetLexer(), nullptr);
  EXPECT_EQ(Results(*parser), (std::vector<std::string>{"x=6", "42"}));
  EXPECT_TRUE(parser->ParseString(""));  // the parser is reset between parses
  EXPECT_TRUE(FLogger->Entries.empty());
}

TEST_F(ParserBaseTest, SyntaxErrorsAreLoggedAndReportedNotRaised) {
  auto parser = CreateCalcParser();
  std::vector<std::string> errors;
  std::vector<std::string> expected;
  IParserPtr self =
      parser->SetOnParseError([&](const std::string& text, int line, int offset, int token) {
        errors.push_back(text + "@" + std::to_string(line) + "," + std::to_string(offset) + "#" +
                         std::to_string(token));
      });
  EXPECT_EQ(self.get(), static_cast<IParser*>(parser.get()));
  parser->SetOnExpected([&](const TStringList& names) { expected.push_back(names.CommaText()); });

  EXPECT_FALSE(parser->ParseString("1+;\n 2;\n3 4;"));
  EXPECT_EQ(errors, (std::vector<std::string>{";@1,2#10", "4@3,3#2"}));
  EXPECT_EQ(FLogger->Entries,
            (std::vector<std::string>{"Parse Error: 10 | Line: 1 Offset: 2 Value: ;",
                                      "Parse Error: 2 | Line: 3 Offset: 3 Value: 4"}));
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected[0], "tag,string,(,-,id,num");
  EXPECT_EQ(Results(*parser), (std::vector<std::string>{"error", "2", "error"}));
}

TEST_F(ParserBaseTest, TokenEventSeesEveryTokenButNotIgnoredText) {
  auto parser = CreateCalcParser();
  std::vector<std::string> tokens;
  parser->SetOnToken([&](const std::string& text, int, int, int) { tokens.push_back(text); });
  EXPECT_FALSE(parser->ParseString("1 /* note */ + 3 4;"));
  EXPECT_EQ(tokens, (std::vector<std::string>{"1", "+", "3", "4", ";"}));
}

// Strings reach the lexer with their carriage returns; files lose them.
TEST_F(ParserBaseTest, FilesAreReadWithoutCarriageReturns) {
  auto parser = CreateCalcParser();
  const std::string text = "1;\r\n2;\r\n";
  TTempFolder dir;
  EXPECT_TRUE(parser->ParseFile(dir.Write("calc.txt", text)));
  EXPECT_EQ(Results(*parser), (std::vector<std::string>{"1", "2"}));
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { parser->ParseString(text); }).first,
            ssErrInvalidToken);
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] {
              parser->ParseFile(dir.File("missing.txt"));
            }).first,
            ssErrOpenFile);
  TStringStream stream("1;");
  EXPECT_FALSE(parser->ParseStream(stream));
}

TEST_F(ParserBaseTest, TablesFromFilesAndUnknownClasses) {
  TTempFolder dir;
  const auto lex = FindResource("BIN", "CALCLEX");
  const auto yacc = FindResource("BIN", "CALCYACC");
  auto fromFiles = TParserBase::CreateFromFiles(dir.Write("calc.lex", std::string(lex)),
                                                dir.Write("calc.yacc", std::string(yacc)),
                                                "CalcLexClass", "CalcYaccClass");
  EXPECT_TRUE(fromFiles->ParseString("2*3;"));

  auto unknown = TParserBase::Create("CALCLEX", "CALCYACC", "NoSuchLexClass", "CalcYaccClass");
  try {
    unknown->ParseString("1;");
    FAIL() << "no exception";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class NoSuchLexClass not found");
  }
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] {
              TParserBase::Create("CALCLEX", "NOSUCHYACC", "CalcLexClass", "CalcYaccClass");
            }).first,
            ssErrYaccResourceMissing);
}

}  // namespace
}  // namespace kx::test
