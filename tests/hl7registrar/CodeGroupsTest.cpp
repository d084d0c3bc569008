// Code groups kept in store sections: nesting, cycles, lookups, editing and
// saving; and the registrar's code-group and LOINC-name operations over them,
// with the LOINC names file of the main folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "../hl7/StoredValues.h"
#include "RegistrarFixture.h"
#include "core/errors/Exceptions.h"
#include "hl7/ServiceIDList.h"
#include "platform/Exception.h"
#include "support/Exceptions.h"

namespace kx::test {
namespace {

class TCodeGroupsTest : public TRegistrarFixture {
 protected:
  void SetUp() override {
    TRegistrarFixture::SetUp();
    StartDefaultFramework();
  }
  void WriteGroups(const std::string& section,
                   std::initializer_list<std::pair<const char*, const char*>> lines) {
    IkxStoragePtr storage = GetFramework()->Storage();
    for (const auto& [key, value] : lines) storage->WriteString(section, key, value);
    storage->UpdateFile();
  }
  static std::string Lines(const TStrings& list) { return list.CommaText(); }
};

TEST_F(TCodeGroupsTest, GroupsNestAndCyclesEndAsPlainCodes) {
  WriteGroups("DISEASE_GROUPS", {{"lipids|Lipid studies", "CHOL,TRIG,LDL"},
                                 {"CARDIAC|Heart", "LIPIDS,TROP,CARDIAC"},
                                 {"A|first", "B,x"},
                                 {"B|second", "A,y"},
                                 {"TWICE", "LIPIDS LIPIDS"},
                                 {"EMPTY|nothing", ""}});
  TServiceIDList list("DISEASE_GROUPS");
  list.Load();
  ASSERT_EQ(list.GroupCount(), 6);
  EXPECT_EQ(list.GroupCode(0), "A");
  EXPECT_EQ(list.GroupDescription(4), "Lipid studies");
  EXPECT_EQ(list.GroupDescription(5), "") << "a key without | has no description";

  struct TCase {
    const char* Code;
    const char* Expansion;
  };
  for (const TCase& c : {TCase{"cardiac", "CHOL,TRIG,LDL,TROP,CARDIAC"},  // its own code once
                         TCase{"A", "A,y,x"},                             // the cycle ends at A
                         TCase{"TWICE", "CHOL,TRIG,LDL,LIPIDS"}}) {
    TStringList target;
    list.ExpandGroup(c.Code, target, true);
    EXPECT_EQ(Lines(target), c.Expansion) << c.Code;
  }
  TStringList target;
  target.Add("kept");
  EXPECT_EQ(MessageOf<EHL7ConfigError>([&] { list.ExpandGroup("unknown", target, true); }),
            "No Entries for: unknown");
  list.ExpandGroup("EMPTY", target, false);
  EXPECT_EQ(Lines(target), "kept");

  std::string name, group;
  list.LookupMember("trig", "default", name, group);
  EXPECT_EQ(name + "|" + group, "Lipid studies|LIPIDS");
  list.LookupMember("nothing", "", name, group);
  EXPECT_EQ(name + "|" + group, "NOTHING|NOTHING");
  list.LookupMemberKeepDefault("nothing", "", name, group);
  EXPECT_EQ(name, "");

  // A second load without clearing meets its own codes.
  EXPECT_THROW(list.Load(), EStringListError);
}

TEST_F(TCodeGroupsTest, EditedGroupsAreSavedAndReadBack) {
  TServiceIDList list("GRAPHING_GROUPS");
  TStringList members;
  members.Add("718-7");
  members.Add("a member, with comma");
  EXPECT_EQ(list.AddGroup("hb", "Haemoglobin", &members), 0);
  EXPECT_EQ(MessageOf<EHL7ConfigError>([&] { list.AddGroup("HB", "", nullptr); }),
            "Duplicate Code");
  EXPECT_EQ(MessageOf<EHL7ConfigError>([&] { list.AddGroup("", "", nullptr); }),
            "You must Specify Code Name");
  list.AddGroup("NA", "Sodium", nullptr);
  EXPECT_EQ(MessageOf<EHL7ConfigError>([&] { list.RenameGroup("NA", "hb"); }),
            "Name Already Exists");
  EXPECT_EQ(list.RenameGroup("hb", "AA"), 0);
  list.Save();
  EXPECT_EQ(StoredValue("GRAPHING_GROUPS", "AA|Haemoglobin"), "718-7,\"a member, with comma\"");

  TServiceIDList reread("GRAPHING_GROUPS");
  reread.Load();
  ASSERT_EQ(reread.GroupCount(), 2);
  EXPECT_EQ(reread.GroupMembers(0)[1], "a member, with comma");
  reread.DeleteGroup(0);
  reread.Save();
  EXPECT_EQ(StoredValue("GRAPHING_GROUPS", "AA|Haemoglobin"), "");
}

TEST_F(TCodeGroupsTest, TheRegistrarsCodeGroupsAndLOINCNames) {
  namespace fs = std::filesystem;
  fs::copy_file(fs::path(KX_TEST_DATA_DIR) / "loinc" / "AUSPRPv0.1.csv",
                FFolder + "AUSPRPv0.1.csv");
  WriteGroups("LOINC_CODES", {{"HB|Haemoglobin (local)", "718-7,HGB"}});
  WriteGroups("GRAPHING_GROUPS", {{"BLOOD|Blood", "HB,2951-2"}});
  WriteGroups("RESULT_SERVICEID", {{"FBC|Full blood count", "FBE-L,CBC-LN"}});
  WriteGroups("PROVIDER_COMPOSITE", {{"P1", "0123456A,123456A"}});
  WriteGroups("LOINC COMMENTS", {{"8251-1", ""}});
  IHL7RegistrarPtr registrar = GetHL7Registrar();

  TStringList target;
  registrar->ExpandCodeGroup("graphing_groups", "BLOOD", target);
  // HB is no graphing group: it stays a plain code, then expands through LOINC_CODES.
  EXPECT_EQ(Lines(target), "HB,2951-2,718-7,HGB");

  std::string code, name;
  auto fbe = CE("FBE", "Full blood exam", "L");
  registrar->ServiceIDLocalName(*fbe, code, name);
  EXPECT_EQ(code + "|" + name, "FBC|Full blood count");
  auto plain = CE("X1", "", "");
  registrar->ServiceIDLocalName(*plain, code, name);
  EXPECT_EQ(code + "|" + name, "X1|X1");
  target.Clear();
  registrar->ServiceIDCodes(*fbe, target);
  EXPECT_EQ(Lines(target), "FBE-L,CBC-LN,FBC");
  target.Clear();
  registrar->ProviderCompositeCodes("123456a", target);
  EXPECT_EQ(Lines(target), "0123456A,123456A");
  target.Clear();
  registrar->ListCodeGroups("RESULT_SERVICEID", target, false);
  EXPECT_EQ(target.Text(), "FBC=Full blood count\r\n");

  // Without the server the names come from the file, else the default.
  EXPECT_EQ(registrar->LOINCName("2951-2", "x"), "Sodium, serum");
  EXPECT_EQ(registrar->LOINCName("718-7", "x"), "Haemoglobin");
  EXPECT_EQ(registrar->LOINCName("0000-0", ""), "");
  TTestServerAccess::Access() = true;
  EXPECT_EQ(registrar->LOINCName("718-7", "x"), "Haemoglobin (local)") << "the code group wins";
  EXPECT_EQ(registrar->LOINCName("0000-0", ""), "0000-0");

  ILOINCNameManagerPtr names = registrar->LOINCNameManager();
  EXPECT_EQ(names->ObservationName(*CE("8251-1", "Comment", "LN")), "") << "a comment code";
  EXPECT_EQ(names->ObservationName(*CE("X", "Local", "L", "2951-2", "LN")), "Sodium, serum");
  EXPECT_EQ(names->ObservationName(*CE("X", "", "L")), "X");
  EXPECT_TRUE(registrar->IsCommentObservation(CE("8251-1", "", "LN").get()));
  EXPECT_FALSE(registrar->IsCommentObservation(CE("718-7", "", "LN").get()));
  EXPECT_TRUE(registrar->IsCommentObservation(CE("Z", "Lab comment", "L").get()));

  // A changed section is seen after the list is reloaded.
  GetFramework()->Storage()->EraseSection("RESULT_SERVICEID");
  WriteGroups("RESULT_SERVICEID", {{"FBC|Renamed", "FBE-L"}});
  registrar->ServiceIDLocalName(*fbe, code, name);
  EXPECT_EQ(name, "Full blood count");
  registrar->ReloadCodeList("result_serviceid");
  registrar->ServiceIDLocalName(*fbe, code, name);
  EXPECT_EQ(name, "Renamed");
}

}  // namespace
}  // namespace kx::test
