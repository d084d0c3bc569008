#include <gtest/gtest.h>

#include "core/text/StringBuffer.h"
#include "json/JSONStream.h"
#include "json/JSONText.h"
#include "support/Exceptions.h"

namespace kx::jsonstream {
namespace {

TEST(JSONStreamEncoder, MembersValuesAndNesting) {
  TJSONEncoder encoder;
  encoder.BeginObject();
  encoder.WriteString("a", "x");
  encoder.WriteString("b", "y");
  encoder.EndObject();
  EXPECT_EQ(encoder.GetText(), R"({"a":"x", "b":"y"})");

  encoder.Clear();
  encoder.BeginObject();
  encoder.WriteInteger("id", -9223372036854775807LL - 1);
  encoder.WriteKeyOpen("inner");
  encoder.BeginObject();  // follows the colon directly
  encoder.WriteFloat("f", 0.1);
  encoder.WriteFloat("big", 1e20);
  encoder.WriteBoolean("t", true);
  encoder.EndObject();
  encoder.WriteKey("list", false);
  encoder.BeginArray();
  encoder.WriteValue("one");
  encoder.WriteValue("");  // an empty text writes nothing but counts as a value
  encoder.WriteString("", "three");
  encoder.NextValue();
  encoder.Buffer().Append("{\"raw\":1}");
  encoder.EndArray();
  encoder.EndObject();
  EXPECT_EQ(
      encoder.GetText(),
      R"({"id":-9223372036854775808, "inner":{"f":0.1, "big":1E20, "t":true}, "list":["one", , "three", {"raw":1}]})");
  EXPECT_EQ(encoder.Level(), 0);
}

TEST(JSONStreamEncoder, ChildWritesIntoTheParentsBuffer) {
  TJSONEncoder parent;
  parent.BeginArray();
  {
    TJSONEncoder child(&parent);
    child.BeginObject();
    child.WriteString("k", "v");
    child.EndObject();
  }
  parent.NextValue();
  parent.EndArray();
  EXPECT_EQ(parent.GetText(), R"([{"k":"v"}])");
}

TEST(JSONStreamEncoder, EscapingKeepsTheOutputValidUtf8) {
  struct TCase {
    std::string Text;
    std::string Escaped;
  };
  const TCase cases[] = {
      {"plain text", "plain text"},
      {"q\"b\\s/", R"(q\"b\\s/)"},
      {"\t\x01\x1f\b\f\n\r", R"(\t\u0001\u001f\b\f\n\r)"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"caf\xe9", R"(caf\u00e9)"},
  };
  for (const auto& c : cases) {
    TStringBuffer buffer(16, 16);
    JSONEscape(c.Text, buffer);
    EXPECT_EQ(buffer.CopyText(), c.Escaped);
  }
  // What the encoder writes, the JSON reader reads back unchanged.
  TJSONEncoder encoder;
  encoder.BeginObject();
  encoder.WriteString("k\xc3\xa9y", "v\t\"\xf0\x9f\x98\x80\"");
  encoder.EndObject();
  EXPECT_EQ(JSONTextFromString(encoder.GetText())->GetString(".k\xc3\xa9y"),
            "v\t\"\xf0\x9f\x98\x80\"");
}

TEST(JSONStreamDecoder, Tokens) {
  struct TCase {
    const char* Text;
    std::vector<std::pair<int, std::string>> Tokens;
  };
  const TCase cases[] = {
      {"1.5e3 -7 2E+2", {{jtkNumber, "1.5e3"}, {jtkInteger, "-7"}, {jtkNumber, "2E+2"}}},
      {"{ } [ ] , :",
       {{jtkBeginObject, ""},
        {jtkEndObject, ""},
        {jtkBeginArray, ""},
        {jtkEndArray, ""},
        {jtkComma, ""},
        {jtkColon, ""}}},
      {"nul True x9", {{jtkWord, "nul"}, {jtkWord, "True"}, {jtkWord, "x9"}}},
      {"\"\\u0041\\u00e9\\u0100\\ud83d\\ude00\\ud800\"",
       {{jtkString, "A\xc3\xa9\xc4\x80\xf0\x9f\x98\x80\xef\xbf\xbd"}}},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", {{jtkString, "\"\\/\b\f\n\r\t"}}},
      {"? 1", {{jtkNone, ""}, {jtkInteger, "1"}}},
  };
  for (const auto& c : cases) {
    TJSONDecoder decoder;
    decoder.SetText(c.Text);
    std::vector<std::pair<int, std::string>> tokens;
    for (size_t i = 0; i < c.Tokens.size(); ++i) {
      decoder.NextToken();
      tokens.emplace_back(decoder.TokenKind(), decoder.TokenText());
    }
    EXPECT_EQ(tokens, c.Tokens) << c.Text;
    decoder.NextToken();
    EXPECT_EQ(decoder.TokenKind(), jtkNone) << c.Text;
  }
}

