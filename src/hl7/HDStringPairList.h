// A list of HL7 HD values paired with strings: the two lists always have the
// same length. One owner thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DataTypesIntf.h"

namespace kx {

class IHDStringPairList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A0D1BEB0-6B96-47C3-AB8F-ADECBDD7CD7B}");
  virtual int32_t Count() const = 0;
  virtual IHL7HDPtr HD(int32_t Index) const = 0;
  virtual std::string Strings(int32_t Index) const = 0;
  // Adds a copy of HD's components with S; a nil HD is an assertion failure.
  virtual int32_t Add(const IHL7HDPtr& HD, const std::string& S) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Clear() = 0;
  // The first index whose string is S exactly and whose HD equals HD in all
  // three components (with case); -1 when none.
  virtual int32_t IndexOf(const IHL7HDPtr& HD, const std::string& S) const = 0;
  // The first index whose string is S exactly and whose namespace ID is Text,
  // with or without case; -1 when none.
  virtual int32_t IndexOfText(const std::string& Text, const std::string& S,
                              bool CaseSensitive) const = 0;
};
using IHDStringPairListPtr = std::shared_ptr<IHDStringPairList>;

class THDStringPairList : public TkxInterfacedObject, public IHDStringPairList {
 public:
  int32_t Count() const override;
  IHL7HDPtr HD(int32_t Index) const override;
  std::string Strings(int32_t Index) const override;
  int32_t Add(const IHL7HDPtr& HD, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  int32_t IndexOf(const IHL7HDPtr& HD, const std::string& S) const override;
  int32_t IndexOfText(const std::string& Text, const std::string& S,
                      bool CaseSensitive) const override;

 private:
  void CheckIndex(int32_t Index) const;

  std::vector<IHL7HDPtr> FHDs;
  std::vector<std::string> FStrings;
};

}  // namespace kx
