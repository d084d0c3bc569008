// The order details of an OBR: clinical details kept as "<name>:<value>"
// entries, one per repetition of OBR-39 (its text component), and danger
// codes kept as a comma list in the text component of OBR-12. The details
// travel with the order in any HL7 message.
//
// Saving rewrites OBR-39 from the entries and keeps each entry's codes (the
// identifier and coding systems beside its text), so codes a sender put
// there are not lost. Between BeginUpdate and EndUpdate the entries are
// changed in memory only; the last EndUpdate writes them all.
//
// Owned by its OBR segment object and handed out sharing the segment's
// count; used by one thread at a time, like the segment.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7ServiceIntf.h"

namespace kx {

class TOBROrders : public THL7MessageBase, public IOBROrders {
 public:
  explicit TOBROrders(THL7MessageSegment* Root) : THL7MessageBase(Root) {}

#define KX_OBR_DETAIL_Bool bool
#define KX_OBR_DETAIL_Text const std::string&
#define KX_OBR_DETAIL_Integer int32_t
#define KX_OBR_DETAIL_OUT_Bool bool
#define KX_OBR_DETAIL_OUT_Text std::string
#define KX_OBR_DETAIL_OUT_Integer int32_t
#define KX_OBR_DETAIL(Property, Name, Kind, Parent)  \
  KX_OBR_DETAIL_OUT_##Kind Get##Property() override; \
  void Set##Property(KX_OBR_DETAIL_##Kind Value) override;
#include "hl7/HL7OBROrders.def"

  bool GetDanger_Codes(const std::string& Code) override;
  void SetDanger_Codes(const std::string& Code, bool Value) override;
  std::shared_ptr<TStrings> GetDanger_Code_List() override;
  void BeginUpdate() override;
  void EndUpdate() override;

 private:
  // One repetition of OBR-39: its text and the other components of its CE
  // (1 and 3 to 9), kept as they were.
  struct TEntry {
    std::string Text;
    std::array<std::string, 8> Codes;
  };
  static constexpr int32_t kCodeComponents[8] = {1, 3, 4, 5, 6, 7, 8, 9};

  void Load();
  void Save();
  std::string Value(const std::string& Name);
  // An empty value removes the entry.
  void Put(const std::string& Name, const std::string& Value);
  void Remove(const std::string& Name);
  bool BoolValue(const std::string& Name);
  void PutBool(const std::string& Name, bool Value) {
    Put(Name, Value ? "True" : "False");
  }
  std::vector<std::string> DangerCodes();
  void WriteDangerCodes(const std::vector<std::string>& Codes);

  std::vector<TEntry> FEntries;
  int32_t FUpdateCount = 0;
};

}  // namespace kx
