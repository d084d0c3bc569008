// Two parallel string lists of always equal length.
#pragma once

#include <memory>
#include <string>

#include "platform/Interface.h"
#include "platform/StringList.h"

namespace kx {

class IDualStrings : public virtual IInterface {
 public:
  virtual std::string First(int Index) const = 0;
  virtual std::string Second(int Index) const = 0;
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  // Adds to both lists and answers the common index.
  virtual int Add(const std::string& A, const std::string& B) = 0;
  virtual int Count() const = 0;
};
using IDualStringsPtr = std::shared_ptr<IDualStrings>;

// Not thread-safe: one owner uses it at a time.
class TDualStrings : public TObject, public virtual IDualStrings {
 public:
  std::string First(int Index) const override { return FFirst.Get(Index); }
  std::string Second(int Index) const override { return FSecond.Get(Index); }
  void Clear() override;
  void Delete(int Index) override;
  int Add(const std::string& A, const std::string& B) override;
  int Count() const override;

 private:
  TStringList FFirst;
  TStringList FSecond;
};

}  // namespace kx
