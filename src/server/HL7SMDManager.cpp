#include "server/HL7SMDManager.h"

#include <functional>

#include "core/text/DateTimeUtils.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/SecretProtection.h"
#include "platform/SysUtils.h"
#include "server/HL7DataManager.h"
#include "server/HL7ELSManager.h"

namespace kx {

namespace {

constexpr int32_t RequiredSMDVersion = 7;

std::string PayloadContext(TSMDQueueType queue, const std::string& invocationId) {
  return std::string(queue == TSMDQueueType::In ? "SMDI_" : "SMDO_") +
         "SEALED_MESSAGE.PAYLOAD_CLEAR:" + invocationId;
}

void BindOptionalKey(TkxSQLQuery& query, const char* name, int32_t key) {
  if (key == -1)
    query.ParamByName(name)->SetIsNull(true);
  else
    query.ParamByName(name)->SetAsInteger(key);
}

void BindOptionalTime(TkxSQLQuery& query, const char* name, TDateTime time) {
  if (time == 0)
    query.ParamByName(name)->SetIsNull(true);
  else
    query.ParamByName(name)->SetAsDateTime(time);
}

void BindOptionalText(TkxSQLQuery& query, const char* name, const std::string& text) {
  if (text.empty())
    query.ParamByName(name)->SetIsNull(true);
  else
    query.ParamByName(name)->SetAsBlobText(text);
}

// The statements of the manager, one per operation that runs a fixed text;
// queue tables are named SMDX_ and rewritten for the queue.
enum TSMDStatement {
  ssEmptyEvents,
  ssEmptyResponses,
  ssEmptySealed,
  ssMarkSent,
  ssMarkCompleted,
  ssPurgeEvents,
  ssQueueDeliver,
  ssInvocationKey,
  ssResponseKey,
  ssQueueResponse,
  ssRetrieveInteraction,
  ssRetrieveSealed,
  ssRetrieveURI,
  ssSaveEvent,
  ssSaveURI,
  ssExpirationCount,
  ssSealedState,
  ssSetSealedState,
  ssSetResponseState,
  ssStorePayload,
  ssResponseState,
  ssUpdateInteraction,
  ssUpdateSealedTimeout,
  ssExpireQueued,
  ssUpdateResponseTimeout,
  ssCount
};

const char* const StatementTexts[ssCount] = {
    "DELETE FROM SMDX_EVENTS",
    "DELETE FROM SMDX_TRANSPORT_RESPONSE",
    "DELETE FROM SMDX_SEALED_MESSAGE",
    "UPDATE SMDX_SEALED_MESSAGE SET STATUS = 1, DELIVERY_TIME = :DELIVERY_TIME "
    "WHERE INVOCATIONID = :INVOCATIONID AND DELETE_DATE IS NULL",
    "UPDATE SMDX_TRANSPORT_RESPONSE SET COMPLETED_TIME = :COMPLETED_TIME "
    "WHERE RESPONSEID = :RESPONSEID AND INVOCATIONID = :INVOCATIONID "
    "AND DELETE_DATE IS NULL AND COMPLETED_TIME IS NULL",
    "DELETE FROM SMDX_EVENTS WHERE CREATE_DATE <= :THRESHOLD",
    "INSERT INTO SMDX_SEALED_MESSAGE (GUID_KEY, CREATE_DATE, CREATIONTIME, INVOCATIONID, "
    "RECEIVERORGANISATION, SENDERORGANISATION, EXPIRYTIME, SERVICECATEGORY, SERVICEINTERFACE, "
    "MESSAGE_XML, STATUS, DELIVERY_TIME, PAYLOAD_CLEAR, INTERACTION_XML, DIGEST, "
    "REQUESTING_IDENTITY, ENCRYPTED_PAYLOAD_SIZE, PAYLOAD_SIZE, INTERACTION_SERVICEPROVIDER) "
    "VALUES (:GUID_KEY, :CREATE_DATE, :CREATIONTIME, :INVOCATIONID, :RECEIVERORGANISATION, "
    ":SENDERORGANISATION, :EXPIRYTIME, :SERVICECATEGORY, :SERVICEINTERFACE, :MESSAGE_XML, 0, "
    ":DELIVERY_TIME, :PAYLOAD_CLEAR, :INTERACTION_XML, :DIGEST, :REQUESTING_IDENTITY, "
    ":ENCRYPTED_PAYLOAD_SIZE, :PAYLOAD_SIZE, :INTERACTION_SERVICEPROVIDER)",
    "SELECT GUID_KEY FROM SMDX_SEALED_MESSAGE WHERE INVOCATIONID = :INVOCATIONID "
    "AND DELETE_DATE IS NULL",
    "SELECT GUID_KEY FROM SMDX_TRANSPORT_RESPONSE WHERE RESPONSEID = :RESPONSEID "
    "AND INVOCATIONID = :INVOCATIONID AND DELETE_DATE IS NULL",
    "INSERT INTO SMDX_TRANSPORT_RESPONSE (GUID_KEY, CREATE_DATE, TRANSPORTRESPONSETIME, "
    "INVOCATIONID, RESPONSEID, SERVICECATEGORY, SOURCEORGANISATION, SENDERORGANISATION, "
    "RECEIVERORGANISATION, TRANSPORTRESPONSE_XML, STATUS, SERVICE_ENDPOINT, SERVICE_PROVIDER) "
    "VALUES (:GUID_KEY, :CREATE_DATE, :TRANSPORTRESPONSETIME, :INVOCATIONID, :RESPONSEID, "
    ":SERVICECATEGORY, :SOURCEORGANISATION, :SENDERORGANISATION, :RECEIVERORGANISATION, "
    ":TRANSPORTRESPONSE_XML, 0, :SERVICE_ENDPOINT, :SERVICE_PROVIDER)",
    "SELECT INTERACTION_XML FROM SMDX_SEALED_MESSAGE WHERE GUID_KEY = :GUID_KEY "
    "AND DELETE_DATE IS NULL",
    "SELECT MESSAGE_XML, DIGEST FROM SMDX_SEALED_MESSAGE WHERE GUID_KEY = :GUID_KEY "
    "AND DELETE_DATE IS NULL",
    "SELECT GUID_KEY FROM SMD_URI WHERE URI = :URI",
    "INSERT INTO SMDX_EVENTS (GUID_KEY, CREATE_DATE, DELETE_DATE, EVENT_TIME, EVENT_LEVEL, "
    "SEALEDMESSAGE, TRANSPORTRESPONSE, EVENT_TYPE, PERFORMED_BY, EVENT_XML) VALUES (:GUID_KEY, "
    ":CREATE_DATE, NULL, :EVENT_TIME, :EVENT_LEVEL, :SEALEDMESSAGE, :TRANSPORTRESPONSE, "
    ":EVENT_TYPE, :PERFORMED_BY, :EVENT_XML)",
    "",  // SaveURI interns through InternSMDURI's own text
    "SELECT COUNT(1) FROM SMDX_SEALED_MESSAGE WHERE STATUS = 0 AND EXPIRYTIME IS NOT NULL "
    "AND EXPIRYTIME < :NOW_UTC AND DELETE_DATE IS NULL",
    "SELECT STATUS FROM SMDX_SEALED_MESSAGE WHERE INVOCATIONID = :INVOCATIONID "
    "AND DELETE_DATE IS NULL",
    "UPDATE SMDX_SEALED_MESSAGE SET STATUS = :STATUS WHERE INVOCATIONID = :INVOCATIONID "
    "AND DELETE_DATE IS NULL",
    "UPDATE SMDX_TRANSPORT_RESPONSE SET STATUS = :STATUS WHERE RESPONSEID = :RESPONSEID "
    "AND DELETE_DATE IS NULL",
    "UPDATE SMDX_SEALED_MESSAGE SET PAYLOAD_CLEAR = :PAYLOAD_CLEAR, PAYLOAD_SIZE = :PAYLOAD_SIZE "
    "WHERE INVOCATIONID = :INVOCATIONID AND DELETE_DATE IS NULL AND PAYLOAD_CLEAR IS NULL",
    "SELECT STATUS FROM SMDX_TRANSPORT_RESPONSE WHERE RESPONSEID = :RESPONSEID "
    "AND DELETE_DATE IS NULL",
    "UPDATE SMDX_SEALED_MESSAGE SET INTERACTION_XML = :INTERACTION_XML, "
    "INTERACTION_SERVICEPROVIDER = :INTERACTION_SERVICEPROVIDER "
    "WHERE INVOCATIONID = :INVOCATIONID AND DELETE_DATE IS NULL",
    "UPDATE SMDX_SEALED_MESSAGE SET TIMEOUT = :TIMEOUT WHERE INVOCATIONID = :INVOCATIONID "
    "AND DELETE_DATE IS NULL",
    "UPDATE SMDX_SEALED_MESSAGE SET STATUS = 5 WHERE STATUS = 0 AND EXPIRYTIME IS NOT NULL "
    "AND EXPIRYTIME < :NOW_UTC AND DELETE_DATE IS NULL",
    "UPDATE SMDX_TRANSPORT_RESPONSE SET TIMEOUT = :TIMEOUT WHERE RESPONSEID = :RESPONSEID "
    "AND DELETE_DATE IS NULL",
};

// The expired transactions of one service interface, as the purge's steps
// name them.
const char* const ExpiredSealedMessages =
    "SELECT GUID_KEY FROM SMDX_SEALED_MESSAGE WHERE SERVICEINTERFACE = :SERVICE_INTERFACE_KEY "
    "AND STATUS IN %s AND EXPIRYTIME <= :EXPIRYTIME_UTC";
const char* const ExpiredInvocations =
    "SELECT INVOCATIONID FROM SMDX_SEALED_MESSAGE WHERE SERVICEINTERFACE = "
    ":SERVICE_INTERFACE_KEY AND STATUS IN %s AND EXPIRYTIME <= :EXPIRYTIME_UTC";

class THL7IBX_SMD : public THL7_IBX_DM, public virtual ISMDDataQuery {
 public:
  THL7IBX_SMD(const TDataManagerSite& site, const std::string& datatype, TSMDQueueType queue)
      : THL7_IBX_DM(site, datatype), FQueue(queue) {
    for (int32_t i = 0; i < ssCount; ++i) {
      FStatements[i] = &NewQuery();
      FStatements[i]->SQL().SetText(StatementTexts[i]);
    }
    FVersionQuery.SQL().SetText("SELECT MAX(VERSION) FROM SMD_VERSION");
    PrefixQueries();
  }

