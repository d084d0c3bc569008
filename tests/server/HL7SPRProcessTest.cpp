// The stored-procedure request and the reading of its reply's RDT rows, and
// the tabular answer read back through the typed segments.
#include <gtest/gtest.h>

#include "hl7/HL7Decoder.h"
#include "hl7/HL7QueryMapper.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7TableRows.h"
#include "platform/Exception.h"
#include "server/HL7SPRProcess.h"
#include "server/TabularResponse.h"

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

TEST(HL7SPRProcessTest, TheTypedRequestReadsBackTheProcedureAndParameters) {
  auto request = THL7SPRProcess::CreateDefault();
  request->StartRequest("Z01", "IPOSTCODE", "GetLocation");
  request->AddParameter("Country", "AUS");
  request->AddParameter("Postal_Code", "30&00|^");
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(request->RequestText());
  const auto spr = HL7SegmentAt<THL7SPR>(message, 1);
  EXPECT_EQ(spr->GetQuery_Tag(), "IPOSTCODE");
  EXPECT_EQ(spr->GetStored_Proc_Name()->GetIdentifier(), "GetLocation");
  EXPECT_EQ(spr->GetStored_Proc_Name()->GetNameOfCodingSystem(), "L");
  const THL7QueryMapper mapper({}, {{"GetLocation", {"Country", "Postal_Code"}}});
  const THL7ProcedureCall call = mapper.MapSPR(*spr);
  ASSERT_EQ(call.Parameters.size(), 2u);
  EXPECT_EQ(call.Parameters[0],
            (std::pair<std::string, std::vector<std::string>>{"Country", {"AUS"}}));
  EXPECT_EQ(call.Parameters[1],
            (std::pair<std::string, std::vector<std::string>>{"Postal_Code", {"30&00|^"}}));
}

TEST(HL7SPRProcessTest, RowsInTheRepetitionLayoutReadAsColumns) {
  auto reply = THL7SPRProcess::CreateDefault();
  reply->SetReplyText("MSH|^~\\&|||||||TBR^R08\rMSA|AA\rRDT|GENPREG~G1~Aspirin~C\r");
  const TRDTRow row = reply->GetRDT(0);
  EXPECT_EQ(row.ColumnCount(), 4);
  EXPECT_EQ(row.Column(2), "Aspirin");
}

TEST(TabularResponseTest, TheAnswerReadsBackThroughTheTypedSegments) {
  TdmTBR answer;
  answer.BeginResponse("AA", false);
  answer.SetQueryAcknowledgement("DRUGS|1", "OK");
  answer.SetColumns({{"TABLE", "ST", 30}, {"PRODCODE", "NM", 10}, {"NOTE", "ST", 200}});
  const std::vector<std::vector<std::string>> rows = {
      {"ACTIVECOMPOSITION", "1234", "a^b|c~d&e\\f"}, {"GENPREG", "", "last"}, {"X", "1", ""}};
  for (const auto& row : rows) answer.AddRdtRow(row);
  const std::string text = answer.ResponseText();
  EXPECT_EQ(text.rfind("FHS|^~\\&|\rBHS|^~\\&|\rMSH|", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 12), "BTS|1\rFTS|1\r");

  auto message = THL7_Message::Create();
  message->SetHL7MessageString(text);
  const int32_t qakIndex = message->IndexOfSegment("QAK");
  const auto qak = HL7SegmentAt<THL7QAK>(message, qakIndex);
  EXPECT_EQ(qak->GetQuery_Tag(), "DRUGS|1");
  EXPECT_EQ(qak->GetQuery_Response_Status(), "OK");
  const auto rdf = HL7SegmentAt<THL7RDF>(message, message->IndexOfSegment("RDF"));
  EXPECT_EQ(rdf->GetNumber_Cols_Per_Row(), "3");
  ASSERT_EQ(rdf->Column_Desc_count(), 3);
  EXPECT_EQ(rdf->GetColumn_Desc(2)->GetHL7ItemNumber(), "NOTE");
  EXPECT_EQ(rdf->GetColumn_Desc(2)->GetHL7DataType(), "ST");
  EXPECT_EQ(rdf->GetColumn_Desc(2)->GetMaximumColumnWidth(), "200");
  const int32_t first = message->IndexOfSegment("RDT");
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    const auto row = HL7SegmentAt<THL7RDTRow>(message, first + static_cast<int32_t>(r));
    // A trailing empty value is no field of its own: it reads empty all the same.
    EXPECT_EQ(row->GetColumnCount(), rows[r].back().empty() ? 2 : 3);
    for (size_t c = 0; c < rows[r].size(); ++c)
      EXPECT_EQ(row->GetColumn(static_cast<int32_t>(c)), rows[r][c]);
  }
  // Once taken, the text is final.
  answer.AddRdtRow({"late"});
  EXPECT_EQ(answer.ResponseText(), text);
}

}  // namespace
}  // namespace kx::test
