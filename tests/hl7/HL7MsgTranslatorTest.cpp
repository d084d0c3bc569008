#include <gtest/gtest.h>

#include <string>

#include "core/errors/Exceptions.h"
#include "core/object/Registrar.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7MsgTranslator.h"
#include "platform/Encoding.h"
#include "support/Exceptions.h"

namespace kx {
namespace translator_operations_test {

const std::string kBatch =
    "FHS|^~\\&|A\rBHS|^~\\&|A\r"
    "MSH|^~\\&|A|B|||20240316||ORU^R01|M1|P|2.3.1\rPID|1||one\rOBX|1|ST|X||a\r"
    "MSH|^~\\&|A|B|||20240316||ORU^R01|M2|P|2.3.1\rPID|1||two\rNTE|1\r"
    "BTS|2\rFTS|1\r";

std::shared_ptr<THL7_Message> Parse(const std::string& text) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(text);
  return message;
}

std::string IDs(THL7MsgTranslator& translator) {
  std::string ids;
  for (int32_t i = 0; i < translator.SegmentCount(); ++i)
    ids += (ids.empty() ? "" : " ") + translator.SegmentName(i);
  return ids;
}

TEST(HL7MsgTranslatorOperations, EnvelopeOfABatch) {
  THL7MsgTranslator batch(Parse(kBatch));
  ASSERT_TRUE(batch.FileHeader());
  EXPECT_EQ(batch.FileHeader()->GetSegmentIndex(), 0);
  EXPECT_EQ(batch.BatchHeader()->GetSegmentIndex(), 1);
  EXPECT_EQ(batch.BatchTrailer()->ReadValue(1, 0, 0, 0), "2");
  EXPECT_EQ(batch.FileTrailer()->GetSegmentIndex(), 9);

  THL7MsgTranslator plain(Parse("MSH|^~\\&|A\rPID|1\rBTS|1\r"));
  EXPECT_EQ(plain.FileHeader(), nullptr);
  EXPECT_EQ(plain.BatchHeader(), nullptr);
  EXPECT_EQ(plain.BatchTrailer()->GetSegmentIndex(), 2);  // the last one when not second-last
  EXPECT_EQ(plain.FileTrailer(), nullptr);
  IFHSPtr fhs;
  plain.GetFHS(fhs);
  EXPECT_EQ(fhs, nullptr);
}

TEST(HL7MsgTranslatorOperations, SearchesOfTheCurrentMessage) {
  THL7MsgTranslator translator(Parse(kBatch));
  translator.SetIndividualMessages(true);
  translator.SetMessageIndex(0);
  EXPECT_EQ(translator.IndexOfSegment("pid"), 1);
  EXPECT_EQ(translator.IndexOfSegment("NTE"), -1);  // in the other message
  EXPECT_EQ(translator.FindSegment("obx")->ReadValue(5, 0, 0, 0), "a");
  EXPECT_EQ(translator.SegmentIs(2, "OBX")->GetSegmentIndex(), 4);
  EXPECT_EQ(translator.SegmentIs(2, "PID"), nullptr);
  EXPECT_EQ(translator.SegmentIs(7, "PID"), nullptr);
  IHL7SegmentPtr found;
  EXPECT_TRUE(translator.TryFindSegmentAs<IHL7Segment>("PID", found));
  EXPECT_EQ(found->ReadValue(3, 0, 0, 0), "one");
  EXPECT_FALSE(translator.TryFindLastSegmentAs<IHL7Segment>("ZZZ", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(translator.FindSegmentSupporting<IHL7Segment>(found));
  EXPECT_EQ(found->GetSegmentIndex(), 2);

  translator.SetMessageIndex(1);
  EXPECT_EQ(translator.LastIndexOfSegment("NTE"), 2);
  EXPECT_EQ(translator.FindOrAddSegment("NTE")->GetSegmentIndex(), 7);
  THL7MessageSegmentPtr added = translator.FindOrAddSegment("ZQA");
  EXPECT_EQ(IDs(translator), "MSH PID NTE ZQA");
  EXPECT_EQ(added->GetSegmentIndex(), 8);  // inside the message, before the trailer
  EXPECT_TRUE(translator.DeleteSegmentByID("zqa"));
  EXPECT_FALSE(translator.DeleteSegmentByID("ZQA"));
  EXPECT_EQ(IDs(translator), "MSH PID NTE");
}

TEST(HL7MsgTranslatorOperations, MovesAndExchangesCountWithinTheMessage) {
  auto message = Parse(kBatch);
  THL7MsgTranslator translator(message);
  translator.SetIndividualMessages(true);
  translator.SetMessageIndex(1);
  translator.SwapSegment(1, 2);
  EXPECT_EQ(IDs(translator), "MSH NTE PID");
  translator.MoveSegment(2, 1);
  EXPECT_EQ(IDs(translator), "MSH PID NTE");
  translator.SetMessageIndex(0);
  translator.MoveSegments(1, 2, 1);
  EXPECT_EQ(IDs(translator), "MSH OBX PID");
  translator.SetIndividualMessages(false);
  EXPECT_EQ(message->SegmentName(4), "PID");
  EXPECT_EQ(message->SegmentName(8), "BTS");
}

TEST(HL7MsgTranslatorOperations, TextsOfOneMessage) {
  auto message = Parse(kBatch);
  THL7MsgTranslator translator(message);
  EXPECT_EQ(translator.GetIndividualMessage(1),
            "MSH|^~\\&|A|B|||20240316||ORU^R01|M2|P|2.3.1\rPID|1||two\rNTE|1\r");
  EXPECT_FALSE(translator.IndividualMessages());
  EXPECT_THROW(translator.GetIndividualMessage(2), EHL7Exception);
  EXPECT_FALSE(translator.IndividualMessages());

  translator.SetIndividualMessages(true);
  translator.SetMessageIndex(1);
  std::string text;
  translator.GetMessageTextForEncoding(TEncoding::GetASCII(), text);
  EXPECT_NE(text.find("|2.3.1||||||ASCII\r"), std::string::npos) << text;
  EXPECT_EQ(message->GetHL7SegmentString(2), "MSH|^~\\&|A|B|||20240316||ORU^R01|M1|P|2.3.1");
  EXPECT_EQ(translator.GetMessageIndex(), 1);
}

TEST(HL7MsgTranslatorOperations, SegmentFromTextLandsInTheCurrentMessage) {
  auto message = Parse(kBatch);
  THL7MsgTranslator translator(message);
  translator.SetIndividualMessages(true);
  translator.SetMessageIndex(0);
  THL7MessageSegmentPtr nte = translator.AddSegmentFromText("NTE", "  NTE|1|L|checked \r\n");
  EXPECT_EQ(nte->GetSegmentString(), "NTE|1|L|checked");
  EXPECT_EQ(IDs(translator), "MSH PID OBX NTE");
  EXPECT_EQ(message->SegmentName(5), "NTE");
  EXPECT_EQ(message->SegmentName(6), "MSH");
}

class TPrefixedSegment : public THL7MessageSegment {
 public:
  using THL7MessageSegment::THL7MessageSegment;
};

// Registers a class for the test's duration.
struct TRegisteredClass {
  explicit TRegisteredClass(std::string name) : Name(std::move(name)) {
    Registrar().RegisterClassFactory(
        Name, [] { return IInterfacePtr(std::make_shared<TPrefixedSegment>(nullptr)); });
  }
  ~TRegisteredClass() { Registrar().UnregisterClassFactory(Name); }
  std::string Name;
};

TEST(HL7MsgTranslatorOperations, ClassPrefixChoosesTheClassOnce) {
  TRegisteredClass registered("THL7TESTZQ1");
  THL7MsgTranslator translator(Parse("MSH|^~\\&|A\rZQ1|x\rZQ2|y\r"));
  IInterfacePtr segment;
  translator.GetSegmentOverloaded(1, "TEST", segment);
  EXPECT_NE(std::dynamic_pointer_cast<TPrefixedSegment>(segment), nullptr);
  segment = nullptr;
  // The identifier keeps the class it was first served with.
  EXPECT_NE(std::dynamic_pointer_cast<TPrefixedSegment>(translator.SegmentAt(1)), nullptr);
  translator.GetSegmentOverloaded(2, "TEST", segment);
  EXPECT_EQ(std::dynamic_pointer_cast<TPrefixedSegment>(segment), nullptr);
  EXPECT_EQ(Supports<IHL7Segment>(segment)->ReadValue(1, 0, 0, 0), "y");
}

TEST(HL7MsgTranslatorOperations, MessageComponentAndNewMessageEvent) {
  THL7MsgTranslator translator;
  auto message = Parse(kBatch);
  translator.SetMessageComponent(message);
  EXPECT_EQ(translator.SegmentCount(), 10);
  EXPECT_EQ(test::MessageOf<EHL7ParameterError>(
                [&] { translator.SetMessageComponent(TkxInterfacedObject::Create<TDefaultHD>()); }),
            "Does not support IHL7Message interface");
  EXPECT_EQ(translator.MessageComponent(), nullptr);
  EXPECT_THROW(translator.SegmentCount(), EHL7ParameterError);

  THL7MsgTranslator source(Parse("MSH|^~\\&|A\rPID|1\r"));
  THL7MsgTranslator target(THL7_Message::Create());
  int fired = 0;
  target.SetOnNewMessage([&](THL7MsgTranslator& sender) {
    ++fired;
    EXPECT_EQ(sender.SegmentCount(), 2);
  });
  source.CopyTo(target);
  EXPECT_EQ(fired, 1);
}

}  // namespace translator_operations_test
}  // namespace kx