  void EmptyTables() override {
    CheckVersion();
    Exec(ssEmptyEvents, "EmptyTables-Events");
    Exec(ssEmptyResponses, "EmptyTables-TransportResponse");
    Exec(ssEmptySealed, "EmptyTables-SealedMessage");
  }

  void MarkSealedMessageSent(const std::string& invocationId) override {
    CheckVersion();
    auto& q = Statement(ssMarkSent);
    q.ParamByName("DELIVERY_TIME")->SetAsDateTime(LocalTimeToUTC(Now()));
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    q.ExecSQL(Tag("MarkSealedMessageSent"));
  }

  void MarkTransportResponseCompleted(const std::string& invocationId,
                                      const std::string& responseId,
                                      TDateTime completedTime) override {
    CheckVersion();
    auto& q = Statement(ssMarkCompleted);
    q.ParamByName("COMPLETED_TIME")->SetAsDateTime(completedTime);
    q.ParamByName("RESPONSEID")->SetAsString(responseId);
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    q.ExecSQL(Tag("MarkTransportResponseCompleted"));
  }

  void PurgeOldEvents(TDateTime thresholdDate) override {
    CheckVersion();
    auto& q = Statement(ssPurgeEvents);
    q.ParamByName("THRESHOLD")->SetAsDateTime(thresholdDate);
    q.ExecSQL(Tag("PurgeOldEvents"));
  }

