#include "hl7/HL7Immutable.h"

#include "core/errors/Exceptions.h"
#include "hl7/HL7Raise.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// An immutable copy of the source; an immutable source is shared as it is.
template <class Immutable, class I>
std::shared_ptr<I> ImmutableCopy(const std::shared_ptr<I>& source) {
  if (!source) return TkxInterfacedObject::Create<Immutable>();
  if (std::dynamic_pointer_cast<Immutable>(source)) return source;
  return TkxInterfacedObject::Create<Immutable>(*source);
}

}  // namespace

void RaiseImmutableViolation(const TObject* sender, const std::string& message) {
  HL7RaiseError<EHL7ImmutableViolationAttempt>(sender, message);
}

IHL7HDPtr ImmutableOf(const IHL7HDPtr& source) {
  return ImmutableCopy<TImmutableHD>(source);
}
IHL7FNPtr ImmutableOf(const IHL7FNPtr& source) {
  return ImmutableCopy<TImmutableFN>(source);
}
IHL7CEPtr ImmutableOf(const IHL7CEPtr& source) {
  return ImmutableCopy<TImmutableCE>(source);
}
IHL7DRPtr ImmutableOf(const IHL7DRPtr& source) {
  return ImmutableCopy<TImmutableDR>(source);
}
IHL7XCNPtr ImmutableOf(const IHL7XCNPtr& source) {
  return ImmutableCopy<TImmutableXCN>(source);
}

THDImmutableList::THDImmutableList(const std::vector<IHL7HDPtr>& source)
    : FItems(ImmutableHDs(source)) {}

THDImmutableList::THDImmutableList(IHL7HDList& source) {
  for (int32_t i = 0; i < source.GetCount(); ++i) FItems.push_back(ImmutableOf(source.GetItem(i)));
}

IHL7HDPtr THDImmutableList::GetItem(int32_t index) {
  if (index < 0 || index >= GetCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return FItems[static_cast<size_t>(index)];
}

int32_t THDImmutableList::Add(const IHL7HDPtr&) {
  RaiseImmutableViolation(this, "Cannot Add to immutable object");
}

void THDImmutableList::Delete(int32_t) {
  RaiseImmutableViolation(this, "Cannot Delete to immutable object");
}

void THDImmutableList::Swap(int32_t, int32_t) {
  RaiseImmutableViolation(this, "Cannot Swap to immutable object");
}

void THDImmutableList::Delete_Invalid_Items() {
  RaiseImmutableViolation(this, "Cannot Delete_Invalid_Items to immutable object");
}

std::vector<IHL7HDPtr> ImmutableHDs(const std::vector<IHL7HDPtr>& source) {
  std::vector<IHL7HDPtr> copies;
  copies.reserve(source.size());
  for (const IHL7HDPtr& hd : source) copies.push_back(ImmutableOf(hd));
  return copies;
}

}  // namespace kx
