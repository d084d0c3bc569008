// A thread-safe list of observers that an object owns and notifies when
// something it holds has changed.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Interface.h"

namespace kx {

// A notification method: a receiver object and one of its methods taking the
// sender. Two values are equal when both the object and the method match.
class TkxNotifyMethod {
 public:
  template <auto Method, class C>
  static TkxNotifyMethod Of(C* object) {
    TkxNotifyMethod m;
    m.FObject = object;
    m.FThunk = &Thunk<Method, C>;
    return m;
  }
  void operator()(TObject* sender) const { FThunk(FObject, sender); }
  friend bool operator==(const TkxNotifyMethod& a, const TkxNotifyMethod& b) {
    return a.FObject == b.FObject && a.FThunk == b.FThunk;
  }

 private:
  template <auto Method, class C>
  static void Thunk(void* object, TObject* sender) {
    (static_cast<C*>(object)->*Method)(sender);
  }
  void* FObject = nullptr;
  void (*FThunk)(void*, TObject*) = nullptr;
};

using TkxObserverProcedure = void (*)();

class IkxObservers : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{640A154A-F840-494E-8493-E4E2B846CEDB}");
  virtual void AddObserver(const TkxNotifyMethod& handler) = 0;
  virtual void AddProcedure(TkxObserverProcedure proc) = 0;
  virtual void RemoveObserver(const TkxNotifyMethod& handler) = 0;
  virtual void RemoveProcedure(TkxObserverProcedure proc) = 0;
  // Calls every method (sender: the list object), then every procedure, each
  // in the order added.
  virtual void NotifyObservers() = 0;
};
using IkxObserversPtr = std::shared_ptr<IkxObservers>;

// Thread safe: all operations take the list's lock. Handlers run on the
// notifying thread with the lock held; the lock is re-entrant and notification
// walks a copy of the lists, so a handler that adds or removes entries affects
// the next notification only.
class TkxObservers : public TObject, public IkxObservers {
 public:
  void AddObserver(const TkxNotifyMethod& handler) override;
  void AddProcedure(TkxObserverProcedure proc) override;
  void RemoveObserver(const TkxNotifyMethod& handler) override;
  void RemoveProcedure(TkxObserverProcedure proc) override;
  void NotifyObservers() override;

 private:
  std::recursive_mutex FLock;
  std::vector<TkxNotifyMethod> FMethods;
  std::vector<TkxObserverProcedure> FProcedures;
};

}  // namespace kx