  void PurgeOldTransactions(int32_t serviceInterfaceKey, TSMDStates states, TDateTime expiryTimeUTC,
                            TSMDPurgeCounts& counts) override {
    CheckVersion();
    std::string list;
    for (int32_t state = 0; state < 8; ++state)
      if (states & (1u << state)) list += (list.empty() ? "" : ", ") + std::to_string(state);
    if (list.empty()) return;
    list = "(" + list + ")";
    const auto step = [&](const std::string& text, const std::string& name) {
      FFree.SQL().SetText(text);
      ApplySMDQueuePrefix(FFree, static_cast<uint8_t>(FQueue));
      FFree.Prepare(Tag("PurgeOldTransactions-" + name));
      FFree.ParamByName("SERVICE_INTERFACE_KEY")->SetAsInteger(serviceInterfaceKey);
      FFree.ParamByName("EXPIRYTIME_UTC")->SetAsDateTime(expiryTimeUTC);
      FFree.ExecSQL(Tag("PurgeOldTransactions-" + name));
      return FFree.GetRowsAffected();
    };
    counts.Events = step("DELETE FROM SMDX_EVENTS WHERE SEALEDMESSAGE IN (" +
                             Format(ExpiredSealedMessages, {list}) + ")",
                         "Events");
    counts.TransportResponses = step("DELETE FROM SMDX_TRANSPORT_RESPONSE WHERE INVOCATIONID IN (" +
                                         Format(ExpiredInvocations, {list}) + ")",
                                     "TransportResponse");
    counts.SealedMessages = step(
        "DELETE FROM SMDX_SEALED_MESSAGE WHERE SERVICEINTERFACE = :SERVICE_INTERFACE_KEY "
        "AND STATUS IN " +
            list + " AND EXPIRYTIME <= :EXPIRYTIME_UTC",
        "SealedMessage");
  }

