// Master-file notifications that change the server are applied only for an
// authenticated sender with the right permission.
#include <gtest/gtest.h>

#include <string>

#include "core/errors/Exceptions.h"
#include "users/MasterFileAccess.h"

namespace kx {
namespace {

const THL7Security kAdmin("admin", THL7Security::MaskOf({hpEditServerConfiguration}));
const THL7Security kReader("reader",
                           THL7Security::MaskOf({hpViewAllResults, hpViewOwnRestrictedResults}));
const THL7Security kRoot("ROOT", THL7Security::AllRights);

struct TAccessCase {
  const char* MasterFile;
  const THL7Security* Sender;
  bool Allowed;
};

TEST(MasterFileAccess, ServerChangesNeedAnAuthenticatedSenderWithTheRight) {
  const TAccessCase cases[] = {
      {"CFG", &kAdmin, true},
      {"CFG", &kRoot, true},
      {"CFG", &kReader, false},
      {"CFG", nullptr, false},
      {"USER_ADD", &kAdmin, true},
      {"USER_ADD", &kReader, false},
      {"USER_ADD", nullptr, false},
      {"ZDL_UPDATE", &kAdmin, true},
      {"ZDL_UPDATE", &kReader, false},
      {"ZDL_UPDATE", nullptr, false},
      // The identifier as a sender may spell it.
      {" cfg ", nullptr, false},
      {"zdl_update", &kReader, false},
      // Other master files are not restricted here.
      {"CONTACT_INFO", nullptr, true},
      {"PRA", &kReader, true},
      // A near miss is another master file, not a way around the check.
      {"CFGX", nullptr, true},
  };
  for (const TAccessCase& c : cases) {
    SCOPED_TRACE(std::string(c.MasterFile) + " by " + (c.Sender ? c.Sender->UserName() : "nobody"));
    EXPECT_EQ(MayApplyMasterFile(c.Sender, c.MasterFile), c.Allowed);
    if (c.Allowed)
      EXPECT_NO_THROW(CheckMasterFileAccess(c.Sender, c.MasterFile));
    else
      EXPECT_THROW(CheckMasterFileAccess(c.Sender, c.MasterFile), EHL7AccessException);
  }
}

TEST(MasterFileAccess, TheRefusalNamesTheMasterFileAndTheSender) {
  try {
    CheckMasterFileAccess(&kReader, "USER_ADD");
    ADD_FAILURE() << "accepted";
  } catch (const EHL7AccessException& e) {
    EXPECT_EQ(e.Message(),
              "The master file \"USER_ADD\" changes the users of the server and may not be "
              "applied by \"reader\"");
  }
  try {
    CheckMasterFileAccess(nullptr, "CFG");
    ADD_FAILURE() << "accepted";
  } catch (const EHL7AccessException& e) {
    EXPECT_NE(e.Message().find("an unauthenticated sender"), std::string::npos);
  }
}

}  // namespace
}  // namespace kx
