// User secrets: salted slow password hashes, single-use short-lived
// registration tokens kept as hashes, and configuration file names that can
// only be plain base names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7UserCredentials.h"

namespace kx {
namespace {

TEST(HL7UserCredentials, PasswordHashesAreSaltedAndVerifyOnlyTheirPassword) {
  const std::string first = HashUserPassword("s3cret!");
  const std::string second = HashUserPassword("s3cret!");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("s3cret"), std::string::npos);
  EXPECT_EQ(first.rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_TRUE(VerifyUserPassword("s3cret!", first));
  EXPECT_TRUE(VerifyUserPassword("s3cret!", second));
  EXPECT_FALSE(VerifyUserPassword("s3cret", first));
  for (const std::string& stored :
       std::vector<std::string>{"", "s3cret!", "pbkdf2-sha256$1$zz$00", "md5$1$00$00",
                                "pbkdf2-sha256$x$00$00", first.substr(0, first.size() - 2)}) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(VerifyUserPassword("s3cret!", stored));
  }
}

TEST(HL7UserCredentials, RegistrationTokensWorkOnceAndOnlyWhileValid) {
  TRegistrationTokens tokens(1.0 / 24);  // one hour
  const TDateTime now = 46000.5;
  const std::string token = tokens.Issue(now);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_FALSE(tokens.Redeem(token + "0", now));
  EXPECT_TRUE(tokens.Redeem(token, now + 0.5 / 24));
  EXPECT_FALSE(tokens.Redeem(token, now + 0.5 / 24));

  const std::string late = tokens.Issue(now);
  EXPECT_EQ(tokens.Pending(), 1u);
  EXPECT_FALSE(tokens.Redeem(late, now + 2.0 / 24));
  EXPECT_EQ(tokens.Pending(), 0u);
}

TEST(HL7UserCredentials, ConfigFileNamesMustBePlainBaseNames) {
  EXPECT_EQ(CheckedConfigFileName("custom.ini"), "custom.ini");
  for (const std::string name :
       {"../x", "..", ".", "", "/etc/passwd", "a/b.ini", "a\\b.ini", ".hidden", "x:y", "con<1>"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(CheckedConfigFileName(name), EHL7ParameterError);
  }
}

}  // namespace
}  // namespace kx
