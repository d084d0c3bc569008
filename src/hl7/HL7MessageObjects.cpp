#include "hl7/HL7MessageObjects.h"

#include <utility>

#include "hl7/HL7MapExceptions.h"
#include "hl7/HL7Raise.h"
#include "platform/Exception.h"

namespace kx {

namespace {
constexpr const char* kObjectsUnit = "hl7/HL7MessageObjects";
}

THL7MessageBase::THL7MessageBase(THL7MessageSegment* Root) : FRootObject(Root) {}

int32_t THL7MessageBase::AddChild(THL7MessageBase* Child) {
  if (!FRootObject) RaiseAssertion("setting nil root object on " + ClassName(), kObjectsUnit, __LINE__);
  Child->FRootObject = FRootObject;
  FChildren.push_back(Child);
  return static_cast<int32_t>(FChildren.size()) - 1;
}

THL7MessageBase* THL7MessageBase::GetChild(int32_t Index) const {
  if (Index < 0 || Index >= ChildCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FChildren[static_cast<size_t>(Index)];
}

void THL7MessageBase::SetField(int32_t FieldNo) {
  if (FieldNo == FFieldNo) return;
  FFieldNo = FieldNo;
  if (FLevel != THL7ObjectLevel::olSegment)
    for (THL7MessageBase* child : FChildren) child->SetField(FieldNo);
}

void THL7MessageBase::SetRepeat(int32_t RepeatNo) {
  if (RepeatNo == FRepeatNo) return;
  FRepeatNo = RepeatNo;
  if (FLevel != THL7ObjectLevel::olSegment)
    for (THL7MessageBase* child : FChildren) child->SetRepeat(RepeatNo);
}

void THL7MessageBase::SetSegmentIndex(int32_t) {
  throw Exception("Should only be set on Segment Object");
}

int32_t THL7MessageBase::GetSegmentIndex() {
  if (!FRootObject)
    RaiseAssertion("RootObject is nil in GetSegmentIndex in" + ClassName(), kObjectsUnit, __LINE__);
  return FRootObject->GetSegmentIndex();
}

IHL7MessagePtr THL7MessageBase::HL7Message() {
  if (!FRootObject)
    RaiseAssertion("FRootObject is not assigned in call to HL7Message in " + ClassName(), kObjectsUnit,
                   __LINE__);
  return FRootObject->HL7Message();
}

IHL7MessagePtr THL7MessageBase::PositionCursor() {
  IHL7MessagePtr message = HL7Message();
  const int32_t index = GetSegmentIndex();
  message->ResetPosition();
  message->SetSegmentIndex(index);
  message->SetHL7RepeatNo(FRepeatNo);
  message->SetHL7Field(FFieldNo);
  return message;
}

void THL7MessageBase::AfterSegmentAccess() {
  if (FLevel == THL7ObjectLevel::olSegment) SetRepeat(0);
}

std::string THL7MessageBase::GetValue(int32_t Component, int32_t SubComponent) {
  IHL7MessagePtr message = PositionCursor();
  message->SetHL7Component(Component);
  message->SetHL7SubComponent(SubComponent);
  std::string value = message->GetValue();
  AfterSegmentAccess();
  return value;
}

void THL7MessageBase::SetValue(const std::string& Value, int32_t Component, int32_t SubComponent) {
  if (Value.empty() && !HL7Message()->ReplaceOnWrite()) return;
  IHL7MessagePtr message = PositionCursor();
  message->SetHL7Component(Component);
  message->SetHL7SubComponent(SubComponent);
  message->SetValue(Value);
  AfterSegmentAccess();
}

std::string THL7MessageBase::GetValueNested(int32_t Nesting, int32_t Component,
                                            int32_t SubComponent) {
  return Nesting == 0 ? GetValue(Component, SubComponent) : GetValue(Nesting, Component);
}

void THL7MessageBase::SetValueNested(int32_t Nesting, const std::string& Value, int32_t Component,
                                     int32_t SubComponent) {
  if (Nesting == 0)
    SetValue(Value, Component, SubComponent);
  else
    SetValue(Value, Nesting, Component);
}

int32_t THL7MessageBase::GetCount() {
  IHL7MessagePtr message = PositionCursor();
  const int32_t count = message->RepeatCount();
  AfterSegmentAccess();
  return count;
}

int32_t THL7MessageBase::GetComponentCount() {
  IHL7MessagePtr message = PositionCursor();
  const int32_t count = message->GetHL7ComponentCount();
  AfterSegmentAccess();
  return count;
}

int32_t THL7MessageBase::FieldCount() {
  IHL7MessagePtr message = PositionCursor();
  const int32_t count = message->Hl7FieldCount();
  AfterSegmentAccess();
  return count;
}

int32_t THL7MessageBase::SubComponentCount(int32_t Component) {
  IHL7MessagePtr message = PositionCursor();
  const int32_t count = message->SubComponentCount(FFieldNo, FRepeatNo, Component);
  AfterSegmentAccess();
  return count;
}

THL7MessageSegment::THL7MessageSegment(IHL7MessagePtr Message)
    : THL7MessageBase(nullptr), FMessage(std::move(Message)) {
  SetRoot(this);
  SetLevel(THL7ObjectLevel::olSegment);
}

namespace {
const void* StoredSegmentIdentity(const IHL7MessagePtr& message, int32_t index) {
  auto segments = std::dynamic_pointer_cast<IHL7MessageSegments>(message);
  if (!segments || index < 0 || index >= message->SegmentCount()) return nullptr;
  return segments->SegmentFields(index);
}
}  // namespace

void THL7MessageSegment::Stamp() {
  FChangeCount = FMessage ? FMessage->ChangeCount() : -1;
  FIdentity = StoredSegmentIdentity(FMessage, FSegmentIndex);
  FSegmentID = FMessage && FSegmentIndex >= 0 && FSegmentIndex < FMessage->SegmentCount()
                   ? FMessage->SegmentName(FSegmentIndex)
                   : std::string();
}

void THL7MessageSegment::Revalidate() {
  if (!FMessage || FMessage->ChangeCount() == FChangeCount) return;
  // A segment without a stored field list has no identity to follow: it
  // stays valid only where it was, under the same identifier.
  if (FIdentity == nullptr) {
    if (FSegmentIndex < FMessage->SegmentCount() &&
        FMessage->SegmentName(FSegmentIndex) == FSegmentID &&
        StoredSegmentIdentity(FMessage, FSegmentIndex) == nullptr) {
      FChangeCount = FMessage->ChangeCount();
      return;
    }
  } else {
    const int32_t count = FMessage->SegmentCount();
    for (int32_t i = 0; i < count; ++i) {
      if (StoredSegmentIdentity(FMessage, i) == FIdentity &&
          FMessage->SegmentName(i) == FSegmentID) {
        const bool moved = i != FSegmentIndex;
        FSegmentIndex = i;
        FChangeCount = FMessage->ChangeCount();
        if (moved) SegmentIndexChanged();
        return;
      }
    }
  }
  HL7RaiseError<EHL7Exception>(this, "The " + FSegmentID + " segment at index " +
                                         std::to_string(FSegmentIndex) +
                                         " is no longer in its message");
}

void THL7MessageSegment::SetSegmentIndex(int32_t Index) {
  if (Index == FSegmentIndex && FChangeCount >= 0 && FMessage &&
      FMessage->ChangeCount() == FChangeCount)
    return;
  const bool changed = Index != FSegmentIndex;
  FSegmentIndex = Index;
  Stamp();
  if (changed) SegmentIndexChanged();
}

int32_t THL7MessageSegment::GetSegmentIndex() {
  Revalidate();
  return FSegmentIndex;
}

void THL7MessageSegment::BindMessage(IHL7MessagePtr Message) {
  FMessage = std::move(Message);
  Stamp();
  SegmentIndexChanged();
}

void THL7MessageSegment::DeleteRepeat(int32_t FieldNo, int32_t RepeatNo) {
  SetField(FieldNo);
  IHL7MessagePtr message = PositionCursor();
  message->DeleteRepeat(GetSegmentIndex(), FieldNo, RepeatNo);
  Stamp();
}

void THL7MessageSegment::SwapRepeats(int32_t FieldNo, int32_t RepeatNo1, int32_t RepeatNo2) {
  SetField(FieldNo);
  IHL7MessagePtr message = PositionCursor();
  message->SwapRepeat(GetSegmentIndex(), FieldNo, RepeatNo1, RepeatNo2);
  Stamp();
}

std::string THL7MessageSegment::GetSegmentString() {
  return FMessage->GetHL7SegmentString(GetSegmentIndex());
}

std::string THL7MessageSegment::ReadValue(int32_t AFieldNo, int32_t ARepeatNo, int32_t AComponent,
                                          int32_t ASubComponent) {
  SetField(AFieldNo);
  SetRepeat(ARepeatNo);
  return GetValue(AComponent, ASubComponent);
}

void THL7MessageSegment::SetSegmentString(const std::string& Value) {
  FMessage->SetHL7SegmentString(GetSegmentIndex(), Value);
  Stamp();
}

IInterfacePtr THL7MessageSegment::QueryInterface(const TGUID& iid) {
  if (iid == IHL7Segment::IID) return std::shared_ptr<IHL7Segment>(shared_from_this(), this);
  if (iid == IHL7Assign::IID) return std::shared_ptr<IHL7Assign>(shared_from_this(), this);
  return THL7MessageBase::QueryInterface(iid);
}

}  // namespace kx
