// A PIT listing to an HL7 v2 batch of ORU^R01 messages, one per report:
// FHS, BHS, then MSH, PID, PV1, OBR and OBX per report, then BTS and FTS.
//
// Thread safety: a converter serves one thread at a time; every Convert
// starts afresh.
#pragma once

#include <string>
#include <vector>

#include "hl7/PITFile.h"

namespace kx {

// The sending facility of the messages (MSH-4 and the filler order number's
// authority); empty means the laboratory name of the listing.
struct TPITSendingFacility {
  std::string NamespaceID, UniversalID, UniversalIDType;
  bool Empty() const { return NamespaceID.empty() && UniversalID.empty(); }
};

struct TPITToHL7Options {
  TPITSendingFacility SendingFacility;
  // The laboratory reference is unique and serves as the filler order number.
  bool TrustLabReference = false;
  // OBR-24; "Histopathology" reports always get "SP".
  std::string SectionID = "RAD";
  // 1: the whole report block as the observation value; 0: its result text.
  int PITValueMode = 1;
};

class TPITtoHL7 {
 public:
  // Reader failures of the listing pass to the caller; nothing is returned
  // then.
  std::string Convert(const std::string& Text, const TPITToHL7Options& Options);

 private:
  std::string Message(const TPITRecord& R, int Index, const TPITToHL7Options& Options);

  TPITFile FFile;
  std::vector<std::string> FBoldPhrases;
};

}  // namespace kx
