#include "hl7/HL7ReceivedState.h"

#include "platform/SysUtils.h"

namespace kx {

namespace receivedstate_detail {

// Field 50 of OBR and ORC holds the processed mark, field 51 of ORC the
// signature status.
struct TServerOwnedField {
  const char* Segment;
  int32_t Field;
};
constexpr TServerOwnedField kServerOwnedFields[] = {{"OBR", 50}, {"ORC", 50}, {"ORC", 51}};

}  // namespace receivedstate_detail

int32_t StripReceivedSignatureState(IHL7Message& Message) {
  int32_t stripped = 0;
  const int32_t count = Message.SegmentCount();
  for (int32_t s = 0; s < count; ++s) {
    const std::string id = Message.SegmentName(s);
    for (const auto& owned : receivedstate_detail::kServerOwnedFields) {
      if (!SameText(id, owned.Segment)) continue;
      Message.SetSegmentIndex(s);
      Message.SetHL7Field(owned.Field);
      Message.SetHL7RepeatNo(0);
      Message.SetHL7Component(0);
      Message.SetHL7SubComponent(0);
      const int32_t repetitions = Message.RepeatCount();
      if (repetitions == 0) continue;
      // Every repetition goes, so nothing a sender hid in a later one stays.
      for (int32_t r = repetitions; r >= 1; --r) Message.DeleteRepeat(s, owned.Field, r);
      ++stripped;
    }
  }
  Message.ResetPosition();
  return stripped;
}

}  // namespace kx
