#include "users/MasterFileAccess.h"

#include <string>

#include "core/errors/Exceptions.h"
#include "platform/SysUtils.h"
#include "users/MasterFileAccess.def"

namespace kx {

namespace {

struct TRestrictedMasterFile {
  std::string_view Name;
  int Permission;
  std::string_view Changes;
};

constexpr TRestrictedMasterFile kRestricted[] = {
#define KX_RESTRICTED_MASTER_FILE_ROW(Name, Permission, Changes) {Name, Permission, Changes},
    KX_RESTRICTED_MASTER_FILES(KX_RESTRICTED_MASTER_FILE_ROW)
#undef KX_RESTRICTED_MASTER_FILE_ROW
};

const TRestrictedMasterFile* FindRestricted(std::string_view MasterFile) {
  const std::string name = UpperCase(Trim(MasterFile));
  for (const TRestrictedMasterFile& file : kRestricted)
    if (file.Name == name) return &file;
  return nullptr;
}

}  // namespace

bool MayApplyMasterFile(const THL7Security* Sender, std::string_view MasterFile) {
  const TRestrictedMasterFile* restricted = FindRestricted(MasterFile);
  if (!restricted) return true;
  return Sender && Sender->HasPermission(restricted->Permission);
}

void CheckMasterFileAccess(const THL7Security* Sender, std::string_view MasterFile) {
  if (MayApplyMasterFile(Sender, MasterFile)) return;
  const TRestrictedMasterFile* restricted = FindRestricted(MasterFile);
  const std::string who = Sender ? "\"" + Sender->UserName() + "\"" : "an unauthenticated sender";
  throw EHL7AccessException("The master file \"" + std::string(restricted->Name) + "\" changes " +
                            std::string(restricted->Changes) + " and may not be applied by " + who);
}

}  // namespace kx