  int32_t QueueDeliver(const TSMDSealedMessage& m) override {
    CheckVersion();
    auto& q = Statement(ssQueueDeliver);
    const int32_t key = NewDBObjectID();
    q.ParamByName("GUID_KEY")->SetAsInteger(key);
    q.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    q.ParamByName("CREATIONTIME")->SetAsDateTime(m.CreationTime);
    q.ParamByName("INVOCATIONID")->SetAsString(m.InvocationId);
    q.ParamByName("RECEIVERORGANISATION")->SetAsInteger(m.ReceiverOrganisationKey);
    q.ParamByName("SENDERORGANISATION")->SetAsInteger(m.SenderOrganisationKey);
    BindOptionalTime(q, "EXPIRYTIME", m.ExpiryTime);
    q.ParamByName("SERVICECATEGORY")->SetAsInteger(m.ServiceCategoryKey);
    q.ParamByName("SERVICEINTERFACE")->SetAsInteger(m.ServiceInterfaceKey);
    q.ParamByName("MESSAGE_XML")->SetAsBlobText(m.MessageXML);
    BindOptionalTime(q, "DELIVERY_TIME", m.DeliveryTime);
    BindPayload(q, m.InvocationId, m.PayloadClear);
    BindOptionalText(q, "INTERACTION_XML", m.InteractionXML);
    BindOptionalText(q, "DIGEST", m.Digest);
    BindOptionalKey(q, "REQUESTING_IDENTITY", m.RequestingIdentityKey);
    BindOptionalKey(q, "ENCRYPTED_PAYLOAD_SIZE", m.EncryptedPayloadSize);
    BindOptionalKey(q, "INTERACTION_SERVICEPROVIDER", m.InteractionServiceProviderKey);
    q.ExecSQL(Tag("QueueDeliver"));
    return key;
  }

