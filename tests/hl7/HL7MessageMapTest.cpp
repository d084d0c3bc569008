// Message structure maps over the MESSAGEMAP resource: template lookup and
// aliases, the indentation mapper's tree and errors, the templates served by
// the structure grammar, custom handlers' maps, and the result messages of
// the shared corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HL7MessageTranslator.h"
#include "HL7SegmentIDs.h"
#include "core/object/InterfacedObject.h"
#include "core/object/Registrar.h"
#include "hl7/HL7CustomHandlers.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7MessageMap.h"
#include "hl7/HL7TableRows.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "support/RegistrarState.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// A message of a template, and the segment a path finds in it.
struct TFoundCase {
  const char* name;
  const char* ids;
  const char* path;
  int index;
};

class THL7MapTest : public ::testing::Test {
 protected:
  void ExpectFound(const std::vector<TFoundCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + c.ids);
      ASSERT_NO_THROW(Map.ParseMessage(c.name, test::SegmentIDs(c.ids)));
      EXPECT_EQ(Map.HL7SegmentIndex(c.path), c.index) << c.path;
    }
  }

  void SetUp() override {
    TStringList lines;
    LoadMessageMapResource(lines);
    Map.SetAllTemplates(lines);
  }

  THL7Map Map;
};

// Every template in the order the resource keeps them.
const char* const kTemplateNames =
    "ORU_R01 ACK_ ORF_ ORU_Z06 ZPU_ ADT_A28 ADT_Z28 ACK_A28 ACK_Z28 ACK_Z05 ADT_A01 ACK_A01 "
    "QRY_A19 "
    "ADR_A19 QRY_Z01 QRY_Z03 QRY_R02 QRY_R0R VQQ_Q01 ADT_A08 ADT_A31 ORU_Z01 MFN_M01 MFQ_M01 "
    "MFQ_M02 MFQ_M03 QRY_Z02 MFN_M02 MFN_ MFN_M06 MFQ_M06 SPQ_Z01 SPQ_Z03 SPQ_Z04 SPQ_Z05 SPQ_Z06 "
    "SPQ_Z07 SPQ_Z08 SPQ_Z09 SPQ_Z10 SPQ_Z11 SPQ_Z12 SPQ_Z13 SPQ_Z14 SPQ_Z15 SPQ_Z16 SPQ_Z17 "
    "SPQ_Z18 SPQ_Z19 SPQ_Z20 SPQ_Z21 SPQ_Z22 SPQ_Z23 SPQ_Z24 SPQ_Z25 SPQ_ ADT_A39 ADT_Z39 ORM_O01 "
    "MFN_Z01 SPQ_Z02 SIU_ SQM_S25 SRM_ MFQ_M05 MFN_M05 REG_Z01 OSQ_Q06 OSQ_Z04 OSQ_Z06 OSQ_Z07 "
    "MFN_M03 MFN_Z02 MFQ_Z02 ORR_O02 QRY_I12 RQC_Z01 RRI_I12 RRI_I13 RRI_I14 RRI_ MFN_Z03 MFQ_Z03 "
    "MFQ_Z05 MFQ_Z06 MFN_Z04 ORU_Z04 ORU_Z05 QRY_Z04 QRY_Z05 ADM_A01 PDQ_Z01 MDM_T02 ACK_T02 "
    "MFN_Z08 MFN_Z07 MFQ_Z07 REF_I12 MFK_Z07 ORU__v2.1";

TEST_F(THL7MapTest, EveryTemplateOfTheResourceIsReachable) {
  std::vector<std::string> headers;
  for (int i = 0; i < Map.AllTemplates().Count(); ++i)
    if (Map.AllTemplates()[i].rfind("$$$", 0) == 0)
      headers.push_back(Trim(Map.AllTemplates()[i].substr(3)));
  EXPECT_EQ(headers, test::SegmentIDs(kTemplateNames));
  for (const auto& name : headers) {
    SCOPED_TRACE(name);
    ASSERT_NO_THROW(Map.SetTemplateName(name));
    EXPECT_EQ(Map.TemplateName(), name);
    const bool grammar = name == "ORU__v2.1" || name == "REF_I12";
    EXPECT_EQ(Map.UseStructure(), grammar);
    if (!grammar) {
      ASSERT_GT(Map.CurrentTemplate().Count(), 0);
      EXPECT_EQ(Map.CurrentTemplate()[0], "MSH");
      ASSERT_NO_THROW(Map.ParseMessage(name, test::SegmentIDs("MSH")));
      EXPECT_EQ(Map.HL7SegmentIndex("MSH"), 0);
    }
  }
}

