// The composites of pharmacy and attribute fields: RXO-8's deliver-to
// location with its facility and address nested inside components 4 and 9,
// and the attribute flag of SMA.
#include <gtest/gtest.h>

#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7Decoder.h"

namespace kx {
namespace {

THL7MessageSegmentPtr SegmentOf(const std::string& text) {
  auto message = THL7_Message::Create();
  message->SetHL7SegmentString(message->AddSegment(text.substr(0, 3)), text);
  return HL7SegmentAt(message, 0);
}

TEST(HL7OrderComposites, DeliverToLocationReadsItsPartsAndKeepsThemWhenTheAddressIsWritten) {
  const auto segment = SegmentOf("RXO||||||||W1^12^B^HOSP&1.2.3&ISO^^^Main^3");
  const auto location = HL7DataTypeAt<IHL7CM_RXO8>(segment, 8);
  EXPECT_EQ(location->GetPointOfCare(), "W1");
  EXPECT_EQ(location->GetRoom(), "12");
  EXPECT_EQ(location->GetBed(), "B");
  EXPECT_EQ(location->GetFacility()->GetNameSpaceID(), "HOSP");
  EXPECT_EQ(location->GetFacility()->GetUniversalID(), "1.2.3");
  EXPECT_EQ(location->GetFacility()->GetUniversalIDType(), "ISO");
  EXPECT_EQ(location->GetBuilding(), "Main");
  EXPECT_EQ(location->GetFloor(), "3");

  const IHL7XADPtr address = TextToXAD("1 Main St^^Town^QLD^4000");
  location->SetAddress(address);
  EXPECT_EQ(location->GetPointOfCare(), "W1");
  EXPECT_EQ(location->GetFacility()->GetNameSpaceID(), "HOSP");
  EXPECT_EQ(location->GetBuilding(), "Main");
  EXPECT_EQ(location->GetAddress()->GetCity(), "Town");
  EXPECT_EQ(segment->ReadValue(8, 1, 1, 0), "W1");
}

TEST(HL7OrderComposites, AttributeFlagsAreStoredAsTAndOnlyTReadsTrue) {
  const auto segment = SegmentOf("ZXX|A^^^^^Y");
  const auto sma = HL7DataTypeAt<IHL7SMA>(segment, 1);
  EXPECT_FALSE(sma->GetMandatory());
  sma->SetMandatory(true);
  EXPECT_EQ(segment->ReadValue(1, 1, 6, 0), "T");
  EXPECT_TRUE(sma->GetMandatory());
  sma->SetMandatory(false);
  EXPECT_EQ(segment->ReadValue(1, 1, 6, 0), "F");
}

TEST(HL7OrderComposites, ReferencePointersAndEncapsulatedDataConvertThroughTheirDecoders) {
  const IHL7RPPtr empty = TextToRP("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetPointer(), "");
  EXPECT_EQ(RPToText(TextToRP("doc-1^APP^TEXT")), "doc-1^APP^TEXT");
  EXPECT_EQ(EDToText(TextToED("APP^TEXT^^A^hello")), "APP^TEXT^^A^hello");
  auto ed = TkxInterfacedObject::Create<TEDDecoder>("^^^^a~^^^^b");
  EXPECT_EQ(ed->GetCount(), 2);
  ed->Swap(0, 1);
  EXPECT_EQ(ed->GetasText(), "^^^^b~^^^^a");
}

}  // namespace
}  // namespace kx
