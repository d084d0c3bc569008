// The HL7 registrar: the process-wide keeper of this server's HL7 identities
// (assigning authority and facility, the other facilities, the application
// HD), the display names of HDs, the server time zone and the generators of
// message control IDs, decision-support numbers and order numbers.
//
// The framework hands the registrar out through its own narrow view
// (IHL7RegistrarView, framework/ServiceIntf.h); GetHL7Registrar() answers the
// full interface of the same object. Thread safe: every operation may be
// called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/object/ObjectFwd.h"
#include "framework/ServiceIntf.h"
#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Enums.h"
#include "hl7/HL7Fwd.h"

namespace kx {

using THDValues = std::vector<IHL7HDPtr>;
class TStrings;

// Display names of observations, cached per manager; one user at a time.
class ILOINCNameManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("ILOINCNameManager");
  virtual std::string ObservationName(IHL7CE& identifier) = 0;
  virtual void ClearNames() = 0;
};
using ILOINCNameManagerPtr = std::shared_ptr<ILOINCNameManager>;

class IHL7Registrar : public virtual IHL7RegistrarView {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7Registrar");

  // True only when the header's sending facility (MSH-4) is a known server or
  // one of our own facilities and equals the peer that authenticated the
  // connection; a message without an authenticated peer is refused.
  virtual bool AcceptsSender(IHL7Message& message, const IHL7HDPtr& authenticatedPeer) = 0;
  virtual IHL7HDPtr AssigningAuthority() = 0;
  virtual IHL7HDPtr AssigningFacility() = 0;
  virtual IHL7HDPtr ApplicationHD() = 0;
  virtual void ClearApplicationHD() = 0;
  // "GENERAL"/"TIMEZONE": a sign and four digits; "+1000" when absent or malformed.
  virtual std::string ServerTimeZone() = 0;
  // FilePrefix, "MMDDhhmmzzz-" and the installation-wide sequence number.
  virtual std::string NewMessageControlID() = 0;
  virtual int32_t NewCDSSequenceNumber() = 0;
  virtual std::string HDName(const IHL7HDPtr& hd, bool fullName) = 0;
  virtual std::string UniversalServiceID_Name(const std::string& universalID) = 0;
  virtual bool HasServerAccess() = 0;
  // Empty (no rights) when the upstream server cannot be reached.
  virtual std::string SecurityToken() = 0;
  virtual bool DefaultServerUnencrypted() = 0;
  virtual std::string FilePrefix() = 0;
  virtual int32_t BatchSize() = 0;
  virtual void UserHasLoggedOut() = 0;
  virtual void LockRegistrar() = 0;
  virtual void UnlockRegistrar() = 0;
  virtual THL7ServerType ServerType() = 0;
  virtual std::string NewOrderNumber() = 0;
  virtual IHL7HDPtr ServerApplicationHD() = 0;
  virtual IkxObserversPtr IdentityObservers() = 0;
  virtual bool FollowConfiguration() = 0;
  virtual THDValues KnownHDValues() = 0;
  virtual bool IsOwnFacility(const IHL7HDPtr& hd) = 0;
  virtual THDValues OtherAssigningFacilities() = 0;
  virtual void ReloadIdentity() = 0;
  virtual void SetAssigningAuthority(const IHL7HDPtr& hd) = 0;
  virtual void SetAssigningFacility(const IHL7HDPtr& hd) = 0;
  virtual void SetServerApplicationHD(const IHL7HDPtr& hd) = 0;
  virtual void SetFollowConfiguration(bool value) = 0;