// A full message per structure, and where a deep path finds its segment:
// the transcription of each template and the mapper's nesting together.
TEST_F(THL7MapTest, FullMessagesOfEachStructureAreAcceptedAndFound) {
  const std::vector<TFoundCase> cases = {
      {"ORU_R01", "MSH PID PD1 NTE PV1 PV2 ORC OBR NTE OBX NTE CTI DSC",
       "REPEAT1,REPEAT2,OBR,OBX,NTE", 10},
      {"ORU_Z05", "MSH PID OBR OBX OBR OBX", "REPEAT1,REPEAT2=1,OBR,OBX", 5},
      {"ORF_", "MSH MSA QRD QRF PID NTE ORC OBR OBX DSC", "REPEAT1,REPEAT2,OBR,OBX", 8},
      {"ADT_A01",
       "MSH EVN PID PD1 NK1 PV1 PV2 DB1 OBX AL1 DG1 DRG PR1 ROL GT1 IN1 IN2 IN3 ACC UB1 UB2",
       "PID,DRG,REPEAT1,PR1,ROL", 13},
      {"ADT_A08", "MSH EVN PID PV1 IN1 IN3 IN3 IN1 UB2", "PID,REPEAT2=1,IN1", 7},
      {"ADR_A19", "MSH MSA QRD QRF EVN PID PID DSC", "REPEAT1=1,PID", 6},
      {"ORM_O01",
       "MSH NTE PID PD1 NTE PV1 PV2 IN1 IN2 IN3 GT1 AL1 ORC RXO NTE RXR RXC NTE OBX NTE OBR NTE "
       "DG1 "
       "OBX NTE CTI BLG",
       "REPEAT1,ORC,OBR,OBX,NTE", 24},
      {"ORR_O02", "MSH MSA ERR NTE PID NTE ORC OBR OBX ORC RXO", "REPEAT1=1,ORC,RXO", 10},
      {"SIU_", "MSH SCH NTE PID PD1 PV1 PV2 OBX DG1 RGS AIS NTE AIG NTE AIL NTE AIP NTE",
       "RGS,AIP,NTE", 17},
      {"SQM_S25", "MSH QRD QRF ARQ APR PID RGS AIS APR AIG APR AIL APR AIP APR DSC",
       "ARQ,RGS,AIP,APR", 14},
      {"SRM_", "MSH ARQ APR NTE PID PV1 PV2 OBX DG1 RGS AIS APR NTE AIG APR NTE AIL APR NTE DSC",
       "RGS,AIL,NTE", 18},
      {"RQC_Z01", "MSH QRD PRD CTD PRD PID NK1 GT1 NTE", "PID", 5},
      {"RQC_Z01", "MSH QRD PRD CTD PRD PID NK1 GT1 NTE", "REPEAT1=1,PRD", 4},
      {"MFN_M03", "MSH MFI MFE RDT RDT RDT", "REPEAT1,RDT=2", 5},
      {"MFN_M05", "MSH MFI MFE SCH AIS LOC MFE ZAD", "REPEAT1=1,REPEAT2,ZAD", 7},
      {"MFN_Z01", "MSH MFI MFE ZSU ZSU ZBU", "REPEAT1,ZBU", 5},
      {"MFK_Z07", "MSH MSA MFI MFA OBX OBX MFA", "MFA,OBX=1", 5},
      {"MFK_Z07", "MSH MSA MFI MFA OBX OBX MFA", "MFA=1", 6},
      {"MDM_T02", "MSH EVN PID PV1 TXA OBX OBX", "OBX=1", 6},
      {"ORU_Z01", "MSH OBR OBR", "REPEAT1=1,OBR", 2},
      {"RRI_I12", "MSH MSA ERR RF1 PRD PRD PID", "PID", 6},
      {"SPQ_Z25", "MSH SPR RDF RDT RDT", "RDT=1", 4},
  };
  ExpectFound(cases);
  Map.ParseMessage("MFN_M03", test::SegmentIDs("MSH MFI MFE RDT RDT RDT"));
  EXPECT_EQ(Map.HL7SegmentCount("REPEAT1,RDT"), 3);
}

