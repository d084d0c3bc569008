// The segments of the server's own administration: ZBU, the backup-server
// update (a server's identity, configuration, public keys and routing table
// for its backup servers), and ZME, one rule of the message-source exception
// list (a source, a target, where its messages are saved and under which
// file-name prefix).
//
// What travels in them is guarded here rather than by each caller:
// - ZBU-2 is filled only from the configuration store's export that leaves
//   protected sections and keys out; a value still in a sealed form is dropped
//   as well, so no secret of the sender reaches its backup servers.
// - ZME-5 (Save_Path) and ZME-8 (Save_Filename_Prefix) arrive in updates from
//   other servers and name a place on this server's disk: each must be one
//   plain name below a folder the caller configures. A value holding "..", a
//   path separator, a drive or root, or nothing that MakeSafeFileName keeps
//   is refused (EHL7ParameterError) before anything is written, by the
//   setters, by HL7AssignZME and by the resolution below.
//
// Functions keep no state; segments are used by the thread that owns their
// message.
#pragma once

#include <string>

#include "hl7/HL7SegmentClasses.h"

namespace kx {

// Sets ZBU-2 to the running framework's configuration as INI text, without
// protected sections, protected keys or sealed values. Raises EHL7ConfigError
// when no framework is running (an empty configuration would be taken for
// the real one).
void HL7FillZBUConfiguration(const IZBUPtr& Segment);

// Raises EHL7ParameterError "<What> is not a plain name: <Value>" unless
// Value is empty or one plain file name (see above).
void HL7CheckPlainName(const std::string& Value, const char* What);
// Both names of a rule; a nil rule passes.
void HL7CheckZMENames(const IZMEPtr& Rule);
// The folder a rule saves into: BaseFolder joined with the safe form of
// Save_Path; empty when the rule names no Save_Path. Raises as above, and
// EHL7ConfigError when BaseFolder is empty.
std::string HL7ZMESaveFolder(const IZMEPtr& Rule, const std::string& BaseFolder);
// The safe form of Save_Filename_Prefix (empty when none); raises as above.
std::string HL7ZMEFilenamePrefix(const IZMEPtr& Rule);

// ZME whose two name setters refuse what HL7CheckPlainName refuses.
class THL7ZMERule : public THL7ZME {
 public:
  using THL7ZME::THL7ZME;
  void SetSave_Path(const std::string& Value) override;
  void SetSave_Filename_Prefix(const std::string& Value) override;
};

// Registers THL7ZMERule as the class of ZME.
void RegisterHL7AdminSegments();

}  // namespace kx
