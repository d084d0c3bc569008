#include "hl7/HL7OBROrders.h"

#include <algorithm>

#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace obrorders_detail {

constexpr int32_t kDetailsField = 39;
constexpr int32_t kDangerField = 12;
constexpr int32_t kTextComponent = 2;

// Names of the entries that go with a cervical smear.
constexpr const char* kSmearEntries[] = {"Cervical Smear",   "Abnormal_Smear",   "IUCD",
                                         "Smear appearance", "Post Menopausal",  "Post Natal",
                                         "Smear site",       "Abnormal Bleeding"};

std::string EntryName(const std::string& text) {
  return text.substr(0, text.find(':'));
}

}  // namespace obrorders_detail

// Holds the entries in memory for the length of one operation, so that a
// setter that also sets its parent saves once.
class TOBROrdersUpdate {
 public:
  explicit TOBROrdersUpdate(IOBROrders& orders) : FOrders(orders) { FOrders.BeginUpdate(); }
  ~TOBROrdersUpdate() { FOrders.EndUpdate(); }
  TOBROrdersUpdate(const TOBROrdersUpdate&) = delete;
  TOBROrdersUpdate& operator=(const TOBROrdersUpdate&) = delete;

 private:
  IOBROrders& FOrders;
};

void TOBROrders::Load() {
  if (FUpdateCount != 0) return;
  FEntries.clear();
  SetField(obrorders_detail::kDetailsField);
  SetRepeat(0);
  const int32_t count = GetCount();
  for (int32_t r = 1; r <= count; ++r) {
    SetRepeat(r);
    TEntry entry;
    entry.Text = GetValue(obrorders_detail::kTextComponent, 0);
    for (size_t c = 0; c < entry.Codes.size(); ++c)
      entry.Codes[c] = GetValue(kCodeComponents[c], 0);
    FEntries.push_back(std::move(entry));
  }
  SetRepeat(0);
}

void TOBROrders::Save() {
  if (FUpdateCount != 0) return;
  THL7MessageSegment* obr = RootObject();
  SetField(obrorders_detail::kDetailsField);
  SetRepeat(0);
  for (int32_t r = GetCount(); r >= 1; --r) obr->DeleteRepeat(obrorders_detail::kDetailsField, r);
  THL7ReplaceOnWriteScope replace(*HL7Message(), false);  // empty codes stay unwritten
  for (size_t i = 0; i < FEntries.size(); ++i) {
    SetField(obrorders_detail::kDetailsField);
    SetRepeat(static_cast<int32_t>(i + 1));
    for (size_t c = 0; c < FEntries[i].Codes.size(); ++c)
      SetValue(FEntries[i].Codes[c], kCodeComponents[c], 0);
    SetValue(FEntries[i].Text, obrorders_detail::kTextComponent, 0);
  }
  SetRepeat(0);
}

std::string TOBROrders::Value(const std::string& Name) {
  for (const TEntry& entry : FEntries)
    if (SameText(obrorders_detail::EntryName(entry.Text), Name)) {
      const size_t colon = entry.Text.find(':');
      return colon == std::string::npos ? std::string() : entry.Text.substr(colon + 1);
    }
  return "";
}

void TOBROrders::Put(const std::string& Name, const std::string& Value) {
  if (Value.empty()) return Remove(Name);
  for (TEntry& entry : FEntries)
    if (SameText(obrorders_detail::EntryName(entry.Text), Name)) {
      entry.Text = Name + ":" + Value;
      return;
    }
  FEntries.push_back(TEntry{Name + ":" + Value, {}});
}

void TOBROrders::Remove(const std::string& Name) {
  std::erase_if(FEntries, [&](const TEntry& entry) {
    return SameText(obrorders_detail::EntryName(entry.Text), Name);
  });
}

bool TOBROrders::BoolValue(const std::string& Name) {
  return rtl::StrToBoolDef(Value(Name), false);
}

// ---- The details -----------------------------------------------------------------------------

#define KX_OBR_PARENT_GUARD_None(Empty)
#define KX_OBR_PARENT_GUARD_Pregnant(Empty)
#define KX_OBR_PARENT_GUARD_CervicalSmear(Empty) \
  if (!GetCervical_Smear()) return Empty;
