// A received message loses the server's own signature marks, and only those.
#include <gtest/gtest.h>

#include <string>

#include "hl7/HL7ComboBase.h"
#include "hl7/HL7ReceivedState.h"

namespace kx {
namespace {

std::string Fields(int32_t count, const std::string& tail) {
  return std::string(static_cast<size_t>(count), '|') + tail;
}

TEST(HL7ReceivedStateTest, SignatureMarksOfTheSenderAreStripped) {
  const std::string received =
      "MSH|^~\\&|LAB|LABFAC|||20240102||ORU^R01|C1|P|2.3.1\r"
      "ORC|RE" +
      Fields(49, "-1|OK") + "\r" + "OBR|1" + Fields(49, "-1~1") + "\r" + "OBX|1|ST|X^Y||fifty" +
      Fields(46, "kept") + "\r" + "OBR|2|P2\r";
  THL7ComboBase combo;
  combo.SetHL7MessageString(received);
  IHL7Message& message = *combo.HL7Message().BoundMessage();
  EXPECT_EQ(StripReceivedSignatureState(message), 3);
  EXPECT_EQ(combo.GetHL7MessageString(),
            "MSH|^~\\&|LAB|LABFAC|||20240102||ORU^R01|C1|P|2.3.1\r"
            "ORC|RE\r"
            "OBR|1\r"
            "OBX|1|ST|X^Y||fifty" +
                Fields(46, "kept") + "\r" + "OBR|2|P2\r");
  EXPECT_EQ(StripReceivedSignatureState(message), 0) << "nothing left to strip";
}

}  // namespace
}  // namespace kx