TEST_F(THL7MapTest, ResultPathsCountAndIndex) {
  Map.ParseMessage("ORU_R01", test::SegmentIDs("MSH PID OBR OBX OBX OBR"));
  struct Case {
    const char* path;
    int index;
  };
  const std::vector<Case> indexes = {
      {"REPEAT1,REPEAT2,OBR,OBX=1", 4},
      {"REPEAT1,REPEAT2=1,OBR", 5},
      {"REPEAT1=0,REPEAT2=0,OBR=0", 2},
      {"REPEAT1,REPEAT2,OBR", 2},
      {"REPEAT1,,PID", 1},
      {"REPEAT1,PID=x", 1},
      {"REPEAT1,REPEAT2=2,OBR", -1},
      {"REPEAT1=1,PID", -1},
      {"REPEAT1", -1},
      {"", -1},
  };
  for (const auto& c : indexes) EXPECT_EQ(Map.HL7SegmentIndex(c.path), c.index) << c.path;
  EXPECT_EQ(Map.HL7SegmentCount("REPEAT1,REPEAT2,OBR,OBX"), 2);
  EXPECT_EQ(Map.HL7SegmentCount("REPEAT1,REPEAT2"), 2);
  EXPECT_EQ(Map.HL7SegmentCount("REPEAT1,REPEAT2=1,OBR,OBX"), 0);
  EXPECT_EQ(Map.HL7SegmentCount("REPEAT1,REPEAT2,OBR,OBX=0"), 0) << "a numbered last step";
  EXPECT_EQ(Map.HL7SegmentCount("REPEAT9,OBR"), 0);
  EXPECT_THROW(Map.HL7SegmentCount(""), EAssertionFailed);
  EXPECT_THROW(Map.HL7SegmentIndex("=2"), EAssertionFailed);

  TStringList steps;
  steps.Add("REPEAT1");
  steps.Add("REPEAT2=1");
  steps.Add("OBR");
  EXPECT_EQ(Map.MapRoot().HL7SegmentIndex(steps), 5);
}

TEST_F(THL7MapTest, MessagesThatDoNotFitRaiseTheRuleErrors) {
  struct Case {
    const char* name;
    const char* ids;
    const char* className;
    const char* message;
    const char* segmentID;
  };
  const std::vector<Case> cases = {
      {"ORU_R01", "MSH OBX", "Exception", "Invalid Segment: OBX at index 1", ""},
      {"ORU_R01", "MSH PID OBX", "EHL7MessageRuleException",
       "Invalid Segment: OBX  Expecting: REPEAT2", "OBX"},
      {"ADT_A01", "MSH EVN PID AL1", "EHL7MessageRuleException", "Missing required Segment: PV1",
       "PV1"},
      {"ORU_R01", "", "EHL7MessageRuleException", "Nothing to validate", ""},
      {"ORU_R01", "MSH PID OBR OBX ZZZ", "Exception", "Invalid Segment: ZZZ at index 4", ""},
      {"ADT_A31", "MSH EVN PV1", "EHL7MessageRuleException", "Missing required Segment: PID",
       "PID"},
      {"MDM_T02", "MSH EVN PID PV1 OBX", "EHL7MessageRuleException",
       "Missing required Segment: TXA", "TXA"},
      {"XYZ_A01", "MSH", "Exception", "No Message map defined for \"XYZ_A01\"", ""},
      {"ORU_v2.3", "MSH", "Exception", "No Message map defined for \"ORU_v2.3\"", ""},
      {"ACK_R01", "MSH", "Exception", "No Message map defined for \"ACK_R01\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.ids);
    try {
      Map.ParseMessage(c.name, test::SegmentIDs(c.ids));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName(), c.className);
      EXPECT_EQ(e.Message(), c.message);
      if (const auto* rule = dynamic_cast<const EHL7MessageRuleException*>(&e)) {
        EXPECT_EQ(rule->SegmentID(), c.segmentID);
      }
    }
  }
  // The segments accepted before the failure stay, and so does the selection.
  EXPECT_THROW(Map.ParseMessage("ORU_R01", test::SegmentIDs("MSH PID OBR OBX ZZZ")), Exception);
  EXPECT_EQ(Map.HL7SegmentIndex("REPEAT1,REPEAT2,OBR,OBX"), 3);
  EXPECT_EQ(Map.TemplateName(), "ORU_R01");
}

