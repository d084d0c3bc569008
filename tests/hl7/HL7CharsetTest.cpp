// Character sets named in MSH-18: received bytes are converted into the
// system's text (UTF-8) and written back in the message's character set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hl7/HL7Decoder.h"
#include "platform/Encoding.h"

namespace kx {
namespace {

std::string CharsetHeader(const std::string& sender, const std::string& version,
                          const std::string& charset) {
  std::string msh = "MSH|^~\\&|" + sender + "|FAC|||20240316||ADT^A08|1|P|" + version;
  if (!charset.empty()) msh += "||||||" + charset;
  return msh;
}

std::string CharsetValue(THL7_Message& m, int seg, int field, int rep = 0, int comp = 0) {
  m.SetSegmentIndex(seg);
  m.SetHL7Field(field);
  m.SetHL7RepeatNo(rep);
  m.SetHL7Component(comp);
  m.SetHL7SubComponent(0);
  return m.GetValue();
}

THL7_MessagePtr ReceivedBytes(const std::string& bytes) {
  auto m = THL7_Message::Create();
  m->SetHL7MessageRawString(bytes, nullptr);
  return m;
}

TEST(HL7Charset, Latin1IsConvertedOnTheWayInAndOut) {
  const std::string wire =
      CharsetHeader("LAB", "2.5", "8859/1") + "\rPID|1||9||LEF\xc8VRE^H\xc9L\xc8NE\r";
  auto m = ReceivedBytes(wire);
  EXPECT_EQ(m->Charset(), THL7_Message::TCharset::csLatin1);
  EXPECT_EQ(CharsetValue(*m, 1, 5, 0, 2), "H\xc3\x89L\xc3\x88NE");
  EXPECT_EQ(m->GetHL7MessageString(), CharsetHeader("LAB", "2.5", "8859/1") +
                                          "\rPID|1||9||LEF\xc3\x88VRE^H\xc3\x89L\xc3\x88NE\r");
  EXPECT_EQ(m->GetHL7MessageRawString(nullptr), wire);
  EXPECT_EQ(m->GetHL7MessageRawString(m->Encoding()), wire);
  // Pass-through encodings give the text's own bytes.
  EXPECT_EQ(m->GetHL7MessageRawString(TEncoding::GetUTF8()), m->GetHL7MessageString());
  // A value written in the system's text goes out in the message's set.
  m->SetSegmentIndex(1);
  m->SetHL7Field(5);
  m->SetHL7Component(1);
  m->SetValue(
      "\xc3\x87"
      "A");
  EXPECT_EQ(m->GetHL7MessageRawString(nullptr), CharsetHeader("LAB", "2.5", "8859/1") +
                                                    "\rPID|1||9||\xc7"
                                                    "A^H\xc9L\xc8NE\r");
}

TEST(HL7Charset, TextIsNotConvertedTwice) {
  // Text handed over as text is already the system's; only the raw output converts.
  const std::string text = CharsetHeader("LAB", "2.5", "8859/1") + "\rNTE|1||caf\xc3\xa9\r";
  auto m = THL7_Message::Create();
  m->SetHL7MessageString(text);
  EXPECT_EQ(m->GetHL7MessageString(), text);
  EXPECT_EQ(m->GetHL7MessageRawString(nullptr),
            CharsetHeader("LAB", "2.5", "8859/1") + "\rNTE|1||caf\xe9\r");
}

TEST(HL7Charset, UTF8KeepsEveryCharacterAndBadBytesStayAsReceived) {
  const std::string good = CharsetHeader("LAB", "2.5", "UNICODE UTF-8") +
                           "\rPID|1||9||\xe6\x9d\xb1\xe4\xba\xac^M\xc3\xbcller\r";
  auto m = ReceivedBytes(good);
  EXPECT_EQ(m->Charset(), THL7_Message::TCharset::csUTF8);
  EXPECT_EQ(CharsetValue(*m, 1, 5, 0, 2), "M\xc3\xbcller");
  EXPECT_EQ(m->GetHL7MessageRawString(nullptr), good);
  const std::string bad = CharsetHeader("LAB", "2.5", "UTF-8") + "\rPID|1||9||\xff\xfe\xc3\r";
  EXPECT_EQ(ReceivedBytes(bad)->GetHL7MessageRawString(nullptr), bad);
}

TEST(HL7Charset, OwnProductFamilyWithoutMSH18IsWindows1252) {
  const std::string wire =
      CharsetHeader("Kestrin Server", "2.3.1", "") + "\rNTE|1||\x80 5 \x93quoted\x94\r";
  auto m = ReceivedBytes(wire);
  EXPECT_EQ(m->Charset(), THL7_Message::TCharset::csWindows1252);
  EXPECT_EQ(CharsetValue(*m, 1, 3), "\xe2\x82\xac 5 \xe2\x80\x9cquoted\xe2\x80\x9d");
  EXPECT_EQ(m->GetHL7MessageRawString(nullptr), wire);
  // Bytes that have no character in the set keep the line as received.
  const std::string undefined = CharsetHeader("KESTRIN", "2.3.1", "") + "\rNTE|1||\x81\x8d\r";
  EXPECT_EQ(ReceivedBytes(undefined)->GetHL7MessageRawString(nullptr), undefined);
  // Anyone else without MSH-18 is ASCII, passed through unchanged.
  auto other = ReceivedBytes(CharsetHeader("OTHERLAB", "2.3.1", "") + "\rNTE|1||\x80\r");
  EXPECT_EQ(other->Charset(), THL7_Message::TCharset::csASCII);
  EXPECT_EQ(CharsetValue(*other, 1, 3), "\x80");
}

TEST(HL7Charset, BatchHeadersAreASCIIAndEachMSHNamesItsOwnSet) {
  const std::string wire = "FHS|^~\\&|LAB\xe9\rBHS|^~\\&|LAB\r" +
                           CharsetHeader("LAB", "2.5", "8859/1") + "\rNTE|1||\xe9\r" +
                           CharsetHeader("LAB", "2.5", "UNICODE UTF-8") +
                           "\rNTE|1||\xc3\xa9\rBTS|2\rFTS|1\r";
  auto m = ReceivedBytes(wire);
  EXPECT_EQ(CharsetValue(*m, 0, 2), "LAB\xe9");
  EXPECT_EQ(CharsetValue(*m, 3, 3), "\xc3\xa9");
  EXPECT_EQ(CharsetValue(*m, 5, 3), "\xc3\xa9");
  // The message's set follows its last segment.
  EXPECT_EQ(m->Charset(), THL7_Message::TCharset::csUTF8);
}

TEST(HL7Charset, UpdateMSHEncodingWritesTheRealName) {
  // The text's own character set is named, for every version after 2.2.
  auto ascii = THL7_Message::Create();
  ascii->SetHL7MessageString(CharsetHeader("LAB", "2.3.1", "") + "\rNTE|1||plain\r");
  ascii->SetSegmentIndex(1);
  ascii->SetHL7Field(3);
  ascii->UpdateMSHEncoding(TEncoding::GetASCII(), -1);
  EXPECT_EQ(CharsetValue(*ascii, 0, 17), "ASCII");
  EXPECT_EQ(ascii->GetHL7SegmentString(0), CharsetHeader("LAB", "2.3.1", "ASCII"));

  auto utf8 = THL7_Message::Create();
  utf8->SetHL7MessageString(CharsetHeader("LAB", "2.5", "") + "\rNTE|1||M\xc3\xbcller\r");
  const std::string bytes =
      utf8->UpdateMSHEncodingAndGetHL7MessageRawString(TEncoding::GetDefault());
  EXPECT_EQ(bytes, CharsetHeader("LAB", "2.5", "UNICODE UTF-8") + "\rNTE|1||M\xc3\xbcller\r");
  // What goes out reads back with every character.
  EXPECT_EQ(CharsetValue(*ReceivedBytes(bytes), 1, 3), "M\xc3\xbcller");

  auto latin = ReceivedBytes(CharsetHeader("LAB", "2.4", "8859/1") + "\rNTE|1||\xe9\r");
  latin->UpdateMSHEncoding(nullptr, -1);  // the message's own encoding
  EXPECT_EQ(CharsetValue(*latin, 0, 17), "8859/1");

  // Only the first value of MSH-18 is written; further repetitions stay.
  auto repeated = THL7_Message::Create();
  repeated->SetHL7MessageString(CharsetHeader("LAB", "2.4", "ASCII~8859/1") +
                                "\rNTE|1||\xc3\xa9\r");
  repeated->SetSegmentIndex(1);
  repeated->SetHL7Field(3);
  repeated->UpdateMSHEncoding(TEncoding::GetASCII(), -1);
  // The cursor is where it was.
  EXPECT_EQ(repeated->SegmentIndex(), 1);
  EXPECT_EQ(repeated->HL7Field(), 3);
  EXPECT_EQ(CharsetValue(*repeated, 0, 17, 1), "UNICODE UTF-8");
  EXPECT_EQ(CharsetValue(*repeated, 0, 17, 2), "8859/1");
}

TEST(HL7Charset, UpdateMSHEncodingSkipsOldVersionsAndChoosesMSH) {
  auto old = THL7_Message::Create();
  old->SetHL7MessageString(CharsetHeader("LAB", "2.2", "8859/1"));
  old->UpdateMSHEncoding(TEncoding::GetASCII(), -1);
  EXPECT_EQ(CharsetValue(*old, 0, 17), "8859/1");

  auto none = THL7_Message::Create();
  none->SetHL7MessageString("MSH|^~\\&|LAB\r");
  none->UpdateMSHEncoding(TEncoding::GetASCII(), -1);
  EXPECT_EQ(CharsetValue(*none, 0, 17), "ASCII");

  auto batch = THL7_Message::Create();
  batch->SetHL7MessageString(CharsetHeader("LAB", "2.5", "") + "\r" +
                             CharsetHeader("LAB", "2.5", "") + "\r");
  batch->UpdateMSHEncoding(TEncoding::GetASCII(), 1);
  EXPECT_EQ(CharsetValue(*batch, 0, 17), "");
  EXPECT_EQ(CharsetValue(*batch, 1, 17), "ASCII");
}

TEST(HL7Charset, FilesRoundTripInTheirOwnSet) {
  const std::string wire = CharsetHeader("LAB", "2.5", "8859/1") +
                           "\rNTE|1||\xab"
                           "tr\xe8s\xbb 25\xb0"
                           "C\r";
  const auto dir = std::filesystem::path(::testing::TempDir());
  const std::string in = (dir / "charset-in.hl7").string();
  const std::string out = (dir / "charset-out.hl7").string();
  std::ofstream(in, std::ios::binary) << wire;
  auto m = THL7_Message::Create();
  m->LoadFromFile(in);
  EXPECT_EQ(CharsetValue(*m, 1, 3),
            "\xc2\xab"
            "tr\xc3\xa8s\xc2\xbb 25\xc2\xb0"
            "C");
  m->SaveToFile(out);
  std::ifstream saved(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), wire);
}

// Hexadecimal escapes are bytes of the message's character set, converted with
// the rest of the text; the message is written back to the bytes it came in.
TEST(HL7Charset, HexEscapesAndNationalSetsReadToUTF8AndWriteBackUnchanged) {
  struct TCase {
    const char* Name;
    std::string Charset;
    std::string Wire;      // the PID line as received
    std::string Expected;  // PID-5.1 as UTF-8
  };
  for (const TCase& c : {
           TCase{"Latin1Escape", "8859/1", "PID|1||9||M\\XFC\\LLER", "M\xc3\xbcLLER"},
           TCase{"Latin1Byte", "8859/1", "PID|1||9||M\xfcLLER", "M\xc3\xbcLLER"},
           TCase{"EuroIn8859_15", "8859/15", "PID|1||9||\xa4 5 \\XA4\\",
                 "\xe2\x82\xac 5 \xe2\x82\xac"},
           TCase{"Cyrillic8859_5", "8859/5", "PID|1||9||\xb8\xd2\xd0\xdd",
                 "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"},
           TCase{"Greek8859_7", "8859/7", "PID|1||9||\xc1\\XE2\\", "\xce\x91\xce\xb2"},
           TCase{"Big5", "BIG-5", "PID|1||9||\xa4\xa4\xa4\xe5", "\xe4\xb8\xad\xe6\x96\x87"},
           TCase{"Big5TrailByteIsNoDelimiter", "BIG-5", "PID|1||9||\xa5\x7c", "\xe5\x9b\x9b"},
           TCase{"GB18030", "GB 18030-2000", "PID|1||9||\xd6\xd0", "\xe4\xb8\xad"},
           TCase{"KSX1001", "KS X 1001", "PID|1||9||\xc7\xd1", "\xed\x95\x9c"},
           TCase{"SecondRepetitionIgnored", "8859/1~ISO IR87", "PID|1||9||\xe9", "\xc3\xa9"},
       }) {
    SCOPED_TRACE(c.Name);
    const std::string wire = CharsetHeader("LAB", "2.5", c.Charset) + "\r" + c.Wire + "\r";
    auto m = ReceivedBytes(wire);
    EXPECT_NE(m->Charset(), THL7_Message::TCharset::csDefault);
    EXPECT_EQ(CharsetValue(*m, 1, 5, 0, 1), c.Expected);
    EXPECT_EQ(m->GetHL7MessageRawString(nullptr), wire);
  }
}

TEST(HL7Charset, HeaderWhoseEncodingCharactersAreNotASCIIKeepsItsBytes) {
  // Converted, the encoding character 0x95 would become three bytes and the
  // header could not be read again.
  const std::string wire =
      "MSH|\x95~\\&|A|B|||20240316||ADT^A08|1|P|2.5||||||Windows-1252\r"
      "PID|1||9||\xe9\r";
  auto m = ReceivedBytes(wire);
  EXPECT_EQ(CharsetValue(*m, 1, 5), "\xc3\xa9");
  EXPECT_EQ(m->GetHL7MessageRawString(nullptr), wire);
  auto again = THL7_Message::Create();
  again->SetHL7MessageString(m->GetHL7MessageString());
  EXPECT_EQ(again->SegmentCount(), 2);
}

TEST(HL7Charset, RelabellingNeverPutsOtherBytesUnderAUTF8Label) {
  // A line that is not UTF-8 under a UTF-8 label is kept as received; writing
  // the label again must not claim the bytes are UTF-8.
  const std::string wire = CharsetHeader("LAB", "2.5", "UNICODE UTF-8") + "\rPID|1||9||\xff\xfe\r";
  auto m = ReceivedBytes(wire);
  m->UpdateMSHEncoding(nullptr, -1);
  EXPECT_EQ(CharsetValue(*m, 0, 17), "UNICODE UTF-8");
  auto latin = THL7_Message::Create();
  latin->SetHL7MessageString(CharsetHeader("LAB", "2.5", "") + "\rPID|1||9||\xff\r");
  latin->UpdateMSHEncoding(nullptr, -1);
  EXPECT_EQ(CharsetValue(*latin, 0, 17), "");
}

}  // namespace
}  // namespace kx
