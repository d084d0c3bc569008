// The utility manager's routing operations: routing records (the stored ZDL
// segments of practices and servers, one row per version, with their
// provider numbers and HDs), the queries of the routing thread and the
// master-file processors over them, and the relay queue of messages for
// practices reached through this server.
//
// THL7IBX_RoutingOperations is the part of the utility manager that carries
// them; the utility manager derives from it and supplies the PGP key records
// and the key ring. Used by the one thread that holds the connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hl7/HL7Fwd.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "server/HL7DataManager.h"

namespace kx {

class THL7MsgTranslator;
class IZDL;
class IQRD;

class EZDLUpdateFailure : public Exception {
  using Exception::Exception;
};
class EXCNConflictOnZDL : public EZDLUpdateFailure {
  using EZDLUpdateFailure::EZDLUpdateFailure;
};
class EHDConflictOnZDL : public EZDLUpdateFailure {
  using EZDLUpdateFailure::EZDLUpdateFailure;
};
// A routing record from a sender that may not change the practice's record.
class EZDLSenderRefused : public EZDLUpdateFailure {
  using EZDLUpdateFailure::EZDLUpdateFailure;
};

// Who sent a routing record, as the channel authenticated it: the HD of the
// peer server (from its client certificate or the signed message it came
// in), and whether that peer is the configured routing master. A record this
// server makes itself names one of its own HDs.
struct TZDLSender {
  IHL7HDPtr HD;
  bool RoutingMaster = false;
};

class IRoutingRecordQuery : public virtual IInterface {
 public:
  // --- storing
  // Stores the record as a new version when it is newer than the stored one
  // and the sender may change the practice's record (its managing server or
  // the routing master); answers the new key, else the live version's key or
  // -1. Raises EZDLSenderRefused for any other sender.
  virtual int32_t SaveZDL(IZDL& zdl, const std::string& segmentText, const TZDLSender& sender,
                          bool& saved) = 0;
  // Raises EXCNConflictOnZDL or EHDConflictOnZDL when a provider number or an
  // HD of the record belongs to another practice's live record.
  virtual void CheckZDLForConflicts(IZDL& zdl) = 0;
  virtual void RemovePracticeFromRouting(const std::string& keyName, TDateTime date) = 0;
  virtual void RemovePracticeFromRoutingViaHD(IHL7HD& hd, TDateTime date) = 0;
  virtual void GetZDLKeysForHD(IHL7HD& hd, std::vector<int32_t>& keys, bool includeDeleted) = 0;
  virtual void ChangePracticeActive(const std::string& keyName, bool active) = 0;

