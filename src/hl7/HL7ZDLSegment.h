// ZDL, the routing record of one destination (a practice or another server):
// its identity, keys, endpoints (ZDL-13), e-mail settings, contacts and
// delivery flags. The generated class reads and writes every field; this one
// adds the exchange of two endpoints. The rules by which routing reads some
// fields (the encryption kind, the key, the identities of the destination)
// are functions over IZDL, so that every record (a segment or a detached
// one) answers them alike.
//
// ZSS, the status of one server at one check, copies as a whole segment.
#pragma once

#include <string>

#include "core/crypto/Encrypt.h"
#include "hl7/HL7SegmentClasses.h"

namespace kx {

class THL7ZDLRecord : public THL7ZDL {
 public:
  using THL7ZDL::THL7ZDL;
  // Exchanges endpoint repetitions Index1 + 1 and Index2 + 1; raises
  // EListError for an index outside the endpoints.
  void SwapServer_Config(int32_t Index1, int32_t Index2) override;
};

// ZDL-3 names the encryption kind without its "et" prefix ("PGP", "GNUPG",
// "None"), without regard to letter case. A text that names no kind, the
// empty text included, is PGP: a record never falls to plain text by a typo.
TEncryptionType ZDLEncryptionType(IZDL& Record);
void SetZDLEncryptionType(IZDL& Record, TEncryptionType Type);
// The destination's key: ZDL-4, else the e-mail settings' public key name.
std::string ZDLKeyName(IZDL& Record);
// True when HD is the destination's identity (ZDL-2) or one of its earlier
// (ZDL-27) or further (ZDL-40) identities. An HD without any component names
// no destination.
bool ZDLNamesDestination(IZDL& Record, IHL7HD& HD);

// The server status record. Its copy never keeps what the destination held:
// between two segments it copies the segment's text (fields beyond ZSS-16
// included); from another IZSS the destination is emptied first and then
// filled field by field. A source without IZSS raises "Source should support
// IZSS" before any change; the segment itself as source changes nothing.
class THL7ZSSStatus : public THL7ZSS {
 public:
  using THL7ZSS::THL7ZSS;
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override;
};

// Registers THL7ZDLRecord as the class of ZDL and THL7ZSSStatus as that of ZSS.
void RegisterHL7RoutingSegments();

}  // namespace kx