  int32_t QueueGetInvocationKey(const std::string& invocationId) override {
    CheckVersion();
    auto& q = Statement(ssInvocationKey);
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    return FirstKey(q, Tag("QueueGetInvocationKey"));
  }

  int32_t QueueGetTransportResponseIdKey(const std::string& responseId,
                                         const std::string& invocationId) override {
    CheckVersion();
    auto& q = Statement(ssResponseKey);
    q.ParamByName("RESPONSEID")->SetAsString(responseId);
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    return FirstKey(q, Tag("QueueGetTransportResponseIdKey"));
  }

  int32_t QueueTransportResponse(const TSMDTransportResponse& r) override {
    CheckVersion();
    auto& q = Statement(ssQueueResponse);
    const int32_t key = NewDBObjectID();
    q.ParamByName("GUID_KEY")->SetAsInteger(key);
    q.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    q.ParamByName("TRANSPORTRESPONSETIME")->SetAsDateTime(r.TransportResponseTime);
    q.ParamByName("INVOCATIONID")->SetAsString(r.InvocationId);
    q.ParamByName("RESPONSEID")->SetAsString(r.ResponseId);
    q.ParamByName("SERVICECATEGORY")->SetAsInteger(r.ServiceCategoryKey);
    q.ParamByName("SOURCEORGANISATION")->SetAsInteger(r.SourceOrganisationKey);
    q.ParamByName("SENDERORGANISATION")->SetAsInteger(r.SenderOrganisationKey);
    q.ParamByName("RECEIVERORGANISATION")->SetAsInteger(r.ReceiverOrganisationKey);
    q.ParamByName("TRANSPORTRESPONSE_XML")->SetAsBlobText(r.TransportResponseXML);
    BindOptionalKey(q, "SERVICE_PROVIDER", r.ServiceProviderKey);
    BindOptionalKey(q, "SERVICE_ENDPOINT", r.ServiceProviderKey == -1 ? -1 : r.ServiceEndpointKey);
    q.ExecSQL(Tag("QueueTransportResponse"));
    return key;
  }

  void RetrieveInteraction(int32_t sealedMessageKey, std::string& interactionXML) override {
    CheckVersion();
    auto& q = Statement(ssRetrieveInteraction);
    q.ParamByName("GUID_KEY")->SetAsInteger(sealedMessageKey);
    q.Open(Tag("RetrieveInteraction"));
    const TQueryCloser closer(q);
    if (!q.NotEof())
      throw EHL7Exception(Format("%s.RetrieveInteraction unknown SealedMessageKey %d",
                                 {ClassName(), sealedMessageKey}));
    interactionXML = q.GetField(0).AsText();
  }

  void RetrieveSealedMessage(int32_t sealedMessageKey, std::string& digest,
                             std::string& messageXML) override {
    CheckVersion();
    digest.clear();
    auto& q = Statement(ssRetrieveSealed);
    q.ParamByName("GUID_KEY")->SetAsInteger(sealedMessageKey);
    q.Open(Tag("RetrieveSealedMessage"));
    const TQueryCloser closer(q);
    if (!q.NotEof())
      throw EHL7Exception(Format("%s.RetrieveSealedMessage unknown SealedMessageKey %d",
                                 {ClassName(), sealedMessageKey}));
    messageXML = q.GetField(0).AsText();
    digest = q.GetField(1).AsText();
  }

  int32_t RetrieveURI(const std::string& uri) override {
    CheckVersion();
    auto& q = Statement(ssRetrieveURI);
    q.ParamByName("URI")->SetAsString(uri);
    return FirstKey(q, Tag("RetrieveURI"));
  }

