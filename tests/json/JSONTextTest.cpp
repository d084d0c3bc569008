#include <gtest/gtest.h>

#include <cmath>

#include "json/JSONReduce.h"
#include "json/JSONText.h"
#include "json/JSONValues.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

std::string ParseError(const std::string& text) {
  auto document = TJSONText::CreateEmpty();
  try {
    document->LoadFromString(text);
  } catch (const EJSONError& e) {
    EXPECT_EQ(document->GetRoot(), nullptr);
    return e.Message();
  }
  return "parsed: " + document->AsCompactJSON();
}

TEST(JSONText, TopLevelScalarsAreDocuments) {
  struct TCase {
    const char* Text;
    int Kind;
  };
  const TCase cases[] = {{"5", jt_number},  {" true ", jt_boolean}, {"\"s\"", jt_string},
                         {"null", jt_null}, {"[]", jt_array},       {"{}", jt_object}};
  for (const auto& c : cases) {
    auto document = JSONTextFromString(c.Text);
    ASSERT_NE(document->GetRoot(), nullptr) << c.Text;
    EXPECT_EQ(document->GetRoot()->ValueKind(), c.Kind) << c.Text;
  }
}

TEST(JSONText, MalformedTextRaisesWithThePosition) {
  struct TCase {
    std::string Text;
    std::string Message;
  };
  const TCase cases[] = {
      {"", "JSON parse error: failed at line 0 offset 0"},
      {" \r\n\t ", "JSON parse error: failed at line 0 offset 0"},
      {"[1,2,]", "JSON parse error: failed at line 1 offset 5"},
      {"{\"a\":1,}", "JSON parse error: failed at line 1 offset 7"},
      {"01", "JSON parse error: failed at line 1 offset 1"},
      {"[\n1\n2]", "JSON parse error: failed at line 3 offset 1"},
      {"[1]]", "JSON parse error: failed at line 1 offset 3"},
      {"{\"a\" 1}", "JSON parse error: failed at line 1 offset 5"},
      {"{1:2}", "JSON parse error: failed at line 1 offset 1"},
      {"[1,2", "JSON parse error: failed at line 0 offset 0"},
      {"true false", "JSON parse error: failed at line 1 offset 5"},
      {"'a'",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 0, '] at line 1 offset 0"},
      {"NaN",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 0, N] at line 1 offset 0"},
      {"[Infinity]",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 1, I] at line 1 offset 1"},
      {"+1", "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 0, +] at line 1 offset 0"},
      {"[1] // c",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 4, /] at line 1 offset 4"},
      {"[\"abc",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 1, \"abc] at line 1 offset 1"},
      {"\"\\u00G9\"",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 0, \"\\u00G] at line 1 offset "
       "0"},
      {"\"\\x\"",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 0, \"\\x] at line 1 offset 0"},
      {"[1,\x01 2]",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 3, \x01] at line 1 offset 3"},
      // The text cut off after the longest match is read again: "1." is not the number 1.
      {"1.", "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 1, .] at line 1 offset 1"},
      {"[1e]",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 2, e] at line 1 offset 2"},
      {"-", "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 0, -] at line 1 offset 0"},
      {"tru",
       "JSON parse error[SSLex0105e: Invalid token, Line 1, Offset 0, tru] at line 1 offset 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.Text), c.Message) << c.Text;
}

TEST(JSONText, DuplicateMembersAndCase) {
  EXPECT_EQ(ParseError(R"({"a":1,"b":2,"a":3})"), "Duplicate object member name : a members={a,b}");
  EXPECT_EQ(JSONTextFromString(R"({"a":1,"A":2})")->GetObject("")->Count(), 2);
}

TEST(JSONText, StringDecoding) {
  struct TCase {
    std::string Text;
    std::string Value;
  };
  const TCase cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20ac")", "A\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00!")", "\xf0\x9f\x98\x80!"},  // a surrogate pair is one character
      {R"("\ud800")", "\xef\xbf\xbd"},              // a lone surrogate cannot be UTF-8
      {R"("\udc00x\ud800\u0041")",
       "\xef\xbf\xbdx\xef\xbf\xbd"
       "A"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {"\"raw\ttab\nline \xc3\xa9\"", "raw\ttab\nline \xc3\xa9"},
      {"\"cr\r\nlf\"", "cr\nlf"},            // carriage returns are stripped from the whole input
      {std::string("\"ab\0cd\"", 7), "ab"},  // a raw NUL ends the decoded text
  };
  for (const auto& c : cases) {
    auto document = JSONTextFromString(c.Text);
    EXPECT_EQ(document->GetString(""), c.Value) << c.Text;
  }
  EXPECT_EQ(JSONStrDecode("\"a\\qb"), "ab");  // an unknown escape is dropped with its backslash
}

TEST(JSONText, NumbersAreNormalised) {
  struct TCase {
    const char* Text;
    const char* Normalised;
  };
  const TCase cases[] = {{"1E05", "1E5"}, {"-0.50e-007", "-0.50e-7"},
                         {"007", "7"},    {".5", "0.5"},
                         {"e3", "1e3"},   {"-", "0"},
                         {"  12x", "12"}, {"0", "0"}};
  for (const auto& c : cases) EXPECT_EQ(JSONNormaliseNumber(c.Text), c.Normalised) << c.Text;
  EXPECT_EQ(JSONTextFromString("[1E05]")->AsCompactJSON(), "[1E5]");
  EXPECT_EQ(JSONTextFromString("1E400")->GetNumber(""), JSONTextToFloat("1E400"));
  EXPECT_TRUE(std::isinf(JSONTextFromString("1E5000")->GetNumber("")));
  EXPECT_EQ(JSONTextFromString("1E5000")->AsCompactJSON(), "1E5000");
}

TEST(JSONText, NestingIsBounded) {
  const std::string deepest = std::string(JSONMaxDepth, '[') + std::string(JSONMaxDepth, ']');
  auto document = JSONTextFromString(deepest);
  EXPECT_EQ(document->AsCompactJSON(), deepest);
  EXPECT_EQ(ParseError("[" + deepest + "]"),
            "JSON parse error: nesting deeper than 1000 levels at line 1 offset 1000");
  EXPECT_EQ(ParseError(std::string(200000, '[')),
            "JSON parse error: nesting deeper than 1000 levels at line 1 offset 1000");
  std::string objects;
  for (int i = 0; i < JSONMaxDepth + 1; ++i) objects += "{\"k\":";
  EXPECT_EQ(ParseError(objects),
            "JSON parse error: nesting deeper than 1000 levels at line 1 offset 5000");
}

TEST(JSONText, FailedLoadLeavesNoRootButUnopenableFileKeepsIt) {
  auto document = JSONTextFromString("[1]");
  EXPECT_THROW(document->LoadFromString("[1,"), EJSONError);
  EXPECT_EQ(document->GetRoot(), nullptr);
  EXPECT_EQ(document->AsJSON(), "");
  EXPECT_EQ(document->AsCompactJSON(), "");

  document->SetJSON("{\"kept\":true}");
  ASSERT_EQ(
      test::CodeAndMessageOf<SSException>([&] { document->LoadFromFile("/nonexistent/x.json"); }),
      test::TCodeAndMessage(ssErrOpenFile, "SSLex0101e: Error opening file, /nonexistent/x.json"));
  EXPECT_TRUE(document->GetBoolean(".kept"));
}

TEST(JSONText, FilesAndStreams) {
  test::TTempFolder folder;
  const std::string file = folder.File("doc.json");
  std::string big = "{\r\n \"list\": [";
  for (int i = 0; i < 20000; ++i) big += (i ? "," : "") + std::to_string(i);
  big += "],\r\n \"text\": \"" + std::string(70000, 'x') + "\"\r\n}";
  test::WriteFileBytes(file, big);
  auto document = TJSONText::CreateEmpty();
  document->LoadFromFile(file);
  EXPECT_EQ(document->GetArray(".list")->Count(), 20000);
  EXPECT_EQ(document->GetString(".text").size(), 70000u);

  TStringStream stream("ignored prefix [1, {\"a\": \"b\"}]");
  stream.Seek(15, soBeginning);
  auto fromStream = JSONTextFromStream(nullptr, stream);
  EXPECT_EQ(fromStream->AsCompactJSON(), R"([1,{"a":"b"}])");
}

TEST(JSONText, PathAccess) {
  auto document = JSONTextFromString(
      R"({"patient":{"name":"Smith","ids":[7,8],"active":true,"born":"1970-02-03"}})");
  EXPECT_EQ(document->GetString(".patient.name"), "Smith");
  EXPECT_EQ(document->GetNumber(".patient.ids[1]"), 8);
  EXPECT_TRUE(document->GetBoolean(".patient.active"));
  EXPECT_EQ(document->GetArray(".patient.ids")->Count(), 2);
  EXPECT_EQ(document->GetObject(".patient")->Count(), 4);
  EXPECT_THROW(document->GetObject(".patient.name"), EJSONError);
  EXPECT_EQ(document->GetObject(".patient")->GetDateTime("born"), EncodeDate(1970, 2, 3));

  document->SetString(".patient.name", "Jones");
  document->SetNumber(".patient.weight", 71.5L);
  document->SetBoolean(".flags.verified", false);
  auto list = TJSONArray::Create();
  list->AddString("x");
  document->PutArray(".extra.list", list);
  document->PutArray(".patient.ids", TJSONArray::Create());  // present: unchanged
  document->PutObject(".meta", TJSONObject::Create());
  EXPECT_EQ(
      document->AsCompactJSON(),
      R"({"patient":{"name":"Jones","ids":[7,8],"active":true,"born":"1970-02-03","weight":71.5},)"
      R"("flags":{"verified":false},"extra":{"list":["x"]},"meta":{}})");
  ASSERT_EQ(test::MessageOf<EJSONError>([&] { document->SetNumber(".patient.name", 1); }),
            "type mismatch - assign number");

  auto empty = TJSONText::CreateEmpty();
  EXPECT_THROW(empty->GetValue(".a"), EJSONError);
  empty->SetString(".a", "b");
  EXPECT_EQ(empty->AsCompactJSON(), R"({"a":"b"})");
  EXPECT_EQ(TJSONText::Create()->AsCompactJSON(), "{}");
}

TEST(JSONText, LexerLongestMatch) {
  auto lexemes = [](const std::string& text) {
    SSLexStringConsumer consumer(text, 1);
    jsonLexClass lexer(&consumer, JSONParserTables().LexTable.get());
    std::vector<std::string> out;
    while (auto lexeme = lexer.NextLexeme())
      out.push_back(lexer.TokenName(lexeme->Token()) + ":" + lexeme->Text());
    return out;
  };
  EXPECT_EQ(lexemes("1.5"), (std::vector<std::string>{"number:1.5"}));
  EXPECT_EQ(lexemes("01"), (std::vector<std::string>{"number:0", "number:1"}));
  EXPECT_EQ(lexemes("{\"k\":[true,null]}"),
            (std::vector<std::string>{"{:{", "string:\"k\"", ":::", "[:[", "true:true", ",:,",
                                      "null:null", "]:]", "}:}"}));
  SSLexStringConsumer consumer("", 1);
  jsonLexClass lexer(&consumer, JSONParserTables().LexTable.get());
  EXPECT_EQ(lexer.TokenName(-1), "eof");
  EXPECT_EQ(lexer.TokenName(-2), "%error");
  EXPECT_EQ(lexer.TokenName(51), "Token Not Found");
  EXPECT_EQ(lexer.TokenName(99), "Token Not Found");
}

TEST(JSONText, RecoveryReportsTheTokensThatMayStartAValue) {
  SSLexStringConsumer consumer("[1,2,]", 1);
  jsonLexClass lexer(&consumer, JSONParserTables().LexTable.get());
  auto parser = SSYacc::Create<jsonYaccClass>(&lexer, JSONParserTables().YaccTable.get());
  std::vector<std::string> expected;
  parser->SetOnExpected([&](const TStringList& names) {
    for (int i = 0; i < names.Count(); ++i) expected.push_back(names[i]);
  });
  EXPECT_EQ(parser->Parse(), 1);
  EXPECT_TRUE(parser->ErrorOccurred());
  EXPECT_EQ(expected,
            (std::vector<std::string>{"null", "false", "true", "[", "{", "number", "string"}));
  EXPECT_EQ(parser->ErrorText(), "]");
  EXPECT_EQ(parser->ErrorOffset(), 5);
}

// The grammar's parser class over lexeme and element objects builds the same
// values as the document reader: both run the one set of reduce actions.
TEST(JSONText, ObjectParserBuildsTheReadersValue) {
  const std::string text =
      R"({"a":[1,2.5e+3,{"b":null}],"c":"x\u00E9\n","d":{},"e":[],"f":[true,false]})";
  SSLexStringConsumer consumer(text, 1);
  jsonLexClass lexer(&consumer, JSONParserTables().LexTable.get());
  auto parser = SSYacc::Create<jsonYaccClass>(&lexer, JSONParserTables().YaccTable.get());
  ASSERT_EQ(parser->Parse(), 0);
  ASSERT_NE(parser->ResultValue(), nullptr);
  EXPECT_EQ(parser->ResultValue()->AsCompactJSON(), JSONTextFromString(text)->AsCompactJSON());
  EXPECT_EQ(TJSONText::Create(parser->ResultValue())->GetString(".c"), "x\xc3\xa9\n");
  EXPECT_EQ(TJSONText::Create(parser->ResultValue())->AsCompactJSON().substr(0, 27),
            R"({"a":[1,2.5e+3,{"b":null}],)");
}

}  // namespace
}  // namespace kx
