// The utility data manager "HL7UTIL" (THL7IBX_UTIL): the server's own service
// tables: the sender key records (HL7PGPKEY), the database version, the
// routing records and the relay queue (server/HL7RoutingRecords.h), whose
// key checks go to the PGP key ring (server/SenderKeyRings.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interface.h"
#include "server/HL7RoutingRecords.h"

namespace kx {

class TObject;

class IUtilDataQuery : public virtual IRoutingRecordQuery, public virtual IRelayQueueQuery {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5EDC5494-BD91-467D-BD9F-0689D5D5C1F9}");

  // The key of the live record of the name, made when missing according to
  // the encryption type (a TEncryptionType value): a bare name for plain text,
  // PKI and "ROOT"; the ring's key for PGP and GnuPG; nothing (0) for the
  // other types. An empty name is 0.
  virtual int32_t SavePGPKeyName(const std::string& keyName, int32_t keyType) = 0;
  // Inserts a record and answers its key.
  virtual int32_t SavePGPKey(const std::string& keyName, const std::string& fingerprint,
                             const std::string& publicKey, uint32_t keyIDA, uint32_t keyIDB) = 0;
  // The live record of the name.
  virtual bool FindEncryptionKey(const std::string& keyName, int32_t& key) = 0;
  // The name of the live record of the key; empty for none.
  virtual void PGPKeyNameFromDBKey(int32_t key, std::string& keyName) = 0;
  // The public key of the first record of the name, deleted ones included;
  // empty for none.
  virtual void RetrievePGPPublicKeyString(const std::string& keyName, std::string& publicKey) = 0;
  // The highest version of HL7VERSION.
  virtual int32_t DatabaseVersion() = 0;
  // The manager object behind the interface.
  virtual TObject* UtilObject() = 0;
};
using IUtilDataQueryPtr = std::shared_ptr<IUtilDataQuery>;

// Fills the catalogue's "HL7UTIL" row with its maker.
void RegisterUtilManager();

}  // namespace kx
