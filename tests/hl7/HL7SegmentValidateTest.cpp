// Segment checks and repairs on real messages through the segment classes;
// the switches come from a settings object registered for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "HL7Oracle.h"
#include "HL7TypedMessage.h"
#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "core/object/Registrar.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7ResultSegments.h"
#include "hl7/HL7STFSegment.h"
#include "hl7/HL7SegmentValidate.h"
#include "platform/SysUtils.h"
#include "support/Corpus.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/RegistrarState.h"

namespace kx {
namespace {

class TTestSwitches : public TkxInterfacedObject, public IHL7ValidationSettings {
 public:
  TTestSwitches(bool Numeric, bool Addressing) : FNumeric(Numeric), FAddressing(Addressing) {}
  bool ValidateNumericOBX() override { return FNumeric; }
  bool ValidateMessageAddressing() override { return FAddressing; }

 private:
  bool FNumeric, FAddressing;
};

// The switches for one test; the registrar is left as the test found it.
class TScopedSwitches {
 public:
  TScopedSwitches(bool Numeric, bool Addressing) {
    Registrar().RegisterClassFactory("TTestSwitches", [=] {
      return IInterfacePtr(TkxInterfacedObject::Create<TTestSwitches>(Numeric, Addressing));
    });
    Registrar().RegisterObject(std::string(IHL7ValidationSettings::RegistryName), "TTestSwitches",
                               okInterfacedObject, "ANY");
  }

