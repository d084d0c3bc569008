#include "config/ConfigAreaClasses.h"
#include "config/FrameworkConfig.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* PreferredRecipientsSection = "PREFERRED_RECIPIENTS";
constexpr const char* MDMCompatiblePMSSection = "MDM_COMPATIBLE_PMS";
// A section holding at least this many lines is a complete list.
constexpr int PracticeSystemCount = 32;

struct TPracticeSystem {
  const char* Name;
  bool MDMCompatible;
};
constexpr TPracticeSystem PracticeSystems[] = {
#define KX_PRACTICE_SYSTEM(Name, MDMCompatible) {Name, MDMCompatible},
#include "config/PracticeSystemKinds.def"
};

}  // namespace

std::string TGeneralConfig::HTTPClientImplementationDefault() {
  return MainStorage()->ReadString("GENERAL", "HTTP_CLIENT_IMPLEMENTATION", "INDY");
}

std::shared_ptr<IHL7HD> TGeneralConfig::PIDEntityIdentifierHD() {
  std::shared_ptr<IHL7HD> stored;
  {
    auto guard = AcquireReadLock();
    stored = config::HD::Read(*MainStorage(), "TARNWELL", "PID_EntityIdentifierHD", nullptr);
  }
  return stored ? stored : FrameworkConfig()->GetHL7Identity()->GetAssigningFacility();
}

int32_t TGeneralConfig::MD3RevisedFileSizeLimit() {
  auto guard = AcquireReadLock();
  const int64_t megabytes = MainStorage()->ReadInteger("VOSKEL", "MD3_REVISED_FILE_SIZE_LIMIT", 4);
  // A limit beyond what 32 bits hold in bytes is the largest one.
  return static_cast<int32_t>(std::clamp<int64_t>(megabytes * 1048576, INT32_MIN, INT32_MAX));
}

bool TGeneralConfig::UseRTFDisplay() {
  auto guard = AcquireReadLock();
  IkxStoragePtr storage = MainStorage();
  if (storage->ReadBool("VOSKEL", "STRIP_RTF_DISPLAY", false)) return false;
  return storage->ReadBool("VOSKEL", "USE_RTF_DISPLAY", true);
}

void TGeneralConfig::GetPreferredRecipients(const std::shared_ptr<IHL7HDList>& list) {
  Assert(list != nullptr, "Assertion failure", __FILE__, __LINE__);
  TStringList keys;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSection(PreferredRecipientsSection, keys);
  }
  IHL7ValueTextsPtr texts = HL7ValueTexts();
  for (int i = 0; i < keys.Count(); ++i) {
    const std::shared_ptr<IHL7HDList> parsed = texts->HDListFromText(keys[i]);
    if (texts->HDListCount(parsed) > 0) texts->HDListAdd(list, texts->HDListItem(parsed, 0));
  }
}

void TGeneralConfig::SetPreferredRecipients(const std::shared_ptr<IHL7HDList>& list) {
  IHL7ValueTextsPtr texts = HL7ValueTexts();
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  storage->EraseSection(PreferredRecipientsSection);
  if (!list) return;
  for (int i = 0; i < texts->HDListCount(list); ++i)
    storage->WriteString(PreferredRecipientsSection, config::HD::Text(*texts->HDListItem(list, i)),
                         "");
}

void TGeneralConfig::GetMDMCompatiblePMS(TStrings& list) {
  TStringList stored;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSectionValues(MDMCompatiblePMSSection, stored);
  }
  list.Clear();
  if (stored.Count() >= PracticeSystemCount) {
    list.Assign(stored);
    return;
  }
  for (const TPracticeSystem& kind : PracticeSystems) {
    const std::string name = kind.Name;
    if (name == "Unknown" || name == "None") continue;
    std::string value;
    for (int i = 0; i < stored.Count() && value.empty(); ++i)
      if (SameText(stored.Names(i), name)) value = stored.ValueFromIndex(i);
    if (value.empty()) value = kind.MDMCompatible ? "1" : "0";
    list.Add(name + "=" + value);
  }
}

void TGeneralConfig::SetMDMCompatiblePMS(const TStrings& lines) {
  WriteValues(MDMCompatiblePMSSection, lines);
}

void TGeneralConfig::ResetMDMCompatiblePMS() {
  auto guard = AcquireWriteLock();
  MainStorage()->EraseSection(MDMCompatiblePMSSection);
}

}  // namespace kx
