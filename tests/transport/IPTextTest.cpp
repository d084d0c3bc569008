#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "transport/IPText.h"

namespace kx {
namespace {

TEST(IPTextTest, ValidAddressGivesTwelveDigitsAndItsNumbers) {
  EXPECT_TRUE(IsValidIPText("192.168.0.1"));
  EXPECT_EQ(IPTextTo12Digits("10.1.20.3"), "010001020003");
  EXPECT_EQ(IPOctet("192.168.0.1", 1), 192);
  EXPECT_EQ(IPOctet("192.168.0.1", 2), 168);
  EXPECT_EQ(IPOctet("192.168.0.1", 3), 0);
  EXPECT_EQ(IPOctet("192.168.0.1", 4), 1);
  EXPECT_EQ(IPOctet("192.168.0.1", 5), 0);
  EXPECT_TRUE(IsValidIPText("0.0.0.0"));
  EXPECT_TRUE(IsValidIPText("255.255.255.255"));
}

TEST(IPTextTest, InvalidAddressesAreRefusedWithTheirReason) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  const TCase cases[] = {
      {"192.168.00.1", "Leading zero not allowed. IPAddressString[192.168.00.1]"},
      {"192.168.1", "Must include exactly 3 dots! [192.168.1]"},
      {"1.2.3.1234", "IPAddress must include 4 pieces of length 1..3. IPAddressString[1.2.3.1234]"},
      {"1..3.4", "IPAddress must include 4 pieces of length 1..3. IPAddressString[1..3.4]"},
      {"256.1.1.1", "Triplets must be of range 0..255  IPAddressString[256.1.1.1]"},
      {"1.a.3.4", "IP Address contains illegal symbols. IPAddressString[1.a.3.4]"},
      {"1111.2222.3333.4", "Illegal length for IPString![1111.2222.3333.4(16)]"},
  };
  for (const TCase& c : cases) {
    EXPECT_FALSE(IsValidIPText(c.Text)) << c.Text;
    try {
      ValidateIPText(c.Text);
      ADD_FAILURE() << c.Text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind(c.Message, 0), 0u) << e.Message();
    }
  }
  EXPECT_THROW(Check12Digits("12345", "shown"), EAssertionFailed);
}

TEST(IPTextTest, PieceHelpers) {
  EXPECT_EQ(NthPiece("a.b..d", 3, '.'), "");
  EXPECT_EQ(NthPiece("a.b..d", 4, '.'), "d");
  EXPECT_EQ(NthPiece("a.b", 3, '.'), "");
  EXPECT_EQ(CountChar("1.2.3", '.'), 2);
  EXPECT_EQ(RemoveChars("1.2-3", ".-"), "123");
  EXPECT_TRUE(OnlyDigits(""));
  EXPECT_FALSE(OnlyDigits("12a"));
}

}  // namespace
}  // namespace kx
