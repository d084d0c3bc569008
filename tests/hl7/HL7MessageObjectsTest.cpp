#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HL7Cursor.h"
#include "HL7Oracle.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7NullValues.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

const std::string kMessage =
    "MSH|^~\\&|LAB|NORTH|GP|SOUTH|20240316101500||ORU^R01|CTRL42|P|2.3.1\r"
    "PID|1||111^^^NORTH^MR||Citizen^Jane^Q||19700101|F\r"
    "OBR|1||ACC9|FBC^Full blood count^LN\r"
    "OBX|1|CE|HB^Haemoglobin^LN||ABN^Abnormal^L\r";

using test::ParsedMessage;

TEST(HL7MessageSegment, ReadsOnTheCodecNumbering) {
  auto message = ParsedMessage(kMessage);
  auto msh = HL7SegmentAt(message, 0);
  auto pid = HL7SegmentAt(message, 1);
  EXPECT_EQ(pid->ReadValue(8, 0, 0, 0), "F");  // PID-8
  EXPECT_EQ(pid->ReadValue(5, 0, 2, 0), "Jane");
  EXPECT_EQ(msh->ReadValue(9, 0, 0, 0), "CTRL42");  // stored field 9 is MSH-10
  EXPECT_EQ(pid->ReadValue(30, 0, 0, 0), "");
  EXPECT_EQ(pid->GetSegmentString(), "PID|1||111^^^NORTH^MR||Citizen^Jane^Q||19700101|F");
}

TEST(HL7MessageSegment, WritesAreEscapedAndTheOracleAgrees) {
  auto message = ParsedMessage(kMessage);
  auto pid = HL7SegmentAt(message, 1);
  pid->SetField(18);
  pid->SetValue("a^b", 0, 0);
  EXPECT_EQ(pid->ReadValue(18, 0, 0, 0), "a^b");
  const std::string encoded = message->GetHL7MessageString();
  EXPECT_NE(encoded.find("|a\\S\\b"), std::string::npos) << encoded;
  EXPECT_EQ(test::OracleField(encoded, "PID", 18, 0), "a\\S\\b");

  auto msh = HL7SegmentAt(message, 0);
  msh->SetField(1);
  msh->SetValue("#|x", 0, 0);
  msh->SetField(9);
  msh->SetValue("CTRL43", 0, 0);
  const std::string after = message->GetHL7MessageString();
  EXPECT_EQ(after.rfind("MSH|^~\\&|LAB|", 0), 0u) << after;
  EXPECT_EQ(test::OracleField(after, "MSH", 10, 0), "CTRL43");
}

TEST(HL7MessageSegment, EmptyWritesKeepTheValueUnlessReplacing) {
  auto message = ParsedMessage(kMessage);
  message->SetReplaceOnWrite(false);
  auto pid = HL7SegmentAt(message, 1);
  pid->SetField(8);
  pid->SetValue("", 0, 0);
  EXPECT_EQ(pid->ReadValue(8, 0, 0, 0), "F");
  {
    THL7ReplaceOnWriteScope replacing(*message, true);
    pid->SetField(8);
    pid->SetValue("", 0, 0);
  }
  EXPECT_FALSE(message->ReplaceOnWrite());
  EXPECT_EQ(pid->ReadValue(8, 0, 0, 0), "");
}

TEST(HL7MessageSegment, RepetitionAppliesToOneAccessOnly) {
  auto message = ParsedMessage("MSH|^~\\&|A\rPID|1||a~b~c\r");
  auto pid = HL7SegmentAt(message, 1);
  EXPECT_EQ(pid->ReadValue(3, 3, 0, 0), "c");
  EXPECT_EQ(pid->ReadValue(3, 0, 0, 0), "a");
  pid->SetField(3);
  EXPECT_EQ(pid->GetCount(), 3);
}

