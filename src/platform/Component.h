// The run-time library's component and data module, as far as non-visual code
// uses them: a named object with an optional owner that frees the components
// it owns (last created first), a component state with the loading flag, and
// the data module with its OnCreate and OnDestroy events.
//
// Construction and destruction hooks: C++ constructors and destructors cannot
// dispatch to a derived class, so a component is made by TComponent::Create<T>
// (no owner: the caller holds it in a TComponentPtr) or by
// owner.CreateComponent<T> (the owner holds it); both run AfterConstruction
// once the object is complete. BeforeDestruction runs once, before the
// destructor: FreeComponent runs it and lets its exception reach the caller;
// the deleter of TComponentPtr and an owner's clean-up run it and drop an
// exception, since nothing may leave a destructor.
//
// Not thread safe: a component and its owned components belong to one thread
// at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Interface.h"

namespace kx {

using TComponentNotifyEvent = std::function<void(TObject* sender)>;

enum TComponentStateFlag : uint32_t {
  csLoading = 0x01,
  csReading = 0x02,
  csWriting = 0x04,
  csDestroying = 0x08,
  csDesigning = 0x10,
};
using TComponentState = uint32_t;

class TComponent;

struct TComponentDeleter {
  void operator()(TComponent* component) const noexcept;
};
template <class T>
using TComponentPtr = std::unique_ptr<T, TComponentDeleter>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr) : FOwner(owner) {}
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // A component without owner, held by the caller.
  template <class T, class... Args>
  static TComponentPtr<T> Create(Args&&... args) {
    TComponentPtr<T> component(std::make_unique<T>(nullptr, std::forward<Args>(args)...).release());
    component->RunAfterConstruction();
    return component;
  }
  // A component owned (and freed) by this one; answers it for the caller's
  // non-owning use.
  template <class T, class... Args>
  T* CreateComponent(Args&&... args) {
    TComponentPtr<T> component(std::make_unique<T>(this, std::forward<Args>(args)...).release());
    T* result = component.get();
    FComponents.push_back(std::move(component));
    try {
      result->RunAfterConstruction();
    } catch (...) {
      FComponents.pop_back();
      throw;
    }
    return result;
  }
  // Runs BeforeDestruction (its exception reaches the caller) and frees the
  // component; the reference is empty afterwards in every case.
  template <class T>
  static void FreeComponent(TComponentPtr<T>& component) {
    if (!component) return;
    TComponentPtr<T> doomed = std::move(component);
    doomed->RunBeforeDestruction();
  }

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  // The owned components in creation order.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;
  // The owned component of that name (ASCII case ignored); null when none.
  TComponent* FindComponent(const std::string& name) const;

  TComponentState ComponentState() const { return FComponentState; }
  bool IsLoading() const { return (FComponentState & csLoading) != 0; }
  // Marks the component (and its owned components) as being read from its
  // stored form; Loaded clears the mark again.
  void BeginLoading();
  virtual void Loaded();

 protected:
  // Runs once when the object is complete.
  virtual void AfterConstruction() {}
  // Runs once before the object goes.
  virtual void BeforeDestruction() {}

 private:
  friend struct TComponentDeleter;
  // A construction that fails frees the object without BeforeDestruction.
  void RunAfterConstruction();
  void RunBeforeDestruction();

  TComponent* FOwner;
  std::string FName;
  TComponentState FComponentState = 0;
  bool FBeforeDestructionDone = false;
  std::vector<TComponentPtr<TComponent>> FComponents;
};

// A container of non-visual components with creation and destruction events.
// An exception of OnCreate goes to HandleCreateException; when that answers
// false (as it does without an application handler) it reaches the code that
// creates the module. An exception of OnDestroy is handed to
// HandleDestroyException in the same way.
class TDataModule : public TComponent {
 public:
  using TComponent::TComponent;

  TComponentNotifyEvent OnCreate;
  TComponentNotifyEvent OnDestroy;

 protected:
  void AfterConstruction() override { DoCreate(); }
  void BeforeDestruction() override { DoDestroy(); }
  virtual void DoCreate();
  virtual void DoDestroy();
  // True when the exception was dealt with; the default does not deal with it.
  virtual bool HandleCreateException() { return false; }
  virtual bool HandleDestroyException() { return false; }
};

}  // namespace kx
