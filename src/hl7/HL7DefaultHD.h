// The hierarchic designator (HD) value interface and its stand-alone value
// object, as far as the string-level message needs them (its message origin).
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"

namespace kx {

class IHL7HD : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{84828B00-220E-11D2-9803-006097A41EF8}");
  virtual std::string GetNameSpaceID() = 0;
  virtual void SetNameSpaceID(const std::string& value) = 0;
  virtual std::string GetUniversalID() = 0;
  virtual void SetUniversalID(const std::string& value) = 0;
  virtual std::string GetUniversalIDType() = 0;
  virtual void SetUniversalIDType(const std::string& value) = 0;
};
using IHL7HDPtr = std::shared_ptr<IHL7HD>;

// A stand-alone HD value: three texts given at creation or empty. One owner
// thread at a time.
class TDefaultHD : public TkxInterfacedObject, public IHL7HD {
 public:
  TDefaultHD() = default;
  TDefaultHD(std::string nameSpaceID, std::string universalID, std::string universalIDType)
      : FNameSpaceID(std::move(nameSpaceID)),
        FUniversalID(std::move(universalID)),
        FUniversalIDType(std::move(universalIDType)) {}

  std::string GetNameSpaceID() override { return FNameSpaceID; }
  void SetNameSpaceID(const std::string& value) override { FNameSpaceID = value; }
  std::string GetUniversalID() override { return FUniversalID; }
  void SetUniversalID(const std::string& value) override { FUniversalID = value; }
  std::string GetUniversalIDType() override { return FUniversalIDType; }
  void SetUniversalIDType(const std::string& value) override { FUniversalIDType = value; }

 private:
  std::string FNameSpaceID;
  std::string FUniversalID;
  std::string FUniversalIDType;
};

}  // namespace kx
