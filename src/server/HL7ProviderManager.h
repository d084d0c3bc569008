// The provider data manager ("HL7XCN"): a provider's name in HL7XCN_XPN and
// each of its identifiers in HL7XCN_CX (the key of a stored XCN is its
// HL7XCN_CX key); the look-ups by provider number and name, the provider
// table of the virtual-table query and the repair of identifiers saved with
// the wrong authority.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/DataManagerRegistry.h"
#include "hl7/HL7DefaultHD.h"

namespace kx {

class ITabularResponse;
class TStrings;

// A stored provider identifier with its name and authority; empty when the
// key names none.
struct TStoredProvider {
  std::string IDNumber;
  std::string IdentifierTypeCode;
  std::string FamilyName;
  std::string GivenName;
  std::string Prefix;
  IHL7HDPtr AssigningAuthority = TkxInterfacedObject::Create<TDefaultHD>();
};

class IXCNDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{FB58C811-1AC9-4FCB-B49B-7E9A2FEE6E52}");
  // Appends the keys of the provider number's identifiers (its variants
  // included); a placeholder number searches by the names instead. An empty
  // number raises.
  virtual void CXKeysforProvider(const std::string& providerNumber, const std::string& surname,
                                 std::vector<int32_t>& keys, const std::string& firstName) = 0;
  // Appends the keys of every number's identifiers, in IN queries of at most
  // 500 numbers.
  virtual void CXKeysForProviderNumbers(const std::vector<std::string>& providerNumbers,
                                        std::vector<int32_t>& keys) = 0;
  // The live providers with a number, filtered by SURNAME and FIRSTNAME
  // prefixes (letters only), as RDF and RDT rows; answers the row count.
  virtual int32_t ProviderVTQ(ITabularResponse& response, const TStrings& filters) = 0;
  // Saves the provider dataset; answers its HL7XCN_CX key and the name key.
  virtual int32_t SaveXCNKeys(TObject& dataset, int32_t& nameKey) = 0;
  // Appends the keys of the numbers' identifiers (deleted ones too); an
  // empty list raises.
  virtual void DoProviderQuery(const std::vector<std::string>& numbers,
                               std::vector<int32_t>& keys) = 0;
  // Gives provider numbers saved with another type or the wrong authority
  // the provider-number authority and type "UPIN".
  virtual void FixBadlySavedCXIDs() = 0;
  virtual TStoredProvider TRetrieveXCNViaKey(int32_t key) = 0;
};

// The number a provider number is searched by, and its variants: padded
// with "0" to 8 characters and upper-cased; a 7-character number also as "0"
// + the number; an 8-character number beginning with "0" also without it.
std::vector<std::string> ProviderNumberVariants(const std::string& number);

// Appends the provider manager's row to the data-manager registry.
void RegisterProviderManager();

}  // namespace kx