  int32_t SaveEvent(TSMDEventLevel level, int32_t sealedMessageKey, TDateTime eventTime,
                    int32_t transportResponseKey, int32_t eventTypeKey, int32_t performedByKey,
                    const std::string& eventXML) override {
    CheckVersion();
    auto& q = Statement(ssSaveEvent);
    const int32_t key = NewDBObjectID();
    q.ParamByName("GUID_KEY")->SetAsInteger(key);
    q.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    q.ParamByName("EVENT_TIME")->SetAsDateTime(eventTime);
    q.ParamByName("EVENT_LEVEL")->SetAsInteger(static_cast<int32_t>(level));
    BindOptionalKey(q, "SEALEDMESSAGE", sealedMessageKey);
    BindOptionalKey(q, "TRANSPORTRESPONSE", transportResponseKey);
    q.ParamByName("EVENT_TYPE")->SetAsInteger(eventTypeKey);
    q.ParamByName("PERFORMED_BY")->SetAsInteger(performedByKey);
    q.ParamByName("EVENT_XML")->SetAsBlobText(eventXML);
    q.ExecSQL(Tag("SaveEvent"));
    return key;
  }

  int32_t SaveURI(const std::string& uri) override {
    const int32_t found = RetrieveURI(uri);
    if (found != -1) return found;
    return InternSMDURI(Statement(ssSaveURI), uri, NewDBObjectID(), Tag("SaveURI"));
  }

  bool SealedMessagesForExpiration() override {
    CheckVersion();
    auto& q = Statement(ssExpirationCount);
    q.ParamByName("NOW_UTC")->SetAsDateTime(LocalTimeToUTC(Now()));
    q.Open(Tag("SealedMessagesForExpiration"));
    const TQueryCloser closer(q);
    if (!q.NotEof())
      throw EHL7Exception(ClassName() + ".SealedMessagesForExpiration returned no data");
    return q.GetField(0).AsInteger() > 0;
  }

  TSMDState SealedMessageState(const std::string& invocationId) override {
    CheckVersion();
    auto& q = Statement(ssSealedState);
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    q.Open(Tag("SealedMessageState"));
    const TQueryCloser closer(q);
    if (!q.NotEof()) throw EHL7Exception("Invocation ID \"" + invocationId + "\" not found");
    return static_cast<TSMDState>(q.GetField(0).AsInteger());
  }

  void SetSealedMessageState(const std::string& invocationId, TSMDState state) override {
    CheckVersion();
    auto& q = Statement(ssSetSealedState);
    q.ParamByName("STATUS")->SetAsInteger(static_cast<int32_t>(state));
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    q.ExecSQL(Tag("SetSealedMessageState"));
  }

  void SetTransportResponseState(const std::string& responseId, TSMDState state) override {
    CheckVersion();
    auto& q = Statement(ssSetResponseState);
    q.ParamByName("STATUS")->SetAsInteger(static_cast<int32_t>(state));
    q.ParamByName("RESPONSEID")->SetAsString(responseId);
    q.ExecSQL(Tag("SetTransportResponseState"));
  }

  void StoreClearPayloadForSealedMessage(const std::string& invocationId,
                                         const std::string& payload) override {
    CheckVersion();
    auto& q = Statement(ssStorePayload);
    BindPayload(q, invocationId, payload);
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    q.ExecSQL(Tag("StoreClearPayloadForSealedMessage"));
  }

  TSMDState TransportResponseState(const std::string& responseId) override {
    CheckVersion();
    auto& q = Statement(ssResponseState);
    q.ParamByName("RESPONSEID")->SetAsString(responseId);
    q.Open(Tag("TransportResponseState"));
    const TQueryCloser closer(q);
    if (!q.NotEof()) throw EHL7Exception("Transport Response ID \"" + responseId + "\" not found");
    return static_cast<TSMDState>(q.GetField(0).AsInteger());
  }