 private:
  test::TScopedRegistrarState FState;
};

using TMessage = test::TTypedMessage;

const std::string kHeader = "MSH|^~\\&|LAB|NORTH|GP|SOUTH|20240316101500||ORU^R01|C1|P|2.3.1\r";

std::string ValidationError(TMessage& F, const std::string& ID, int32_t Index) {
  return test::MessageOf<EHL7ValidationError>([&] { ValidateSegment(ID, F.Segment(Index)); });
}

TEST(HL7SegmentValidate, NumericObservationsFollowTheSwitch) {
  TMessage f(kHeader + "OBX|1|NM|GLU^Glucose||1.2~<5|mmol/L\rOBX|2|NM|K||4.1~ \rOBX|3|ST|X||<5\r");
  {
    TScopedSwitches on(true, false);
    EXPECT_EQ(ValidationError(f, "OBX", 1),
              "OBX segment set_id=(1) contains a non NM data value \"<5\" (repeat=1)");
    EXPECT_EQ(ValidationError(f, "OBX", 2), "<no exception>");  // blank values pass
    EXPECT_EQ(ValidationError(f, "OBX", 3), "<no exception>");  // not NM
  }
  TScopedSwitches off(false, false);
  EXPECT_EQ(ValidationError(f, "OBX", 1), "<no exception>");
}

TEST(HL7SegmentValidate, ReferralProviderAndContactSegments) {
  struct TCase {
    const char* Segment;
    const char* Expected;
  } cases[] = {
      {"RF1|A||||||", "RF1-6 has no Originating Referral Identifier - Entity Identifier"},
      {"RF1|A|||||REF1^LAB", "<no exception>"},
      {"RF1|A|||||REF1^^1.2.36^ISO", "<no exception>"},
      {"RF1|A|||||REF1^^1.2.36", "RF1-6 has no Originating Referral Identifier - NameSpaceID"},
      {"RF1|A|||||REF1^^^ISO", "RF1-6 has no Originating Referral Identifier - NameSpaceID"},
      // all three parts, yet the universal ID is no OID
      {"RF1|A|||||REF1^LAB^not an oid^ISO",
       "RF1-6 Originating Referral Identifier has an invalid assigning authority: Universal ID "
       "is not valid OID"},
      {"PRD||Smith^John", "PRD-1 has no Provider Roles"},
      {"PRD|RP^Referring||", "<no exception>"},
      {"CTD||Smith^John", "CTD-1 has no Contact Roles"},
      {"CTD|EP~PR|Smith^John", "<no exception>"},
      {"ZZZ|anything", "<no exception>"},
  };
  for (const TCase& c : cases) {
    TMessage f(kHeader + c.Segment + "\r");
    const std::string id = std::string(c.Segment).substr(0, 3);
    EXPECT_EQ(ValidationError(f, id, 1), c.Expected) << c.Segment;
  }
  TMessage f(kHeader + "PID|1\r");
  EXPECT_EQ(ValidationError(f, "PRD", 1), "The PRD segment has no typed view to check");
}

TEST(HL7SegmentValidate, DoctorsMustBeRoutable) {
  struct TCase {
    const char* Name;
    const char* Header;
    const char* PV1;
    const char* Expected;
  } cases[] = {
      {"no ID, no receiving facility", "MSH|^~\\&|LAB|NORTH|GP||20240316||ORU^R01|C1|P|2.3.1",
       "PV1|1|O|||||||^Nobody^Dr", "No recipient can be determined from the message"},
      {"no ID, a receiving facility", "MSH|^~\\&|LAB|NORTH|GP|SOUTH|20240316||ORU^R01|C1|P|2.3.1",
       "PV1|1|O|||||||^Nobody^Dr", "<no exception>"},
      {"bad consulting ID", "MSH|^~\\&|LAB|NORTH|GP|SOUTH|20240316||ORU^R01|C1|P|2.3.1",
       "PV1|1|O|||||||12345^Who^Dr", "Consulting Doctor Routing ID for Dr Who (12345) is Invalid"},
      {"referring without ID is skipped", "MSH|^~\\&|LAB|NORTH|GP||20240316||ORU^R01|C1|P|2.3.1",
       "PV1|1|O||||||^Ref^Dr", "<no exception>"},
  };
  for (const TCase& c : cases) {
    TMessage f(std::string(c.Header) + "\r" + c.PV1 + "\r");
    const std::string got = test::MessageOf<EHL7RoutingException>(
        [&] { ValidateDoctorRouting("PV1", f.Segment(1), f.At<IMSH>(0)); });
    if (std::string(c.Expected).find("Routing ID") != std::string::npos)
      EXPECT_NE(got.find("Consulting Doctor Routing ID for "), std::string::npos) << c.Name << got;
    else
      EXPECT_EQ(got, c.Expected) << c.Name;
  }
  TMessage f(kHeader + "PV1|1|O\r");
  EXPECT_NO_THROW(ValidateDoctorRouting("OBR", f.Segment(0), nullptr));
}

TEST(HL7SegmentValidate, FixOBRFillsItsDefaults) {
  TMessage f(kHeader + "OBR|1|||||20240101\rOBR|2||ACC^LAB||||202402021010||||||||||||||||||P\r");
  auto empty = f.At<IOBR>(1);
  FixOBR(empty);
  EXPECT_EQ(empty->GetResult_Status(), "F");
  EXPECT_EQ(empty->GetObservation_Date(), "20240101");  // from OBR-6
  EXPECT_EQ(empty->GetUniversal_Service_ID()->GetIdentifier(), "Undefined");
  EXPECT_EQ(empty->GetUniversal_Service_ID()->GetText(), "Medical Report");
  EXPECT_EQ(empty->GetUniversal_Service_ID()->GetNameOfCodingSystem(), "L");
  EXPECT_EQ(empty->GetFiller_Order_No()->GetEntityIdentifier().size(), 36u);  // a GUID
  EXPECT_EQ(empty->GetFiller_Order_No()->GetNameSpaceID(), "Unknown");
  const std::string text = f.Message->GetHL7MessageString();
  EXPECT_EQ(test::OracleField(text, "OBR", 25, 0), "F");
  EXPECT_EQ(test::OracleField(text, "OBR", 4, 0), "Undefined^Medical Report^L");

  auto set = f.At<IOBR>(2);
  FixOBR(set);
  EXPECT_EQ(set->GetResult_Status(), "P");
  EXPECT_EQ(set->GetObservation_Date(), "202402021010");
  EXPECT_EQ(set->GetFiller_Order_No()->GetEntityIdentifier(), "ACC");
  EXPECT_EQ(set->GetFiller_Order_No()->GetNameSpaceID(), "LAB");

  const std::string id180(180, 'x');
  TMessage g(kHeader + "OBR|1||" + id180 + "y|T^Test^L\rOBR|2||" + id180 + "\r");
  FixOBR(g.At<IOBR>(1));
  FixOBR(g.At<IOBR>(2));
  EXPECT_EQ(g.At<IOBR>(1)->GetFiller_Order_No()->GetEntityIdentifier(), id180);
  EXPECT_EQ(g.At<IOBR>(2)->GetFiller_Order_No()->GetEntityIdentifier(), id180);
  EXPECT_FALSE(g.At<IOBR>(1)->GetObservation_Date().empty());  // now
}

TEST(HL7SegmentValidate, StructuredNumericValuesSplit) {
  struct TCase {
    const char* Comparator;
    const char* Expected;  // comparator|num1|separator|num2, or the error
  } cases[] = {
      {"<-5", "<|-5||"},     {"<=5", "<=|5||"},     {"1-2", "|1|-|2"},
      {"10:20", "|10|:|20"}, {">+3.5", ">|+3.5||"}, {"1-2:3", "Double separator in SN value"},
      {"abc", "|||"},
  };
  for (const TCase& c : cases) {
    auto sn = TkxInterfacedObject::Create<TDefaultSN>();
    sn->SetComparator(c.Comparator);
    std::string got;
    try {
      SplitSNValue(sn);
      got = sn->GetComparator() + "|" + sn->GetNum1() + "|" + sn->GetSeparator() + "|" +
            sn->GetNum2();
    } catch (const Exception& e) {
      got = e.Message();
      EXPECT_EQ(sn->GetComparator(), c.Comparator);  // unchanged
    }
    EXPECT_EQ(got, c.Expected) << c.Comparator;
  }
}

TEST(HL7SegmentValidate, FixOBXSplitsAMisplacedValue) {
  TMessage f(kHeader + "OBX|1|SN|HB||<-5||||||\rOBX|2|SN|HB||>^7||||||C\rOBX|3|NM|K||4\r");
  EXPECT_TRUE(FixOBX(f.At<IOBX>(1)));
  EXPECT_EQ(f.Message->GetHL7SegmentString(1), "OBX|1|SN|HB||<^-5||||||F");
  const std::string before = f.Message->GetHL7SegmentString(2);
  EXPECT_FALSE(FixOBX(f.At<IOBX>(2)));
  EXPECT_EQ(f.Message->GetHL7SegmentString(2), before);
  EXPECT_FALSE(FixOBX(f.At<IOBX>(3)));
  EXPECT_EQ(test::OracleField(f.Message->GetHL7MessageString(), "OBX", 5, 0), "<^-5");
}

TEST(HL7SegmentValidate, SpecimenSourcesGetTheirTableCodes) {
  struct TCase {
    const char* Source;
    const char* Expected;
  } cases[] = {
      {"BLOOD&Blood&L", "BLD&Blood&HL7&BLOOD&Blood&L"},
      {"SPUTUM&&99X^EDTA", "SPT&&HL7&SPUTUM&&99X^EDTA"},
      {"blood&Blood&L", "blood&Blood&L"},
      {"URINE&Urine", "URINE&Urine"},
  };
  for (const TCase& c : cases) {
    TMessage f(kHeader + "OBR|1||||||||||||||" + c.Source + "\r");
    auto obr = f.At<IOBR>(1);
    FixSpecimenSource(obr->GetSpecimen_Source()->GetSpecimenSourceName());
    const std::string text = f.Message->GetHL7SegmentString(1);
    EXPECT_EQ(text.substr(text.rfind('|') + 1), std::string(c.Expected)) << c.Source;
  }
}

TEST(HL7SegmentValidate, FreeTextProvidersAreNamedFromTheFamilyName) {
  struct TCase {
    const char* XCN;
    const char* Expected;  // ID|family|given|middle|authority
  } cases[] = {
      {"123^smith, john", "0000000Y|SMITH|JOHN||AUSHICPR"},
      {"^Jones (locum), A. Mary", "0000000Y|JONES|MARY|A|AUSHICPR"},
      {"^", "||||"},
  };
  for (const TCase& c : cases) {
    TMessage f(kHeader + "PV1|1|O||||||" + c.XCN + "\r");
    IHL7XCNPtr doctor = f.At<IPV1>(1)->GetReferring_Doctor(0);
    FixProviderXCN(doctor);
    EXPECT_EQ(doctor->GetIDNumber() + "|" + doctor->GetFamilyName() + "|" + doctor->GetGivenName() +
                  "|" + doctor->GetMiddleName() + "|" +
                  doctor->GetAssigningAuthority()->GetNameSpaceID(),
              c.Expected)
        << c.XCN;
  }
}

TEST(HL7SegmentValidate, StaffRecordsAsProviders) {
  TMessage f(kHeader + "STF|K1||Doe^John^Q^^Dr|\rSTF|K2|S1^^^L|Roe^Jane\r");
  auto stf = f.At<ISTF>(1);
  ASSERT_NE(stf, nullptr);
  const std::string before = f.Message->GetHL7MessageString();
  IHL7XCNPtr xcn = stf->GetAsXCN();
  EXPECT_EQ(xcn->GetIDNumber(), "0000000Y");
  EXPECT_EQ(xcn->GetAssigningAuthority()->GetNameSpaceID(), "L");
  EXPECT_EQ(xcn->GetFamilyName(), "Doe");
  EXPECT_EQ(xcn->GetGivenName(), "John");
  EXPECT_EQ(xcn->GetPrefix(), "Dr");
  // the CX face of the view shares the check digit
  auto cx = std::dynamic_pointer_cast<IHL7CX>(xcn);
  ASSERT_NE(cx, nullptr);
  cx->SetCheckDigit("7");
  EXPECT_EQ(xcn->GetIdentifierCheckDigit(), "7");
  EXPECT_EQ(xcn->GetCheckDigitSchemeCode(), "");
  // the view never writes the message
  EXPECT_EQ(f.Message->GetHL7MessageString(), before);
  EXPECT_EQ(f.At<ISTF>(2)->GetAsXCN()->GetFamilyName(), "Roe");
}

// The codec's fuzz corpus through every check and repair: nothing but the
// checks' own exceptions may come out, and the repairs leave their defaults.
TEST(HL7SegmentValidate, FuzzCorpusReplaysThroughChecksAndRepairs) {
  TScopedSwitches on(true, true);
  const auto corpus = test::ReadCorpus(test::TestDataPath("fuzz/hl7"));
  ASSERT_FALSE(corpus.empty());
  for (const auto& [name, bytes] : corpus) {
    auto message = THL7_Message::Create();
    try {
      message->SetHL7MessageString(bytes);
    } catch (const Exception&) {
      continue;  // the codec refuses it: nothing to check
    }
    THL7MsgTranslator translator(message);
    const int32_t count = std::min(translator.SegmentCount(), 200);
    for (int32_t i = 0; i < count; ++i) {
      const std::string id = translator.SegmentName(i);
      THL7MessageSegmentPtr segment = translator.SegmentAt(i);
      try {
        ValidateSegment(id, segment);
        if (auto header = std::dynamic_pointer_cast<IMSH>(translator.SegmentAt(0)))
          ValidateDoctorRouting(id, segment, header);
      } catch (const EHL7ValidationError&) {
      } catch (const EHL7RoutingException&) {
      }
      if (auto obr = std::dynamic_pointer_cast<IOBR>(segment)) {
        FixOBR(obr);
        EXPECT_EQ(obr->GetResult_Status().empty(), false) << name;
        EXPECT_FALSE(Trim(obr->GetFiller_Order_No()->GetEntityIdentifier()).empty()) << name;
      }
      if (auto obx = std::dynamic_pointer_cast<IOBX>(segment)) {
        try {
          FixOBX(obx);
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "Double separator in SN value") << name;
        }
        // whatever a sender put in OBX-20, only a known editor (or none) reads back
        auto editor = std::dynamic_pointer_cast<IOBXEditor>(segment);
        ASSERT_TRUE(editor) << name;
        const std::string editorClass = editor->getEdit_ClassName();
        EXPECT_EQ(KnownOBXEditorClass(editorClass), editorClass) << name;
      }
    }
  }
}

}  // namespace
}  // namespace kx
