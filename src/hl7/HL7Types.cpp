#include "hl7/HL7Types.h"

#include "platform/AbstractError.h"

namespace kx {

IInterfacePtr THL7Object::QueryInterface(const TGUID& iid) {
  if (iid == IHL7Assign::IID) return UncountedRef<IHL7Assign>();
  if (iid == IkxObject::IID) return UncountedRef<IkxObject>();
  return nullptr;
}

std::string THL7Translator::RootName() {
  AbstractError();
}
int32_t THL7Translator::SegmentCount() {
  AbstractError();
}
void THL7Translator::GetSegment(int32_t, IInterfacePtr&) {
  AbstractError();
}
std::string THL7Translator::SegmentName(int32_t) {
  AbstractError();
}
void THL7Translator::HL7Message(IHL7MessagePtr&) {
  AbstractError();
}
void THL7Translator::ReadData(THL7ChangeType) {
  AbstractError();
}
void THL7Translator::Clear() {
  AbstractError();
}
void THL7Translator::CopyTo(THL7Translator&) {
  AbstractError();
}
void THL7Translator::NewMessage() {
  AbstractError();
}
int32_t THL7Translator::AddSegment(const std::string&, THL7Version, bool) {
  AbstractError();
}
void THL7Translator::CopyCurrentMessageTo(THL7Translator&) {
  AbstractError();
}
void THL7Translator::DeleteSegment(int32_t) {
  AbstractError();
}
void THL7Translator::GetMessageText(std::string&) {
  AbstractError();
}
void THL7Translator::AddSegmentForVersion(const std::string&, const IInterfacePtr&, IInterfacePtr&,
                                          THL7Version, bool) {
  AbstractError();
}
void THL7Translator::GetFHS(IFHSPtr&) {
  AbstractError();
}
void THL7Translator::GetSegmentOverloaded(int32_t, const std::string&, IInterfacePtr&) {
  AbstractError();
}
void THL7Translator::MoveSegment(int32_t, int32_t) {
  AbstractError();
}
void THL7Translator::MoveSegments(int32_t, int32_t, int32_t) {
  AbstractError();
}
void THL7Translator::SwapSegment(int32_t, int32_t) {
  AbstractError();
}
void THL7Translator::GetMessageTextForEncoding(const TEncodingPtr&, std::string&) {
  AbstractError();
}

int32_t HL7AddSegment(THL7Translator& Translator, const std::string& SegmentID,
                      bool AbsoluteIndex) {
  return Translator.AddSegment(SegmentID, THL7Version::vNone, AbsoluteIndex);
}

void HL7AddSegmentIntf(THL7Translator& Translator, const std::string& SegmentID,
                       IInterfacePtr& Segment) {
  const int32_t index = HL7AddSegment(Translator, SegmentID, false);
  Translator.GetSegment(index, Segment);
}

bool HL7AddSegmentAs(THL7Translator& Translator, const std::string& SegmentID, const TGUID& IID,
                     IInterfacePtr& Intf) {
  IInterfacePtr segment;
  HL7AddSegmentIntf(Translator, SegmentID, segment);
  Intf = segment ? (segment->QueryInterface(IID)) : nullptr;
  return Intf != nullptr;
}

}  // namespace kx
