// The data managers of the message store: assigning authorities ("HL7HD"),
// patient identifiers ("HL7CX") and message headers ("HL7MSH"), with their
// query interfaces, and the registration of the store's catalogue rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/DataManagerRegistry.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Fwd.h"
#include "server/HL7RoutingRecords.h"
#include "server/HL7UtilManager.h"

namespace kx {

class ITabularResponse;
class THL7SrvDataSet;

class IHDDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D6988DE6-E58A-4AF2-B1CB-37389E83B63D}");
  // Adds the assigner row unless one exists (an existing one keeps its values).
  virtual void SaveAssignerFacility(int32_t assignerID, int32_t priority,
                                    const std::string& name) = 0;
  virtual bool HDKey(IHL7HD& hd, int32_t& key) = 0;
  // Finds or stores the HD (ordinary key, priority 10).
  virtual int32_t SaveHL7HD(IHL7HD& hd) = 0;
  // An empty HD for a missing key.
  virtual IHL7HDPtr RetrieveHD(int32_t key) = 0;
  // The HDs whose chosen component (0 namespace, 1 universal ID, 2 its type)
  // begins with the filter, ignoring case, as RDF and RDT rows.
  virtual void HDList(const std::string& filter, int32_t field, ITabularResponse& response,
                      int32_t maxRows, bool joinDelivery) = 0;
  // The keys of the HDs configured under the name in DOWNLOAD_EXCLUDES, as
  // "(k1, k2)" (empty for none); read once per manager, storing unknown HDs.
  virtual std::string DownloadExclude(const std::string& name) = 0;
  // The HDs of the practices with a live delivery setup, as RDT rows of
  // namespace, universal ID and type, practice ID and active flag: mode 1
  // the active setups only, mode 2 the inactive ones, any other mode all.
  virtual void InactiveZDLHDList(ITabularResponse& response, int32_t mode) = 0;
  // The server's own ("filler") HDs: stored with reserved keys and the
  // strongest priority on first use and again after the registrar's identity
  // changed.
  virtual bool IsFillerHDKey(int32_t key) = 0;
  // Raises "No Filler HD Keys in list" when there are none.
  virtual int32_t FirstFillerHDKey() = 0;
  // "( k1 , k2 )" of the filler keys.
  virtual std::string FillerHDKeysText() = 0;
  // True (with that row's namespace) when a live HD has the same universal
  // ID and type.
  virtual bool HDExistsWithSameUniversalID(IHL7HD& hd, std::string& nameSpaceID) = 0;
  // The universal ID of the key's HD, else its namespace, else
  // "Unspecified"; cached for the manager's life.
  virtual std::string HDAuthorityText(int32_t key) = 0;
  // The registered name of the key's HD (the part before "|"), else its
  // namespace, else its universal ID, else "Unspecified"; cached for the
  // manager's life.
  virtual std::string HDDisplayName(int32_t key) = 0;
};

class ICXDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{85D041C0-0075-11D6-88ED-0010A497C634}");
  // Adds the keys of the live identifiers of those name rows; none for none.
  virtual void AllCXKeys(const std::vector<std::string>& xpnKeys,
                         std::vector<std::string>& keys) = 0;
  virtual void CXKeysForID(const std::string& cxID, const std::string& typeCode,
                           std::vector<int32_t>& keys) = 0;
  // The same for one patient.
  virtual void CXKeysForPIDKey(int32_t pidKey, const std::string& cxID, const std::string& typeCode,
                               std::vector<int32_t>& keys) = 0;
};

class IISDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D0914363-D2BA-4734-946E-497DC6AB065A}");
  // Loads the live values of the owners in the section into the dataset:
  // every value of a distinct code (ignoring case) with distinct, else the
  // first; answers how many it loaded. No owners, no query.
  virtual int32_t RetrieveIS(THL7SrvDataSet& dataset, const std::vector<int32_t>& linkKeys,
                             bool distinct, const std::string& section) = 0;
  // Soft-deletes the owner's other live values (of the facility unless it is
  // 0). An empty keep list deletes nothing.
  virtual void Delete_Other_IS_Values(const std::vector<int32_t>& keep, int32_t linkKey,
                                      int32_t facilityKey) = 0;
  // The same for several owners. Without a keep list nothing is deleted
  // unless deleteAll asks for every live value of those owners.
  virtual void Delete_Other_IS_Values(const std::vector<int32_t>& keep,
                                      const std::vector<int32_t>& linkKeys, int32_t facilityKey,
                                      bool deleteAll) = 0;
};

class IEIDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C34C2F24-5C72-4700-99F8-6C9B2DC8A277}");
  // The HL7HD key of the authority, or -1.
  virtual int32_t FindEIKeyFromValues(const std::string& universalID,
                                      const std::string& universalIDType,
                                      const std::string& nameSpaceID) = 0;
  virtual int32_t FindEIKeyFromEI(IHL7HD& hd) = 0;
  // The HD carried in a CE's alternate triplet (text, identifier, coding
  // system as namespace, universal ID and its type); -1 for none.
  virtual int32_t FindHDKeyFromCE(IHL7CE& ce) = 0;
  // The HL7EI key of the entity identifier under the HD; -1 for none.
  virtual int32_t FindEIKey(const std::string& entityIdentifier, IHL7HD& hd) = 0;
  // Finds or stores the entity identifier (its HD stored as needed).
  virtual int32_t SaveEIInHL7EI(const std::string& entityIdentifier, IHL7HD& hd) = 0;
  // The entity identifier and HD of an HL7EI key; false (and empty values)
  // for none.
  virtual bool EIFromPrimaryKey(int32_t key, std::string& entityIdentifier, IHL7HDPtr& hd) = 0;
};

// A copy of a result for a doctor (an HL7COPIESTO row).
struct TCopyRecord {
  int32_t OBRKey = 0;
  int32_t XPNKey = 0;
  int32_t TargetDoctorKey = 0;
  int32_t SendingAuthorityKey = 0;
  bool Delivered = false;
};

// Visit copies of results: one per result and target doctor.
class IPV1DataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BC45443F-9741-4C4F-B12E-DC7805A0185C}");
  // Finds or stores the copy of the dataset's result and consulting doctor.
  virtual int32_t StorePV1ORU(THL7SrvDataSet& dataset) = 0;
  // The segment text of the newest live copy of the result; false for none.
  virtual bool Retrieve_PV1_For_OBR(int32_t obrKey, std::string& segmentText) = 0;
  // The live copy of the result for the doctor; -1 for none.
  virtual int32_t FindCopyRecord(int32_t obrKey, int32_t targetDoctorKey) = 0;
  // Finds or stores the copy (one live copy per result and doctor).
  virtual int32_t SaveCopyRecord(const TCopyRecord& copy) = 0;
  // Always a new visit copy (forced saves), without counting a data change.
  virtual int32_t SaveNewPV1CopyRecord(int32_t mshKey, int32_t xpnKey,
                                       const std::string& segmentText, int32_t targetDoctorKey,
                                       int32_t obrKey) = 0;
};

// The common-order segment of a result: the first one stays.
class IORCDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{50211BB4-9553-4C18-BC6D-668320185993}");
  virtual int32_t StoreORCORU(THL7SrvDataSet& dataset) = 0;
  // The segment text of the result's live ORC; false for none.
  virtual bool Retrieve_ORC_For_OBR(int32_t obrKey, std::string& segmentText) = 0;
};

// The values of a received header that the hit log records.
struct THitHeader {
  IHL7HDPtr SendingApplication;
  std::string MessageType;
  std::string TriggerEvent;
};

class IMSHDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B0183813-653B-4368-880E-B7556DDD4087}");
  // A copy of a stored header under a new key; raises for a key naming no header.
  virtual int32_t CreateReleaseMSHRecord(int32_t sourceKey, int32_t keyNameKey,
                                         const std::string& messageDate) = 0;
  // One HL7HITS row, unless SERVER/SaveHL7Hits is off.
  virtual void LogHits(const THitHeader& header) = 0;
  // The header this server sent with the control ID to the facility that now
  // acknowledges it (the acknowledgement's sending facility).
  virtual int32_t FindMSHForACKByControl_ID(const std::string& controlID,
                                            IHL7HD& acknowledgingFacility, bool& found) = 0;
  virtual bool MSH_Key_From_ControlID(const std::string& controlID, const std::string& messageType,
                                      std::vector<int32_t>& keys,
                                      const std::string& triggerEvent) = 0;
  // The hits between the HL7 times (empty: open), newest last, at most
  // maxRows, of the message type, trigger event and key-name prefix given
  // (empty: any). Only a user who may edit the server configuration may ask
  // ("Access Denied" otherwise), and the same holds for the summary.
  virtual void GetHitStats(const std::string& from, const std::string& to,
                           ITabularResponse& response, int32_t maxRows,
                           const std::string& triggerEvent, const std::string& messageType,
                           const std::string& keyNamePrefix) = 0;
  // Hit counts per key name, application, message type and trigger event.
  virtual void GetHitSummary(const std::string& from, const std::string& to,
                             ITabularResponse& response) = 0;
  // The HL7 time of the key name's last hit of that kind; empty when the key
  // name or such a hit is unknown.
  virtual std::string GetLastHitTS(const std::string& keyName, const std::string& messageType,
                                   const std::string& triggerEvent) = 0;
};

// Appends the message store's rows to the data-manager registry.
void RegisterMessageStoreManagers();

}  // namespace kx