TEST(HL7MessageSegment, HeldSegmentFollowsItsOwnSegmentOrRaises) {
  auto message = ParsedMessage(kMessage);
  auto obr = HL7SegmentAt(message, 2);
  message->DeleteSegment(1);  // the PID in front of it
  EXPECT_EQ(obr->GetSegmentIndex(), 1);
  EXPECT_EQ(obr->ReadValue(3, 0, 0, 0), "ACC9");
  message->InsertSegment(0, "ZZZ");
  EXPECT_EQ(obr->ReadValue(3, 0, 0, 0), "ACC9");
  message->DeleteSegment(obr->GetSegmentIndex());
  // The OBX now sits where the OBR was: the held OBR must not read it.
  EXPECT_THROW(obr->ReadValue(3, 0, 0, 0), EHL7Exception);
}

TEST(HL7DataType, SegmentIndexOnlyOnSegments) {
  auto message = ParsedMessage(kMessage);
  auto pid = HL7SegmentAt(message, 1);
  THL7CX cx(pid.get());
  EXPECT_EQ(test::MessageOf<Exception>([&] { cx.SetSegmentIndex(3); }),
            "Should only be set on Segment Object");
}

TEST(HL7DataType, ComponentsOfAFieldAndSubComponentsWhenNested) {
  auto message = ParsedMessage(kMessage);
  auto pid = HL7SegmentAt(message, 1);
  IHL7CXPtr cx = HL7DataTypeAt<IHL7CX>(pid, 3);
  EXPECT_EQ(cx->GetIDNumber(), "111");
  EXPECT_EQ(cx->GetAssigningAuthority()->GetNameSpaceID(), "NORTH");
  EXPECT_EQ(cx->GetIdentifierTypeCode(), "MR");

  cx->GetAssigningAuthority()->SetUniversalID("1.2.36");
  cx->SetAssigningFacility(std::make_shared<TDefaultHD>("FAC", "", ""));
  EXPECT_EQ(pid->ReadValue(3, 0, 4, 1), "NORTH");
  EXPECT_EQ(pid->ReadValue(3, 0, 4, 2), "1.2.36");
  EXPECT_EQ(pid->ReadValue(3, 0, 6, 1), "FAC");
  EXPECT_EQ(test::OracleField(message->GetHL7MessageString(), "PID", 3, 4), "NORTH&1.2.36");

  IHL7XCNPtr xcn = HL7DataTypeAt<IHL7XCN>(pid, 20);
  xcn->SetFamilyName("Smith");
  xcn->GetFamilyNameEx()->SetOwnSurname("Own");
  xcn->GetNameContext()->SetIdentifier("CTX");
  EXPECT_EQ(pid->ReadValue(20, 0, 2, 1), "Smith");
  EXPECT_EQ(pid->ReadValue(20, 0, 2, 3), "Own");
  EXPECT_EQ(pid->ReadValue(20, 0, 16, 1), "CTX");
  EXPECT_EQ(pid->ReadValue(20, 0, 1, 0), "");
}

TEST(HL7DataType, AddressNestedInAComponentStaysInsideIt) {
  auto message = ParsedMessage("MSH|^~\\&|A\rRXO|1|||||||WARD^12^3\r");
  auto rxo = HL7SegmentAt(message, 1);
  IHL7CM_RXO8Ptr deliverTo = HL7DataTypeAt<IHL7CM_RXO8>(rxo, 8);
  IHL7XADPtr address = deliverTo->GetAddress();
  address->SetStreetAddress("1 Main St");
  address->SetCity("Brisbane");
  deliverTo->GetFacility()->SetNameSpaceID("NORTH");
  EXPECT_EQ(deliverTo->GetPointOfCare(), "WARD");
  EXPECT_EQ(rxo->ReadValue(8, 0, 9, 1), "1 Main St");
  EXPECT_EQ(rxo->ReadValue(8, 0, 9, 3), "Brisbane");
  EXPECT_EQ(address->GetStreetAddress(), "1 Main St");
  EXPECT_EQ(test::OracleField(message->GetHL7MessageString(), "RXO", 8, 0),
            "WARD^12^3^NORTH^^^^^1 Main St&&Brisbane");
}

