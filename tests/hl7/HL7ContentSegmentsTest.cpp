// The archetype, concept, practice, decision-support, report-template, graph,
// concept-tree and field-definition segments over real messages: the sample
// messages read through the typed classes as python3-hl7 reads them and copy
// back byte for byte, copies leave no repetition of the destination behind, a
// report template keeps its own status, wrong sources change nothing, and the
// codec's fuzz corpus read and copied through every accessor of these tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HL7AssignWalkers.h"
#include "HL7Oracle.h"
#include "HL7TypedMessage.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7ContentSegments.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/HL7SegmentClasses.h"
#include "support/Corpus.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/Process.h"

namespace kx {
namespace {

const std::string kHeader = "MSH|^~\\&|A|B|C|D|20240316||MFN^M06|1|P|2.3.1\r";

// A message of the header and the given segment lines (CR-terminated each).
struct TSegments : test::TTypedMessage {
  explicit TSegments(const std::string& Lines) : TTypedMessage(kHeader + Lines) {}
  std::string Line(int32_t Index) { return Message->GetHL7SegmentString(Index); }
  void Assign(int32_t Dest, int32_t Source, bool FieldByField) {
    Translator.SegmentAt(Dest)->HL7Assign(Translator.SegmentAt(Source), FieldByField,
                                          THL7Version::v231);
  }
};

std::string Fixture(const std::string& Name) {
  return test::ReadFileBytes(test::TestDataPath("hl7/" + Name));
}

// ---- The sample messages

// What python3-hl7 reads at (segment index, field, repetition from 0,
// component from 1; 0 for the whole repetition) of an encoded message.
std::string Outside(const std::string& Encoded, int32_t Segment, int32_t Field, int32_t Repeat,
                    int32_t Component) {
  const std::string script =
      "import sys, hl7\n"
      "m = hl7.parse(sys.stdin.read())\n"
      "s, f, r, c = (int(a) for a in sys.argv[1:5])\n"
      "v = m[s][f][r]\n"
      "sys.stdout.write(str(v if c == 0 else v[c - 1]))\n";
  return test::CheckedOutput(
      {test::Python3(), "-c", script, std::to_string(Segment), std::to_string(Field),
       std::to_string(Repeat), std::to_string(Component)},
      {.Input = Encoded});
}

template <class I>
std::shared_ptr<I> Seg(test::TTypedMessage& m, int32_t index) {
  auto segment = m.At<I>(index);
  if (!segment) throw EHL7Exception("segment " + std::to_string(index) + " lacks the interface");
  return segment;
}

struct TFieldCase {
  const char* File;
  int32_t Segment, Field, Repeat, Component;
  std::function<std::string(test::TTypedMessage&)> Typed;
};

const std::vector<TFieldCase>& FieldCases() {
  using M = test::TTypedMessage;
  static const std::vector<TFieldCase> cases = {
      {"mfn-m06-zds.hl7", 3, 1, 0, 0, [](M& m) { return Seg<IZDS>(m, 3)->GetINSTANCEID(); }},
      {"mfn-m06-zds.hl7", 3, 2, 0, 0, [](M& m) { return Seg<IZDS>(m, 3)->GetCONTENT_TYPE(); }},
      {"mfn-m06-zds.hl7", 3, 5, 0, 2,
       [](M& m) { return Seg<IZDS>(m, 3)->GetUNIVERSAL_SERVICE_ID()->GetText(); }},
      {"mfn-m06-zds.hl7", 3, 6, 0, 3,
       [](M& m) { return Seg<IZDS>(m, 3)->GetORGANISATION()->GetUniversalIDType(); }},
      {"mfn-m06-zds.hl7", 3, 7, 0, 2,
       [](M& m) { return Seg<IZDS>(m, 3)->GetAUTHOR()->GetFamilyName(); }},
      {"mfn-m06-zds.hl7", 3, 9, 0, 5,
       [](M& m) { return Seg<IZDS>(m, 3)->GetCONTENT()->GetData(); }},
      {"mfn-m06-zds.hl7", 3, 13, 1, 1,
       [](M& m) { return Seg<IZDS>(m, 3)->GetKEYWORDS_List()->GetItem(1)->GetIdentifier(); }},
      {"mfn-m06-zds.hl7", 3, 14, 0, 0, [](M& m) { return Seg<IZDS>(m, 3)->GetSPECIALISATION(); }},
      {"mfn-m06-zrt.hl7", 3, 1, 0, 1,
       [](M& m) { return Seg<IZRT>(m, 3)->GetTemplateID()->GetIdentifier(); }},
      {"mfn-m06-zrt.hl7", 3, 3, 1, 2,
       [](M& m) { return Seg<IZRT>(m, 3)->GetTemplate_Types(1)->GetText(); }},
      {"mfn-m06-zrt.hl7", 3, 4, 0, 3,
       [](M& m) { return Seg<IZRT>(m, 3)->GetRTF()->GetDataSubType(); }},
      {"mfn-m06-zrt.hl7", 3, 6, 0, 0, [](M& m) { return Seg<IZRT>(m, 3)->GetADL_ID(); }},
      {"mfn-m06-zrt.hl7", 3, 8, 0, 1,
       [](M& m) { return Seg<IZRT>(m, 3)->GetUniversal_Service_ID()->GetIdentifier(); }},
      {"mfn-m06-zrt.hl7", 3, 9, 1, 5,
       [](M& m) { return Seg<IZRT>(m, 3)->GetEncapsulated_Data(1)->GetData(); }},
      {"mfn-m06-zrt.hl7", 3, 40, 0, 0, [](M& m) { return Seg<IZRT>(m, 3)->Get_Status(); }},
      {"adl-a01.hl7", 1, 1, 0, 1,
       [](M& m) { return Seg<IZAD>(m, 1)->GetArchetypeID()->GetIdentifier(); }},
      {"adl-a01.hl7", 1, 4, 0, 2, [](M& m) { return Seg<IZAD>(m, 1)->GetSpecialize()->GetText(); }},
      {"adl-a01.hl7", 1, 13, 0, 3,
       [](M& m) { return Seg<IZAD>(m, 1)->GetAuthor(0)->GetGivenName(); }},
      {"adl-a01.hl7", 1, 14, 0, 2,
       [](M& m) { return Seg<IZAD>(m, 1)->GetOrganisation()->GetUniversalID(); }},
      {"adl-a01.hl7", 1, 15, 0, 0, [](M& m) { return Seg<IZAD>(m, 1)->GetRelease_Date(); }},
      {"adl-a01.hl7", 1, 16, 1, 0,
       [](M& m) { return Seg<IZAD>(m, 1)->GetUpdate_Date_List()->GetItem(1); }},
      {"adl-a01.hl7", 2, 5, 1, 1,
       [](M& m) { return Seg<IZDG>(m, 2)->GetClassModifier(1)->GetIdentifier(); }},
      {"adl-a01.hl7", 2, 7, 0, 2,
       [](M& m) { return Seg<IZDG>(m, 2)->GetCardinality()->GetHighValue(); }},
      {"adl-a01.hl7", 2, 8, 0, 1,
       [](M& m) { return Seg<IZDG>(m, 2)->GetOccurences()->GetLowValue(); }},
      {"adl-a01.hl7", 2, 8, 0, 2,
       [](M& m) { return Seg<IZDG>(m, 2)->GetOccurences()->GetHighValue(); }},
      {"adl-a01.hl7", 2, 12, 0, 0, [](M& m) { return Seg<IZDG>(m, 2)->GetMatch_Type(); }},
      {"adl-a01.hl7", 3, 2, 0, 0, [](M& m) { return Seg<IZDE>(m, 3)->GetSubID(); }},
      {"adl-a01.hl7", 3, 4, 0, 0, [](M& m) { return Seg<IZDE>(m, 3)->GetValue_Type(0); }},
      {"adl-a01.hl7", 3, 5, 0, 1,
       [](M& m) { return Seg<IZDE>(m, 3)->GetOccurrences()->GetLowValue(); }},
      {"adl-a01.hl7", 3, 5, 0, 2,
       [](M& m) { return Seg<IZDE>(m, 3)->GetOccurrences()->GetHighValue(); }},
      {"adl-a01.hl7", 3, 7, 0, 3,
       [](M& m) { return Seg<IZDE>(m, 3)->GetCoded_Element(0)->GetNameOfCodingSystem(); }},
      {"adl-a01.hl7", 3, 7, 0, 20,
       [](M& m) { return Seg<IZDE>(m, 3)->GetCoded_Element(0)->GetMagnitude(); }},
      {"adl-a01.hl7", 3, 11, 0, 2,
       [](M& m) { return Seg<IZDE>(m, 3)->GetMatch_Codes(0)->GetText(); }},
      {"adl-a01.hl7", 3, 13, 0, 0, [](M& m) { return Seg<IZDE>(m, 3)->GetComment(); }},
      {"adl-a01.hl7", 4, 3, 0, 0, [](M& m) { return Seg<IZTD>(m, 4)->GetText(); }},
      {"adl-a01.hl7", 4, 5, 0, 2,
       [](M& m) { return Seg<IZTD>(m, 4)->GetQuality_Control()->GetText(); }},
      {"adl-a01.hl7", 5, 4, 0, 0, [](M& m) { return Seg<IZTD>(m, 5)->GetDescription(); }},
      {"adl-a01.hl7", 6, 3, 0, 1, [](M& m) { return Seg<IZTB>(m, 6)->GetCode()->GetIdentifier(); }},
      {"adl-a01.hl7", 7, 4, 0, 0, [](M& m) { return Seg<IZCD>(m, 7)->GetDescription(); }},
      {"adl-a01.hl7", 8, 2, 0, 1,
       [](M& m) { return Seg<IZCB>(m, 8)->GetTerminology()->GetIdentifier(); }},
      {"adl-a01.hl7", 8, 3, 0, 0, [](M& m) { return Seg<IZCB>(m, 8)->GetTerminology_Query(); }},
  };
  return cases;
}

TEST(HL7ContentSegments, SampleFieldsReadAsAnOutsideReaderReadsThem) {
  for (const auto& c : FieldCases()) {
    SCOPED_TRACE(std::string(c.File) + " segment " + std::to_string(c.Segment) + " field " +
                 std::to_string(c.Field));
    const std::string wire = Fixture(c.File);
    test::TTypedMessage m(wire);
    const std::string typed = c.Typed(m);
    EXPECT_FALSE(typed.empty());
    EXPECT_EQ(typed, Outside(wire, c.Segment, c.Field, c.Repeat, c.Component));
    EXPECT_EQ(m.Text(), wire);  // reading changed nothing
  }
}

// Every segment of each sample copied into a new message, once as text and
// once field by field: both give the sample back byte for byte, but for the
// template's status, which belongs to each template itself and so stays empty
// in the new one.
TEST(HL7ContentSegments, SamplesCopyBackByteForByte) {
  for (const char* file : {"mfn-m06-zds.hl7", "mfn-m06-zrt.hl7", "adl-a01.hl7"}) {
    SCOPED_TRACE(file);
    const std::string wire = Fixture(file);
    test::TTypedMessage original(wire);
    for (const bool fieldByField : {false, true}) {
      SCOPED_TRACE(fieldByField ? "field by field" : "as text");
      auto to = THL7_Message::Create();
      THL7MsgTranslator translator(to);
      for (int32_t i = 0; i < original.Translator.SegmentCount(); ++i) {
        IInterfacePtr added;
        translator.AddSegmentForVersion(original.Translator.SegmentName(i), original.Segment(i),
                                        added, THL7Version::v231, fieldByField && i > 0);
      }
      std::string expected = wire;
      if (std::string(file) == "mfn-m06-zrt.hl7") {
        const size_t status = expected.rfind("|A\r");
        ASSERT_NE(status, std::string::npos);
        expected = expected.substr(0, expected.find_last_not_of('|', status) + 1) + "\r";
      }
      EXPECT_EQ(to->GetHL7MessageString(), expected);
    }
  }
}

TEST(HL7ContentSegments, TheTranslatorHandsOutTheClassOfEachSegment) {
  TSegments m(
      "ZDG\rZDE\rZSN\rZPP\rZDS\rZAD\rZTD\rZCD\rZTB\rZCB\rZRT\rZHF\rZRS\rZSC\rZGD\rZTV\rZFD\r");
  const std::vector<std::pair<const char*, std::function<bool(int32_t)>>> expected = {
      {"ZDG", [&](int32_t i) { return m.At<IZDG>(i) != nullptr; }},
      {"ZDE", [&](int32_t i) { return m.At<IZDE>(i) != nullptr; }},
      {"ZSN", [&](int32_t i) { return m.At<IZSN>(i) != nullptr; }},
      {"ZPP", [&](int32_t i) { return m.At<IZPP>(i) != nullptr; }},
      {"ZDS", [&](int32_t i) { return m.At<IZDS>(i) != nullptr; }},
      {"ZAD", [&](int32_t i) { return m.At<IZAD>(i) != nullptr; }},
      {"ZTD", [&](int32_t i) { return m.At<IZTD>(i) != nullptr; }},
      {"ZCD", [&](int32_t i) { return m.At<IZCD>(i) != nullptr; }},
      {"ZTB", [&](int32_t i) { return m.At<IZTB>(i) != nullptr; }},
      {"ZCB", [&](int32_t i) { return m.At<IZCB>(i) != nullptr; }},
      {"ZRT", [&](int32_t i) { return m.At<IZRT>(i) != nullptr; }},
      {"ZHF", [&](int32_t i) { return m.At<IZHF>(i) != nullptr; }},
      {"ZRS", [&](int32_t i) { return m.At<IZRS>(i) != nullptr; }},
      {"ZSC", [&](int32_t i) { return m.At<IZSC>(i) != nullptr; }},
      {"ZGD", [&](int32_t i) { return m.At<IZGD>(i) != nullptr; }},
      {"ZTV", [&](int32_t i) { return m.At<IZTV>(i) != nullptr; }},
      {"ZFD", [&](int32_t i) { return m.At<IZFD>(i) != nullptr; }},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_TRUE(expected[i].second(static_cast<int32_t>(i + 1)));
    // and no other segment's interface
    EXPECT_EQ(m.At<IZFD>(static_cast<int32_t>(i + 1)) != nullptr, i + 1 == expected.size());
  }
}

// ---- Writing

TEST(HL7ContentSegments, WrittenFieldsLandWhereTheOutsideReaderLooks) {
  TSegments m("ZRT\rZTV\rZDG\rZSN\r");
  auto zrt = Seg<IZRT>(m, 1);
  zrt->Set_Status("X");
  EXPECT_EQ(m.Line(1), "ZRT" + std::string(40, '|') + "X");
  EXPECT_EQ(test::OracleField(m.Text(), "ZRT", 40, 0), "X");
  EXPECT_EQ(zrt->GetNotes(), "");

  auto ztv = Seg<IZTV>(m, 2);
  ztv->SetTreeID("T1");
  ztv->GetCode()->SetIdentifier("C1");
  ztv->GetCode()->SetText("Root");
  EXPECT_EQ(m.Line(2), "ZTV|T1|||C1^Root");

  auto zdg = Seg<IZDG>(m, 3);
  zdg->GetOccurences()->SetLowValue("0");
  zdg->GetOccurences()->SetHighValue("3");
  EXPECT_EQ(test::OracleField(m.Text(), "ZDG", 8, 0), "0^3");

  auto zsn = Seg<IZSN>(m, 4);
  zsn->SetAncestors(1, "138875005");
  EXPECT_EQ(zsn->Ancestors_count(), 2);
  EXPECT_EQ(test::OracleField(m.Text(), "ZSN", 14, 0), "~138875005");
  EXPECT_EQ(m.Line(4), "ZSN" + std::string(14, '|') + "~138875005");
}

TEST(HL7ContentSegments, ClassModifiersAreWrittenAsLocalCodes) {
  struct TCase {
    bool Ordered, Unordered, Unique;
    std::vector<std::string> Items;
  };
  const std::vector<TCase> cases = {
      {true, false, true, {"Ordered", "Unique"}},
      {true, true, false, {"Ordered"}},
      {false, true, true, {"Unordered", "Unique"}},
      {false, false, true, {"Unique"}},
      {false, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Items));
    // an earlier value is replaced, not extended
    TSegments m("ZDG|definition|1|DATAGROUP||Old^^L~Older^^L~Oldest^^L||1^1\r");
    auto zdg = Seg<IZDG>(m, 1);
    WriteZDGClassModifiers(*zdg, c.Ordered, c.Unordered, c.Unique);
    const IHL7CEListPtr list = zdg->GetClassModifier_List();
    ASSERT_EQ(list->GetCount(), static_cast<int32_t>(c.Items.size()));
    for (size_t i = 0; i < c.Items.size(); ++i) {
      const IHL7CEPtr item = list->GetItem(static_cast<int32_t>(i));
      EXPECT_EQ(item->GetIdentifier(), c.Items[i]);
      EXPECT_EQ(item->GetNameOfCodingSystem(), "L");
    }
    EXPECT_EQ(zdg->GetCardinality()->GetHighValue(), "1");  // the next field untouched
  }
}

// ---- What a concept carries for search

TEST(HL7ContentSegments, AConceptsSearchTextAndAlternateCodes) {
  struct TCase {
    const char* Line;
    const char* SearchText;
    const char* CTV3;
    const char* SnomedID;
    int64_t TopLevel;
  };
  const TCase cases[] = {
      {"ZSN|22298006|N|404684003||first~second", "first, second", "", "", 404684003},
      {"ZSN|22298006|||Y|Myocardial infarction", "Myocardial infarction", "", "", 0},
      {"ZSN|1", "", "", "", 0},
      {"ZSN|1||x12||a~~c||||||X200E^^CTV3~D3-15000^^SNOMED", "a, , c", "X200E", "D3-15000", 0},
      // item 0 of another system gives no CTV3 code whatever item 1 holds
      {"ZSN|1||||||||||D3-15000^^SNOMED~X200E^^CTV3", "", "", "", 0},
      {"ZSN|1||||||||||X200E^^ctv3~D3^^SNOMED-CT", "", "", "", 0},
      {"ZSN|1||99999999999999999999", "", "", "", 0},
      {"ZSN|1||0x1F", "", "", "", 0},
      {"ZSN|1||-7", "", "", "", -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    TSegments m(std::string(c.Line) + "\r");
    auto zsn = Seg<IZSN>(m, 1);
    EXPECT_EQ(ZSNSearchText(*zsn), c.SearchText);
    EXPECT_EQ(ZSNCTV3Code(*zsn), c.CTV3);
    EXPECT_EQ(ZSNSnomedID(*zsn), c.SnomedID);
    EXPECT_EQ(ZSNTopLevelID(*zsn), c.TopLevel);
  }
}

// ---- Copies

// Copies between two segment objects, as text and field by field: the
// destination ends with exactly the source's repetitions of every repeating
// field, those without a list view included.
TEST(HL7ContentSegments, CopiesLeaveNoRepetitionOfTheDestination) {
  struct TCase {
    std::string Source, Dest;
    std::function<std::string(TSegments&)> Read;  // of segment 2, the destination
    std::string Expected;
    bool SameText = true;  // field by field too the destination's text becomes the source's
  };
  const std::vector<TCase> cases = {
      {"ZHF" + std::string(13, '|') + "a^^^^1~b^^^^2",
       "ZHF" + std::string(13, '|') + "w^^^^1~x^^^^2~y^^^^3~z^^^^4",
       [](auto& m) {
         auto zhf = Seg<IZHF>(m, 2);
         return std::to_string(zhf->Encapsulated_Data_13_count()) + ":" +
                zhf->GetEncapsulated_Data_13(1)->GetSourceApplication()->GetNameSpaceID();
       },
       "2:b"},
      {"ZHF" + std::string(10, '|') + "a~b", "ZHF" + std::string(10, '|') + "w~x~y~z",
       [](auto& m) { return std::to_string(Seg<IZHF>(m, 2)->Encapsulated_Data_10_count()); }, "2"},
      {"ZDE|||||||A^a~B^b||||C1~C2", "ZDE|||||||W^w~X^x~Y^y||||D1~D2~D3~D4",
       [](auto& m) {
         auto zde = Seg<IZDE>(m, 2);
         return std::to_string(zde->Coded_Element_count()) + ":" +
                std::to_string(zde->Match_Codes_count()) + ":" +
                zde->GetCoded_Element(1)->GetIdentifier();
       },
       "2:2:B"},
      {"ZSN|1|||||||s1~s2||||||a1~a2", "ZSN|2|||||||t1~t2~t3||||||b1~b2~b3~b4",
       [](auto& m) {
         auto zsn = Seg<IZSN>(m, 2);
         return std::to_string(zsn->SMA_Element_count()) + ":" +
                std::to_string(zsn->Ancestors_count()) + ":" + zsn->GetAncestors(1);
       },
       "2:2:a2", false},  // an SMA copy writes its flag as "F"
      {"ZPP" + std::string(5, '|') + "1^A~2^B" + std::string(22, '|') + "p1~p2~p3",
       "ZPP" + std::string(5, '|') + "3^C~4^D~5^E~6^F~7^G" + std::string(22, '|') +
           "q1~q2~q3~q4~q5",
       [](auto& m) {
         auto zpp = Seg<IZPP>(m, 2);
         return std::to_string(zpp->Active_Providers_count()) + ":" +
                std::to_string(zpp->Reference_Pointer_count()) + ":" +
                zpp->GetReference_Pointer(2)->GetPointer();
       },
       "2:3:p3"},
      {"ZRT" + std::string(9, '|') + "i1", "ZRT" + std::string(9, '|') + "j1~j2~j3",
       [](auto& m) { return std::to_string(Seg<IZRT>(m, 2)->Encapsulated_Data_count()); }, "1"},
      {"ZDS|1||||||||||||k1~k2", "ZDS|2||||||||||||m1~m2~m3~m4",
       [](auto& m) { return std::to_string(Seg<IZDS>(m, 2)->KEYWORDS_count()); }, "2"},
      {"ZAD|||||||||||||^One", "ZAD|||||||||||||^A~^B~^C|||d1~d2~d3",
       [](auto& m) {
         auto zad = Seg<IZAD>(m, 2);
         return std::to_string(zad->Author_count()) + ":" +
                std::to_string(zad->Update_Date_count());
       },
       "1:0"},
      {"ZGD|G1|1|^One|T|A1~A2", "ZGD||||||c1~c2~c3",
       [](auto& m) {
         auto zgd = Seg<IZGD>(m, 2);
         return std::to_string(zgd->Author_count()) + ":" +
                std::to_string(zgd->Clinical_Area_count()) + ":" +
                std::to_string(zgd->Codes_To_Include_count());
       },
       "1:2:0", false},
  };
  for (const auto& c : cases) {
    for (const bool fieldByField : {false, true}) {
      SCOPED_TRACE(c.Source + (fieldByField ? " field by field" : " as text"));
      TSegments m(c.Source + "\r" + c.Dest + "\r");
      m.Assign(2, 1, fieldByField);
      EXPECT_EQ(c.Read(m), c.Expected);
      if (c.SameText || !fieldByField) {
        EXPECT_EQ(m.Line(2), m.Line(1));
      }
    }
  }
}

TEST(HL7ContentSegments, ATemplateKeepsItsOwnStatusThroughCopies) {
  const std::string pad(31, '|');  // from ZRT-9 to ZRT-40
  const std::string fields = "ZRT|NEW^New^GUID|20240101|||||Fresh||i1~i2" + pad;
  struct TCase {
    std::string SourceStatus, DestStatus;
  };
  for (const TCase& c : std::vector<TCase>{{"A", "B"}, {"A", ""}, {"", "B"}}) {
    for (const bool fieldByField : {false, true}) {
      for (const bool emptyWrites : {true, false}) {
        SCOPED_TRACE(c.SourceStatus + "->" + c.DestStatus + (fieldByField ? " by field" : "") +
                     (emptyWrites ? "" : " without empty writes"));
        TSegments m(fields + c.SourceStatus + "|beyond\r" + "ZRT|OLD^Old^GUID|20200101|||||||j1" +
                    pad + c.DestStatus + "\r");
        m.Message->SetReplaceOnWrite(emptyWrites);
        m.Assign(2, 1, fieldByField);
        auto dest = Seg<IZRT>(m, 2);
        EXPECT_EQ(dest->Get_Status(), c.DestStatus);
        EXPECT_EQ(dest->GetTemplateID()->GetIdentifier(), "NEW");
        EXPECT_EQ(dest->GetNotes(), "Fresh");
        EXPECT_EQ(dest->Encapsulated_Data_count(), 2);
        EXPECT_EQ(Seg<IZRT>(m, 1)->Get_Status(), c.SourceStatus);
        // the text copy moves what lies beyond the table, the other does not
        if (!fieldByField) {
          EXPECT_EQ(m.Line(2), fields + c.DestStatus + "|beyond");
        } else {
          EXPECT_EQ(m.Line(2).rfind("ZRT|NEW^New^GUID|20240101|||||Fresh||i1~i2", 0), 0u);
          EXPECT_EQ(m.Line(2).find("beyond"), std::string::npos);
        }
      }
    }
  }
}

TEST(HL7ContentSegments, CopiesBetweenSegmentObjectsKeepFieldsBeyondTheTable) {
  // ZPP-49 and ZDS-15 are beyond the tables; a text copy moves them.
  TSegments m("ZPP|S^1^ISO|P^2^ISO" + std::string(47, '|') + "extra\rZPP|old\r" +
              "ZDS|id|GLIF|||||||||||||more\rZDS|x\r");
  m.Assign(2, 1, false);
  m.Assign(4, 3, false);
  EXPECT_EQ(m.Translator.SegmentAt(2)->ReadValue(49, 0, 1, 0), "extra");
  EXPECT_EQ(m.Translator.SegmentAt(4)->ReadValue(15, 0, 1, 0), "more");
  EXPECT_EQ(Seg<IZPP>(m, 2)->GetPractice_ID()->GetUniversalIDType(), "ISO");
  // field by field the 48 fields move, ZPP-49 stays the destination's
  TSegments f("ZPP|S^1^ISO" + std::string(48, '|') + "new\rZPP|old" + std::string(48, '|') +
              "kept\r");
  f.Assign(2, 1, true);
  EXPECT_EQ(f.Translator.SegmentAt(2)->ReadValue(49, 0, 1, 0), "kept");
  EXPECT_EQ(Seg<IZPP>(f, 2)->GetServerID()->GetNameSpaceID(), "S");
  EXPECT_EQ(Seg<IZPP>(f, 2)->GetRecord_Type(), "");
}

TEST(HL7ContentSegments, WrongSourcesChangeNothing) {
  struct TCase {
    const char* Dest;
    const char* Source;  // nullptr: no source
    const char* Message;
  };
  const TCase cases[] = {
      {"ZFD", "ZTV", "Source should support IZFD"},   {"ZDG", "ZDE", "Source should support IZDG"},
      {"ZSN", "ZDE", "Source should support IZSN"},   {"ZCB", "ZTB", "Source should support IZCB"},
      {"ZSC", "ZRS", "Source should support IZSC"},   {"ZPP", "ZDL", "Source should support IZPP"},
      {"ZDS", "ZRT", "Source should support IZDS"},   {"ZRT", "ZHF", "Source should support IZRT"},
      {"ZAD", "ZTD", "Source should support IZAD"},   {"ZTD", "ZCD", "Source should support IZTD"},
      {"ZCD", "ZAD", "Source should support IZCD"},   {"ZTB", "ZCB", "Source should support IZTB"},
      {"ZHF", "ZRS", "Source should support IZHF"},   {"ZRS", "ZSC", "Source should support IZRS"},
      {"ZGD", "ZFD", "Source should support IZGD"},   {"ZTV", "ZGD", "Source should support IZTV"},
      {"ZDE", nullptr, "Source should support IZDE"},
  };
  for (const auto& c : cases) {
    for (const bool fieldByField : {false, true}) {
      SCOPED_TRACE(std::string(c.Dest) + " from " + (c.Source ? c.Source : "nil"));
      TSegments m(std::string(c.Dest) + "|one|two^2|three~3\r" + (c.Source ? c.Source : "ZZZ") +
                  "|x|y|z\r");
      const std::string before = m.Text();
      const IInterfacePtr source = c.Source ? m.Segment(2) : IInterfacePtr();
      EXPECT_EQ(test::MessageOf<EHL7Exception>([&] {
                  m.Translator.SegmentAt(1)->HL7Assign(source, fieldByField, THL7Version::v231);
                }),
                c.Message);
      EXPECT_EQ(m.Text(), before);
    }
  }
}

TEST(HL7ContentSegments, ACopyOntoItselfChangesNothing) {
  TSegments m("ZPP|S^1|P^2||||1^A~2^B" + std::string(21, '|') + "p1~p2\rZRT|T|||||||||x" +
              std::string(30, '|') + "A\r");
  const std::string before = m.Text();
  for (const bool fieldByField : {false, true}) {
    m.Assign(1, 1, fieldByField);
    m.Assign(2, 2, fieldByField);
    EXPECT_EQ(m.Text(), before);
  }
}

// ---- The codec's fuzz corpus through every accessor and copy of these tables

void Touch(const std::string&) {}
template <class I>
void Touch(const std::shared_ptr<I>& Value) {
  std::vector<std::string> filled;
  if (Value) test::CollectFilled(Value, "", filled);
}

constexpr int32_t kMostRepeats = 64;
#define KX_TEST_WALK_F(Field, Name, Kind, Acc, Copy) KX_TEST_WALK_##Acc(Name)
#define KX_TEST_WALK_O(Result, Name, Parameters)
#define KX_TEST_WALK_Single(Name) Touch(S->Get##Name());
#define KX_TEST_WALK_GSC(Name)                                                   \
  for (int32_t i = 0, n = std::min(S->Name##_count(), kMostRepeats); i < n; ++i) \
    Touch(S->Get##Name(i));
#define KX_TEST_WALK_GSCL(Name)                                                   \
  KX_TEST_WALK_GSC(Name) {                                                        \
    const auto list = S->Get##Name##_List();                                      \
    for (int32_t i = 0, n = std::min(list->GetCount(), kMostRepeats); i < n; ++i) \
      Touch(list->GetItem(i));                                                    \
  }

// clang-format off
#define KX_TEST_CONTENT_SEGMENTS(X) \
  X(ZDG) X(ZDE) X(ZSN) X(ZPP) X(ZDS) X(ZAD) X(ZTD) X(ZCD) X(ZTB) X(ZCB) X(ZRT) X(ZHF) X(ZRS) \
  X(ZSC) X(ZGD) X(ZTV) X(ZFD)
// clang-format on

#define KX_TEST_WALKER(Seg)                             \
  void Walk##Seg(const IInterfacePtr& Segment) {        \
    const auto S = Supports<I##Seg>(Segment);           \
    ASSERT_NE(S, nullptr);                              \
    KX_HL7_FIELDS_##Seg(KX_TEST_WALK_F, KX_TEST_WALK_O) \
  }
KX_TEST_CONTENT_SEGMENTS(KX_TEST_WALKER)
#undef KX_TEST_WALKER

struct TWalker {
  const char* ID;
  void (*Walk)(const IInterfacePtr&);
};
#define KX_TEST_WALKER_ROW(Seg) {#Seg, &Walk##Seg},
const TWalker kWalkers[] = {KX_TEST_CONTENT_SEGMENTS(KX_TEST_WALKER_ROW)};
#undef KX_TEST_WALKER_ROW

// Each segment of each input, renamed to each of these segments in a message
// of the input's own delimiters: every accessor reads it, and it is copied as
// text and field by field into a segment of its kind; a field-by-field copy of
// that copy gives the same text. The codec's errors on a malformed value are
// allowed; anything else (or a crash under the sanitizers) fails.
TEST(HL7ContentSegments, FuzzCorpusReadsAndCopiesThroughEveryAccessor) {
  const auto corpus = test::ReadCorpus(test::TestDataPath("fuzz/hl7"));
  ASSERT_FALSE(corpus.empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  int walked = 0;
  for (const auto& [name, bytes] : corpus) {
    if (std::chrono::steady_clock::now() > deadline) break;
    SCOPED_TRACE(name);
    auto message = THL7_Message::Create();
    message->SetReadDelimitors(true);
    try {
      message->SetHL7MessageString(bytes.size() > 1 ? bytes.substr(1) : bytes);
    } catch (const EHL7ParserException&) {
      continue;
    }
    const int32_t segments = std::min(message->SegmentCount(), 12);
    std::vector<std::string> lines;
    for (int32_t s = 0; s < segments; ++s) lines.push_back(message->GetHL7SegmentString(s));
    for (const std::string& line : lines) {
      if (line.size() < 4 || line.rfind("MSH", 0) == 0 || line.rfind("FHS", 0) == 0 ||
          line.rfind("BHS", 0) == 0)
        continue;
      for (const TWalker& walker : kWalkers) {
        const std::string renamed = walker.ID + line.substr(3);
        // the source, then empty segments of its kind: its text copy, its
        // field-by-field copy and the field-by-field copy of that copy
        while (message->SegmentCount() > segments) message->DeleteSegment(segments);
        for (int k = 0; k < 4; ++k) message->AddSegment(walker.ID);
        message->SetHL7SegmentString(segments, renamed);
        THL7MsgTranslator translator(message);
        auto at = [&](int32_t k) { return translator.SegmentAt(segments + k); };
        auto text = [&](int32_t k) { return message->GetHL7SegmentString(segments + k); };
        try {
          walker.Walk(at(0));
          at(1)->HL7Assign(at(0), false, THL7Version::v231);
          EXPECT_EQ(text(1), text(0));
          at(2)->HL7Assign(at(0), true, THL7Version::v231);
          walker.Walk(at(2));
          at(3)->HL7Assign(at(2), true, THL7Version::v231);
          // a control byte (from a hex escape, read and written back raw) is
          // no HL7 text: a rewrite may drop it
          const std::string first = text(2);
          if (std::none_of(first.begin(), first.end(),
                           [](unsigned char ch) { return ch < 0x20; })) {
            EXPECT_EQ(text(3), text(2));
          }
        } catch (const EHL7Exception&) {
          // a value the codec refuses (a malformed escape or encoding)
        } catch (const EFTException&) {
        }
        ++walked;
      }
    }
  }
  EXPECT_GT(walked, 0);
}

}  // namespace
}  // namespace kx
