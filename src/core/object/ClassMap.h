// A small name-to-class table: the exception factory maps exception class
// names to exception classes with it, and query handlers map request names
// to handler classes.
//
// A "class" is a pointer to a metaclass object that answers ClassName() (for
// exceptions, const TExceptionClass*). Names compare without regard to case
// (ASCII). Not thread safe by itself: its owner guards it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

class EClassMapException : public Exception {
  using Exception::Exception;
};

template <class TClassRef>
class TClassMap {
 public:
  // Registers the class under its own name.
  void AddClass(TClassRef cls) { AddClassAs(cls->ClassName(), cls); }
  void AddClassAs(const std::string& name, TClassRef cls) {
    FItems.emplace_back(UpperCase(name), cls);
  }

  // Deletes the entry of the class's name; raises EClassMapException
  // "Unable to remove class <name>" when there is none.
  void RemoveClass(TClassRef cls) {
    const std::string name = UpperCase(cls->ClassName());
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
      if (it->first == name) {
        FItems.erase(it);
        return;
      }
    }
    throw EClassMapException(Format("Unable to remove class %s", {cls->ClassName()}));
  }

  // The class registered under the name (first match in registration order);
  // else DefaultClass; else, with StrictLookup, raises EClassMapException
  // "No Implementing Class or Default class"; else none.
  TClassRef GetClass(const std::string& name) const {
    if (auto found = Find(name)) return found;
    if (FDefaultClass) return FDefaultClass;
    if (FStrictLookup) throw EClassMapException("No Implementing Class or Default class");
    return TClassRef{};
  }

  bool HasClass(const std::string& name) const { return static_cast<bool>(Find(name)); }

  TClassRef DefaultClass() const { return FDefaultClass; }
  void SetDefaultClass(TClassRef cls) { FDefaultClass = cls; }
  bool StrictLookup() const { return FStrictLookup; }
  void SetStrictLookup(bool value) { FStrictLookup = value; }

 private:
  TClassRef Find(const std::string& name) const {
    const std::string key = UpperCase(name);
    for (const auto& item : FItems)
      if (item.first == key) return item.second;
    return TClassRef{};
  }

  std::vector<std::pair<std::string, TClassRef>> FItems;
  TClassRef FDefaultClass{};
  bool FStrictLookup = false;
};

}  // namespace kx