TEST(HL7DataType, RepeatedCompositeIsOneObjectMovedBetweenRepetitions) {
  auto message = ParsedMessage("MSH|^~\\&|A\rPID|1||a^^^X~b^^^Y\r");
  auto pid = HL7SegmentAt(message, 1);
  IHL7CXPtr first = HL7DataTypeAt<IHL7CX>(pid, 3);
  IHL7CXPtr again = HL7DataTypeAt<IHL7CX>(pid, 3);
  EXPECT_EQ(first.get(), again.get());
  dynamic_cast<THL7MessageBase*>(first.get())->SetRepeat(2);
  EXPECT_EQ(first->GetIDNumber(), "b");
  EXPECT_EQ(first->GetAssigningAuthority()->GetNameSpaceID(), "Y");
}

TEST(HL7DataType, SubObjectOutlivesSegmentAndMessage) {
  IHL7CEPtr ce;
  {
    auto message = ParsedMessage(kMessage);
    ce = HL7DataTypeAt<IHL7CE>(HL7SegmentAt(message, 2), 4);
  }
  EXPECT_EQ(ce->GetText(), "Full blood count");
  ce->SetNameOfCodingSystem("L");
  EXPECT_EQ(ce->GetNameOfCodingSystem(), "L");
}

TEST(HL7DataType, CompositeSetterCopiesAndKeepsNothing) {
  auto message = ParsedMessage(kMessage);
  auto obx = HL7SegmentAt(message, 3);
  IHL7CEPtr value = HL7DataTypeAt<IHL7CE>(obx, 5);
  auto given = TkxInterfacedObject::Create<TDefaultCE>();
  given->SetIdentifier("NOR");
  given->SetText("Normal");
  given->SetNameOfCodingSystem("L");
  Supports<IHL7Assign>(value)->HL7Assign(given, false, THL7Version::vNone);
  given->SetIdentifier("CHANGED");
  EXPECT_EQ(obx->ReadValue(5, 0, 0, 0), "NOR");
  EXPECT_EQ(test::OracleField(message->GetHL7MessageString(), "OBX", 5, 2), "Normal");
}

TEST(HL7DataType, SpecialRules) {
  auto message = ParsedMessage("MSH|^~\\&|A\rPV1|1||||||DR1^Who^Doc^^^^^^^^9\rPID|1\r");
  message->SetReplaceOnWrite(false);  // the check digit is cleared all the same
  auto pv1 = HL7SegmentAt(message, 1);
  IHL7XCNPtr doctor = HL7DataTypeAt<IHL7XCN>(pv1, 7);
  doctor->SetIdentifierCheckDigit("upin");
  EXPECT_EQ(pv1->ReadValue(7, 0, 13, 0), "upin");
  EXPECT_EQ(pv1->ReadValue(7, 0, 11, 0), "");
  EXPECT_FALSE(message->ReplaceOnWrite());
  doctor->SetIdentifierCheckDigit("7");
  EXPECT_EQ(pv1->ReadValue(7, 0, 11, 0), "7");

  auto other = ParsedMessage("MSH|^~\\&|A\rPV1|1||||||DR1^^^^^^^^^^UPIN\r");
  IHL7XCNPtr fallback = HL7DataTypeAt<IHL7XCN>(HL7SegmentAt(other, 1), 7);
  EXPECT_EQ(fallback->GetIdentifierTypeCode(), "UPIN");

  auto pid = HL7SegmentAt(message, 2);
  IHL7XTNPtr phone = HL7DataTypeAt<IHL7XTN>(pid, 13);
  phone->SetFullNumber("(07) 3555-1234");
  phone->SetPhoneNumber("(07) 3555-1234");
  EXPECT_EQ(pid->ReadValue(13, 0, 7, 0), "0735551234");
  EXPECT_EQ(phone->GetFullNumber(), "(07) 3555-1234");
}

