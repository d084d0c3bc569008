#include "hl7/SpecificFormatting.h"

#include <map>
#include <set>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// Case-insensitive sets and maps: codes and archetype names ignore case.
struct TNoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return UpperCase(a) < UpperCase(b);
  }
};
using TCodeSet = std::set<std::string, TNoCaseLess>;

struct TFormater {
  TCodeSet SpacedCodes;
  TCodeSet NamelessCodes;
  TCodeSet HiddenNameCodes;
};

std::string LoincOrAlternate(IHL7CE& code) {
  return code.GetNameOfCodingSystem() == "LN" ? code.GetIdentifier()
                                              : code.GetAlternateIdentifier();
}

// The identifier in "LN", else the alternate identifier in "LN", else
// Fallback (the identifier, or nothing).
std::string LoincCode(IHL7CE& code, bool identifierAsFallback) {
  if (code.GetNameOfCodingSystem() == "LN") return code.GetIdentifier();
  if (code.GetNameOfAlternateCodingSystem() == "LN") return code.GetAlternateIdentifier();
  return identifierAsFallback ? code.GetIdentifier() : std::string();
}

class TSpecificFormating : public TkxInterfacedObject, public virtual ISpecificFormatting {
 public:
  TSpecificFormating() {
#define KX_ARCHETYPE_FORMAT(Archetype, Spaced, Nameless, Hidden)                       \
  {                                                                                    \
    TFormater& f = FArchetypes[Archetype];                                             \
    for (const char* c : std::vector<const char*> Spaced) f.SpacedCodes.insert(c);     \
    for (const char* c : std::vector<const char*> Nameless) f.NamelessCodes.insert(c); \
    for (const char* c : std::vector<const char*> Hidden) f.HiddenNameCodes.insert(c); \
  }
#include "hl7/SpecificFormatting.def"
#undef KX_ARCHETYPE_FORMAT
  }

  bool IsSpacedTest(IHL7CE* Code, const std::string& Archetype) override {
    const TFormater* f = Find(Code, Archetype);
    if (!f) return false;
    const std::string code = LoincOrAlternate(*Code);
    return !code.empty() && f->SpacedCodes.count(code) > 0;
  }

  void GetFormatting(IHL7CE* Code, const std::string& Archetype, bool& Nameless, bool& Spaced,
                     bool& HideName) override {
    Nameless = Spaced = HideName = false;
    const TFormater* f = Find(Code, Archetype);
    if (!f) return;
    const std::string code = LoincCode(*Code, true);
    Nameless = f->NamelessCodes.count(code) > 0;
    Spaced = f->SpacedCodes.count(code) > 0;
    HideName = !Nameless && f->HiddenNameCodes.count(code) > 0;
  }

  bool IsNamelessTest(IHL7CE* Code, const std::string& Archetype) override {
    const TFormater* f = Find(Code, Archetype);
    if (!f) return false;
    const std::string code = LoincCode(*Code, false);
    return !code.empty() && f->NamelessCodes.count(code) > 0;
  }

 private:
  const TFormater* Find(const IHL7CE* code, const std::string& archetype) const {
    if (!code) return nullptr;
    const auto found = FArchetypes.find(archetype);
    return found == FArchetypes.end() ? nullptr : &found->second;
  }

  std::map<std::string, TFormater, TNoCaseLess> FArchetypes;
};

class THL7ToPITConfig : public TkxInterfacedObject, public virtual IPITSettings {
 public:
  std::string GetSurgeryCode() override { return FSurgeryCode; }
  void SetSurgeryCode(const std::string& Value) override { FSurgeryCode = Value; }
  bool GetRerun() override { return FRerun; }
  void SetRerun(bool Value) override { FRerun = Value; }
  ICumulativeSpecificationPtr GetCumulativeView() override { return FCumulativeView; }
  void SetCumulativeView(const ICumulativeSpecificationPtr& Value) override {
    FCumulativeView = Value;
  }
  bool GetDisplaySegmentOnly() override { return FDisplaySegmentOnly; }
  void SetDisplaySegmentOnly(bool Value) override { FDisplaySegmentOnly = Value; }

 private:
  std::string FSurgeryCode = "xxx";
  bool FRerun = false;
  ICumulativeSpecificationPtr FCumulativeView;
  bool FDisplaySegmentOnly = false;
};

}  // namespace

ISpecificFormattingPtr GetSpecificFormatting() {
  static const ISpecificFormattingPtr formatting =
      TkxInterfacedObject::Create<TSpecificFormating>();
  return formatting;
}

bool IsPercentOfCount(const std::string& PercentType, const std::string& PercentUnits,
                      const std::string& PercentText, const std::string& NextType,
                      const std::string& NextText) {
  if (PercentUnits != "%" || PercentType != "NM" || PercentText.empty()) return false;
  if (NextText.empty() || (NextType != "NM" && NextType != "SN")) return false;
  const std::string percent = UpperCase(PercentText);
  const std::string next = UpperCase(NextText);
  return percent == next || percent.substr(0, percent.size() - 1) + " COUNT" == next;
}

IPITSettingsPtr NewPITSettings() {
  return TkxInterfacedObject::Create<THL7ToPITConfig>();
}

IPITSettingsPtr NewPITSettingsForSurgery(const std::string& SurgeryCode) {
  auto settings = NewPITSettings();
  settings->SetSurgeryCode(SurgeryCode);
  return settings;
}

IPITSettingsPtr NewPITSettingsWithCumulativeView(const ICumulativeSpecificationPtr& View) {
  auto settings = NewPITSettings();
  settings->SetCumulativeView(View);
  return settings;
}

}  // namespace kx
