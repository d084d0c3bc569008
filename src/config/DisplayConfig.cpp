#include "config/ConfigAreaClasses.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

namespace {

// The display segment types in their canonical order.
constexpr const char* DisplaySegmentTypes[] = {"ATOMIC", "HTML", "HTML_FULL", "IMAGE",
                                               "PDF",    "RTF",  "TXT",       "OTHER"};
constexpr const char* AltColorChoices[] = {"F0F0FF", "F0FFF0", "FFF0F0", "F0FFFF", "FFFFF0",
                                           "F0F0F0", "FAFAFA", "CCCCCC", "EECCFF", "DCFCF9",
                                           "99FFFF", "FFFFCC", "F6F9F9"};

bool IsDisplaySegmentType(const TStrings& types, const std::string& name) {
  return types.IndexOf(name) >= 0;
}

// Keeps the caller's order of the known types (duplicates too), drops every
// other name and appends the types that were missing, in canonical order.
void NormaliseDisplaySegmentTypes(TStrings& list) {
  TStringList known;
  for (const char* type : DisplaySegmentTypes) known.Add(type);
  TStringList original;
  original.Assign(list);
  for (int i = list.Count() - 1; i >= 0; --i)
    if (!IsDisplaySegmentType(known, list[i])) list.Delete(i);
  for (const char* type : DisplaySegmentTypes)
    if (original.IndexOf(type) < 0) list.Add(type);
}

template <int32_t Low, int32_t High>
void WriteInRange(IkxStorage& storage, const char* key, int32_t value) {
  // A value outside the range is dropped; the stored one stays.
  if (value < Low || value > High) return;
  storage.WriteInteger("HTML", key, value);
}

}  // namespace

void THTMLConfig::SetImagePercent(int32_t value) {
  auto guard = AcquireWriteLock();
  WriteInRange<10, 100>(*MainStorage(), "IMAGE_PERCENT", value);
}

void THTMLConfig::SetRenderWidth(int32_t value) {
  auto guard = AcquireWriteLock();
  WriteInRange<300, 4096>(*MainStorage(), "RENDER_WIDTH", value);
}

void THTMLConfig::GetAltColorChoices(TStrings& list) {
  for (const char* colour : AltColorChoices) list.Add(colour);
}

void THTMLConfig::GetDisplaySegmentTypePrecedence(TStrings& list, bool defaultsOnly) {
  list.Clear();
  if (!defaultsOnly) {
    auto guard = AcquireReadLock();
    for (const std::string& item :
         config::CommaText::Read(*MainStorage(), "HTML", "DISPLAY_SEGMENT_TYPE_PRECEDENCE", {}))
      list.Add(item);
  }
  NormaliseDisplaySegmentTypes(list);
}

void THTMLConfig::SetDisplaySegmentTypePrecedence(TStrings& list) {
  NormaliseDisplaySegmentTypes(list);
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  auto guard = AcquireWriteLock();
  config::CommaText::Write(*MainStorage(), "HTML", "DISPLAY_SEGMENT_TYPE_PRECEDENCE", items);
}

}  // namespace kx
