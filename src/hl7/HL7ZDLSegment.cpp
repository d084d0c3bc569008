#include "hl7/HL7ZDLSegment.h"

#include <string>

#include "core/errors/Exceptions.h"
#include "hl7/HL7AssignSegments.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {
constexpr int32_t kServerConfigField = 13;
constexpr std::string_view kEnumPrefix = "et";
}  // namespace

void THL7ZDLRecord::SwapServer_Config(int32_t Index1, int32_t Index2) {
  const int32_t count = Server_Config_count();
  for (const int32_t index : {Index1, Index2})
    if (index < 0 || index >= count)
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  if (Index1 != Index2) SwapRepeats(StoredField(kServerConfigField), Index1 + 1, Index2 + 1);
}

TEncryptionType ZDLEncryptionType(IZDL& Record) {
  const std::string name = std::string(kEnumPrefix) + Record.GetEncryption_Type();
  for (int i = 0; i < EncryptionTypeCount; ++i)
    if (SameText(name, EncryptionTypeNames[static_cast<size_t>(i)]))
      return static_cast<TEncryptionType>(i);
  return etPGP;
}

void SetZDLEncryptionType(IZDL& Record, TEncryptionType Type) {
  const std::string_view name = Type < EncryptionTypeCount ? EncryptionTypeNames[Type] : "etPGP";
  Record.SetEncryption_Type(std::string(name.substr(kEnumPrefix.size())));
}

std::string ZDLKeyName(IZDL& Record) {
  std::string key = Record.GetKey_name();
  if (!key.empty()) return key;
  IHL7EMDPtr email = Record.GetEmail_Config();
  return email ? email->GetPublic_Key_Name() : std::string();
}

// The HD's parts are taken first: it may be one of the record's own shared
// sub-objects, which the indexed reads below move.
bool ZDLNamesDestination(IZDL& Record, IHL7HD& HD) {
  const std::string parts[] = {HD.GetNameSpaceID(), HD.GetUniversalID(), HD.GetUniversalIDType()};
  if (parts[0].empty() && parts[1].empty() && parts[2].empty()) return false;
  auto same = [&parts](const IHL7HDPtr& other) {
    return other && other->GetNameSpaceID() == parts[0] && other->GetUniversalID() == parts[1] &&
           other->GetUniversalIDType() == parts[2];
  };
  if (same(Record.GetPractice_ID())) return true;
  for (int32_t i = 0; i < Record.Old_Practice_IDs_count(); ++i)
    if (same(Record.GetOld_Practice_IDs(i))) return true;
  for (int32_t i = 0; i < Record.Alternative_Practice_IDs_count(); ++i)
    if (same(Record.GetAlternative_Practice_IDs(i))) return true;
  return false;
}

void THL7ZSSStatus::HL7Assign(const IInterfacePtr& Source, bool, THL7Version Version) {
  const IZSSPtr source = Supports<IZSS>(Source);
  if (!source) RaiseSourceNotSupported("IZSS");
  if (source.get() == static_cast<IZSS*>(this)) return;
  if (HL7SegmentTextCopy(Source, Self())) return;
  SetSegmentString("ZSS");
  HL7AssignZSS(source, std::shared_ptr<IZSS>(Self(), this), true, Version);
}

void RegisterHL7RoutingSegments() {
  RegisterHL7SegmentClass<THL7ZDLRecord>("ZDL");
  RegisterHL7SegmentClass<THL7ZSSStatus>("ZSS");
}

}  // namespace kx
