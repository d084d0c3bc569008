#include <gtest/gtest.h>

#include <thread>

#include "json/JSONText.h"
#include "json/JSONValues.h"
#include "json/JSONWriter.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

IJSONValuePtr Example() {
  auto object = TJSONObject::Create();
  object->AddNumber("a", 1);
  auto b = object->AddArray("b");
  b->AddBoolean(true);
  b->Add(TJSONNull::Create());
  return object;
}

TEST(JSONWriter, FormattedLayoutLineForLine) {
  TStringList lines;
  lines.SetText(Example()->AsJSON());
  const std::vector<std::string> expected = {"{",      " \"a\": 1,", " \"b\": [", "  true,",
                                             "  null", " ]",         "}"};
  ASSERT_EQ(lines.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < lines.Count(); ++i)
    EXPECT_EQ(lines[i], expected[static_cast<size_t>(i)]) << "line " << i + 1;
  // Each line but the last ends with carriage return and line feed.
  EXPECT_EQ(Example()->AsJSON(), "{\r\n \"a\": 1,\r\n \"b\": [\r\n  true,\r\n  null\r\n ]\r\n}");
  EXPECT_EQ(Example()->AsCompactJSON(), R"({"a":1,"b":[true,null]})");
}

TEST(JSONWriter, EmptyContainersAndNilItems) {
  EXPECT_EQ(TJSONArray::Create()->AsCompactJSON(), "[]");
  EXPECT_EQ(TJSONObject::Create()->AsCompactJSON(), "{}");
  EXPECT_EQ(TJSONObject::Create()->AsJSON(), "{\r\n}");
  EXPECT_EQ(TJSONArray::Create()->AsJSON(), "[\r\n]");
  auto array = TJSONArray::Create();
  array->Add(nullptr);
  array->AddNumber(2);
  EXPECT_EQ(array->AsCompactJSON(), "[null,2]");
  auto nested = TJSONObject::Create();
  nested->AddObject("o");
  nested->AddArray("e");
  EXPECT_EQ(nested->AsJSON(), "{\r\n \"o\": {\r\n },\r\n \"e\": [\r\n ]\r\n}");
}

TEST(JSONWriter, StringEscapes) {
  struct TCase {
    std::string Text;
    std::string Written;
  };
  const TCase cases[] = {
      {"tab\there \x01", R"("tab\there \u0001")"},
      {"a/b", R"("a/b")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"\b\f\n\r\x0b\x1f", R"("\b\f\n\r\u000b\u001f")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},  // UTF-8 as is
      // Bytes that are not UTF-8 go out as their ISO 8859-1 characters, so the output stays UTF-8.
      {"caf\xe9", R"("caf\u00e9")"},
      {"\xc3", R"("\u00c3")"},
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},  // an encoded surrogate is no UTF-8
      {"\xc0\xaf", R"("\u00c0\u00af")"},            // nor is an overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(TJSONString::Create(c.Text)->AsCompactJSON(), c.Written);
}

TEST(JSONWriter, NumbersKeepTheirText) {
  EXPECT_EQ(JSONTextFromString("[1.50,1E05,-0,0.0]")->AsCompactJSON(), "[1.50,1E5,-0,0.0]");
  EXPECT_EQ(TJSONNumber::Create(0.5L)->AsCompactJSON(), "0.5");
  EXPECT_EQ(TJSONNumber::Create(3)->AsCompactJSON(), "3");
}

TEST(JSONWriter, SaveToStreamWritesTheFormattedText) {
  auto document = TJSONText::Create(Example());
  TStringStream stream;
  document->SaveToStream(stream);
  EXPECT_EQ(stream.DataString(), Example()->AsJSON());
  auto empty = TJSONText::CreateEmpty();
  TStringStream nothing;
  empty->SaveToStream(nothing);
  EXPECT_EQ(nothing.DataString(), "");
  EXPECT_EQ(empty->AsJSON(), "");
}

// A stream that takes only so many bytes.
class TShortStream : public TStream {
 public:
  explicit TShortStream(int64_t room) : FRoom(room) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    const int64_t taken = std::min(count, FRoom);
    FRoom -= taken;
    return taken;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }

 private:
  int64_t FRoom;
};

TEST(JSONWriter, ShortWritesRaise) {
  TShortStream stream(5);
  ASSERT_EQ(
      test::MessageOf<EStreamError>([&] { TJSONText::Create(Example())->SaveToStream(stream); }),
      "error writing string to stream");
  TJSONAnsiStreamEncoder encoder(stream, 1, ' ');
  ASSERT_EQ(test::MessageOf<Exception>([&] { encoder.Data(); }),
            "TJSONAnsiStreamEncoder.Data property not supported.");
  EXPECT_FALSE(encoder.HoldsText());
}

TEST(JSONWriter, EncoderStepAndPadCharacter) {
  TJSONStringEncoder encoder(2, '\t');
  Example()->WriteTo(encoder);
  EXPECT_TRUE(encoder.HoldsText());
  EXPECT_EQ(encoder.Data(),
            "{\r\n\t\t\"a\": 1,\r\n\t\t\"b\": [\r\n\t\t\t\ttrue,\r\n\t\t\t\tnull\r\n\t\t]\r\n}");
}

TEST(JSONWriter, CompactFlagIsPerThread) {
  const std::string formatted = Example()->AsJSON();
  SetJSONCompactFlag(true);
  std::string otherThread;
  std::thread([&] { otherThread = Example()->AsJSON(); }).join();
  const std::string here = Example()->AsJSON();
  SetJSONCompactFlag(false);
  EXPECT_EQ(otherThread, formatted);
  EXPECT_EQ(here, R"({"a":1,"b":[true,null]})");
  // AsCompactJSON restores the caller's flag.
  Example()->AsCompactJSON();
  EXPECT_FALSE(JSONCompactFlag());
}

}  // namespace
}  // namespace kx
