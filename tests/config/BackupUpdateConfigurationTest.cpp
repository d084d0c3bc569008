// The configuration a backup-server update carries, taken from a real store
// with the configuration unit's protected keys registered: nothing protected
// or sealed leaves the server.
#include <gtest/gtest.h>

#include <string>

#include "ConfigAreaFixture.h"
#include "framework/SecretProtection.h"
#include "hl7/HL7AdminSegments.h"
#include "hl7/HL7Decoder.h"

namespace kx::test {
namespace {

class TBackupUpdateConfigurationTest : public TConfigAreaFixture {};

TEST_F(TBackupUpdateConfigurationTest, TheUpdateCarriesNoProtectedOrSealedValue) {
  Start();
  IkxStoragePtr storage = Storage();
  ASSERT_TRUE(storage->IsKeyProtected("DATABASE", "password"));
  storage->WriteString("DATABASE", "password", "Db-Secret-4711");
  storage->WriteString("DATABASE", "SERVER_NAME", "dbhost");
  storage->WriteString("GENERAL", "ServerName", "North Lab");
  // A value sealed elsewhere under a key this store does not guard.
  const std::string sealed = std::string(ProtectedSecretPrefix) + "0011223344556677:abcdef";
  storage->WriteString("CUSTOM", "Token", sealed);
  storage->UpdateFile();

  auto message = THL7_Message::Create();
  message->SetHL7MessageString(
      "MSH|^~\\&|KESTRIN|NORTH|KESTRIN|BACKUP|20240316101500||MFN^Z01|BKP1|P|2.3.1\r"
      "ZBU|NORTH\r");
  auto zbu = HL7SegmentAt<THL7ZBU>(message, 1);
  HL7FillZBUConfiguration(zbu);

  const std::string ini = zbu->GetServer_INI_File();
  EXPECT_NE(ini.find("[GENERAL]\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ServerName=North Lab\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("SERVER_NAME=dbhost\r\n"), std::string::npos) << ini;
  const std::string wire = message->GetHL7MessageString();
  for (const std::string& secret : {std::string("Db-Secret-4711"), std::string("password="),
                                    std::string(ProtectedSecretPrefix), std::string("Token=")}) {
    EXPECT_EQ(ini.find(secret), std::string::npos) << secret << "\n" << ini;
    EXPECT_EQ(wire.find(secret), std::string::npos) << secret;
  }
  // the store itself still holds the password
  EXPECT_EQ(storage->ReadString("DATABASE", "password", ""), "Db-Secret-4711");
}

}  // namespace
}  // namespace kx::test
