// The configuration root as far as the program body and the start-up tasks
// use it: the general configuration (the service settings) and the server
// parameters (country, file prefix), read from and written to the framework's
// store.
//
// Thread safety: the root is created once under a lock; its parts keep no
// state and read the store under its own locks on every call.
#pragma once

#include <memory>
#include <string>

#include "platform/Interface.h"

namespace kx {

class IGeneralConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0F3A4C2D-8E51-4B7A-9C36-5D2B1E7F4A90}");
  // GENERAL/ServiceIdentifier, default "KESTRIN".
  virtual std::string ServiceIdentifier() = 0;
  // GENERAL/FirebirdDependencyService, default false.
  virtual bool FirebirdDependencyService() = 0;
  // GENERAL/SERVICE_DEPENDENCY, default "FirebirdServerDefaultInstance".
  virtual std::string ServiceDependency() = 0;
  // GENERAL/ServiceAccount: the user the service runs as, default "kestrin".
  virtual std::string ServiceAccount() = 0;
};
using IGeneralConfigPtr = std::shared_ptr<IGeneralConfig>;

class IServerParameters : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6B2D9E1A-3F7C-4E85-A1D4-9C0B8E2F5A63}");
  // Writes SERVER/COUNTRY.
  virtual void SetCountry(const std::string& country) = 0;
  // SERVER/FILE_PREFIX, default empty.
  virtual std::string FilePrefix() = 0;
};
using IServerParametersPtr = std::shared_ptr<IServerParameters>;

class IFrameworkConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A4E7C9B2-1D36-4F58-8B0E-7C3D2A9F6E14}");
  virtual IGeneralConfigPtr General() = 0;
  virtual IServerParametersPtr ServerParameters() = 0;
};
using IFrameworkConfigPtr = std::shared_ptr<IFrameworkConfig>;

// The configuration root, created on first use.
IFrameworkConfigPtr GetFrameworkConfig();

}  // namespace kx