#define KX_OBR_PARENT_SET_None
#define KX_OBR_PARENT_SET_Pregnant SetPregnant(true);
#define KX_OBR_PARENT_SET_CervicalSmear SetCervical_Smear(true);
#define KX_OBR_EMPTY_Bool false
#define KX_OBR_EMPTY_Text std::string()
#define KX_OBR_EMPTY_Integer 0
#define KX_OBR_READ_Bool(Name) BoolValue(Name)
#define KX_OBR_READ_Text(Name) Value(Name)
#define KX_OBR_READ_Integer(Name) StrToIntDef(Value(Name), 0)
#define KX_OBR_WRITE_Bool(Name, V) PutBool(Name, V)
#define KX_OBR_WRITE_Text(Name, V) Put(Name, V)
#define KX_OBR_WRITE_Integer(Name, V) Put(Name, std::to_string(V))
#define KX_OBR_DETAIL(Property, Name, Kind, Parent)                                     \
  KX_OBR_DETAIL_OUT_##Kind TOBROrders::Get##Property() {                                \
    KX_OBR_PARENT_GUARD_##Parent(KX_OBR_EMPTY_##Kind) Load();                           \
    return KX_OBR_READ_##Kind(Name);                                                    \
  }                                                                                     \
  KX_OBR_SETTER_##Property(void TOBROrders::Set##Property(KX_OBR_DETAIL_##Kind Value) { \
    TOBROrdersUpdate update(*this);                                                     \
    KX_OBR_PARENT_SET_##Parent KX_OBR_WRITE_##Kind(Name, Value);                        \
  })
// Cervical_Smear and Pregnant have setters of their own below.
#define KX_OBR_SETTER_Cervical_Smear(x)
#define KX_OBR_SETTER_Pregnant(x)
#define KX_OBR_SETTER_Cervical_Smear_Site(x) x
#define KX_OBR_SETTER_Cervical_Smear_Appearance(x) x
#define KX_OBR_SETTER_Cervical_Smear_IUCD(x) x
#define KX_OBR_SETTER_Cervical_Smear_Abnormal_Bleeding(x) x
#define KX_OBR_SETTER_Cervical_Smear_Postnatal(x) x
#define KX_OBR_SETTER_Cervical_Smear_Post_Menopausal(x) x
#define KX_OBR_SETTER_Pregnant_LNMP(x) x
#define KX_OBR_SETTER_Pregnant_Gestational_Age_Weeks(x) x
#define KX_OBR_SETTER_Fasting(x) x
#define KX_OBR_SETTER_Hormonal_Therapy(x) x
#define KX_OBR_SETTER_RadioTherapy(x) x
#define KX_OBR_SETTER_Height_cm(x) x
#define KX_OBR_SETTER_Weight_kg(x) x
#include "hl7/HL7OBROrders.def"

// Clearing the smear removes every entry that goes with it, abnormal
// bleeding included, so none reappears when a smear is set again.
void TOBROrders::SetCervical_Smear(bool Value) {
  TOBROrdersUpdate update(*this);
  const bool current = BoolValue("Cervical Smear");
  if (Value && !current) PutBool("Cervical Smear", true);
  if (!Value && current)
    for (const char* name : obrorders_detail::kSmearEntries) Remove(name);
}

void TOBROrders::SetPregnant(bool Value) {
  TOBROrdersUpdate update(*this);
  PutBool("Pregnant", Value);
  if (!Value) {
    Remove("LNMP");
    Remove("Gestational Age (Weeks)");
  }
}

void TOBROrders::BeginUpdate() {
  if (FUpdateCount == 0) Load();
  ++FUpdateCount;
}

void TOBROrders::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Save();
}

// ---- Danger codes ------------------------------------------------------------------------------

std::vector<std::string> TOBROrders::DangerCodes() {
  SetField(obrorders_detail::kDangerField);
  SetRepeat(0);
  TStringList list;
  list.SetCommaText(GetValue(obrorders_detail::kTextComponent, 0));
  std::vector<std::string> codes;
  for (int i = 0; i < list.Count(); ++i) codes.push_back(list[i]);
  return codes;
}

void TOBROrders::WriteDangerCodes(const std::vector<std::string>& Codes) {
  TStringList list;
  for (const std::string& code : Codes) list.Add(code);
  SetField(obrorders_detail::kDangerField);
  SetRepeat(0);
  THL7ReplaceOnWriteScope replace(*HL7Message(), true);
  SetValue(list.CommaText(), obrorders_detail::kTextComponent, 0);
}

bool TOBROrders::GetDanger_Codes(const std::string& Code) {
  const std::vector<std::string> codes = DangerCodes();
  return std::any_of(codes.begin(), codes.end(),
                     [&](const std::string& c) { return SameText(c, Code); });
}

// Membership is by whole code, letter case ignored: "AB" beside "ABC" is a
// code of its own.
void TOBROrders::SetDanger_Codes(const std::string& Code, bool Value) {
  std::vector<std::string> codes = DangerCodes();
  auto found = std::find_if(codes.begin(), codes.end(),
                            [&](const std::string& c) { return SameText(c, Code); });
  if (Value == (found != codes.end())) return;
  if (Value)
    codes.push_back(Code);
  else
    codes.erase(found);
  WriteDangerCodes(codes);
}

std::shared_ptr<TStrings> TOBROrders::GetDanger_Code_List() {
  auto list = std::make_shared<TStringList>();
  for (const std::string& code : DangerCodes()) list->Add(code);
  return list;
}

}  // namespace kx
