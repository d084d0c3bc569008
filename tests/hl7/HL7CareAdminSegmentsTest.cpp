// The server-update, observation master-file, patient care, dispense,
// document-header, backup-server and message-source exception segments over
// real messages: the typed getters against python3-hl7 on the fixtures,
// copies (segment text, field by field, repetitions that must not survive),
// wrong sources, the confinement of the exception rules' save names, and the
// codec's fuzz corpus replayed through the getters and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "HL7Oracle.h"
#include "HL7SegmentText.h"
#include "HL7TypedMessage.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7AdminSegments.h"
#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/HL7SegmentClasses.h"
#include "support/Corpus.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/Process.h"

namespace kx {
namespace {

// The segments of this file, as X(SEG).
#define KX_TEST_SEGMENTS(X) \
  X(ZSU) X(OM1) X(OM5) X(GOL) X(PRB) X(PTH) X(ROL) X(VAR) X(RXD) X(TXA) X(ZBU) X(ZME)

// ---------------------------------------------------------------------------
// python3-hl7 as the outside reader

// (segment index, field, repetition, component) -> the unescaped text of the
// first sub-component, as python3-hl7 reads the encoded message.
using TOracleValues = std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, std::string>;
// (segment index, field) -> the number of repetitions.
using TOracleCounts = std::map<std::pair<int32_t, int32_t>, int32_t>;

struct TOracle {
  TOracleValues Values;
  TOracleCounts Counts;
  std::string Value(int32_t Segment, int32_t Field, int32_t Rep, int32_t Component) const {
    const auto found = Values.find({Segment, Field, Rep, Component});
    return found == Values.end() ? std::string() : found->second;
  }
  int32_t Count(int32_t Segment, int32_t Field) const {
    const auto found = Counts.find({Segment, Field});
    return found == Counts.end() ? 0 : found->second;
  }
};

std::string FromHex(const std::string& Hex) {
  std::string out;
  for (size_t i = 0; i + 1 < Hex.size(); i += 2)
    out += static_cast<char>(std::stoi(Hex.substr(i, 2), nullptr, 16));
  return out;
}

TOracle ReadOutside(const std::string& Encoded) {
  static const char* Reader =
      "import sys, hl7\n"
      "def first(x):\n"
      "    while not isinstance(x, str):\n"
      "        x = x[0] if len(x) else ''\n"
      "    return x\n"
      "m = hl7.parse(sys.stdin.buffer.read().decode('latin-1'))\n"
      "for s, seg in enumerate(m):\n"
      "    for f in range(1, len(seg)):\n"
      "        field = seg[f]\n"
      "        items = list(field)\n"
      "        reps = [items] if items and isinstance(items[0], str) else items\n"
      "        print('C', s, f, 0 if str(field) == '' else len(reps), sep='\\t')\n"
      "        for r, rep in enumerate(reps):\n"
      "            for c, comp in enumerate(rep):\n"
      "                v = m.unescape(first(comp)).encode('latin-1').hex()\n"
      "                print('V', s, f, r, c + 1, v, sep='\\t')\n";
  const std::string output =
      test::CheckedOutput({test::Python3(), "-c", Reader}, {.Input = Encoded});
  TOracle oracle;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind, s, f, a, b, value;
    std::getline(fields, kind, '\t');
    std::getline(fields, s, '\t');
    std::getline(fields, f, '\t');
    std::getline(fields, a, '\t');
    if (kind == "C") {
      oracle.Counts[{std::stoi(s), std::stoi(f)}] = std::stoi(a);
      continue;
    }
    std::getline(fields, b, '\t');
    std::getline(fields, value, '\t');
    oracle.Values[{std::stoi(s), std::stoi(f), std::stoi(a), std::stoi(b)}] = FromHex(value);
  }
  return oracle;
}

// The component of a composite that the comparison reads, and its text.
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7CEPtr& v) {
  return std::make_pair(1, v->GetIdentifier());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7EIPtr& v) {
  return std::make_pair(1, v->GetEntityIdentifier());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7HDPtr& v) {
  return std::make_pair(1, v->GetNameSpaceID());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7XCNPtr& v) {
  return std::make_pair(2, v->GetFamilyName());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7XPNPtr& v) {
  return std::make_pair(2, v->GetGivenName());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7XADPtr& v) {
  return std::make_pair(3, v->GetCity());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7XTNPtr& v) {
  return std::make_pair(2, v->GetTelecommunicationUseCode());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7CQPtr& v) {
  return std::make_pair(1, v->GetQuantity());
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7CMPtr& v) {
  return std::make_pair(2, v->getcomponent(1));  // counted from 0
}
std::optional<std::pair<int32_t, std::string>> Probe(const IHL7TQPtr& v) {
  return std::make_pair(4, v->GetStartDate());
}

