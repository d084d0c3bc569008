// RADIX armour: layout, round trips, the checksum against gpg's, and the
// blocks the reader refuses.
#include <gtest/gtest.h>

#include "OutsidePeers.h"
#include "platform/Exception.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "transport/Radix.h"

namespace kx {
namespace {

using test::CRLFLines;

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(Radix, PayloadsRoundTripWithAndWithoutComment) {
  const std::string payloads[] = {"a",
                                  "ab",
                                  "abc",
                                  std::string(48, 'x'),
                                  std::string(49, 'y'),
                                  AllBytes(),
                                  std::string(5000, '\0') + "end"};
  for (const auto& payload : payloads) {
    for (const char* comment : {"", "Version: 1"}) {
      SCOPED_TRACE(std::to_string(payload.size()) + " bytes, comment '" + comment + "'");
      const std::string block = RadixEncodeString(payload, comment);
      EXPECT_EQ(RadixDeArmourString(block), payload);
      // Surrounding text and bare LF line ends do not matter.
      std::string lf = block;
      for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
      EXPECT_EQ(RadixDeArmourString("before\n" + lf + "after\n"), payload);
    }
  }
  EXPECT_EQ(RadixEncodeString("", "comment"), "");
}

TEST(Radix, BodyLinesHoldSixtyFourCharacters) {
  const auto one = CRLFLines(RadixEncodeString(std::string(48, 'x'), ""));
  ASSERT_EQ(one.size(), 6u);  // begin, blank, body, checksum, end, final empty line
  EXPECT_EQ(one[0], "-----BEGIN RADIX ENCODED MESSAGE-----");
  EXPECT_EQ(one[1], "");
  EXPECT_EQ(one[2].size(), 64u);
  EXPECT_EQ(one[3].size(), 5u);
  EXPECT_EQ(one[3][0], '=');
  EXPECT_EQ(one[4], "-----END RADIX ENCODED MESSAGE-----");
  const auto two = CRLFLines(RadixEncodeString(std::string(49, 'x'), "note"));
  ASSERT_EQ(two.size(), 8u);
  EXPECT_EQ(two[1], "note");
  EXPECT_EQ(two[4].size(), 4u);
  EXPECT_EQ(two[4].substr(2), "==");
}

TEST(Radix, ChecksumLineEqualsThatOfGpg) {
  test::TTempFolder home;
  for (const std::string& payload :
       {std::string("hello world"), AllBytes(), std::string(1000, 'q')}) {
    test::TProcessOptions options;
    options.Input = payload;
    const std::string armour = test::CheckedOutput(
        {"gpg", "--homedir", home.Path(), "--batch", "--quiet", "--enarmor"}, options);
    const size_t at = armour.find("\n=");
    ASSERT_NE(at, std::string::npos) << armour;
    const std::string gpgChecksum = armour.substr(at + 1, 5);
    const auto lines = CRLFLines(RadixEncodeString(payload, ""));
    EXPECT_EQ(lines[lines.size() - 3], gpgChecksum);
  }
}

TEST(Radix, ADamagedBlockIsRefused) {
  const std::string block = RadixEncodeString("The quick brown fox jumps over the lazy dog", "");
  std::string changed = block;
  const size_t body = changed.find("\r\n\r\n") + 4;
  changed[body + 5] = changed[body + 5] == 'A' ? 'B' : 'A';
  try {
    RadixDeArmourString(changed);
    FAIL() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid RADIX encoded Message");
  }
  // Defects other than the checksum give an empty text, without an error.
  const std::string withoutChecksum =
      block.substr(0, block.find("\r\n=")) + "\r\n" + block.substr(block.find("-----END"));
  std::string notBase64 = block;
  notBase64[body + 3] = '*';
  const std::string otherBegin =
      "-----BEGIN RADIX ENCODED THING-----" + block.substr(block.find("\r\n"));
  std::string shortChecksum = block;
  shortChecksum.erase(shortChecksum.find("\r\n=") + 4, 1);
  for (const auto& text :
       {withoutChecksum, notBase64, otherBegin, shortChecksum, std::string("no block at all")}) {
    EXPECT_EQ(RadixDeArmourString(text), "") << text;
  }
}

}  // namespace
}  // namespace kx
