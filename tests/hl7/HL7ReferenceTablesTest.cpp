// Constant tables: name prefixes, SNOMED CT names, code lists, TLS server
// kinds, the host names of an HD, the well-known services; and the program's
// command-line questions.
#include <gtest/gtest.h>

#include "hl7/CommandLine.h"
#include "hl7/HL7ReferenceTables.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace kx {
namespace {

TEST(HL7ReferenceTablesTest, NamePrefixesSnomedNamesAndCodeLists) {
  TStringList prefixes;
  FillNamePrefixList(prefixes);
  ASSERT_EQ(prefixes.Count(), 13);
  EXPECT_EQ(prefixes[0], "");
  EXPECT_EQ(prefixes[8], "Assoc Prof");
  EXPECT_EQ(prefixes[12], "Sir");
  struct TCase {
    const char* Spelling;
    bool Found;
    int32_t Prefix;
  };
  for (const TCase& c : {TCase{"professor", true, 6}, TCase{"AssocProf", true, 8},
                         TCase{"", true, 0}, TCase{"Doc", true, 5}, TCase{"Lord", false, 99}}) {
    int32_t prefix = 99;
    EXPECT_EQ(LookupNamePrefix(c.Spelling, prefix), c.Found) << c.Spelling;
    EXPECT_EQ(prefix, c.Prefix) << c.Spelling;
  }
  for (const char* name : {"SCT", "snomed-ct", "Snomed_CT"})
    EXPECT_TRUE(IsSnomedCodingSystem(name));
  for (const char* name : {"SNOMEDCT", "SNOMED CT", ""}) EXPECT_FALSE(IsSnomedCodingSystem(name));
  EXPECT_EQ(IndexOfText("LOW", SearchValidationStrategyTexts), 1);
  EXPECT_EQ(IndexOfText("low", SearchValidationStrategyTexts), -1);
  EXPECT_EQ(IndexOfText("", OrderTagEITypeTexts), -1);
  EXPECT_TRUE(TextInList("FON", OrderTagEITypeTexts));
}

TEST(HL7ReferenceTablesTest, TLSServerKinds) {
  EXPECT_EQ(StrToTLSServerKind("SMD"), TTLSServerKind::SMD);
  EXPECT_EQ(StrToTLSServerKind("OVC2"), TTLSServerKind::OVC2);
  for (const char* text : {"smd", "Unknown", ""}) {
    try {
      StrToTLSServerKind(text);
      ADD_FAILURE() << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("Unknown TLS port instance \"") + text + "\"");
    }
  }
  EXPECT_EQ(TLSServerKindPolicyOID(TTLSServerKind::OVP), "2.16.840.1.113883.2.3.3.10.17.1.1.4");
  EXPECT_EQ(TLSServerKindSecondOID(TTLSServerKind::OVS), "2.16.840.1.113883.2.3.3.10.17.1.1.1.1");
  EXPECT_EQ(TLSServerKindText(TTLSServerKind::Unknown), "Unknown");
  EXPECT_EQ(PolicyOIDToHostName("2.16.840.1.113883.2.3.3.10.17.1.1.5"), "") << "kind 4 has none";
  try {
    PolicyOIDToHostName("1.2.3");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown Policy OID \"1.2.3\"");
  }
}

TEST(HL7ReferenceTablesTest, HostNamesOfAnHD) {
  TDefaultHD iso("ignored", "1.2.36.1", "ISO");
  EXPECT_EQ(HDHostLabel(iso, "CERTS.Example.ORG"), "hd-12361-iso.certs.example.org");
  EXPECT_EQ(HDIdHostName(iso, ".Example.org"), "hd.12361-iso.id.example.org");
  // RFC 4648 test vectors, lower-cased and unpadded.
  const std::string foobar = "foobar";
  EXPECT_EQ(BytesToBase32Label({reinterpret_cast<const uint8_t*>(foobar.data()), 6}), "mzxw6ytboi");
  EXPECT_EQ(BytesToBase32Label({reinterpret_cast<const uint8_t*>(foobar.data()), 1}), "my");
  // The first three groups little-endian: 00000001-0000-0000-... has byte 0 = 1.
  EXPECT_EQ(GUIDTextToBase32Label("00000001-0000-0000-0000-000000000000"),
            "aeaaaaaaaaaaaaaaaaaaaaaaaa");
  TDefaultHD guid("x", "00000001-0000-0000-0000-000000000000", "GUID");
  EXPECT_EQ(HDGuidHostLabel(guid, "Lab.Org"), "g-aeaaaaaaaaaaaaaaaaaaaaaaaa.lab.org");
  TDefaultHD lowerType("x", "00000001-0000-0000-0000-000000000000", "guid");
  EXPECT_EQ(HDGuidHostLabel(lowerType, "lab.org"), "");
  TDefaultHD notAGuid("x", "nonsense", "GUID");
  EXPECT_THROW(HDGuidHostLabel(notAGuid, "lab.org"), Exception);
}