// Compares one value read by a typed getter with what the outside reader
// read at (field, repetition).
template <class V>
void Compare(const TOracle& Oracle, int32_t Segment, int32_t Field, int32_t Rep, const V& Value,
             const std::string& Where) {
  if constexpr (std::is_same_v<V, std::string>) {
    EXPECT_EQ(Value, Oracle.Value(Segment, Field, Rep, 1)) << Where;
  } else {
    ASSERT_NE(Value, nullptr) << Where;
    const auto probe = Probe(Value);
    EXPECT_EQ(probe->second, Oracle.Value(Segment, Field, Rep, probe->first))
        << Where << " component " << probe->first;
  }
}

#define KX_TEST_COMPARE_F(Field, Name, Kind, Acc, Copy) KX_TEST_COMPARE_##Acc(Field, Name)
#define KX_TEST_COMPARE_Single(Field, Name) \
  Compare(Oracle, Index, Field, 0, Segment->Get##Name(), Where + "-" #Field " " #Name);
#define KX_TEST_COMPARE_GSCL(Field, Name)                                           \
  EXPECT_EQ(Segment->Name##_count(), Oracle.Count(Index, Field)) << Where << #Name; \
  EXPECT_EQ(Segment->Get##Name##_List()->GetCount(), Segment->Name##_count());      \
  for (int32_t i = 0; i < Segment->Name##_count(); ++i)                             \
    Compare(Oracle, Index, Field, i, Segment->Get##Name(i),                         \
            Where + "-" #Field " " #Name "(" + std::to_string(i) + ")");
#define KX_TEST_COMPARE_GSC(Field, Name)                                            \
  EXPECT_EQ(Segment->Name##_count(), Oracle.Count(Index, Field)) << Where << #Name; \
  for (int32_t i = 0; i < Segment->Name##_count(); ++i)                             \
    Compare(Oracle, Index, Field, i, Segment->Get##Name(i),                         \
            Where + "-" #Field " " #Name "(" + std::to_string(i) + ")");
#define KX_TEST_NO_O(Result, Name, Parameters)

// Every field of the segment at Index through its getters against the
// outside reader; false when the segment is not of this kind.
#define KX_TEST_DEFINE_COMPARE(Seg)                                                            \
  bool CompareWithOutside##Seg(test::TTypedMessage& M, const TOracle& Oracle, int32_t Index) { \
    auto Segment = M.At<I##Seg>(Index);                                                        \
    if (!Segment) return false;                                                                \
    const std::string Where = #Seg;                                                            \
    KX_HL7_FIELDS_##Seg(KX_TEST_COMPARE_F, KX_TEST_NO_O) return true;                          \
  }
KX_TEST_SEGMENTS(KX_TEST_DEFINE_COMPARE)
#undef KX_TEST_DEFINE_COMPARE

std::string Fixture(const std::string& Name) {
  return test::ReadFileBytes(test::TestDataPath("hl7/" + Name));
}

TEST(HL7CareAdminSegments, FixturesRoundTripAndReadAsTheOutsideReaderReadsThem) {
  struct TCase {
    const char* File;
    std::vector<std::string> Typed;  // the segments of this file that must be typed
  };
  const TCase cases[] = {
      {"mfn-z01-zsu.hl7", {"ZSU", "ZSU"}},
      {"mfn-z01-zbu.hl7", {"ZBU"}},
      {"mfn-m10-om1-om5.hl7", {"OM1", "OM5"}},
      {"mdm-t02-txa.hl7", {"TXA"}},
      {"ref-i12-care.hl7", {"GOL", "PRB", "PTH", "ROL", "VAR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string wire = Fixture(c.File);
    test::TTypedMessage m(wire);
    EXPECT_EQ(m.Message->GetHL7MessageRawString(nullptr), wire);
    const TOracle oracle = ReadOutside(wire);
    std::vector<std::string> typed;
    for (int32_t i = 0; i < m.Translator.SegmentCount(); ++i) {
      bool compared = false;
#define KX_TEST_TRY(Seg) compared = compared || CompareWithOutside##Seg(m, oracle, i);
      KX_TEST_SEGMENTS(KX_TEST_TRY)
#undef KX_TEST_TRY
      if (compared) typed.push_back(m.Translator.SegmentName(i));
    }
    EXPECT_EQ(typed, c.Typed);
    // reading changed nothing
    EXPECT_EQ(m.Message->GetHL7MessageRawString(nullptr), wire);
  }
}

TEST(HL7CareAdminSegments, ServerUpdateFieldsFollowTheFieldNumbers) {
  test::TTypedMessage m("MSH|^~\\&|A|B|C|D|20240101||MFN^Z01|1|P|2.3.1\rZSU|1|2|3|4|5|6|7|8|9|X\r");
  auto zsu = m.At<IZSU>(1);
  ASSERT_NE(zsu, nullptr);
  EXPECT_EQ(zsu->GetComment(), "X");
  EXPECT_EQ(zsu->GetServer_Version(), "2");
  EXPECT_EQ(zsu->GetBackup_URL(0), "8");
  zsu->SetComment("Release notes");
  zsu->GetServer_URL_List()->SetItem(1, "https://mirror");
  EXPECT_EQ(test::OracleField(m.Text(), "ZSU", 10, 0), "Release notes");
  EXPECT_EQ(test::OracleField(m.Text(), "ZSU", 6, 0), "6~https://mirror");
}

// ---------------------------------------------------------------------------
// Copies

const std::string kHeader = "MSH|^~\\&|A|B|C|D|20240101||ZZZ^Z01|1|P|2.3.1\r";

std::string Line(const std::string& Id, const std::map<int32_t, std::string>& Fields) {
  return test::SegmentText(Id, Fields);
}

// Copies segment 1 onto segment 2 of the message, either as the translator's
// segments do (HL7Assign: the segment text) or through the interface's
// field-by-field routine.
using TCopy = std::function<void(test::TTypedMessage&)>;

template <class I, class F>
TCopy FieldByField(F Routine) {
  return [Routine](test::TTypedMessage& M) {
    Routine(M.At<I>(1), M.At<I>(2), true, THL7Version::v231);
  };
}

TCopy AsSegments() {
  return [](test::TTypedMessage& M) {
    M.Translator.SegmentAt(2)->HL7Assign(M.Translator.SegmentAt(1), false, THL7Version::v231);
  };
}

TEST(HL7CareAdminSegments, CopiesLeaveExactlyTheSourcesRepetitions) {
  struct TCase {
    const char* Name;
    std::string Source;
    std::string Dest;
    TCopy Copy;
    // The segment text the destination must end with; empty: the source's.
    std::string Expected;
  };
  const std::string txaSource = Line("TXA", {{1, "1"},
                                             {2, "DS"},
                                             {5, "A^Smith~B^Jones"},
                                             {14, "P1^N~P2^N~P3^N"},
                                             {22, "x&y^1~z&w^2"},
                                             {24, "BEYOND"}});
  const std::string txaDest = Line(
      "TXA",
      {{1, "9"}, {2, "OLD"}, {5, "C^C~D^D~E^E"}, {14, "Q1~Q2~Q3~Q4~Q5"}, {22, "a^1~b^2~c^3~d^4"}});
  // Field by field: no field beyond the table, and a CM item keeps the first
  // sub-component of each component.
  const std::string txaCopied =
      Line("TXA",
           {{1, "1"}, {2, "DS"}, {5, "A^Smith~B^Jones"}, {14, "P1^N~P2^N~P3^N"}, {22, "x^1~z^2"}});
  const std::string golSource = Line("GOL", {{1, "AD"},
                                             {3, "G1^Goal^L"},
                                             {17, "one~two~three"},
                                             {20, "H^HbA1c^L"},
                                             {21, "Citizen^Jane"},
                                             {22, "BEYOND"}});
  const std::string golDest = Line("GOL", {{1, "UP"},
                                           {3, "G2"},
                                           {17, "a~b~c~d~e"},
                                           {20, "W^Weight^L~X^X^L~Y^Y^L"},
                                           {21, "Old^One~Old^Two"}});
  const std::string golCopied = Line("GOL", {{1, "AD"},
                                             {3, "G1^Goal^L"},
                                             {17, "one~two~three"},
                                             {20, "H^HbA1c^L"},
                                             {21, "Citizen^Jane"}});
  const std::string zsu = Line("ZSU", {{1, "1"}, {6, "u1~u2"}});
  const std::string rxd = Line("RXD", {{1, "1"}, {18, "L1~L2"}, {19, "20250101"}});
  const TCase cases[] = {
      {"TXA as segments", txaSource, txaDest, AsSegments(), ""},
      {"TXA field by field", txaSource, txaDest, FieldByField<ITXA>(HL7AssignTXA), txaCopied},
      {"GOL as segments keeps what lies beyond GOL-21", golSource, golDest, AsSegments(), ""},
      {"GOL field by field", golSource, golDest, FieldByField<IGOL>(HL7AssignGOL), golCopied},
      {"ZSU field by field", zsu, Line("ZSU", {{1, "2"}, {6, "v1~v2~v3"}, {10, "Old"}}),
       FieldByField<IZSU>(HL7AssignZSU), zsu},
      {"OM5 field by field", "OM5|1|A^a~B^b|S", "OM5|2|C~D~E~F", FieldByField<IOM5>(HL7AssignOM5),
       "OM5|1|A^a~B^b|S"},
      {"RXD field by field", rxd, Line("RXD", {{1, "2"}, {18, "M1~M2~M3~M4"}}),
       FieldByField<IRXD>(HL7AssignRXD), rxd},
      {"ZBU field by field", "ZBU|NORTH^1.2^ISO|[A]|k1~k2~k3|zdl",
       "ZBU|SOUTH^9^ISO|[B]|o1~o2~o3~o4~o5", FieldByField<IZBU>(HL7AssignZBU),
       "ZBU|NORTH^1.2^ISO|[A]|k1~k2~k3|zdl"},
      {"ZME with an empty source clears the HD", "ZME|R1|2||T^1^ISO|inbox",
       "ZME|R1|1|S^2^ISO|T^1^ISO|old", FieldByField<IZME>(HL7AssignZME), "ZME|R1|2||T^1^ISO|inbox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTypedMessage m(kHeader + c.Source + "\r" + c.Dest + "\r");
    c.Copy(m);
    EXPECT_EQ(m.Message->GetHL7SegmentString(2), c.Expected.empty() ? c.Source : c.Expected);
    EXPECT_EQ(m.Message->GetHL7SegmentString(1), c.Source);
  }
}

TEST(HL7CareAdminSegments, IndexedFieldsWithoutAListCountAndGrowByIndex) {
  test::TTypedMessage m(kHeader + Line("TXA", {{1, "1"}, {14, "P1^N"}}) + "\r" +
                        Line("TXA", {{1, "2"}, {14, "P9^X"}}) + "\r");
  auto txa = m.At<ITXA>(1);
  EXPECT_EQ(txa->Authentication_Person_Time_Stamp_count(), 0);
  EXPECT_EQ(txa->GetPlacer_Order_Number(2)->GetEntityIdentifier(), "");
  EXPECT_EQ(txa->Placer_Order_Number_count(), 1);
  txa->SetPlacer_Order_Number(2, m.At<ITXA>(2)->GetPlacer_Order_Number(0));
  EXPECT_EQ(txa->Placer_Order_Number_count(), 3);
  EXPECT_EQ(test::OracleField(m.Text(), "TXA", 14, 0), "P1^N~~P9^X");
}

TEST(HL7CareAdminSegments, SinglePersonFieldsWriteTheFirstRepetitionOnly) {
  test::TTypedMessage m(kHeader + "ROL||AD||1^Old^One~2^Old^Two\rRXD|1|||||||||7^Smith^Al||5^mg\r" +
                        "ROL||||9^New^Nine^^^Dr\r");
  auto rol = m.At<IROL>(1);
  auto rxd = m.At<IRXD>(2);
  rol->SetRole_Person(m.At<IROL>(3)->GetRole_Person());
  EXPECT_EQ(test::OracleField(m.Text(), "ROL", 4, 0), "9^New^Nine^^^Dr~2^Old^Two");
  rxd->SetDispensing_Provider(m.At<IROL>(3)->GetRole_Person());
  EXPECT_EQ(rxd->GetDispensing_Provider()->GetFamilyName(), "New");
  rxd->SetTotal_Daily_Dose(nullptr);  // no value: the dose stays
  EXPECT_EQ(m.Message->GetHL7SegmentString(2), "RXD|1|||||||||9^New^Nine^^^Dr||5^mg");
}

TEST(HL7CareAdminSegments, WrongSourcesAreRefusedWithTheDestinationsInterface) {
  const std::string text = kHeader +
                           "GOL|AD\rPRB|AD\rPTH|AD\rROL||AD\rVAR|V1\rRXD|1\rTXA|1\rZSU|1\r"
                           "OM1|1\rOM5|1\rZBU|S\rZME|R1\r";
  struct TCase {
    int32_t Dest;
    int32_t Source;
    const char* Expected;
  };
  const TCase cases[] = {
      {1, 2, "Source should support IGOL"},   {2, 1, "Source should support IPRB"},
      {3, 4, "Source should support IPTH"},   {4, 5, "Source should support IROL"},
      {5, 3, "Source should support IVAR"},   {6, 7, "Source should support IRXD"},
      {7, 6, "Source should support ITXA"},   {8, 9, "Source should support IZSU"},
      {9, 10, "Source should support IOM1"},  {10, 9, "Source should support IOM5"},
      {12, 11, "Source should support IZME"}, {11, 12, "Source should support IZBU"},
  };
  test::TTypedMessage m(text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    EXPECT_EQ(test::MessageOf<EHL7Exception>([&] {
                m.Translator.SegmentAt(c.Dest)->HL7Assign(m.Translator.SegmentAt(c.Source), false,
                                                          THL7Version::v231);
              }),
              c.Expected);
    EXPECT_EQ(test::MessageOf<EHL7Exception>([&] {
                m.Translator.SegmentAt(c.Dest)->HL7Assign(nullptr, true, THL7Version::v231);
              }),
              c.Expected);
  }
  EXPECT_EQ(m.Text(), test::TTypedMessage(text).Text());
}

// ---------------------------------------------------------------------------
// The exception rules' save names and the backup update's configuration

TEST(HL7CareAdminSegments, RuleSaveNamesStayBelowTheSaveFolder) {
  struct TCase {
    std::string Value;
    bool Accepted;
  };
  const TCase cases[] = {
      {"inbox", true}, {"north-lab 2024", true}, {"", true},      {".hidden", true},
      {"../x", false}, {"/etc", false},          {"..", false},   {"a/b", false},
      {"a\\b", false}, {"C:evil", false},        {"x..y", false}, {"\\\\host\\share", false},
      {"<>", true},    {"\x01\x02", false},      {"...", false},  {"ok/..", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.Value + "\"");
    const std::string stored = kHeader + "ZME|R1|1|S|T|keep|||prefix\r";
    test::TTypedMessage m(stored);
    auto zme = m.At<IZME>(1);
    ASSERT_NE(std::dynamic_pointer_cast<THL7ZMERule>(zme), nullptr);
    // the setters
    for (auto set : {&IZME::SetSave_Path, &IZME::SetSave_Filename_Prefix}) {
      if (c.Accepted) {
        ((*zme).*set)(c.Value);
      } else {
        EXPECT_THROW(((*zme).*set)(c.Value), EHL7ParameterError);
      }
    }
    if (!c.Accepted) {
      EXPECT_EQ(m.Text(), test::TTypedMessage(stored).Text());
    }
    // an incoming rule copied over the stored one, both ways of copying
    const std::string line = "ZME|R1|2|S|T|" + c.Value + "|note||" + c.Value;
    for (bool fieldByField : {false, true}) {
      test::TTypedMessage update(kHeader + line + "\r" + "ZME|R1|1|S|T|keep|||prefix\r");
      auto run = [&] {
        if (fieldByField)
          HL7AssignZME(update.At<IZME>(1), update.At<IZME>(2), true, THL7Version::v231);
        else
          update.Translator.SegmentAt(2)->HL7Assign(update.Translator.SegmentAt(1), false,
                                                    THL7Version::v231);
      };
      if (c.Accepted) {
        run();
        EXPECT_EQ(update.At<IZME>(2)->GetSave_Path(), update.At<IZME>(1)->GetSave_Path());
        EXPECT_EQ(update.At<IZME>(2)->GetComment(), "note");
      } else {
        EXPECT_THROW(run(), EHL7ParameterError);
        EXPECT_EQ(update.Message->GetHL7SegmentString(2), "ZME|R1|1|S|T|keep|||prefix");
      }
    }
    // resolving the folder
    test::TTypedMessage incoming(kHeader + line + "\r");
    auto rule = incoming.At<IZME>(1);
    if (!c.Accepted) {
      EXPECT_THROW(HL7ZMESaveFolder(rule, "/srv/kestrin/saved"), EHL7ParameterError);
      EXPECT_THROW(HL7ZMEFilenamePrefix(rule), EHL7ParameterError);
    } else if (!rule->GetSave_Path().empty()) {
      const std::string folder = HL7ZMESaveFolder(rule, "/srv/kestrin/saved");
      EXPECT_EQ(folder.rfind("/srv/kestrin/saved/", 0), 0u) << folder;
      EXPECT_EQ(folder.find("/", 19), std::string::npos) << folder;
      EXPECT_EQ(folder.find(".."), std::string::npos) << folder;
      EXPECT_FALSE(HL7ZMEFilenamePrefix(rule).empty());
      EXPECT_THROW(HL7ZMESaveFolder(rule, ""), EHL7ConfigError);
    } else {
      EXPECT_EQ(HL7ZMESaveFolder(rule, "/srv/kestrin/saved"), "");
    }
  }
}

TEST(HL7CareAdminSegments, ConfigurationTextWithLineBreaksTravelsInOneField) {
  test::TTypedMessage m(kHeader + "ZBU|NORTH\r");
  auto zbu = m.At<IZBU>(1);
  const std::string ini = "[GENERAL]\r\nName=North | Lab ^ & ~ \\\r\n\r\n[ROUTING]\r\nA=1\r\n";
  zbu->SetServer_INI_File(ini);
  zbu->GetPGP_Public_Keys_List()->SetItem(0, "-----BEGIN-----\r\nkey\r\n-----END-----");
  const std::string encoded = m.Text();
  test::TTypedMessage again(encoded);
  ASSERT_EQ(again.Translator.SegmentCount(), 2);
  EXPECT_EQ(again.At<IZBU>(1)->GetServer_INI_File(), ini);
  const TOracle oracle = ReadOutside(encoded);
  // python3-hl7 reads the encoded line breaks back as carriage returns
  auto crOnly = [](std::string Text) {
    for (size_t at; (at = Text.find("\r\n")) != std::string::npos;) Text.erase(at + 1, 1);
    return Text;
  };
  EXPECT_EQ(oracle.Value(1, 2, 0, 1), crOnly(ini));
  EXPECT_EQ(oracle.Value(1, 3, 0, 1), crOnly("-----BEGIN-----\r\nkey\r\n-----END-----"));
  // without a running framework there is no configuration to send
  EXPECT_THROW(HL7FillZBUConfiguration(zbu), EHL7ConfigError);
  EXPECT_EQ(again.At<IZBU>(1)->GetServer_INI_File(), ini);
}

// ---------------------------------------------------------------------------
// The codec's fuzz corpus through the getters and copies

#define KX_TEST_READ_F(Field, Name, Kind, Acc, Copy) KX_TEST_READ_##Acc(Name)
#define KX_TEST_READ_Single(Name) Touch(Segment->Get##Name());
#define KX_TEST_READ_GSC(Name)                                                   \
  for (int32_t i = 0, n = std::min(Segment->Name##_count(), 50); i < n + 1; ++i) \
    Touch(Segment->Get##Name(i));
#define KX_TEST_READ_GSCL(Name) \
  KX_TEST_READ_GSC(Name)        \
  Touch(Segment->Get##Name##_List()->GetCount());

void Touch(const std::string& Value) {
  volatile size_t size = Value.size();
  (void)size;
}
void Touch(int32_t) {}
template <class V>
void Touch(const V& Value) {
  ASSERT_NE(Value, nullptr);
  (void)Probe(Value);
}

// Reads every field of the segment at Index as Seg, then copies it onto a
// fresh segment both ways: the text copy gives the same segment text, and the
// field-by-field copy reads back the same simple fields.
#define KX_TEST_SIMPLE_F(Field, Name, Kind, Acc, Copy) KX_TEST_SIMPLE_##Kind##_##Acc(Name)
#define KX_TEST_SIMPLE_Text_Single(Name) \
  EXPECT_EQ(Copied->Get##Name(), AsWritten(Segment->Get##Name())) << Where << " " #Name;
#define KX_TEST_SIMPLE_Text_GSCL(Name)
#define KX_TEST_SIMPLE_Text_GSC(Name)
#define KX_TEST_SIMPLE_IHL7CE_Single(Name)
#define KX_TEST_SIMPLE_IHL7CE_GSCL(Name)
#define KX_TEST_SIMPLE_IHL7EI_Single(Name)
#define KX_TEST_SIMPLE_IHL7EI_GSC(Name)
#define KX_TEST_SIMPLE_IHL7HD_Single(Name)
#define KX_TEST_SIMPLE_IHL7XCN_Single(Name)
#define KX_TEST_SIMPLE_IHL7XCN_GSCL(Name)
#define KX_TEST_SIMPLE_IHL7XPN_GSCL(Name)
#define KX_TEST_SIMPLE_IHL7XAD_Single(Name)
#define KX_TEST_SIMPLE_IHL7XTN_Single(Name)
#define KX_TEST_SIMPLE_IHL7CQ_Single(Name)
#define KX_TEST_SIMPLE_IHL7CM_Single(Name)
#define KX_TEST_SIMPLE_IHL7CM_GSC(Name)
#define KX_TEST_SIMPLE_IHL7TQ_Single(Name)

// The value as the codec keeps it once written into a field (it drops the
// characters HL7 text cannot carry).
std::string AsWritten(const std::string& Value) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(kHeader + "ZZZ|x\r");
  message->SetSegmentIndex(1);
  message->SetHL7Field(1);
  message->SetValue(Value);
  message->SetSegmentIndex(1);
  message->SetHL7Field(1);
  return message->GetValue();
}

// Runs Copy; a rule whose save names could leave the save folder is refused
// (only ZME has such names) and leaves the destination as it was.
bool CopyOrRefused(test::TTypedMessage& M, const char* Seg, const std::function<void()>& Copy,
                   const std::string& Where) {
  const std::string before = M.Message->GetHL7SegmentString(2);
  try {
    Copy();
    return true;
  } catch (const EHL7ParameterError&) {
    EXPECT_EQ(std::string(Seg), "ZME") << Where;
    EXPECT_EQ(M.Message->GetHL7SegmentString(2), before) << Where;
    return false;
  }
}

#define KX_TEST_DEFINE_REPLAY(Seg)                                                           \
  void Replay##Seg(const std::string& Line, const std::string& Where) {                      \
    test::TTypedMessage M(kHeader + #Seg + Line + "\r" + #Seg + "\r");                       \
    auto Segment = M.At<I##Seg>(1);                                                          \
    ASSERT_NE(Segment, nullptr) << Where;                                                    \
    KX_HL7_FIELDS_##Seg(KX_TEST_READ_F, KX_TEST_NO_O) const std::string text =               \
        M.Message->GetHL7SegmentString(1);                                                   \
    if (!CopyOrRefused(                                                                      \
            M, #Seg,                                                                         \
            [&] {                                                                            \
              M.Translator.SegmentAt(2)->HL7Assign(M.Translator.SegmentAt(1), false,         \
                                                   THL7Version::v231);                       \
            },                                                                               \
            Where))                                                                          \
      return;                                                                                \
    EXPECT_EQ(M.Message->GetHL7SegmentString(2), text) << Where;                             \
    M.Message->SetHL7SegmentString(2, #Seg);                                                 \
    CopyOrRefused(                                                                           \
        M, #Seg, [&] { HL7Assign##Seg(Segment, M.At<I##Seg>(2), true, THL7Version::v231); }, \
        Where);                                                                              \
    auto Copied = M.At<I##Seg>(2);                                                           \
    KX_HL7_FIELDS_##Seg(KX_TEST_SIMPLE_F, KX_TEST_NO_O)                                      \
  }
KX_TEST_SEGMENTS(KX_TEST_DEFINE_REPLAY)
#undef KX_TEST_DEFINE_REPLAY

TEST(HL7CareAdminSegments, FuzzCorpusReplaysThroughGettersAndCopies) {
  // Each segment of each input, with its fields, read as every segment of
  // this file: malformed and over-long fields read as text or empty values.
  const auto corpus = test::ReadCorpus(test::TestDataPath("fuzz/hl7"));
  ASSERT_FALSE(corpus.empty());
  int32_t replayed = 0;
  for (const auto& [name, bytes] : corpus) {
    if (bytes.size() < 2) continue;
    auto message = THL7_Message::Create();
    try {
      message->SetHL7MessageString(bytes.substr(1));  // the first byte holds the fuzz options
    } catch (const Exception&) {
      continue;  // the codec refuses it: no segment to read
    }
    const int32_t count = std::min(message->SegmentCount(), 40);
    for (int32_t i = 0; i < count; ++i) {
      const std::string text = message->GetHL7SegmentString(i);
      const size_t bar = text.find('|');
      if (bar == std::string::npos || text.rfind("MSH", 0) == 0) continue;
      const std::string fields = text.substr(bar);
      // a segment that the codec reads back as one segment after the header
      test::TTypedMessage probe(kHeader + "ZZZ" + fields + "\r");
      if (probe.Translator.SegmentCount() != 2) continue;
      const std::string where = name + " segment " + std::to_string(i);
// A value the formatted-text decoder refuses raises its own error.
#define KX_TEST_REPLAY(Seg)                   \
  try {                                       \
    Replay##Seg(fields, where + " as " #Seg); \
  } catch (const EFTException&) {             \
  }
      KX_TEST_SEGMENTS(KX_TEST_REPLAY)
#undef KX_TEST_REPLAY
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace kx
