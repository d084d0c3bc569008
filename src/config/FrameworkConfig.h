// The configuration root: the one typed view of the server's configuration
// store. Code asks for the root (GetFrameworkConfig), picks one area from it
// and reads or writes that area's typed properties; every access goes to the
// store at once, nothing is cached (config/ConfigObjectBase.h).
//
// Thread safety: roots and the areas made on first use are made once, under
// the configuration creation lock; a kept root or area is read without it.
// Areas are stateless and may be used from any thread.
#pragma once

#include <memory>
#include <string>

#include "config/ConfigAreas.h"
#include "framework/FrameworkIntf.h"

namespace kx {

class IFrameworkConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A4E7C9B2-1D36-4F58-8B0E-7C3D2A9F6E14}");

#define KX_CONFIG_AREA(Getter, Interface, Class, Made) \
  virtual std::shared_ptr<Interface> Getter() = 0;
#define KX_CONFIG_AREA_FOR(Getter, Interface, Class, ArgumentType, Argument) \
  virtual std::shared_ptr<Interface> Getter(ArgumentType Argument) = 0;
#include "config/ConfigAreas.def"

  // True when the root belongs to a named framework, not the default one.
  virtual bool IsServerFrameworkConfig() = 0;
  // The name of the root's framework, asked at each call (empty for the
  // server's default framework).
  virtual std::string GetFrameworkName() = 0;

  // Short names of the two areas the program body uses.
  IGeneralConfigPtr General() {
    return GetGeneralConfig();
  }
  IServerParametersPtr ServerParameters() {
    return GetServerParameters();
  }
};
using IFrameworkConfigPtr = std::shared_ptr<IFrameworkConfig>;

// The root for a framework: for the default framework (or none, or one
// without a name) the cached default root, made on first use; for a named
// framework ServerFrameworkConfig of it.
IFrameworkConfigPtr GetFrameworkConfig(const IFrameworkPtr& framework = nullptr);
// The root of a named framework. One named root is kept at a time: asking for
// another name replaces it (holders of the old one keep a working root).
// Raises EAssertionFailed "Framework must be created before call to
// ServerFrameworkConfig" for an empty framework.
IFrameworkConfigPtr ServerFrameworkConfig(const IFrameworkPtr& framework);
// Drops the cached default root (the shutdown step "ConfigObjects").
void ReleaseDefaultFrameworkConfig();

}  // namespace kx
