#include "hl7/HL7SegmentClasses.h"

#include <string_view>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Raise.h"

namespace kx {

namespace {
bool HasSeparatorField(std::string_view SegmentID) {
  return SegmentID == "MSH" || SegmentID == "FHS" || SegmentID == "BHS";
}
}  // namespace

THL7SegmentObject::THL7SegmentObject(IHL7MessagePtr Message, const char* SegmentID)
    : THL7MessageSegment(std::move(Message)),
      FSegmentID(SegmentID),
      FFieldShift(HasSeparatorField(SegmentID) ? 1 : 0) {}

void THL7SegmentObject::CheckIndex(int32_t Index) {
  if (Index < 0) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::string THL7SegmentObject::ReadText(int32_t Field) {
  if (IsSeparatorField(Field)) return HL7Message()->Field_Sep();
  SetField(StoredField(Field));
  SetRepeat(0);
  return GetValue(0, 0);
}

std::string THL7SegmentObject::ReadTextAt(int32_t Field, int32_t Index) {
  CheckIndex(Index);
  SetField(StoredField(Field));
  SetRepeat(Index + 1);
  return GetValue(0, 0);
}

void THL7SegmentObject::WriteText(int32_t Field, const std::string& Value) {
  // The message keeps its own delimiters.
  if (IsSeparatorField(Field)) return;
  SetField(StoredField(Field));
  SetRepeat(0);
  SetValue(Value, 0, 0);
}

void THL7SegmentObject::WriteTextAt(int32_t Field, int32_t Index, const std::string& Value) {
  CheckIndex(Index);
  SetField(StoredField(Field));
  SetRepeat(Index + 1);
  SetValue(Value, 0, 0);
}

int32_t THL7SegmentObject::CountOf(int32_t Field) {
  SetField(StoredField(Field));
  SetRepeat(0);
  return GetCount();
}

void THL7SegmentObject::DeleteItem(int32_t Field, int32_t Index) {
  if (Index < 0 || Index >= CountOf(Field))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  DeleteRepeat(StoredField(Field), Index + 1);
}

void THL7SegmentObject::RaiseSourceNotSupported(const char* Interface) {
  HL7RaiseError<EHL7Exception>(this, std::string("Source should support ") + Interface);
}

void THL7SegmentObject::RaiseNotImplemented(const char* Operation) {
  HL7RaiseError<EHL7NotImplemented>(
      this, std::string(FSegmentID) + ": " + Operation + " needs the segment's own class");
}

void HL7RaiseNoDataTypeClass(THL7SegmentObject& Segment, int32_t Field) {
  HL7RaiseError<EHL7FailedMethod>(&Segment, std::string(Segment.SegmentID()) + "-" +
                                                std::to_string(Field) +
                                                " has no class for its data type");
}

namespace {
template <class S>
void RegisterGenerated(TkxRegistrar& Registry, const std::string& ClassName) {
  if (!Registry.FindClassFactory(ClassName))
    Registry.RegisterClassFactory(ClassName,
                                  [] { return IInterfacePtr(std::make_shared<S>(nullptr)); });
}
}  // namespace

void RegisterHL7SegmentClasses() {
  TkxRegistrar& registrar = Registrar();
#define KX_HL7_REGISTER_GENERATED(Seg, Intf) RegisterGenerated<THL7##Seg>(registrar, "THL7" #Seg);
  KX_HL7_SEGMENTS(KX_HL7_REGISTER_GENERATED)
#undef KX_HL7_REGISTER_GENERATED
}

}  // namespace kx
