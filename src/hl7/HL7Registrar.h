// The full HL7 registrar ("FULL" implementation of IHL7Registrar). The
// framework creates it on first request and keeps it until shutdown.
//
// Locks: a re-entrant main lock for identities, names and caches (also taken
// by LockRegistrar); one lock per counter (message control IDs, decision-
// support numbers), neither of which takes the main lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/ServiceIDList.h"
#include "platform/StringList.h"

namespace kx {

class IkxStorage;

// Numbers drawn from the counter storage's key in blocks of 100: the stored
// value is the first number of the next block, so numbers left in a block
// when the process ends are skipped, never repeated. Thread safe.
class TBlockSequence {
 public:
  explicit TBlockSequence(std::string key) : FKey(std::move(key)) {}
  int32_t Next();

 private:
  std::mutex FLock;
  const std::string FKey;
  int32_t FCache = -1;
};

class THL7Registrar : public TkxInterfacedObject, public virtual IHL7Registrar {
 public:
  THL7Registrar();
  ~THL7Registrar() override;

  // IHL7RegistrarView
  std::string ApplicationNamespaceID() override;
  std::string ServerEntityIdentifier() override;
  void ServerHD(std::string& nameSpaceID, std::string& universalID,
                std::string& universalIDType) override;

  // IHL7Registrar
  bool AcceptsSender(IHL7Message& message, const IHL7HDPtr& authenticatedPeer) override;
  IHL7HDPtr AssigningAuthority() override;
  IHL7HDPtr AssigningFacility() override;
  IHL7HDPtr ApplicationHD() override;
  void ClearApplicationHD() override;
  std::string ServerTimeZone() override;
  std::string NewMessageControlID() override;
  int32_t NewCDSSequenceNumber() override;
  std::string HDName(const IHL7HDPtr& hd, bool fullName) override;
  std::string UniversalServiceID_Name(const std::string& universalID) override;
  bool HasServerAccess() override;
  std::string SecurityToken() override;
  bool DefaultServerUnencrypted() override;
  std::string FilePrefix() override;
  int32_t BatchSize() override;
  void UserHasLoggedOut() override;
  void LockRegistrar() override;
  void UnlockRegistrar() override;
  THL7ServerType ServerType() override;
  std::string NewOrderNumber() override;
  IHL7HDPtr ServerApplicationHD() override;
  IkxObserversPtr IdentityObservers() override;
  bool FollowConfiguration() override;
  THDValues KnownHDValues() override;
  bool IsOwnFacility(const IHL7HDPtr& hd) override;
  THDValues OtherAssigningFacilities() override;
  void ReloadIdentity() override;
  void SetAssigningAuthority(const IHL7HDPtr& hd) override;
  void SetAssigningFacility(const IHL7HDPtr& hd) override;
  void SetServerApplicationHD(const IHL7HDPtr& hd) override;
  void SetFollowConfiguration(bool value) override;
  bool IsLOINCComment(const std::string& code) override;
  bool IsCommentObservation(IHL7CE* identifier) override;
  std::string LOINCName(const std::string& code, const std::string& defaultName) override;
  void ReloadCodeList(const std::string& listName) override;
  void ServiceIDLocalName(IHL7CE& identifier, std::string& localCode,
                          std::string& localName) override;
  void ListCodeGroups(const std::string& listName, TStrings& target, bool reload) override;
  void ExpandCodeGroup(const std::string& listName, const std::string& groupCode,
                       TStrings& target) override;
  void ExpandCodeGroupAt(const std::string& listName, int index, TStrings& target) override;
  void ServiceIDCodes(IHL7CE& identifier, TStrings& target) override;
  ILOINCNameManagerPtr LOINCNameManager() override;
  void ProviderCompositeCodes(const std::string& code, TStrings& target) override;
  void LOINCCode(const std::string& code, const std::string& name, std::string& localName,
                 std::string& localCode) override;
  IHL7XCNPtr UserXCN() override;
  std::vector<std::vector<std::string>> CXDefaults() override;
  void ReloadCXDefaults() override;
  std::string CXDefaultDescription(const std::string& code) override;

 public:
  // Reads the identity and follows the configuration's changes from now on.
  void AfterConstruction() override;

 private:
  void ConfigurationChanged(TObject* sender);
  // The named code-group list, created and loaded on first use (main lock held).
  TServiceIDList& CodeList(const std::string& listName);
  // The expansion of a code group; for "GRAPHING_GROUPS" each entry is then
  // expanded again through "LOINC_CODES".
  void ExpandThenLOINC(const std::string& listName, TStrings& target,
                       const std::function<void(TServiceIDList&)>& expand);
  void LoadLOINCNamesFile();
  void LoadCXDefaults();
  void LoadHDNames();
  void LoadHDValues();
  // The first number and the count of a new order-number block, and its
  // prefix, stored at once in "ORDER_NUMBER".
  void FetchOrderBlock(IkxStorage& storage);
  std::string ExecuteUpstream(const std::string& request);
  std::string UpstreamRequest(const std::string& segments);

  std::recursive_mutex FLock;
  IHL7HDPtr FAssigningAuthority;
  IHL7HDPtr FAssigningFacility;
  IHL7HDPtr FApplicationHD;
  IHL7HDPtr FServerApplicationHD;
  THDValues FOtherFacilities;
  bool FOtherFacilitiesSet = false;
  TBlockSequence FMessageSequence{"SEQUENCENO"};
  TBlockSequence FCDSSequence{"CDSSEQUENCENO"};
  TStringList FHDNames;
  TStringList FUniversalIDNames;
  bool FHDNamesLoaded = false;
  IHL7MessagePtr FHDValues;
  bool FHDValuesLoaded = false;
  std::mutex FTimeZoneLock;
  std::string FTimeZone;
  std::string FSecurityToken;
  IkxObserversPtr FIdentityObservers;
  bool FFollowConfiguration = true;
  bool FSubscribed = false;
  std::map<std::string, std::unique_ptr<TServiceIDList>> FCodeLists;
  std::mutex FLOINCNamesLock;
  TStringList FLOINCNames;
  IHL7XCNPtr FUserXCN;
  std::vector<std::vector<std::string>> FCXDefaults;
  bool FCXDefaultsLoaded = false;
};

}  // namespace kx
