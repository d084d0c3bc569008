// What log back ends share: the option holder and the quiet base. A back end
// derives from TkxLogBase and overrides only the operations it writes; the
// others do nothing, and the options keep what was set.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>

#include "framework/LogIntf.h"

namespace kx {

// One option of a log. Thread safe: numbers and flags are atomics, text is
// kept under a lock of its own.
template <class T>
class TLogOption {
 public:
  explicit TLogOption(T value) : FValue(value) {}
  T load() const { return FValue.load(); }
  void store(T value) { FValue.store(value); }
  TLogOption& operator=(T value) {
    store(value);
    return *this;
  }
  operator T() const { return load(); }

 private:
  std::atomic<T> FValue;
};

template <>
class TLogOption<std::string> {
 public:
  explicit TLogOption(std::string value) : FValue(std::move(value)) {}
  std::string load() const {
    std::lock_guard guard(FLock);
    return FValue;
  }
  void store(const std::string& value) {
    std::lock_guard guard(FLock);
    FValue = value;
  }
  TLogOption& operator=(const std::string& value) {
    store(value);
    return *this;
  }
  operator std::string() const { return load(); }

 private:
  mutable std::mutex FLock;
  std::string FValue;
};

// The quiet log: every entry is ignored, every option is kept. It carries no
// object base of its own; a back end adds TkxInterfacedObject beside it.
class TkxLogBase : public virtual IkxLog {
 public:
#define KX_LOG_SEND(Name, Parameters, Arguments)   \
  void Name Parameters override {                  \
    std::ignore = std::forward_as_tuple Arguments; \
  }
#define KX_LOG_OPTION(Type, Name, Default)               \
  Type Get##Name() override {                            \
    return F##Name.load();                               \
  }                                                      \
  void Set##Name(TLogOptionParam<Type> value) override { \
    F##Name.store(value);                                \
  }
#define KX_LOG_CALL(Result, Name, Parameters, Arguments) \
  Result Name Parameters override {                      \
    std::ignore = std::forward_as_tuple Arguments;       \
    return Result();                                     \
  }
#include "framework/LogMethods.def"

 protected:
#define KX_LOG_OPTION(Type, Name, Default) TLogOption<Type> F##Name{Default};
#include "framework/LogMethods.def"
};

}  // namespace kx