TEST_F(THL7MapTest, NamesReachTheirTemplates) {
  TStringList aliases;
  aliases.Add("ACK_I12=ACK_");
  aliases.Add("SIU_S12=SIU_");
  Map.SetTemplateMaps(aliases);
  const std::vector<TFoundCase> cases = {
      {"ORU_R01_v2.4", "MSH PID OBR", "REPEAT1,REPEAT2,OBR", 2},
      {"oru_r01", "MSH PID OBR", "REPEAT1,REPEAT2,OBR", 2},
      {"ACK_I12_v2.3", "MSH MSA ERR", "ERR", 2},  // through the alias
      {"MFK_Z07", "MSH MSA MFI MFA", "MFA", 3},   // the header with a trailing blank
      {"SIU_S12_v2.3", "MSH SCH RGS", "RGS", 2},  // the alias of the name before _v
  };
  ExpectFound(cases);
}

TEST_F(THL7MapTest, SelectingKeepsMapsAndTheTemplateLoadedLast) {
  Map.SetTemplateName("ORU_R01");
  EXPECT_EQ(Map.CurrentTemplate()[1], "{");
  Map.SetTemplateName("ADT_A01");
  EXPECT_EQ(Map.CurrentTemplate()[1], "EVN");
  // ORU_R01 is not loaded again: its map is kept, the lines stay ADT_A01's.
  Map.ParseMessage("ORU_R01", test::SegmentIDs("MSH PID OBR"));
  EXPECT_EQ(Map.CurrentTemplate()[1], "EVN");
  EXPECT_EQ(Map.HL7SegmentIndex("REPEAT1,REPEAT2,OBR"), 2);

  EXPECT_THROW(Map.SetCurrentTemplate(TStringList()), Exception);
  Map.SetTemplateName("");
  EXPECT_EQ(Map.TemplateName(), "");
  EXPECT_EQ(Map.CurrentTemplate().Count(), 0);
  EXPECT_FALSE(Map.UseStructure());

  TkxMapRoot root;
  EXPECT_THROW(root.SelectMap("ORU_R01"), EHL7MessageNameException);
}

TEST_F(THL7MapTest, AnEmptyTemplateRefusesMessagesWithTheRuleError) {
  TStringList lines;
  lines.SetText("$$$EMPTY_Z01\r\n; nothing but a comment\r\n$$$NEXT_Z01\r\nMSH\r\n");
  Map.SetAllTemplates(lines);
  try {
    Map.ParseMessage("EMPTY_Z01", test::SegmentIDs("MSH"));
    ADD_FAILURE() << "accepted";
  } catch (const EHL7MessageRuleException& e) {
    EXPECT_EQ(e.Message(), "TkxMapRoot:ParstList - Root rule is nil");
  }
  Map.ParseMessage("NEXT_Z01", test::SegmentIDs("MSH"));
  EXPECT_EQ(Map.HL7SegmentIndex("MSH"), 0);
}

// A translator that hands out its RDT segments as records, and nothing for
// any other segment.
class TRecordTranslator : public test::THL7MessageTranslator {
 public:
  explicit TRecordTranslator(THL7_MessagePtr message)
      : THL7MessageTranslator(message), FMessage(std::move(message)) {}
  void GetSegment(int32_t Index, IInterfacePtr& Segment) override {
    Segment.reset();
    if (FMessage->SegmentName(Index) == "RDT") Segment = HL7SegmentAt<THL7RDTRow>(FMessage, Index);
  }

 private:
  THL7_MessagePtr FMessage;
};

