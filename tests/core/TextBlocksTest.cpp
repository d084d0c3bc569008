#include "core/text/TextBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

using texttest::AssertionMessageOf;
using texttest::CheckTextCases;
using texttest::IsAssertion;
using texttest::Lines;
using texttest::LinesOf;

using namespace std::string_literals;

TEST(TextBlocksTest, FindsTheMessageInAMailBody) {
  const std::string mail =
      "From: lab@example.org\r\nSubject: result\r\n\r\n"
      "MSH|^~\\&|LAB|LAB|GP|GP|202101011200||ORU^R01|42|P|2.3.1\r\n"
      "PID|1||123^^^LAB\r\n"
      "OBR|1||X1\r\n"
      "OBX|1|TX|NOTE||first line\r\n"
      "NTE|1||comment after the results\r\n"
      "ZCD|1|local\r\n"
      "\r\nRegards,\r\nThe Lab\r\n";
  EXPECT_EQ(FindHL7MessageInDross(mail),
            "MSH|^~\\&|LAB|LAB|GP|GP|202101011200||ORU^R01|42|P|2.3.1\r"
            "PID|1||123^^^LAB\r"
            "OBR|1||X1\r"
            "OBX|1|TX|NOTE||first line\r"
            "NTE|1||comment after the results\r"
            "ZCD|1|local\r");
}

TEST(TextBlocksTest, FindsMessagesWithoutResults) {
  CheckTextCases({
      {"admission without OBX",
       [] { return FindHL7MessageInDross("junk\nMSH|^~\\&|A\nEVN|A01\nPID|1\n-- \nsig"); },
       "MSH|^~\\&|A\rEVN|A01\rPID|1\r"},
      {"no start", [] { return FindHL7MessageInDross("PID|1\nOBX|1\n"); }, ""},
      {"empty", [] { return FindHL7MessageInDross(""); }, ""},
      {"undefined characters removed",
       [] {
         return FindHL7MessageInDross(
             "MSH|a\x81"
             "b\nPID|1\x9D\n\0"s);
       },
       "MSH|ab\rPID|1\r"},
      {"batch",
       [] {
         return FindHL7MessageInDross("FHS|^~\\&\rBHS|^~\\&\rMSH|^~\\&\rOBX|1\rBTS|1\rFTS|1\rjunk");
       },
       "FHS|^~\\&\rBHS|^~\\&\rMSH|^~\\&\rOBX|1\rBTS|1\rFTS|1\r"},
      {"field separator of the start line",
       [] { return FindHL7MessageInDross("MSH#^~\\&#X\nPID#1\nPID|x\n"); }, "MSH#^~\\&#X\rPID#1\r"},
      {"lines inside the message stay",
       [] { return FindHL7MessageInDross("MSH|1\nwrapped text\nOBX|1\nSincerely\nABC def"); },
       "MSH|1\rwrapped text\rOBX|1\r"},
      {"lower case is no segment", [] { return FindHL7MessageInDross("MSH|1\npid|1\n"); },
       "MSH|1\r"},
  });
}

TEST(TextBlocksTest, ExtractsTheLineAtAPosition) {
  CheckTextCases({
      {"CR lines", [] { return ExtractLineFromString("ab\rcd\ref", 4); }, "cd"},
      {"CR LF lines", [] { return ExtractLineFromString("ab\r\ncd", 5); }, "cd"},
      {"single line", [] { return ExtractLineFromString("abc", 2); }, "abc"},
      {"first line", [] { return ExtractLineFromString("ab\ncd\n", 1); }, "ab"},
      {"last character", [] { return ExtractLineFromString("ab\ncd", 5); }, "cd"},
  });
  EXPECT_THROW(ExtractLineFromString("abc", 0), EExtractLineFromStringPosIsOutOfRange);
  EXPECT_THROW(ExtractLineFromString("abc", 4), EExtractLineFromStringPosIsOutOfRange);
  EXPECT_THROW(ExtractLineFromString("", 1), EExtractLineFromStringPosIsOutOfRange);
  try {
    ExtractLineFromString("ab\r\ncd", 4);
    ADD_FAILURE() << "no error";
  } catch (const EExtractLineFromString& e) {
    EXPECT_EQ(e.ClassName(), "EExtractLineFromStringPosIsLineTerminator");
    EXPECT_EQ(e.Message(), "Position is a line terminator");
  }
  EXPECT_EQ(test::MessageOf<EExtractLineFromString>([&] { ExtractLineFromString("abc", -1); }),
            "Position is out of range");
}