  // Code groups ("LOINC_CODES", "RESULT_SERVICEID", "DISEASE_GROUPS",
  // "GRAPHING_GROUPS", "PROVIDER_COMPOSITE") and LOINC names.
  virtual bool IsLOINCComment(const std::string& code) = 0;
  virtual bool IsCommentObservation(IHL7CE* identifier) = 0;
  virtual std::string LOINCName(const std::string& code, const std::string& defaultName) = 0;
  virtual void ReloadCodeList(const std::string& listName) = 0;
  virtual void ServiceIDLocalName(IHL7CE& identifier, std::string& localCode,
                                  std::string& localName) = 0;
  virtual void ListCodeGroups(const std::string& listName, TStrings& target, bool reload) = 0;
  virtual void ExpandCodeGroup(const std::string& listName, const std::string& groupCode,
                               TStrings& target) = 0;
  virtual void ExpandCodeGroupAt(const std::string& listName, int index, TStrings& target) = 0;
  virtual void ServiceIDCodes(IHL7CE& identifier, TStrings& target) = 0;
  virtual ILOINCNameManagerPtr LOINCNameManager() = 0;
  virtual void ProviderCompositeCodes(const std::string& code, TStrings& target) = 0;
  virtual void LOINCCode(const std::string& code, const std::string& name, std::string& localName,
                         std::string& localCode) = 0;

  // The logged-in user as an immutable XCN (ID number, family and given
  // name); raises EHL7ServerNotAccessible "Unable to contact Server" without
  // server access.
  virtual IHL7XCNPtr UserXCN() = 0;
  // The identifier defaults ("CX_DEFAULTS"): rows of the nine fields
  // CODEFIELD, DESCFIELD, AA_NamespaceID, AA_UniversalID, AA_UniversalIDType,
  // AF_NamespaceID, AF_UniversalID, AF_UniversalIDType, Identifier_Type_Code,
  // ordered by DESCFIELD; read on first use.
  virtual std::vector<std::vector<std::string>> CXDefaults() = 0;
  virtual void ReloadCXDefaults() = 0;
  // The description of a code (without regard to case), else the code, else
  // "Unspecified".
  virtual std::string CXDefaultDescription(const std::string& code) = 0;
};
using IHL7RegistrarPtr = std::shared_ptr<IHL7Registrar>;

// The configured identity ("MASTER IDENTIFIERS") as the registrar reads it;
// the configuration library registers it over its HL7 identity area. Each read overwrites the HD only when the namespace-ID key of
// that kind exists.
class IHL7ConfiguredIdentity : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5C0D8E21-7A43-4F6B-9E2D-31B8C4A6F017}");
  static constexpr std::string_view RegistryName = "IHL7ConfiguredIdentity";
  virtual void ReadAssigningAuthority(IHL7HD& hd) = 0;
  virtual void ReadAssigningFacility(IHL7HD& hd) = 0;
  virtual THDValues OtherAssigningFacilities() = 0;
};
using IHL7ConfiguredIdentityPtr = std::shared_ptr<IHL7ConfiguredIdentity>;

// What the registrar asks of the configured-servers manager (the connection
// library registers it): whether the "DEFAULT" server is configured and
// usable, and whether it is reached without encryption.
class IHL7ServerAccess : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A8E4F1B2-3C5D-4E6F-8A9B-0C1D2E3F4A5B}");
  static constexpr std::string_view RegistryName = "IHL7ServerAccess";
  virtual bool HasServerAccess() = 0;
  virtual bool DefaultServerUnencrypted() = 0;
};
using IHL7ServerAccessPtr = std::shared_ptr<IHL7ServerAccess>;

// The login service as the registrar needs it (the server's login subsystem
// registers it): whether somebody is logged in, logging a user in, and the
// user as "<ID>=<family name>^<given name>".
class IHL7UserLogin : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0F3B9A61-5D2E-4C87-B1A4-7E6C2D9F8A35}");
  static constexpr std::string_view RegistryName = "IHL7UserLogin";
  virtual bool LoggedIn() = 0;
  virtual void LogIn() = 0;
  virtual std::string UserText() = 0;
};
using IHL7UserLoginPtr = std::shared_ptr<IHL7UserLogin>;

// The running framework's registrar as its full interface; raises when the
// framework has none.
IHL7RegistrarPtr GetHL7Registrar();

// Registers THL7Registrar as the "FULL" implementation.
void RegisterHL7Registrar();

}  // namespace kx
