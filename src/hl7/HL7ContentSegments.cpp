#include "hl7/HL7ContentSegments.h"

#include <charconv>

namespace kx {

namespace {

// The identifier of alternate code Index when it is of CodingSystem.
std::string AlternateCodeOf(IZSN& Concept, int32_t Index, const char* CodingSystem) {
  if (Concept.Alternate_Codes_count() <= Index) return {};
  const IHL7CEPtr code = Concept.GetAlternate_Codes(Index);
  return code->GetNameOfCodingSystem() == CodingSystem ? code->GetIdentifier() : std::string();
}

}  // namespace

std::string ZSNSearchText(IZSN& Concept) {
  std::string text;
  const int32_t count = Concept.Descriptions_count();
  for (int32_t i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += Concept.GetDescriptions(i);
  }
  return text;
}

std::string ZSNCTV3Code(IZSN& Concept) {
  return AlternateCodeOf(Concept, 0, "CTV3");
}

std::string ZSNSnomedID(IZSN& Concept) {
  return AlternateCodeOf(Concept, 1, "SNOMED");
}

int64_t ZSNTopLevelID(IZSN& Concept) {
  const std::string text = Concept.GetTop_Level_ID();
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void WriteZDGClassModifiers(IZDG& Group, bool Ordered, bool Unordered, bool Unique) {
  Group.GetClassModifier_List()->Clear();
  auto add = [&](const char* Name) {
    const IHL7CEPtr item = Group.GetClassModifier(Group.ClassModifier_count());
    item->SetIdentifier(Name);
    item->SetNameOfCodingSystem("L");
  };
  if (Ordered)
    add("Ordered");
  else if (Unordered)
    add("Unordered");
  if (Unique) add("Unique");
}

}  // namespace kx
