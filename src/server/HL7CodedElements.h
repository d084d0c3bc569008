// Coded elements: the data manager of table HL7CE ("HL7CE"), which stores each
// distinct coded element once and, from database version 46, a normalised
// (upper-cased) code per identifier and coding system; and the mapper
// TServerCE, which caches a message's coded elements in memory.
#pragma once

#include <cstdint>
#include <string>

#include "hl7/HL7DataTypesIntf.h"
#include "server/HL7DataManager.h"

namespace kx {

// The first database version with normalised codes.
inline constexpr int32_t NormalisedCEVersion = 46;

class ICEDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6C3E2B51-0D7A-4F4B-8E0B-5A7D2C4E9F13}");
  // The key of the live row equal in all six parts (SNOMED-CT named SCT);
  // false (key 0) for none or an unassigned value.
  virtual bool CEExists(IHL7CE& ce, int32_t& key) = 0;
  // Finds or stores the value; 0 for an unassigned value (nothing written).
  virtual int32_t CESave(IHL7CE& ce) = 0;
  // Sets the six parts of the value from the row; false (value untouched)
  // for no row.
  virtual bool RetrieveCE(IHL7CE& ce, int32_t key) = 0;
  // As CEExists, with the normalised keys of the row (0 for none); raises
  // before version 46.
  virtual bool CEExistsWithNorm(IHL7CE& ce, int32_t& key, int32_t& normalisedKey,
                                int32_t& normalisedAltKey) = 0;
  // The normalised key of the value's primary code, storing what is missing;
  // raises before version 46.
  virtual int32_t CENormalisedKey(IHL7CE& ce) = 0;
  virtual int32_t CESaveNorm(IHL7CE& ce, int32_t& key, int32_t& normalisedAltKey) = 0;
};

// The mapper of coded elements over one processing context.
class TServerCE : public THL7SrvDataSet {
 public:
  TServerCE();

  // The key of the stored value (0 for an unassigned value unless forced).
  // The value is normalised first: a LOINC alternate code becomes the
  // primary one, SNOMED-CT is named SCT. A repeat in the same context is
  // answered from the cache. A part longer than its column raises after the
  // error is reported to the context's error handler.
  int32_t SaveCE(IHL7CE& ce, const std::string& section, bool force = false);
  // The stored value of the key, from the cache or the database; nullptr for
  // a key of 0 or less or one that names no row.
  IHL7CEPtr RetrieveCE(int32_t key);
  static IHL7CEPtr Normalise(IHL7CE& ce);
};

// "SCT" for "SNOMED-CT", any other coding system unchanged.
std::string NormaliseSNOMEDCodingSystem(const std::string& codingSystem);

// Appends the coded-element manager's row to the data-manager registry.
void RegisterCodedElementManager();

}  // namespace kx