TEST_F(THL7MapTest, RecordMessagesListEachRowByItsKind) {
  TStringList lines;
  lines.SetText("$$$REC_Z01\r\nMSH\r\nRDF\r\n{PATIENT}\r\n[DOCTOR]\r\n");
  Map.SetAllTemplates(lines);
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(
      "MSH|^~\\&|LAB\rRDF|2|KIND^ST^10~NAME^ST^40\rRDT|PATIENT|Smith\rRDT|PATIENT|Jones\r"
      "RDT|DOCTOR|Who\r");
  TRecordTranslator records(message);
  ASSERT_NO_THROW(Map.ParseRecordMessage("REC_Z01", records));
  EXPECT_EQ(Map.HL7SegmentIndex("PATIENT=1"), 3);
  EXPECT_EQ(Map.HL7SegmentIndex("DOCTOR"), 4);
  EXPECT_EQ(Map.HL7SegmentCount("PATIENT"), 2);

  // A required repeating item is satisfied once held, and still missed when absent.
  EXPECT_NO_THROW(Map.ParseMessage("REC_Z01", test::SegmentIDs("MSH RDF PATIENT PATIENT DOCTOR")));
  EXPECT_THROW(Map.ParseMessage("REC_Z01", test::SegmentIDs("MSH RDF DOCTOR")),
               EHL7MessageRuleException);
  // Listed by their IDs, the rows fit no template line.
  EXPECT_THROW(Map.ParseMessage("REC_Z01", records), EHL7MessageRuleException);
  // A row of a kind the template does not know is refused as a segment would be.
  message->SetHL7MessageString("MSH|^~\\&|LAB\rRDF|1|KIND^ST^10\rRDT|NURSE\r");
  EXPECT_THROW(Map.ParseRecordMessage("REC_Z01", records), EHL7MessageRuleException);
}

TEST_F(THL7MapTest, ARecordSegmentWithoutItsRecordInterfaceIsRefused) {
  TStringList lines;
  lines.SetText("$$$REC_Z01\r\nMSH\r\n{PATIENT}\r\n");
  Map.SetAllTemplates(lines);
  auto message = THL7_Message::Create();
  message->SetHL7MessageString("MSH|^~\\&|LAB\rRDT|PATIENT\r");
  class TNoObjects : public test::THL7MessageTranslator {
   public:
    using THL7MessageTranslator::THL7MessageTranslator;
    void GetSegment(int32_t, IInterfacePtr& Segment) override { Segment.reset(); }
  } plain(message);
  try {
    Map.ParseRecordMessage("REC_Z01", plain);
    ADD_FAILURE() << "accepted";
  } catch (const EHL7MessageRuleException& e) {
    EXPECT_EQ(e.SegmentID(), "RDT");
  }
}

TEST_F(THL7MapTest, TemplatesOfTheStructureGrammar) {
  TStringList aliases;
  aliases.Add("REF_Z16=REF_I12");
  Map.SetTemplateMaps(aliases);
  // Both spellings of the version 2.1 result name reach its template.
  for (const char* name : {"ORU__v2.1", "ORU_v2.1"}) {
    SCOPED_TRACE(name);
    Map.ParseMessage(name, test::SegmentIDs("MSH MSA PID OBR OBX OBX OBR OBX"));
    EXPECT_TRUE(Map.UseStructure());
    EXPECT_EQ(Map.HL7SegmentIndex("REPEAT1,REPEAT2=1,OBR"), 6);
    EXPECT_EQ(Map.HL7SegmentIndex("REPEAT1,REPEAT2,REPEAT3=1,OBX"), 5);
    EXPECT_EQ(Map.HL7SegmentCount("REPEAT1,REPEAT2,REPEAT3"), 2);
    // What does not fit is not raised: it is not found.
    ASSERT_NO_THROW(Map.ParseMessage(name, test::SegmentIDs("MSH OBX")));
    EXPECT_EQ(Map.HL7SegmentIndex("MSH"), -1);
  }
  // Referrals, also through an alias, use the built-in referral structure.
  for (const char* name : {"REF_I12", "REF_I12_v2.3", "REF_Z16"}) {
    SCOPED_TRACE(name);
    ASSERT_NO_THROW(Map.ParseMessage(name, test::SegmentIDs("MSH RF1 PRD PRD PID OBR OBX")));
    EXPECT_TRUE(Map.UseStructure());
    EXPECT_EQ(Map.HL7SegmentIndex("PRD=1"), 3);
    EXPECT_EQ(Map.HL7SegmentIndex("HISTORY,OBR,OBX"), 6);
  }
  // Back to the indentation mapper.
  Map.ParseMessage("ORU_R01", test::SegmentIDs("MSH PID OBR"));
  EXPECT_FALSE(Map.UseStructure());
  EXPECT_EQ(Map.HL7SegmentIndex("REPEAT1,REPEAT2,OBR"), 2);
}

