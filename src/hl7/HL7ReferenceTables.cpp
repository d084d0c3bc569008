#include "hl7/HL7ReferenceTables.h"

#include "core/text/NamePrefix.h"
#include "core/text/TextFilters.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TTLSServerKindRow {
  int Value;
  const char* Text;
  const char* PolicyOID;
  const char* SecondOID;
};
constexpr TTLSServerKindRow kTLSServerKinds[] = {
#define KX_TLS_SERVER_KIND(Value, Text, PolicyOID, SecondOID) {Value, Text, PolicyOID, SecondOID},
#include "hl7/HL7TLSServerKinds.def"
};

const TTLSServerKindRow* RowOf(TTLSServerKind kind) {
  for (const TTLSServerKindRow& row : kTLSServerKinds)
    if (row.Value == static_cast<int>(kind)) return &row;
  return nullptr;
}

}  // namespace

const std::array<TPermanentServer, 11> PermanentServers = {{
#define KX_PERMANENT_SERVER(NamespaceID, UniversalID, UniversalIDType) \
  {NamespaceID, UniversalID, UniversalIDType},
#include "hl7/HL7PermanentServers.def"
}};

void FillNamePrefixList(TStrings& list) {
  for (int prefix = npNone; prefix <= npSir; ++prefix)
    list.Add(NamePrefixText(static_cast<TNamePrefixKind>(prefix)));
}

bool LookupNamePrefix(const std::string& text, int32_t& prefix) {
  TNamePrefixKind kind;
  if (!FindNamePrefix(text, kind)) return false;
  prefix = kind;
  return true;
}

bool IsSnomedCodingSystem(std::string_view codingSystem) {
  return SameText(codingSystem, "SCT") || SameText(codingSystem, "SNOMED-CT") ||
         SameText(codingSystem, "SNOMED_CT");
}

int32_t IndexOfText(std::string_view text, std::span<const std::string_view> texts) {
  if (text.empty()) return -1;
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return static_cast<int32_t>(i);
  return -1;
}

std::string TLSServerKindText(TTLSServerKind kind) {
  const TTLSServerKindRow* row = RowOf(kind);
  return row ? row->Text : "Unknown";
}

std::string TLSServerKindPolicyOID(TTLSServerKind kind) {
  const TTLSServerKindRow* row = RowOf(kind);
  return row ? row->PolicyOID : "";
}

std::string TLSServerKindSecondOID(TTLSServerKind kind) {
  const TTLSServerKindRow* row = RowOf(kind);
  return row ? row->SecondOID : "";
}

TTLSServerKind StrToTLSServerKind(const std::string& text) {
  for (const TTLSServerKindRow& row : kTLSServerKinds)
    if (text == row.Text) return static_cast<TTLSServerKind>(row.Value);
  throw Exception("Unknown TLS port instance \"" + text + "\"");
}

std::string PolicyOIDToHostName(const std::string& oid) {
  for (const TTLSServerKindRow& row : kTLSServerKinds) {
    if (oid != row.PolicyOID) continue;
    if (row.Value == static_cast<int>(TTLSServerKind::OVC2)) return {};
    IFrameworkPtr framework = GetFramework();
    TStoreReadLock lock(framework->Sync().get());
    return framework->Storage()->ReadString("TLS_SERVER_HOSTS", row.Text, "");
  }
  throw Exception("Unknown Policy OID \"" + oid + "\"");
}

std::string HDHostLabel(IHL7HD& hd, const std::string& domain) {
  const std::string label =
      KeepDnsLabelChars("hd-" + LowerCase(hd.GetUniversalID() + "-" + hd.GetUniversalIDType()));
  return LowerCase(label + "." + domain);
}

std::string GUIDTextToBase32Label(const std::string& guidText) {
  const TGUID guid = StringToGUID("{" + guidText + "}");
  uint8_t bytes[16];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(guid.D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<uint8_t>(guid.D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<uint8_t>(guid.D3 >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.D4[i];
  return BytesToBase32Label(bytes);
}

std::string HDGuidHostLabel(IHL7HD& hd, const std::string& domain) {
  if (hd.GetUniversalIDType() != "GUID") return {};
  const std::string label = KeepDnsLabelChars("g-" + GUIDTextToBase32Label(hd.GetUniversalID()));
  return LowerCase(label + "." + domain);
}

std::string HDIdHostName(IHL7HD& hd, const std::string& suffix) {
  const std::string label =
      KeepDnsLabelChars(LowerCase(hd.GetUniversalID() + "-" + hd.GetUniversalIDType()));
  return LowerCase("hd." + label + ".id" + suffix);
}

std::string BytesToBase32Label(std::span<const uint8_t> bytes) {
  static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz234567";
  std::string text;
  uint32_t buffer = 0;
  int bits = 0;
  for (uint8_t byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      text += alphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) text += alphabet[(buffer << (5 - bits)) & 31];
  return text;
}

IHL7HDPtr PermanentServerToHD(size_t entry) {
  if (entry >= PermanentServers.size())
    throw EListError(Format("List index out of bounds (%d)", {static_cast<int32_t>(entry)}));
  const TPermanentServer& server = PermanentServers[entry];
  auto hd = TkxInterfacedObject::Create<TDefaultHD>();
  hd->SetNameSpaceID(std::string(server.NamespaceID));
  hd->SetUniversalID(std::string(server.UniversalID));
  hd->SetUniversalIDType(std::string(server.UniversalIDType));
  return hd;
}

}  // namespace kx