  void UpdateSealedMessageInteraction(const std::string& invocationId,
                                      const std::string& interactionXML,
                                      int32_t interactionServiceProviderKey) override {
    CheckVersion();
    if (interactionXML.empty())
      throw EHL7Exception(ClassName() + ".UpdateSealedMessageInteraction");
    auto& q = Statement(ssUpdateInteraction);
    q.ParamByName("INTERACTION_XML")->SetAsBlobText(interactionXML);
    q.ParamByName("INTERACTION_SERVICEPROVIDER")->SetAsInteger(interactionServiceProviderKey);
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    q.ExecSQL(Tag("UpdateSealedMessageInteraction"));
  }

  void UpdateSealedMessageTimeout(const std::string& invocationId, TDateTime timeout) override {
    CheckVersion();
    auto& q = Statement(ssUpdateSealedTimeout);
    q.ParamByName("TIMEOUT")->SetAsDateTime(timeout);
    q.ParamByName("INVOCATIONID")->SetAsString(invocationId);
    q.ExecSQL(Tag("UpdateSealedMessageTimeout"));
  }

  void UpdateStateForExpiredQueuedMessages() override {
    CheckVersion();
    auto& q = Statement(ssExpireQueued);
    q.ParamByName("NOW_UTC")->SetAsDateTime(LocalTimeToUTC(Now()));
    q.ExecSQL(Tag("UpdateStateForExpiredQueuedMessages"));
  }

  void UpdateTransportResponseTimeout(const std::string& responseId, TDateTime timeout) override {
    CheckVersion();
    auto& q = Statement(ssUpdateResponseTimeout);
    q.ParamByName("TIMEOUT")->SetAsDateTime(timeout);
    q.ParamByName("RESPONSEID")->SetAsString(responseId);
    q.ExecSQL(Tag("UpdateTransportResponseTimeout"));
  }

  int32_t Version() override {
    FVersionQuery.Open(Tag("Version"));
    const TQueryCloser closer(FVersionQuery);
    if (!FVersionQuery.NotEof() || FVersionQuery.GetField(0).IsNull()) return 0;
    return FVersionQuery.GetField(0).AsInteger();
  }

 protected:
  int32_t SaveDataset(THL7SrvDataSet&) override {
    throw EAssertionFailed(ClassName() + ".SaveObject should not be used");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EAssertionFailed(ClassName() + ".RetrieveObject should not be used");
  }

 private:
  std::string ClassName() const {
    return FQueue == TSMDQueueType::In ? "THL7IBX_SMD_IN" : "THL7IBX_SMD_OUT";
  }
  std::string Tag(const std::string& operation) const { return ClassName() + "." + operation; }

  void PrefixQueries() {
    for (TkxSQLQuery* q : FStatements)
      if (q->SQL().Count() > 0) ApplySMDQueuePrefix(*q, static_cast<uint8_t>(FQueue));
  }

  TkxSQLQuery& Statement(TSMDStatement which) { return *FStatements[which]; }

  void Exec(TSMDStatement which, const std::string& operation) {
    Statement(which).ExecSQL(Tag(operation));
  }

  // A version read as non-zero stays for the manager's life, so a database
  // below the needed version keeps being refused until a new connection.
  void CheckVersion() {
    if (FVersion == 0) FVersion = Version();
    if (FVersion < RequiredSMDVersion)
      throw EHL7Exception(
          Format("SMD Agent cannot start, SMD DB version %d required. Perform DB schema upgrade.",
                 {RequiredSMDVersion}));
  }

