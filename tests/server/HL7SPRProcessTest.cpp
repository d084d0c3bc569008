// The stored-procedure request and the reading of its reply's RDT rows.
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "server/HL7SPRProcess.h"

namespace kx::test {
namespace {

TEST(HL7SPRProcessTest, TheRequestCarriesTheProcedureAndItsParametersInOrder) {
  auto request = THL7SPRProcess::CreateDefault();
  request->StartRequest("Z01", "IPOSTCODE", "GetLocation");
  request->AddParameter("Country", "AUS");
  request->AddParameter("Postal_Code", "3000|^&~\\");
  request->AddParameter("TheState", "");
  const std::string text = request->RequestText();
  const size_t spr = text.find("\rSPR|");
  ASSERT_NE(spr, std::string::npos) << text;
  EXPECT_EQ(text.substr(spr + 1, text.find('\r', spr + 1) - spr - 1),
            "SPR|IPOSTCODE||GetLocation^^L|Country^AUS~Postal_Code^3000\\F\\\\S\\\\T\\\\R\\\\E\\~"
            "TheState");
  EXPECT_EQ(text.rfind("MSH|^~\\&|", 0), 0u);
  EXPECT_NE(text.find("|SPQ^Z01"), std::string::npos);
}

TEST(HL7SPRProcessTest, RowsOfTheReplyAreReadByNumber) {
  auto reply = THL7SPRProcess::CreateDefault();
  reply->SetReplyText(
      "MSH|^~\\&|||||||TBR^R08\rMSA|AA\rRDT|Melbourne|VIC\rRDT|Carlton|VIC\rDSC|x\r");
  EXPECT_EQ(reply->GetRDT(0).Column(0), "Melbourne");
  EXPECT_EQ(reply->GetRDT(1).Column(0), "Carlton");
  EXPECT_EQ(reply->GetRDT(1).Column(1), "VIC");
  EXPECT_EQ(reply->GetRDT(1).Column(7), "");
  try {
    (void)reply->GetRDT(2);
    ADD_FAILURE() << "the DSC segment is no RDT row";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("Requested segment is not a RDT segment"), std::string::npos);
  }
  reply->SetReplyText("MSH|^~\\&|||||||ACK\rMSA|AE|x\r");
  try {
    (void)reply->GetRDT(0);
    ADD_FAILURE() << "an answer without rows";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("No RDT segments in Message"), std::string::npos);
  }
}

}  // namespace
}  // namespace kx::test
