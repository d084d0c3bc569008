// New header and trailer segments of the translator, with the identity and
// control IDs of the real registrar.
#include <gtest/gtest.h>

#include "../hl7/HL7Oracle.h"
#include "RegistrarFixture.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7MsgTranslator.h"

namespace kx::test {
namespace {

using THL7TranslatorHeaders = TRegistrarFixture;

std::shared_ptr<THL7_Message> Parse(const std::string& text) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(text);
  return message;
}

TEST_F(THL7TranslatorHeaders, NewHeadersAndTrailersCarryTheirDefaults) {
  StartDefaultFramework();
  auto message = THL7_Message::Create();
  THL7MsgTranslator translator(message);
  const int32_t msh = translator.AddSegment("MSH", THL7Version::vNone, false);
  const int32_t fts = translator.AddSegment("FTS", THL7Version::vNone, false);
  auto header = translator.SegmentAt(msh);
  EXPECT_EQ(header->ReadValue(10, 0, 0, 0), "P");

  EXPECT_FALSE(header->ReadValue(9, 0, 0, 0).empty());  // MSH-10, a new control ID
  EXPECT_EQ(header->ReadValue(2, 0, 1, 0), GetHL7Registrar()->ApplicationHD()->GetNameSpaceID());
  EXPECT_EQ(translator.SegmentAt(fts)->ReadValue(1, 0, 0, 0), "1");
  EXPECT_EQ(translator.SegmentAt(fts)->ReadValue(2, 0, 0, 0).rfind("Powered by ", 0), 0u);
  const std::string encoded = message->GetHL7MessageString();
  EXPECT_EQ(OracleField(encoded, "MSH", 12, 0), "2.3.1^AUS&&ISO^AS4700.2&&L");
  EXPECT_EQ(OracleField(encoded, "MSH", 17, 0), "AUS");
  EXPECT_EQ(OracleField(encoded, "MSH", 2, 0), "^~\\&");

  auto old = THL7_Message::Create();
  THL7MsgTranslator oldTranslator(old);
  auto oldHeader =
      oldTranslator.SegmentAt(oldTranslator.AddSegment("MSH", THL7Version::v21, false));
  EXPECT_EQ(oldHeader->ReadValue(11, 0, 0, 0), "2.1");
  EXPECT_EQ(oldHeader->ReadValue(11, 0, 2, 0), "");
  EXPECT_EQ(oldHeader->ReadValue(16, 0, 0, 0), "");
}

TEST_F(THL7TranslatorHeaders, FirstMessageOfAnEmptyBatchGoesBeforeTheTrailer) {
  StartDefaultFramework();
  auto message = Parse("FHS|^~\\&|A\rBHS|^~\\&|A\rBTS|0\rFTS|1\r");
  THL7MsgTranslator translator(message);
  translator.SetIndividualMessages(true);
  EXPECT_EQ(translator.AddSegment("MSH", THL7Version::v231, false), 0);
  EXPECT_EQ(translator.GetMessageIndex(), 0);
  EXPECT_EQ(message->SegmentName(2), "MSH");
  EXPECT_EQ(message->SegmentName(3), "BTS");
  EXPECT_EQ(translator.AddSegment("PID", THL7Version::v231, false), 1);
  EXPECT_EQ(message->SegmentName(3), "PID");
}

}  // namespace
}  // namespace kx::test