  // --- queries; each appends the stored records (and MFEs) to the translator
  virtual void AllDeliveryPractices(THL7MsgTranslator& translator, bool activeOnly) = 0;
  virtual void DeliveryPracticesWithResults(THL7MsgTranslator& translator) = 0;
  virtual void DeliveryPracticesForProviderNumbers(THL7MsgTranslator& translator,
                                                   const std::vector<std::string>& numbers) = 0;
  // Pairs of HD key and the version the caller holds.
  virtual void DeliveryPracticesThatAreOutofDate(
      THL7MsgTranslator& translator, const std::vector<std::pair<int32_t, int32_t>>& held) = 0;
  // One repetition of QRD-9 per live record: universal ID, namespace, its
  // type and the version (alternate identifier), for the update question.
  virtual void CurrentDeliveryPracticesForUpdate(IQRD& qrd) = 0;
  virtual bool DoWeHaveActiveEntryForPractice(int32_t hdKey, int32_t version) = 0;
  virtual bool SpecificDeliveryPractice(THL7MsgTranslator& translator, int32_t hdKey, bool addMFE,
                                        bool includeInactive) = 0;
  virtual bool InactiveZDLs(THL7MsgTranslator& translator) = 0;
  virtual bool ROUTING_ZDL_For_XCN(const std::string& providerNumber,
                                   THL7MsgTranslator& translator) = 0;
  // Pages through the live records in (CREATE_DATE, GUID_KEY) order after
  // the continuation record; at most maximum + 1 records a page. The
  // continuation becomes the last key appended.
  virtual int32_t AllZDLUsingDSC(std::string& continuation, THL7MsgTranslator& translator,
                                 int32_t maximum) = 0;
  virtual bool ZDLForSMDTargetURI(THL7MsgTranslator& translator, const std::string& uri,
                                  bool addMFE) = 0;
  virtual void Doctors_with_new_Results(std::vector<int32_t>& keys,
                                        const std::vector<int32_t>& excluded) = 0;
  virtual void ResultsWithoutDeliveryPractices(std::vector<std::string>& providerNumbers) = 0;
};

class IRelayQueueQuery : public virtual IInterface {
 public:
  // Queues the message for the destination; 0 (nothing queued) for one of
  // this server's own HDs.
  virtual int32_t PROXY_AddMessagetoRelay(int32_t destinationHDKey, const std::string& message,
                                          const std::string& messageType,
                                          const std::string& triggerEvent) = 0;
  virtual bool PROXY_PracticesToRelayTo(std::vector<int32_t>& keys) = 0;
  virtual void PROXY_MessagesForPractice(int32_t destinationHDKey, std::vector<int32_t>& keys) = 0;
  virtual bool PROXY_RetrieveMessageToRelay(int32_t key, std::string& message,
                                            std::string& messageType,
                                            std::string& triggerEvent) = 0;
  // Takes the pending row for delivery: true for exactly one caller, however
  // many connections try at once; a taken row is no longer pending. The
  // claim belongs to the delivering transaction: commit it with the delete
  // (or the failure mark), or give the row back.
  virtual bool PROXY_ClaimMessageToRelay(int32_t key) = 0;
  // Gives a taken row back to the queue (delivery failed for now).
  virtual void PROXY_ReleaseMessageToRelay(int32_t key) = 0;
  virtual void PROXY_DeleteMessageToRelay(int32_t key) = 0;
  virtual void PROXY_MarkMessageFailed(int32_t key) = 0;
  // Removes the row named by an acknowledgement's MSA-2 only when it is of
  // that type and event and was queued for the acknowledging HD.
  virtual void PROXY_DeleteMessageToRelayWithMsgType(const std::string& keyText,
                                                     const std::string& messageType,
                                                     const std::string& triggerEvent,
                                                     int32_t acknowledgerHDKey) = 0;
};

class THL7IBX_RoutingOperations : public THL7_IBX_DM,
                                  public virtual IRoutingRecordQuery,
                                  public virtual IRelayQueueQuery {
 public:
  int32_t SaveZDL(IZDL& zdl, const std::string& segmentText, const TZDLSender& sender,
                  bool& saved) override;
  void CheckZDLForConflicts(IZDL& zdl) override;
  void RemovePracticeFromRouting(const std::string& keyName, TDateTime date) override;
  void RemovePracticeFromRoutingViaHD(IHL7HD& hd, TDateTime date) override;
  void GetZDLKeysForHD(IHL7HD& hd, std::vector<int32_t>& keys, bool includeDeleted) override;
  void ChangePracticeActive(const std::string& keyName, bool active) override;

  void AllDeliveryPractices(THL7MsgTranslator& translator, bool activeOnly) override;
  void DeliveryPracticesWithResults(THL7MsgTranslator& translator) override;
  void DeliveryPracticesForProviderNumbers(THL7MsgTranslator& translator,
                                           const std::vector<std::string>& numbers) override;
  void DeliveryPracticesThatAreOutofDate(
      THL7MsgTranslator& translator, const std::vector<std::pair<int32_t, int32_t>>& held) override;
  void CurrentDeliveryPracticesForUpdate(IQRD& qrd) override;
  bool DoWeHaveActiveEntryForPractice(int32_t hdKey, int32_t version) override;
  bool SpecificDeliveryPractice(THL7MsgTranslator& translator, int32_t hdKey, bool addMFE,
                                bool includeInactive) override;
  bool InactiveZDLs(THL7MsgTranslator& translator) override;
  bool ROUTING_ZDL_For_XCN(const std::string& providerNumber,
                           THL7MsgTranslator& translator) override;
  int32_t AllZDLUsingDSC(std::string& continuation, THL7MsgTranslator& translator,
                         int32_t maximum) override;
  bool ZDLForSMDTargetURI(THL7MsgTranslator& translator, const std::string& uri,
                          bool addMFE) override;
  void Doctors_with_new_Results(std::vector<int32_t>& keys,
                                const std::vector<int32_t>& excluded) override;
  void ResultsWithoutDeliveryPractices(std::vector<std::string>& providerNumbers) override;

  int32_t PROXY_AddMessagetoRelay(int32_t destinationHDKey, const std::string& message,
                                  const std::string& messageType,
                                  const std::string& triggerEvent) override;
  bool PROXY_PracticesToRelayTo(std::vector<int32_t>& keys) override;
  void PROXY_MessagesForPractice(int32_t destinationHDKey, std::vector<int32_t>& keys) override;
  bool PROXY_RetrieveMessageToRelay(int32_t key, std::string& message, std::string& messageType,
                                    std::string& triggerEvent) override;
  bool PROXY_ClaimMessageToRelay(int32_t key) override;
  void PROXY_ReleaseMessageToRelay(int32_t key) override;
  void PROXY_DeleteMessageToRelay(int32_t key) override;
  void PROXY_MarkMessageFailed(int32_t key) override;
  void PROXY_DeleteMessageToRelayWithMsgType(const std::string& keyText,
                                             const std::string& messageType,
                                             const std::string& triggerEvent,
                                             int32_t acknowledgerHDKey) override;

  // The key of the PGP key record of the name, made when missing.
  virtual int32_t SavePGPKeyName(const std::string& keyName, int32_t keyType) = 0;

 protected:
  THL7IBX_RoutingOperations(const TDataManagerSite& site, std::string datatype);

  // The key ring the record's key must be on before the record is stored:
  // whether it holds the key of the two IDs, and adding armoured key text.
  // Keys added here are not signed: trusting a key stays an administrator's
  // decision.
  virtual bool RingHasKey(uint32_t keyIDA, uint32_t keyIDB) = 0;
  virtual void AddArmouredKeys(const std::string& armouredText) = 0;

 private:
  int32_t CurrentZDLVersionNumberByHD(int32_t hdKey, int32_t& key);
  void RemovePracticeFromRoutingViaKey(int32_t key, TDateTime date);
  void CheckForDuplicateXCNRecords(IZDL& zdl, int32_t practiceHDKey);
  void CheckForZDLConflict(IZDL& zdl);
  void CheckSender(IZDL& zdl, int32_t practiceHDKey, const TZDLSender& sender);
  void SaveXCNRecords(IZDL& zdl, int32_t versionKey);
  void SaveZDLHDRecords(IZDL& zdl, int32_t versionKey, int32_t practiceHDKey);
  void SaveZDLHD(int32_t versionKey, int32_t hdKey);
  std::vector<std::string> FilteredProviderNumbers(IZDL& zdl);
  int32_t SaveHD(const IHL7HDPtr& hd);
  bool KnownHDKey(IHL7HD& hd, int32_t& key);
  std::string OwnHDKeys();
  bool IsOwnHDKey(int32_t key);
  // Appends the SEGMENT_STRING (column 1) of the query's rows, with an MFE
  // for the key (column 0) ahead of each when asked; answers how many.
  int32_t AppendRecords(TkxSQLQuery& query, const std::string& tag, THL7MsgTranslator& translator,
                        bool addMFE, int32_t maximum = -1);
  void AppendRecord(THL7MsgTranslator& translator, int32_t key, const std::string& segment,
                    bool addMFE);
  bool DeliveryQueryRestricted();

  TkxSQLQuery& FSelect = NewQuery();
  TkxSQLQuery& FGeneral = NewQuery();
  TkxSQLQuery& FSecond = NewQuery();
  TkxSQLQuery& FAllStates = NewQuery();
  TkxSQLQuery& FSMDTarget = NewQuery();
  TkxSQLQuery& FHDInsert = NewQuery();
};

}  // namespace kx
