// The password rules, patient identification and the demographics connector's
// settings over a real store.
#include <gtest/gtest.h>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "framework/FrameworkTestSupport.h"

namespace kx::test {
namespace {

class TPasswordPolicyTest : public TConfigAreaFixture {
 protected:
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    StartDefaultFramework();
  }
};

TEST_F(TPasswordPolicyTest, RulesNeverGoBelowTheirFloors) {
  auto policy = GetFrameworkConfig()->GetPasswordPolicyConfig();
  EXPECT_EQ(policy->MinimumLength(), 8);
  EXPECT_EQ(policy->MinimumNumericalCharacters(), 1);
  EXPECT_EQ(policy->MinimumCapitalLetters(), 0);
  EXPECT_EQ(policy->MinimumSpecialCharacters(), 1);
  Storage()->WriteInteger("PASSWORD_POLICY", "Minimum_Length", 5);
  EXPECT_EQ(policy->MinimumLength(), 8);
  struct TCase {
    const char* Key;
    void (IPasswordPolicyConfig::*Set)(int32_t);
    int32_t Value;
    int32_t Stored;
  } const cases[] = {
      {"Minimum_Length", &IPasswordPolicyConfig::SetMinimumLength, 5, 8},
      {"Minimum_Length", &IPasswordPolicyConfig::SetMinimumLength, 12, 12},
      {"Minimum_Capital_Letters", &IPasswordPolicyConfig::SetMinimumCapitalLetters, -3, 0},
      {"Minimum_Numerical_Characters", &IPasswordPolicyConfig::SetMinimumNumericalCharacters, 0, 1},
      {"Minimum_Special_Characters", &IPasswordPolicyConfig::SetMinimumSpecialCharacters, 4, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " " + std::to_string(c.Value));
    ((*policy).*c.Set)(c.Value);
    EXPECT_EQ(Storage()->ReadInteger("PASSWORD_POLICY", c.Key, -1), c.Stored);
  }
  EXPECT_EQ(policy->MinimumLength(), 12);
}

TEST_F(TPasswordPolicyTest, PatientIdentificationDefaultsAndStrategyNames) {
  auto pid = GetFrameworkConfig()->GetPIDConfig();
  EXPECT_TRUE(pid->AddressRetrieve());
  EXPECT_TRUE(pid->PhoneRetrieve());
  EXPECT_TRUE(pid->LookupByID());
  EXPECT_EQ(pid->SearchValidationStrategy(), 1);
  struct TCase {
    const char* Stored;
    int32_t Read;
  } const cases[] = {{"NONE", 0}, {"LOW", 1}, {"HIGH", 2}, {"high", 1}, {"", 1}};
  for (const TCase& c : cases) {
    Storage()->WriteString("PID_CONFIG", "SEARCH_VALIDATION_STRATEGY", c.Stored);
    EXPECT_EQ(pid->SearchValidationStrategy(), c.Read) << c.Stored;
  }
  pid->SetSearchValidationStrategy(2);
  EXPECT_EQ(Storage()->ReadString("PID_CONFIG", "SEARCH_VALIDATION_STRATEGY", ""), "HIGH");
  auto connector = GetFrameworkConfig()->GetDemographicsConnectorConfig();
  EXPECT_TRUE(connector->SQLUseNTSecurity());
  EXPECT_EQ(connector->Source(), "NONE");
}

TEST_F(TPasswordPolicyTest, ConnectorPasswordIsSealedAtRest) {
  auto connector = GetFrameworkConfig()->GetDemographicsConnectorConfig();
  connector->SetSQLPassword("Pr4ctice-Secret");
  Storage()->UpdateFile();
  EXPECT_EQ(connector->SQLPassword(), "Pr4ctice-Secret");
  const std::string stored = Sqlite(
      "SELECT KeyName || '=' || KeyValue FROM Keys NATURAL JOIN Sections WHERE "
      "SectionName = 'DEMOGRAPHICS_CONNECTOR';");
  EXPECT_NE(stored.find("SQL_PASSWORD="), std::string::npos) << stored;
  EXPECT_EQ(stored.find("Pr4ctice-Secret"), std::string::npos) << stored;
  EXPECT_TRUE(Storage()->IsKeyProtected("DEMOGRAPHICS_CONNECTOR", "SQL_PASSWORD"));
}

TEST_F(TPasswordPolicyTest, ConnectorPasswordStoredInClearBeforeStillReads) {
  StopDefaultFramework();
  Sqlite("INSERT INTO Sections (SectionName) VALUES ('DEMOGRAPHICS_CONNECTOR');");
  const std::string sections = Sqlite("SELECT name FROM sqlite_master;");
  ASSERT_NE(sections.find("Keys"), std::string::npos) << sections;
  Sqlite(
      "INSERT INTO Keys (SectionID, KeyName, KeyValue) SELECT SectionID, 'SQL_PASSWORD', "
      "'old-clear' FROM Sections WHERE SectionName = 'DEMOGRAPHICS_CONNECTOR';");
  StartDefaultFramework();
  EXPECT_EQ(GetFrameworkConfig()->GetDemographicsConnectorConfig()->SQLPassword(), "old-clear");
}

}  // namespace
}  // namespace kx::test
