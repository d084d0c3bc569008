// Who may apply a master-file notification that changes the server: the
// configuration ("CFG"), its users ("USER_ADD") and its routing records
// ("ZDL_UPDATE") change only for an authenticated sender, one with a
// permission set, that holds the permission the master file needs
// (users/MasterFileAccess.def). A handler of such a notification checks it
// before it reads any record.
#pragma once

#include <string_view>

#include "users/HL7Security.h"

namespace kx {

// True when Sender (nullptr: not authenticated) may apply MasterFile, the
// identifier of MFI-1 (compared without regard to case and blanks around it).
bool MayApplyMasterFile(const THL7Security* Sender, std::string_view MasterFile);

// Raises EHL7AccessException naming the master file and what it changes when
// MayApplyMasterFile is false.
void CheckMasterFileAccess(const THL7Security* Sender, std::string_view MasterFile);

}  // namespace kx
