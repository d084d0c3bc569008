// Small constant tables that several subsystems share: person-name prefixes,
// the SNOMED CT coding-system names, two code lists, the kinds of TLS server
// instance with their policy OIDs, and the host names derived from an HD for
// certificates. Constant data; every routine is reentrant.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl7/HL7DefaultHD.h"

namespace kx {

class TStrings;

// Appends the 13 display forms in number order (the first is empty).
void FillNamePrefixList(TStrings& list);
// The prefix number of a spelling (without regard to case); false leaves
// prefix untouched.
bool LookupNamePrefix(const std::string& text, int32_t& prefix);

bool IsSnomedCodingSystem(std::string_view codingSystem);

inline constexpr std::array<std::string_view, 3> SearchValidationStrategyTexts = {"NONE", "LOW",
                                                                                  "HIGH"};
inline constexpr std::array<std::string_view, 3> OrderTagEITypeTexts = {"FLN", "PGN", "FON"};
// The first index of the text (case-sensitive); -1 for none or an empty text.
int32_t IndexOfText(std::string_view text, std::span<const std::string_view> texts);
inline bool TextInList(std::string_view text, std::span<const std::string_view> texts) {
  return IndexOfText(text, texts) != -1;
}

enum class TTLSServerKind : int8_t { Unknown = -1, OVS = 0, OVC, SMD, OVP, OVC2 };

inline constexpr const char* kServerCAPolicyOID = "2.16.840.1.113883.2.3.3.10.17.3.4";
inline constexpr const char* kOrganisationCAPolicyOID = "2.16.840.1.113883.2.3.3.10.17.3.5";
inline constexpr const char* kOrganisationCAPolicyOID2 = "2.16.840.1.113883.2.3.3.10.17.3.6";

std::string TLSServerKindText(TTLSServerKind kind);
std::string TLSServerKindPolicyOID(TTLSServerKind kind);
std::string TLSServerKindSecondOID(TTLSServerKind kind);
// Exact text; "Unknown" and anything else raise
// Exception "Unknown TLS port instance \"<text>\"".
TTLSServerKind StrToTLSServerKind(const std::string& text);
// The configured host name of the kind whose policy OID equals the text
// (section "TLS_SERVER_HOSTS", key the kind's text); empty for kind 4. Another
// OID raises Exception "Unknown Policy OID \"<text>\"".
std::string PolicyOIDToHostName(const std::string& oid);

// Host names of an HD for certificate subjects.
std::string HDHostLabel(IHL7HD& hd, const std::string& domain);
std::string HDGuidHostLabel(IHL7HD& hd, const std::string& domain);
std::string HDIdHostName(IHL7HD& hd, const std::string& suffix);
std::string GUIDTextToBase32Label(const std::string& guidText);
// Lower-case RFC 4648 Base32 without padding.
std::string BytesToBase32Label(std::span<const uint8_t> bytes);

// ---- the well-known services

struct TPermanentServer {
  std::string_view NamespaceID;
  std::string_view UniversalID;
  std::string_view UniversalIDType;
};
extern const std::array<TPermanentServer, 11> PermanentServers;
// A new, independent HD of the entry; an index outside the table raises
// EListError.
IHL7HDPtr PermanentServerToHD(size_t entry);

}  // namespace kx
