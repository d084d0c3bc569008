// Endpoint-location interactions ("ELS", table SMD_ELS): where the delivery
// agent sends a sealed message for a target, service category, interface and
// provider, with the URIs it shares with the secure-message queues.
//
// A manager belongs to one pooled connection and is used by the thread that
// holds it; every statement runs in that connection's transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class EELSDM : public Exception {
  using Exception::Exception;
};
class EELSDM_InvalidParameter : public EELSDM {
  using EELSDM::EELSDM;
};

// Which rows RetrieveInteractions lists.
enum class TELSQueryDeleted : int32_t { LiveOnly = 0, DeletedOnly = 1, All = 2 };

class IELSDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{68CAD619-5331-4C09-BDEF-DD03FF9562B8}");
  virtual bool HasTarget(int32_t targetKey) = 0;
  // A row already deleted keeps its first deletion time.
  virtual void MarkInteractionDeleted(int32_t key) = 0;
  // The live row of the four keys with its XML; -1 and "" for none.
  virtual int32_t RetrieveInteraction(int32_t targetKey, int32_t serviceCategoryKey,
                                      int32_t serviceInterfaceKey, int32_t serviceProviderKey,
                                      std::string& interactionXML) = 0;
  virtual bool RetrieveInteractionByKey(int32_t key, std::string& interactionXML) = 0;
  // Appends the keys of the rows that pass the filter (-1 and empty lists
  // filter nothing) and answers how many it appended; queryDeleted outside
  // 0..2 raises EELSDM_InvalidParameter "QueryDeleted parameter is invalid".
  virtual int32_t RetrieveInteractions(int32_t targetKey,
                                       const std::vector<int32_t>& serviceCategoryKeys,
                                       const std::vector<int32_t>& serviceInterfaceKeys,
                                       std::vector<int32_t>& keys, int32_t queryDeleted) = 0;
  virtual int32_t RetrieveURI(const std::string& uri) = 0;
  virtual int32_t SaveURI(const std::string& uri) = 0;
  virtual int32_t StoreInteraction(int32_t targetKey, int32_t serviceCategoryKey,
                                   int32_t serviceInterfaceKey, int32_t serviceProviderKey,
                                   const std::string& interactionXML) = 0;
  // Publishes the interaction as the one live row of its four keys: an equal
  // live row stays (its key is answered), a different one is marked deleted
  // and the new one stored. Connections publishing the same keys at once
  // leave one live row: the keys' rows are locked before they are read.
  virtual int32_t PublishInteraction(int32_t targetKey, int32_t serviceCategoryKey,
                                     int32_t serviceInterfaceKey, int32_t serviceProviderKey,
                                     const std::string& interactionXML) = 0;
};

void RegisterELSManager();

}  // namespace kx
