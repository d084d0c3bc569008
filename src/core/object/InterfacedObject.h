// The base object of the system's reference-counted classes.
//
// Reference counting is the shared pointer's: an object is made with
// Create<T>() and lives while any shared_ptr to it (through any of its
// interfaces) lives. Aggregation keeps its meaning: an aggregated ("inner")
// object is owned by its controller (a member or unique_ptr of the controller),
// and every counted reference to it that it hands out shares the controller's
// count, so holding one of its interfaces keeps the whole controller alive and
// "adding a reference" to the inner object adds one to the controller only.
// The controller answers the inner object's interfaces from its QueryInterface
// with inner->SharedThis<I>().
//
// Thread safety: the counts are the shared pointer's atomic counts; an object
// may be released on any thread. The controller link is set once, before the
// object is shared.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/object/LiveClassCounts.h"
#include "platform/Interface.h"

namespace kx {

// The live counter of class T, looked up once per class.
template <class T>
TLiveClassCount& LiveClassCounterOf() {
  static TLiveClassCount& counter = LiveClassCounter(typeid(T), sizeof(T));
  return counter;
}

// What every object of the system answers about itself.
class IkxObject : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6F7C1C21-F527-11D2-8F2E-D8FD07C10000}");
  // The implementing object's class name.
  virtual std::string GetObjectClassName() const = 0;
};
using IkxObjectPtr = std::shared_ptr<IkxObject>;

class TkxInterfacedObject : public TObject,
                            public virtual IkxObject,
                            public std::enable_shared_from_this<TkxInterfacedObject> {
 public:
  TkxInterfacedObject() = default;
  ~TkxInterfacedObject() override {
    if (FLiveCount) FLiveCount->Count.fetch_sub(1, std::memory_order_relaxed);
  }
  TkxInterfacedObject(const TkxInterfacedObject&) = delete;
  TkxInterfacedObject& operator=(const TkxInterfacedObject&) = delete;

  // Makes a shared object of class T, then runs its AfterConstruction (the
  // place for work that hands out the object itself).
  template <class T, class... Args>
  static std::shared_ptr<T> Create(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->CountLive(LiveClassCounterOf<T>());
    object->AfterConstruction();
    return object;
  }

  // Makes an object of class T aggregated into controller: the caller (the
  // controller) owns it; its counted references share the controller's count.
  // The controller must already be held by a shared_ptr.
  template <class T, class... Args>
  static std::unique_ptr<T> CreateAggregated(const IInterfacePtr& controller, Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    object->CountLive(LiveClassCounterOf<T>());
    object->SetController(controller);
    object->AfterConstruction();
    return object;
  }

  virtual void AfterConstruction() {}

  std::string GetObjectClassName() const override { return ClassName(); }

  // The number of counted references: the controller's when aggregated.
  long RefCount() const;
  // The controller, or none when the object stands alone.
  IInterfacePtr GetController() const { return FController.lock(); }
  // Links the object to its controller without taking a reference on it.
  void SetController(const IInterfacePtr& controller);
  bool IsAggregated() const { return FAggregated; }

  // A counted reference to this object as I: its own when it stands alone,
  // one that shares the controller's count when aggregated. Empty when the
  // object does not implement I. Raises std::bad_weak_ptr for an object that
  // is not held by any shared_ptr (and not aggregated).
  template <class I = TkxInterfacedObject>
  std::shared_ptr<I> SharedThis() {
    I* self = dynamic_cast<I*>(this);
    if (!self) return nullptr;
    if (FAggregated) {
      auto controller = FController.lock();
      if (!controller) throw std::bad_weak_ptr();
      return std::shared_ptr<I>(controller, self);
    }
    return std::shared_ptr<I>(shared_from_this(), self);
  }

 private:
  // Counts the object as a live one of its class until it is destroyed.
  void CountLive(TLiveClassCount& counter) {
    FLiveCount = &counter;
    counter.Count.fetch_add(1, std::memory_order_relaxed);
  }

  std::weak_ptr<IInterface> FController;
  bool FAggregated = false;
  TLiveClassCount* FLiveCount = nullptr;
};
using TkxInterfacedObjectPtr = std::shared_ptr<TkxInterfacedObject>;

// The component twin of TkxInterfacedObject: objects the registrar creates as
// components (kind 1). No controller.
class TInterfacedComponent : public TObject,
                             public virtual IkxObject,
                             public std::enable_shared_from_this<TInterfacedComponent> {
 public:
  TInterfacedComponent() = default;
  ~TInterfacedComponent() override = default;
  TInterfacedComponent(const TInterfacedComponent&) = delete;
  TInterfacedComponent& operator=(const TInterfacedComponent&) = delete;

  template <class T, class... Args>
  static std::shared_ptr<T> Create(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
  }
  virtual void AfterConstruction() {}

  std::string GetObjectClassName() const override { return ClassName(); }
  long RefCount() const { return weak_from_this().use_count(); }
};

}  // namespace kx