  // Decrypted payloads never rest in clear: they are sealed with the
  // installation key, bound to their queue and invocation. The size is that
  // of the clear payload.
  void BindPayload(TkxSQLQuery& q, const std::string& invocationId, const std::string& payload) {
    if (payload.empty()) {
      q.ParamByName("PAYLOAD_CLEAR")->SetIsNull(true);
      q.ParamByName("PAYLOAD_SIZE")->SetIsNull(true);
      return;
    }
    const std::string folder = GetFramework()->MainDirectory();
    EnsureInstallationKey(folder, [] { return true; });
    const std::string sealed = ProtectSecret(payload, folder, PayloadContext(FQueue, invocationId));
    q.ParamByName("PAYLOAD_CLEAR")->SetAsBytes(TBytes(sealed.begin(), sealed.end()));
    q.ParamByName("PAYLOAD_SIZE")->SetAsInteger(static_cast<int32_t>(payload.size()));
  }

  TSMDQueueType FQueue;
  int32_t FVersion = 0;
  TkxSQLQuery* FStatements[ssCount] = {};
  TkxSQLQuery& FFree = NewQuery();
  TkxSQLQuery& FVersionQuery = NewQuery();
};

template <class T>
std::function<IInterfacePtr(const TDataManagerSite&)> Maker(TSMDQueueType queue,
                                                            const char* datatype) {
  return [queue, datatype](const TDataManagerSite& site) -> IInterfacePtr {
    return TkxInterfacedObject::Create<T>(site, datatype, queue);
  };
}

}  // namespace

void ApplySMDQueuePrefix(TkxSQLQuery& query, uint8_t queueType) {
  std::string prefix;
  if (queueType == static_cast<uint8_t>(TSMDQueueType::In))
    prefix = "SMDI_";
  else if (queueType == static_cast<uint8_t>(TSMDQueueType::Out))
    prefix = "SMDO_";
  else
    throw EHL7Exception("Invalid SMD queue type");
  std::string text = query.SQL().Text();
  if (text.find("SMDI_") != std::string::npos || text.find("SMDO_") != std::string::npos)
    throw EHL7Exception("Tables common between In and Out SMD queues should be prefixed SMDX_");
  for (size_t at = text.find("SMDX_"); at != std::string::npos; at = text.find("SMDX_", at + 5))
    text.replace(at, 5, prefix);
  query.SQL().SetText(text);
}

std::string OpenSealedPayload(const std::string& stored, const std::string& mainFolder,
                              TSMDQueueType queue, const std::string& invocationId) {
  return UnprotectSecret(stored, mainFolder, PayloadContext(queue, invocationId));
}

int32_t InternSMDURI(TkxSQLQuery& query, const std::string& uri, int32_t newKey,
                     const std::string& tag) {
  // A plain insert racing another connection's insert of the same text fails
  // on the unique index and aborts the caller's work; the procedure's failed
  // insert undoes only itself and reads the row the other connection
  // committed instead.
  query.SQL().SetText("SELECT RKEY FROM SMD_SAVE_URI(:URI, :NEW_KEY, :CREATE_DATE)");
  query.ParamByName("URI")->SetAsString(uri);
  query.ParamByName("NEW_KEY")->SetAsInteger(newKey);
  query.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
  query.Open(tag);
  const TQueryCloser closer(query);
  if (!query.NotEof() || query.GetField(0).IsNull())
    throw EDatabaseError("The URI \"" + uri + "\" could not be stored");
  return query.GetField(0).AsInteger();
}

void RegisterSecureMessageManagers() {
  RegisterDataManagerClasses({
      {"SMD_IN",
       ISMDDataQuery::IID,
       {"SMDI_SEALED_MESSAGE", "SMDI_TRANSPORT_RESPONSE", "SMDI_EVENTS", "SMD_URI", "SMD_VERSION"},
       Maker<THL7IBX_SMD>(TSMDQueueType::In, "SMD_IN")},
      {"SMD_OUT",
       ISMDDataQuery::IID,
       {"SMDO_SEALED_MESSAGE", "SMDO_TRANSPORT_RESPONSE", "SMDO_EVENTS", "SMD_URI", "SMD_VERSION"},
       Maker<THL7IBX_SMD>(TSMDQueueType::Out, "SMD_OUT")},
  });
  RegisterELSManager();
}

}  // namespace kx
