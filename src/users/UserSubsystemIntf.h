// What the listeners need of the user subsystem: checking a password and
// finding a user by name and kind. The user subsystem registers its
// controller with the registrar under RegistryName.
//
// Thread safety: implementations answer calls from several connection
// threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

// The kinds of user record FindUser looks in.
enum TUserType : int32_t {
  utPassword = 0,
  utPGP = 1,
  utPKI = 2,
  utPKICA = 3,
  utGnuPG = 4,
};

class IUserSubsystemControllerInternal : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6E0C2B4A-93D1-4F7E-8A25-0B7C4D9E1F36}");
  static constexpr std::string_view RegistryName = "IUserSubsystemControllerInternal";
  // True, with the user's permission bits, when the password is right.
  virtual bool Logon(const std::string& userName, const std::string& password,
                     const std::string& remoteAddress, int32_t& permissionBits) = 0;
  // True, with the user's permission bits, when a user of that type exists.
  virtual bool FindUser(const std::string& userName, int32_t& permissionBits,
                        TUserType userType) = 0;
};
using IUserSubsystemControllerInternalPtr = std::shared_ptr<IUserSubsystemControllerInternal>;

}  // namespace kx