TEST(TextBlocksTest, CutsLines) {
  CheckTextCases({
      {"LineWrap", [] { return LineWrap("abcdefg", 3); }, "abc\r\ndef\r\ng"},
      {"LineWrap exact", [] { return LineWrap("abcdef", 3); }, "abc\r\ndef"},
      {"LineWrap short", [] { return LineWrap("abc", 3); }, "abc"},
      {"LineWrap empty", [] { return LineWrap("", 3); }, ""},
      {"FirstLine", [] { return FirstLine("ab\r\ncd"); }, "ab"},
      {"FirstLine one line", [] { return FirstLine("abc"); }, "abc"},
      {"FirstLine starts with a break", [] { return FirstLine("\nx"); }, ""},
      {"FirstLineTrimmed", [] { return FirstLineTrimmed("  ab  \ncd"); }, "ab"},
      {"FirstLines", [] { return FirstLines("a\r\nb\nc\rd\ne", 2); }, "a\r\nb\n"},
      {"FirstLines lone CR does not end a line", [] { return FirstLines("a\r\nb\nc\rd\ne", 3); },
       "a\r\nb\nc\rd\n"},
      {"FirstLines more than there are", [] { return FirstLines("a\nb", 10); }, "a\nb"},
      {"FirstLines zero", [] { return FirstLines("a\nb", 0); }, ""},
  });
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([] { LineWrap("abc", 0); }),
                          "Count must be greater than zero", "lib\\util\\kxString"));
}

Lines SplitScript(const std::string& Script) {
  TStringList statements;
  statements.Add("stale");
  const int count = SplitSQLScript(Script, statements);
  EXPECT_EQ(count, statements.Count());
  return LinesOf(statements);
}

TEST(TextBlocksTest, SplitsScriptsAtStatementEnds) {
  EXPECT_EQ(SplitScript("CREATE TABLE T (A INTEGER);\n\nINSERT INTO T VALUES (1);\n"),
            (Lines{"CREATE TABLE T (A INTEGER);", "INSERT INTO T VALUES (1);"}));
  EXPECT_EQ(SplitScript("SELECT\n\t a ,\r\n b FROM T"), (Lines{"SELECT a , b FROM T;"}));
  EXPECT_EQ(SplitScript("  ;;\n ; "), Lines{});
}

TEST(TextBlocksTest, KeepsQuotedTextWhole) {
  EXPECT_EQ(SplitScript("INSERT INTO T VALUES ('a;b', \"c;d\");SELECT 1 FROM RDB$DATABASE;"),
            (Lines{"INSERT INTO T VALUES ('a;b', \"c;d\");", "SELECT 1 FROM RDB$DATABASE;"}));
  EXPECT_EQ(SplitScript("INSERT INTO T VALUES ('it''s;  \n here');"),
            (Lines{"INSERT INTO T VALUES ('it''s;  \n here');"}));
  EXPECT_EQ(SplitScript("INSERT INTO T VALUES ('-- not a comment', '/* nor this');SELECT 2;"),
            (Lines{"INSERT INTO T VALUES ('-- not a comment', '/* nor this');", "SELECT 2;"}));
}

TEST(TextBlocksTest, KeepsCommentsInTheirStatements) {
  EXPECT_EQ(
      SplitScript(
          "-- create; the table\nCREATE TABLE T (A INTEGER); -- trailing; note\nSELECT 1 FROM T;"),
      (Lines{"-- create; the table\nCREATE TABLE T (A INTEGER);",
             "-- trailing; note\nSELECT 1 FROM T;"}));
  EXPECT_EQ(SplitScript("/* header; v1 */\nCREATE TABLE T (A INTEGER /* the; key */);"),
            (Lines{"/* header; v1 */ CREATE TABLE T (A INTEGER /* the; key */);"}));
  EXPECT_EQ(SplitScript("/* two\n   lines */ SELECT 1;"), (Lines{"/* two\n   lines */ SELECT 1;"}));
  EXPECT_EQ(SplitScript("SELECT 1 -- why\n;"), (Lines{"SELECT 1 -- why\n;"}));
  // Pieces of nothing but comments are no statements.
  EXPECT_EQ(SplitScript("SELECT 1;\n/* end of script */\n-- bye; now\n"), (Lines{"SELECT 1;"}));
}

TEST(TextBlocksTest, ChangesTheTerminatorWithSetTerm) {
  const std::string script =
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P AS BEGIN\n"
      "  INSERT INTO T VALUES (';^');\n"
      "END^\n"
      "SET TERM ; ^\n"
      "SELECT 1 FROM T;";
  EXPECT_EQ(
      SplitScript(script),
      (Lines{
          "SET TERM ^ ;CREATE PROCEDURE P AS BEGIN INSERT INTO T VALUES (';^'); END^SET TERM ; ^",
          "SELECT 1 FROM T;"}));
  EXPECT_EQ(SplitScript("/* switch */ set term # ;\nEXECUTE BLOCK AS BEGIN END#\nset term ;#"),
            (Lines{"SET TERM # ;EXECUTE BLOCK AS BEGIN END#SET TERM ; #"}));
}

}  // namespace
}  // namespace kx