TEST(HL7DataType, CompositeCountRunsToTheLastNonEmptyComponent) {
  auto message = ParsedMessage("MSH|^~\\&|A\rIN1|1|||||||||||||x^^^y\rIN1|2|||||||||||||a^b^^d\r");
  IHL7CMPtr gap = HL7DataTypeAt<IHL7CM>(HL7SegmentAt(message, 1), 14);
  IHL7CMPtr three = HL7DataTypeAt<IHL7CM>(HL7SegmentAt(message, 2), 14);
  EXPECT_EQ(gap->getcomponentcount(), 4);
  EXPECT_EQ(three->getcomponentcount(), 4);
  EXPECT_EQ(three->getcomponent(3), "d");

  auto target = ParsedMessage("MSH|^~\\&|A\rIN1|1\r");
  auto in1 = HL7SegmentAt(target, 1);
  HL7AssignCM(gap, HL7DataTypeAt<IHL7CM>(in1, 14));
  EXPECT_EQ(in1->ReadValue(14, 0, 1, 0), "x");
  EXPECT_EQ(in1->ReadValue(14, 0, 4, 0), "y");
  EXPECT_EQ(test::OracleField(target->GetHL7MessageString(), "IN1", 14, 0), "x^^^y");
}

TEST(HL7NullType, AnswersEveryInterfaceEmptyAndIgnoresWrites) {
  std::shared_ptr<TNullHl7Type> null = HL7NullObject();
  IHL7XCNPtr xcn = null;
  xcn->SetFamilyName("x");
  xcn->SetIDNumber("x");
  xcn->SetIdentifierCheckDigit("x");
  EXPECT_EQ(xcn->GetFamilyName(), "");
  EXPECT_EQ(xcn->GetIDNumber(), "");
  EXPECT_EQ(xcn->GetIdentifierCheckDigit(), "");
  IHL7HDPtr hd = null;
  EXPECT_EQ(xcn->GetAssigningAuthority().get(), hd.get());
  EXPECT_EQ(xcn->GetFamilyNameEx()->GetSurname(), "");
  EXPECT_EQ(xcn->GetNameValidityRange()->GetRangeStartDate(), "");
  IHL7CXPtr cx = null;
  cx->SetCheckDigit("1");
  EXPECT_EQ(cx->GetCheckDigit(), "");
  EXPECT_EQ(HL7NullCE().get(), static_cast<IHL7CE*>(null.get()));
}

