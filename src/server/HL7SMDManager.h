// Secure-message delivery state: the sealed messages, transport responses and
// events of the inbound ("SMD_IN", tables SMDI_) and outbound ("SMD_OUT",
// tables SMDO_) queues, and the URIs both queues and the endpoint-location
// records share (SMD_URI).
//
// A manager belongs to one pooled connection and is used by the thread that
// holds it; every statement runs in that connection's transaction.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Interface.h"

namespace kx {

class TkxSQLQuery;

// States of sealed messages and transport responses, as stored in STATUS.
enum class TSMDState : int32_t {
  Queued = 0,
  Sent = 1,
  Received = 2,
  Succeeded = 3,
  Failed = 4,
  Expired = 5,
  Forwarded = 6,
  Filtered = 7
};
// A set of states: bit n stands for state n.
using TSMDStates = uint8_t;
constexpr TSMDStates SMDStateBit(TSMDState state) {
  return static_cast<TSMDStates>(1u << static_cast<int32_t>(state));
}

enum class TSMDEventLevel : int32_t { Success = 0, Information, Alert, Warning, Error };

enum class TSMDQueueType : uint8_t { In = 0, Out = 1 };

// What PurgeOldTransactions deleted.
struct TSMDPurgeCounts {
  int64_t Events = 0;
  int64_t TransportResponses = 0;
  int64_t SealedMessages = 0;
};

// A sealed message to queue. Zero times, empty texts and -1 keys store null.
struct TSMDSealedMessage {
  std::string InvocationId;
  int32_t ReceiverOrganisationKey = -1;
  TDateTime CreationTime = 0;
  int32_t SenderOrganisationKey = -1;
  TDateTime ExpiryTime = 0;
  int32_t ServiceCategoryKey = -1;
  int32_t ServiceInterfaceKey = -1;
  std::string MessageXML;
  TDateTime DeliveryTime = 0;
  std::string PayloadClear;
  std::string InteractionXML;
  std::string Digest;
  int32_t RequestingIdentityKey = -1;
  int32_t EncryptedPayloadSize = -1;
  int32_t InteractionServiceProviderKey = -1;
};

struct TSMDTransportResponse {
  std::string InvocationId;
  std::string ResponseId;
  TDateTime TransportResponseTime = 0;
  int32_t ServiceCategoryKey = -1;
  int32_t SourceOrganisationKey = -1;
  int32_t SenderOrganisationKey = -1;
  int32_t ReceiverOrganisationKey = -1;
  std::string TransportResponseXML;
  int32_t ServiceEndpointKey = -1;
  // -1 stores null in both the provider and the endpoint.
  int32_t ServiceProviderKey = -1;
};

class ISMDDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{526AE073-FEC8-44DE-BBB2-14962E7E6EF5}");
  // Deletes the queue's events, transport responses and sealed messages.
  virtual void EmptyTables() = 0;
  virtual void MarkSealedMessageSent(const std::string& invocationId) = 0;
  // The first completion time stays.
  virtual void MarkTransportResponseCompleted(const std::string& invocationId,
                                              const std::string& responseId,
                                              TDateTime completedTime) = 0;
  virtual void PurgeOldEvents(TDateTime thresholdDate) = 0;
  // Deletes the transactions of the service interface in those states whose
  // expiry is at or before the time; an empty set deletes nothing and leaves
  // the counts as they were.
  virtual void PurgeOldTransactions(int32_t serviceInterfaceKey, TSMDStates states,
                                    TDateTime expiryTimeUTC, TSMDPurgeCounts& counts) = 0;
  virtual int32_t QueueDeliver(const TSMDSealedMessage& message) = 0;
  virtual int32_t QueueGetInvocationKey(const std::string& invocationId) = 0;
  virtual int32_t QueueGetTransportResponseIdKey(const std::string& responseId,
                                                 const std::string& invocationId) = 0;
  virtual int32_t QueueTransportResponse(const TSMDTransportResponse& response) = 0;
  virtual void RetrieveInteraction(int32_t sealedMessageKey, std::string& interactionXML) = 0;
  virtual void RetrieveSealedMessage(int32_t sealedMessageKey, std::string& digest,
                                     std::string& messageXML) = 0;
  virtual int32_t RetrieveURI(const std::string& uri) = 0;
  virtual int32_t SaveEvent(TSMDEventLevel level, int32_t sealedMessageKey, TDateTime eventTime,
                            int32_t transportResponseKey, int32_t eventTypeKey,
                            int32_t performedByKey, const std::string& eventXML) = 0;
  // The URI's key, interned first when new; safe against a connection
  // interning the same text at the same time.
  virtual int32_t SaveURI(const std::string& uri) = 0;
  virtual bool SealedMessagesForExpiration() = 0;
  virtual TSMDState SealedMessageState(const std::string& invocationId) = 0;
  virtual void SetSealedMessageState(const std::string& invocationId, TSMDState state) = 0;
  virtual void SetTransportResponseState(const std::string& responseId, TSMDState state) = 0;
  // Seals the payload with the installation key before it is stored; the
  // first payload stays.
  virtual void StoreClearPayloadForSealedMessage(const std::string& invocationId,
                                                 const std::string& payload) = 0;
  virtual TSMDState TransportResponseState(const std::string& responseId) = 0;
  virtual void UpdateSealedMessageInteraction(const std::string& invocationId,
                                              const std::string& interactionXML,
                                              int32_t interactionServiceProviderKey) = 0;
  virtual void UpdateSealedMessageTimeout(const std::string& invocationId, TDateTime timeout) = 0;
  virtual void UpdateStateForExpiredQueuedMessages() = 0;
  virtual void UpdateTransportResponseTimeout(const std::string& responseId, TDateTime timeout) = 0;
  // Max(Version) of SMD_Version, read afresh; 0 for an empty table.
  virtual int32_t Version() = 0;
};

// Rewrites the query's "SMDX_" table names for the queue; raises "Invalid SMD
// queue type" and "Tables common between In and Out SMD queues should be
// prefixed SMDX_".
void ApplySMDQueuePrefix(TkxSQLQuery& query, uint8_t queueType);

// The clear payload of a sealed message as stored, opened with the
// installation key; the context binds it to its queue and invocation.
std::string OpenSealedPayload(const std::string& stored, const std::string& mainFolder,
                              TSMDQueueType queue, const std::string& invocationId);

// The key of the URI, interned when new, on the connection's transaction: a
// text interned by another connection at the same time is found, not
// inserted again (the insert's failure undoes only itself).
int32_t InternSMDURI(TkxSQLQuery& query, const std::string& uri, int32_t newKey,
                     const std::string& tag);

// Appends the SMD_IN, SMD_OUT and ELS rows to the data-manager registry.
void RegisterSecureMessageManagers();

}  // namespace kx
