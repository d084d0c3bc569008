// Read-only copies of HL7 values. The registrar hands its identities to every
// thread as these copies: reads answer the stored copy, every write raises
// EHL7ImmutableViolationAttempt and leaves the value as it was. Immutable
// values are shared between threads without a lock.
#pragma once

#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DefaultHD.h"

namespace kx {

inline constexpr const char* kImmutableSetterMessage = "cannot be set property on immutable object";

// Raises EHL7ImmutableViolationAttempt with the setter message.
[[noreturn]] void RaiseImmutableViolation(const TObject* sender, const std::string& message);

class TImmutableHD : public TkxInterfacedObject, public virtual IHL7HD {
 public:
  TImmutableHD() = default;
  TImmutableHD(std::string nameSpaceID, std::string universalID, std::string universalIDType)
      : FNameSpaceID(std::move(nameSpaceID)),
        FUniversalID(std::move(universalID)),
        FUniversalIDType(std::move(universalIDType)) {}
  explicit TImmutableHD(IHL7HD& source)
      : TImmutableHD(source.GetNameSpaceID(), source.GetUniversalID(),
                     source.GetUniversalIDType()) {}

  std::string GetNameSpaceID() override { return FNameSpaceID; }
  void SetNameSpaceID(const std::string&) override { Refuse(); }
  std::string GetUniversalID() override { return FUniversalID; }
  void SetUniversalID(const std::string&) override { Refuse(); }
  std::string GetUniversalIDType() override { return FUniversalIDType; }
  void SetUniversalIDType(const std::string&) override { Refuse(); }

 private:
  [[noreturn]] void Refuse() const { RaiseImmutableViolation(this, kImmutableSetterMessage); }

  const std::string FNameSpaceID;
  const std::string FUniversalID;
  const std::string FUniversalIDType;
};

// An immutable copy of the HD (an empty immutable HD for none).
IHL7HDPtr ImmutableHD(const IHL7HDPtr& source);
// Immutable copies of every HD, in order.
std::vector<IHL7HDPtr> ImmutableHDs(const std::vector<IHL7HDPtr>& source);

}  // namespace kx