TEST(JSONStreamDecoder, MalformedStrings) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  const TCase cases[] = {
      {"\"open", "bad JSON string, \" expected"},
      {"\"ends in escape\\", "bad JSON string, \" expected"},
      {"\"\\u12G4\"", "bad JSON unicode in string."},
      {"\"\\u12\"", "bad JSON unicode in string."},
      {"\"\\x\"", "bad JSON string."},
  };
  for (const auto& c : cases) {
    TJSONDecoder decoder;
    decoder.SetText(c.Text);
    ASSERT_EQ(test::MessageOf<Exception>([&] { decoder.NextToken(); }), c.Message) << c.Text;
  }
}

TEST(JSONStreamDecoder, ReadsARequestBody) {
  TJSONDecoder decoder;
  decoder.SetText(R"({"name": "Smith", "count": 12, "tags": ["a", "b"], "note": "x"})");
  decoder.ExpectBeginObject();
  std::string name, value;
  decoder.ReadString(name, value);
  EXPECT_EQ(name, "name");
  EXPECT_EQ(value, "Smith");
  EXPECT_FALSE(decoder.AtEnd());  // passes the comma
  int64_t count = 0;
  decoder.ReadInteger(name, count);
  EXPECT_EQ(name, "count");
  EXPECT_EQ(count, 12);
  EXPECT_FALSE(decoder.AtEnd());
  EXPECT_EQ(decoder.ReadKey(), "tags");
  decoder.ExpectBeginArray();
  std::vector<std::string> tags;
  do {
    decoder.ReadString(name, value);
    tags.push_back(value);
  } while (!decoder.AtEnd());
  EXPECT_EQ(tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(decoder.Expect(jtkEndArray), "");
  EXPECT_FALSE(decoder.AtEnd());
  EXPECT_EQ(decoder.ReadKey(), "note");
  EXPECT_EQ(decoder.Expect(jtkString), "x");
  EXPECT_TRUE(decoder.AtEnd());
  decoder.ExpectEndObject();
  EXPECT_TRUE(decoder.AtEnd());
  ASSERT_EQ(test::MessageOf<Exception>([&] { decoder.ExpectBeginObject(); }), "JSON bad token.");
}

TEST(JSONStreamDecoder, IntegersAre32Bits) {
  struct TCase {
    const char* Text;
    bool Fits;
  };
  const TCase cases[] = {
      {"2147483647", true}, {"-2147483648", true}, {"4294967296", false}, {"2147483648", false}};
  for (const auto& c : cases) {
    TJSONDecoder decoder;
    decoder.SetText(c.Text);
    std::string name;
    int64_t value = 0;
    if (c.Fits) {
      decoder.ReadInteger(name, value);
      EXPECT_EQ(std::to_string(value), c.Text);
      EXPECT_EQ(name, "");
    } else {
      ASSERT_EQ(test::MessageOf<Exception>([&] { decoder.ReadInteger(name, value); }),
                "JSON integer conversion error.")
          << c.Text;
    }
  }
  TJSONDecoder decoder;
  decoder.SetText("1.5");
  std::string name;
  int64_t value;
  EXPECT_THROW(decoder.ReadInteger(name, value), Exception);  // not an integer token
}

}  // namespace
}  // namespace kx::jsonstream
