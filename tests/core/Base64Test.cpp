#include "core/digests/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PatternBytes.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx::base64_test {

// Every length from 0 to 70 (all three tail cases, several groups) plus a large
// block, each compared with coreutils' base64 on the same bytes.
TEST(Base64Test, EncodingMatchesCoreutils) {
  test::TTempFolder folder;
  std::vector<std::string> samples;
  for (size_t length = 0; length <= 70; ++length) samples.push_back(test::PatternBytes(length, 11));
  samples.push_back(test::PatternBytes(100000, 5));
  samples.push_back(std::string("\0\0\0\xFF\xFE", 5));
  for (size_t i = 0; i < samples.size(); ++i) {
    const std::string file = folder.File("sample" + std::to_string(i));
    test::WriteFileBytes(file, samples[i]);
    const std::string expected = test::CheckedOutput({"base64", "-w0", file});
    const std::string encoded = Base64EncodeString(samples[i]);
    ASSERT_EQ(encoded, expected) << "length " << samples[i].size();
    EXPECT_EQ(Base64DecodeToString(encoded), samples[i]) << "length " << samples[i].size();
  }
}

TEST(Base64Test, EntryPointsAgree) {
  const std::string text = "Kestrin\0bytes\xFF";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const std::string expected = Base64Encode(text);
  EXPECT_EQ(Base64EncodeBytes(bytes), expected);
  EXPECT_EQ(Base64EncodeBuffer(text.data(), static_cast<std::ptrdiff_t>(text.size())), expected);
  EXPECT_EQ(BytesToBase64(bytes), expected);
  EXPECT_EQ(StringToBase64(text), expected);
  EXPECT_EQ(Base64ToBytes(expected), bytes);
  EXPECT_EQ(Base64DecodeToBytes(expected), bytes);
  EXPECT_EQ(Base64ToString(expected), text);
  EXPECT_EQ(Base64DecodeString(expected), text);
}

TEST(Base64Test, SmallCases) {
  EXPECT_EQ(Base64EncodeString("abc"), "YWJj");
  EXPECT_EQ(Base64EncodeString("ab"), "YWI=");
  EXPECT_EQ(Base64EncodeString("a"), "YQ==");
  EXPECT_EQ(Base64EncodeString(""), "");
  EXPECT_EQ(Base64Encode("abc", 0), "");
  EXPECT_EQ(Base64Encode("abc", -1), "");
  EXPECT_EQ(Base64DecodedLength("YQ=="), 1);
  EXPECT_EQ(Base64DecodedLength("YWI="), 2);
  EXPECT_EQ(Base64DecodedLength("YWJj"), 3);
  EXPECT_EQ(Base64DecodedLength(""), 0);
  EXPECT_EQ(Base64DecodeToString(""), "");
}

// Damaged input must never decode into other bytes without a word.
TEST(Base64Test, MalformedTextIsRefused) {
  struct TCase {
    const char* Text;
    const char* Error;
  };
  const TCase cases[] = {
      {"YWJjZ", "bad base64 length"},
      {"YWJ", "bad base64 length"},
      {"YW\nj", "invalid base64 character at position 3"},
      {"YW*j", "invalid base64 character at position 3"},
      {"YW=j", "invalid base64 character at position 3"},
      {"=WJj", "invalid base64 character at position 1"},
      {"YWJjYQ=A", "invalid base64 character at position 7"},
      {"YW J", "invalid base64 character at position 3"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(test::MessageOf<Exception>([&] { Base64DecodeToString(c.Text); }), c.Error) << c.Text;
  }
}

TEST(Base64Test, DecodeBufferNeedsTheExactLength) {
  char buffer[4] = {};
  EXPECT_THROW(
      {
        try {
          Base64DecodeBuffer("YWJj", buffer, 4);
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "base64 decode length mismatch");
          throw;
        }
      },
      Exception);
  Base64DecodeBuffer("YWJj", buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(Base64Test, Streams) {
  TMemoryStream empty;
  EXPECT_EQ(StreamToBase64(empty), "");
  TMemoryStream stream;
  stream.WriteBuffer(std::string_view("hello"));
  stream.SetPosition(0);
  EXPECT_EQ(StreamToBase64(stream), "aGVsbG8=");
  // The whole size is read from the position: a stream not at its start fails.
  stream.SetPosition(2);
  EXPECT_THROW(StreamToBase64(stream), EReadError);

  TMemoryStream target;
  target.WriteBuffer(std::string_view(">>"));
  Base64ToStream("aGVsbG8=", target);
  EXPECT_EQ(target.DataString(), ">>hello");
}

TEST(Base64Test, HexConversions) {
  EXPECT_EQ(StringToHex(std::string("\x0A\xFF", 2)), "0AFF");
  EXPECT_EQ(StringToHex(""), "");
  EXPECT_EQ(CardinalToHex(255), "000000FF");
  EXPECT_EQ(CardinalToHex(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(HexToInt("1fZ9"), 31u);
  EXPECT_EQ(HexToInt(""), 0u);
  EXPECT_EQ(HexToInt("aBcD"), 0xABCDu);
  EXPECT_EQ(HexToInt("123456789"), 0x23456789u);  // only the low 32 bits stay
  EXPECT_EQ(HexToInt("G1"), 0u);
}

}  // namespace kx::base64_test