TEST(HL7Defaults, TelecomPresets) {
  auto mobile = HL7TelecomPreset(TXTNType::xtHomeMobile);
  EXPECT_EQ(mobile->GetTelecommunicationUseCode(), "PRN");
  EXPECT_EQ(mobile->GetTelecommunicationEquipmentType(), "CP");
  EXPECT_EQ(mobile->GetCountryCode(), "61");
  EXPECT_EQ(mobile->GetAreaCode(), "04");
  EXPECT_TRUE(XTNIsOfKind(mobile, TXTNType::xtHomeMobile));
  EXPECT_FALSE(XTNIsOfKind(mobile, TXTNType::xtWorkMobile));
  EXPECT_TRUE(XTNIsOfKind(mobile, TXTNType::xtOther));
  auto email = HL7TelecomPreset(TXTNType::xtEMail);
  EXPECT_EQ(email->GetTelecommunicationEquipmentType(), "Internet");
  EXPECT_EQ(email->GetAreaCode(), "");
  EXPECT_THROW(HL7TelecomPreset(TXTNType::xtNone), EHL7Exception);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

const std::string kBatch =
    "FHS|^~\\&|A\rBHS|^~\\&|A\r"
    "MSH|^~\\&|A|B|||20240316||ORU^R01|M1|P|2.3.1\rPID|1||one\rOBX|1|ST|X||a\r"
    "MSH|^~\\&|A|B|||20240316||ORU^R01|M2|P|2.3.1\rPID|1||two\r"
    "BTS|2\rFTS|1\r";

TEST(HL7MsgTranslator, IndividualMessagesOfABatch) {
  auto message = ParsedMessage(kBatch);
  THL7MsgTranslator translator(message);
  EXPECT_EQ(translator.SegmentCount(), 9);
  translator.SetIndividualMessages(true);
  EXPECT_EQ(translator.GetMessageCount(), 2);
  translator.SetMessageIndex(1);
  EXPECT_EQ(translator.SegmentCount(), 2);
  EXPECT_EQ(translator.SegmentAt(1)->ReadValue(3, 0, 0, 0), "two");
  std::string text;
  translator.GetMessageText(text);
  EXPECT_EQ(text, "MSH|^~\\&|A|B|||20240316||ORU^R01|M2|P|2.3.1\rPID|1||two\r");
  EXPECT_EQ(test::MessageOf<EHL7Exception>([&] { translator.SetMessageIndex(5); }),
            "Invalid Message Index 5. MessageMap.Count=2. IndividualMessages=True");
  translator.SetIndividualMessages(false);
  EXPECT_EQ(translator.GetMessageIndex(), -1);
}

TEST(HL7MsgTranslator, CacheReusesIdleInstancesAndKeepsTwentyAtMost) {
  std::string text = "MSH|^~\\&|A\r";
  for (int i = 0; i < 25; ++i) text += "OBX|" + std::to_string(i + 1) + "\r";
  auto message = ParsedMessage(text);
  THL7MsgTranslator translator(message);
  const THL7MessageSegment* first = translator.SegmentAt(1).get();
  EXPECT_EQ(translator.SegmentAt(2).get(), first);  // the idle instance again
  std::vector<THL7MessageSegmentPtr> held;
  for (int i = 1; i <= 21; ++i) held.push_back(translator.SegmentAt(i));
  EXPECT_EQ(translator.CachedInstances("OBX"), THL7MsgTranslator::kCacheLimit);
  std::weak_ptr<THL7MessageSegment> beyond = held.back();
  EXPECT_EQ(held.back()->ReadValue(1, 0, 0, 0), "21");
  held.pop_back();
  EXPECT_TRUE(beyond.expired());
  EXPECT_EQ(held[4]->ReadValue(1, 0, 0, 0), "5");
}

TEST(HL7MsgTranslator, HeldObjectsOutliveTranslatorAndMessage) {
  IHL7CEPtr ce;
  THL7MessageSegmentPtr obr;
  {
    auto message = ParsedMessage(kMessage);
    THL7MsgTranslator translator(message);
    obr = translator.SegmentAt(2);
    ce = HL7DataTypeAt<IHL7CE>(translator.SegmentAt(2), 4);
    translator.DeleteSegment(1);
  }
  EXPECT_EQ(ce->GetIdentifier(), "FBC");
  EXPECT_EQ(obr->ReadValue(3, 0, 0, 0), "ACC9");
}

TEST(HL7MsgTranslator, AddSegmentCopyTakesAnUnclassedSegmentWhole) {
  auto source = ParsedMessage(kMessage);
  auto target = THL7_Message::Create();
  THL7MsgTranslator from(source);
  THL7MsgTranslator to(target);
  auto copy = to.AddSegmentCopy("ZXX", std::shared_ptr<IHL7Segment>(from.SegmentAt(1)), 3, false);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ReadValue(5, 0, 2, 0), "Jane");
  EXPECT_EQ(target->GetHL7SegmentString(0), "ZXX|1||111^^^NORTH^MR||Citizen^Jane^Q||19700101|F");
}

}  // namespace
}  // namespace kx