// A handler list standing in for the configured custom handlers.
class TTestHandler : public TkxInterfacedObject,
                     public virtual ICustomMessageHandler,
                     public virtual ICustomMessageHandlerList {
 public:
  std::string Map() override { return "MSH,ZAA,\"    [ZBB]\""; }
  bool Find(const std::string& MessageType, const std::string& TriggerEvent,
            ICustomMessageHandlerPtr& Handler) override {
    if (MessageType != "ZZZ" || TriggerEvent != "Z01") return false;
    Handler = std::make_shared<TTestHandler>();
    return true;
  }
};

TEST_F(THL7MapTest, ACustomHandlerSuppliesTheMapOfItsType) {
  test::TScopedRegistrarState registrar;
  RegistrarRegister<ICustomMessageHandlerList, TTestHandler>("ANY");
  Map.ParseMessage("ZZZ_Z01", test::SegmentIDs("MSH ZAA ZBB"));
  EXPECT_EQ(Map.HL7SegmentIndex("ZAA,ZBB"), 2);
  EXPECT_THROW(Map.ParseMessage("ZZZ_Z02", test::SegmentIDs("MSH")), Exception);
}

// The result messages of the shared corpus, read by the codec and checked
// through a translator: each either fits ORU_R01, and then every OBX is found
// through the paths, or is refused with a rule error, never an assertion.
TEST_F(THL7MapTest, CorpusResultsFitOrAreRefused) {
  std::ifstream index(fs::path(KX_SHARED_DIR) / "hl7-corpus" / "INDEX.tsv");
  ASSERT_TRUE(index.good());
  int accepted = 0;
  for (std::string line; std::getline(index, line);) {
    std::istringstream fields(line);
    std::string file, type;
    std::getline(fields, file, '\t');
    std::getline(fields, type, '\t');
    if (type.rfind("ORU^R01", 0) != 0 || file.rfind("messages/", 0) != 0) continue;
    SCOPED_TRACE(file);
    auto message = THL7_Message::Create();
    message->SetReadDelimitors(true);
    message->LoadFromFile((fs::path(KX_SHARED_DIR) / "hl7-corpus" / file).string());
    test::THL7MessageTranslator translator(message);
    int obx = 0;
    for (int32_t s = 0; s < message->SegmentCount(); ++s) obx += message->SegmentName(s) == "OBX";
    try {
      Map.ParseMessage("ORU_R01", translator);
    } catch (const EAssertionFailed& e) {
      ADD_FAILURE() << e.Message();
      continue;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind("Invalid Segment: ", 0) == 0 ||
                    e.Message().rfind("Missing required Segment: ", 0) == 0,
                true)
          << e.Message();
      continue;
    }
    ++accepted;
    int found = 0;
    for (int p = 0; p < Map.HL7SegmentCount("REPEAT1"); ++p) {
      const std::string patient = "REPEAT1=" + std::to_string(p);
      for (int o = 0; o < Map.HL7SegmentCount(patient + ",REPEAT2"); ++o) {
        const std::string order = patient + ",REPEAT2=" + std::to_string(o) + ",OBR";
        const int count = Map.HL7SegmentCount(order + ",OBX");
        for (int x = 0; x < count; ++x) {
          const int at = Map.HL7SegmentIndex(order + ",OBX=" + std::to_string(x));
          ASSERT_GE(at, 0);
          EXPECT_EQ(message->SegmentName(at), "OBX");
        }
        found += count;
      }
    }
    EXPECT_EQ(found, obx);
  }
  EXPECT_GE(accepted, 17);
  std::printf("ORU^R01 corpus messages that fit: %d\n", accepted);
}

}  // namespace
}  // namespace kx