TEST(HL7ReferenceTablesTest, WellKnownServices) {
  IHL7HDPtr snomed = PermanentServerToHD(3);
  EXPECT_EQ(snomed->GetNameSpaceID(), "Snomed-CT");
  EXPECT_EQ(snomed->GetUniversalID(), "6B61A9A7-82DA-4AF3-A298-28928CE21724");
  EXPECT_EQ(snomed->GetUniversalIDType(), "GUID");
  IHL7HDPtr again = PermanentServerToHD(3);
  EXPECT_NE(snomed, again);
  again->SetNameSpaceID("changed");
  EXPECT_EQ(PermanentServerToHD(3)->GetNameSpaceID(), "Snomed-CT") << "each call a new object";
  EXPECT_EQ(PermanentServerToHD(10)->GetNameSpaceID(), "My Health Record");
  EXPECT_EQ(PermanentServerToHD(5)->GetUniversalIDType(), "GUID");
  EXPECT_THROW(PermanentServerToHD(11), EListError);
}

// Sets the command line for one test and puts the test binary's back.
class TCommandLineTest : public ::testing::Test {
 protected:
  void SetArguments(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    FArguments = arguments;
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
  }
  void TearDown() override {
    std::vector<const char*> argv;
    for (const std::string& a : FSaved) argv.push_back(a.c_str());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
  }
  const std::vector<std::string> FSaved = CommandLineArguments();
  std::vector<std::string> FArguments;
};

TEST_F(TCommandLineTest, SwitchesTakeAHyphenOnlySoAbsolutePathsStayArguments) {
  SetArguments({"/opt/kestrin/kestrintray", "-Target=/var/lib/kestrin", "/install", "--debug",
                "-quiet", "Mode=fast", "/srv/data=x"});
  std::string value = "untouched";
  EXPECT_TRUE(HasCommandLineSwitch("target"));
  EXPECT_TRUE(CommandLineSwitchValue("TARGET", value));
  EXPECT_EQ(value, "/var/lib/kestrin");
  EXPECT_TRUE(CommandLineSwitchValue("quiet", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(HasCommandLineSwitch("install")) << "a slash is a path, not a switch";
  EXPECT_FALSE(HasCommandLineSwitch("srv/data"));
  EXPECT_FALSE(HasCommandLineSwitch("debug")) << "two hyphens name no switch";
  value = "untouched";
  EXPECT_FALSE(CommandLineSwitchValue("install", value));
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(CommandLineValue("mode", value));
  EXPECT_EQ(value, "fast");
  EXPECT_TRUE(CommandLineValue("-target", value)) << "the prefix compare ignores case";
  EXPECT_EQ(value, "/var/lib/kestrin");
  EXPECT_EQ(CommandLinePath("C:\\data\\in"), "C:/data/in");
}

TEST_F(TCommandLineTest, RestartingUsesTheArgumentVectorAndTheTextEscapesQuotes) {
  // Parameter 0 is always the running program's own file.
  const std::string program = ParamStr(0);
  SetArguments({program, "name=a \"quoted\" value", "x\\"});
  EXPECT_EQ(CommandLineArguments(), FArguments);
  EXPECT_EQ(QuotedCommandLine(), "\"" + program + "\" \"name=a \\\"quoted\\\" value\" \"x\\\\\"");
  SetArguments({program});
  EXPECT_EQ(QuotedCommandLine(), "\"" + program + "\"");
}

}  // namespace
}  // namespace kx
