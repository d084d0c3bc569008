// The patient data manager ("HL7PID"): a patient's demographics per source
// through the attribute store's procedures, the ready PID segment of each
// patient, the PID segments as received, the change log of merges and the
// test whether the user may see a patient.
//
// Retrieved PID segments are stamped: PID-2 carries the patient's key, the
// registrar's unassigned authority and the type code "FI".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/DataManagerRegistry.h"
#include "hl7/HL7Fwd.h"

namespace kx {

class IHL7Message;
class THL7SrvDataSet;

class IPIDDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A5156C54-E722-4C70-9ADB-0B263E90D341}");
  // Stores the patient's ready PID segment again, stamped with its key;
  // raises for no dataset.
  virtual void UpdateHL7String(THL7SrvDataSet* dataset, int32_t pidKey) = 0;
  // Moves every name row of oldKey to newKey (marking them deleted when
  // asked) and renews newKey's ready segment; the change log records each
  // moved row. Raises for a dataset that is not a patient's or equal keys.
  virtual void MergePIDValues(THL7SrvDataSet& dataset, int32_t newKey, int32_t oldKey,
                              bool markDeleted) = 0;
  // Puts every name row that a merge involving pidKey moved back to the
  // patient it had before its first logged change, live again, with the
  // links made before that change; renews the ready segments of pidKey and
  // of those patients and adds their keys to touchedKeys (pidKey first).
  virtual void UnMergePIDValues(THL7SrvDataSet& dataset, int32_t pidKey,
                                std::vector<int32_t>& touchedKeys) = 0;
  // The key a merge moved oldKey's names to (the latest merge only).
  virtual bool CurrentPIDKeyForOldValue(int32_t oldKey, int32_t& newKey) = 0;
  // True when a name row (deleted ones too) carries the key.
  virtual bool IsActivePID_Key(int32_t pidKey) = 0;
  // Appends the original segment, or without one the patient's stamped PID.
  virtual void RetrieveOriginalPIDSegment(IHL7Message& message, int32_t originalKey,
                                          int32_t pidKey) = 0;
  // Appends the stamped PID when message is given; false for no patient.
  virtual bool RetrievePIDSegmentNoException(IHL7Message* message, int32_t pidKey) = 0;
  virtual bool RetrievePIDSegmentNoException(int32_t pidKey, std::string& pidSegment) = 0;
  // As above; raises for a key below 1 and for a missing patient.
  virtual bool RetrievePIDSegment(IHL7Message& message, int32_t pidKey) = 0;
  // The stamped PID segment text; raises for a key below 1 or no patient.
  virtual void RetrievePID(int32_t pidKey, std::string& pidSegment) = 0;
  // RetrievePID for a user who may see the patient; raises
  // EHL7AccessException "Access Denied" otherwise.
  virtual void RetrievePIDChecked(int32_t pidKey, std::string& pidSegment) = 0;
  // Appends the PID of every patient of the name rows; answers how many.
  virtual int32_t RetrievePIDSegments(const std::vector<int32_t>& nameKeys,
                                      IHL7Message& message) = 0;
  // Replaces the patient's ready PID segment.
  virtual void SaveLookupValue(int32_t pidKey, const std::string& segmentText) = 0;
  // The key of the received segment (trimmed) of that sender, stored once.
  virtual int32_t SaveOriginalPID(const std::string& segmentText, int32_t organisationHDKey,
                                  bool& isNew) = 0;
  // True for users who may view all (unrestricted) results, or whose
  // providers interpret or receive a copy of a result of the patient.
  virtual bool UserHasAccessToPatient(int32_t pidKey) = 0;
};

// Appends the patient manager's row to the data-manager registry.
void RegisterPatientManager();

}  // namespace kx
