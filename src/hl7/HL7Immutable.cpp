#include "hl7/HL7Immutable.h"

#include "core/errors/Exceptions.h"
#include "hl7/HL7Raise.h"

namespace kx {

void RaiseImmutableViolation(const TObject* sender, const std::string& message) {
  HL7RaiseError<EHL7ImmutableViolationAttempt>(sender, message);
}

IHL7HDPtr ImmutableHD(const IHL7HDPtr& source) {
  if (!source) return TkxInterfacedObject::Create<TImmutableHD>();
  if (auto immutable = std::dynamic_pointer_cast<TImmutableHD>(source)) return immutable;
  return TkxInterfacedObject::Create<TImmutableHD>(*source);
}

std::vector<IHL7HDPtr> ImmutableHDs(const std::vector<IHL7HDPtr>& source) {
  std::vector<IHL7HDPtr> copies;
  copies.reserve(source.size());
  for (const IHL7HDPtr& hd : source) copies.push_back(ImmutableHD(hd));
  return copies;
}

}  // namespace kx
