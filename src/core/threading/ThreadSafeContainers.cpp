#include "core/threading/ThreadSafeContainers.h"

#include <algorithm>
#include <mutex>
#include <type_traits>

namespace kx {

namespace {
constexpr const char* kStructuresUnit = "lib\\core\\kxStructures";
}

// ---------------------------------------------------------------------------
// TThreadSafeContainer

template <class T>
TThreadSafeContainer<T>::TThreadSafeContainer(bool ownsData, int kind, TDisposeProc dispose)
    : FEvent(true, false), FOwnsData(ownsData), FKind(kind), FDispose(std::move(dispose)) {
  if (kind != cdkRaw && kind != cdkObject && kind != cdkInterface)
    throw Exception("Unknown Data type");
}

template <class T>
TThreadSafeContainer<T>::~TThreadSafeContainer() {
  std::lock_guard guard(FLock.Section());
  ClearLocked();
}

template <class T>
void TThreadSafeContainer<T>::Dispose(T& item) {
  if (!FOwnsData) return;
  if constexpr (std::is_same_v<T, IInterfacePtr>) {
    item.reset();
  } else if constexpr (std::is_same_v<T, TObject*>) {
    std::unique_ptr<TObject> owned(item);
    item = nullptr;
  } else {
    if (FKind == cdkObject) {
      std::unique_ptr<TObject> owned(static_cast<TObject*>(item));
    } else if (FDispose) {
      FDispose(item);
    }
    item = nullptr;
  }
}

template <class T>
void TThreadSafeContainer<T>::ClearLocked() {
  auto& items = FContainer.Items();
  for (T& item : items) Dispose(item);
  items.clear();
  FEvent.ResetEvent();
}

template <class T>
void TThreadSafeContainer<T>::InsertAt(typename std::list<T>::iterator position, const T& item) {
  FContainer.Items().insert(position, item);
  FEvent.SetEvent();
}

template <class T>
void TThreadSafeContainer<T>::InsertSortedLocked(const T& item) {
  auto& items = FContainer.Items();
  const auto& compare = FContainer.Compare();
  // The first item that compares greater: the new one goes after every equal item.
  auto position = compare
                      ? std::upper_bound(items.begin(), items.end(), item,
                                         [&](const T& a, const T& b) { return compare(a, b) < 0; })
                      : items.end();
  InsertAt(position, item);
}

template <class T>
bool TThreadSafeContainer<T>::Read(T& item, uint32_t timeOut, const TMclWaitableObject* abortObject,
                                   bool remove) {
  for (;;) {
    if (abortObject) {
      const THandle pair[2] = {abortObject->Handle(), FEvent.Handle()};
      if (WaitForMultipleObjects(2, pair, false, timeOut) != WAIT_OBJECT_0 + 1) return false;
    } else if (FEvent.WaitFor(timeOut) != WAIT_OBJECT_0) {
      return false;
    }
    std::lock_guard guard(FLock.Section());
    auto& items = FContainer.Items();
    // Another consumer was faster: wait again.
    if (items.empty()) continue;
    if (!remove) {
      item = items.front();
      return true;
    }
    item = std::move(items.front());
    items.pop_front();
    if (items.empty()) FEvent.ResetEvent();
    return true;
  }
}

// ---------------------------------------------------------------------------
// Queues

template <class T>
TThreadSafeQueue<T>::TThreadSafeQueue(bool ownsData, int kind, TDisposeProc dispose)
    : TThreadSafeContainer<T>(ownsData, kind, std::move(dispose)) {}

template <class T>
TThreadSafeQueue<T>::TThreadSafeQueue(TThreadSafeQueue& source,
                                      const std::function<T(const T&)>& duplicate, bool ownsData,
                                      int kind, TDisposeProc dispose)
    : TThreadSafeContainer<T>(ownsData, kind, std::move(dispose)) {
  std::lock_guard guard(source.FLock.Section());
  for (const T& item : source.FContainer.Items())
    this->FContainer.Items().push_back(duplicate(item));
  if (!this->FContainer.Items().empty()) this->FEvent.SetEvent();
}

template <class T>
void TThreadSafeQueue<T>::Clear() {
  std::lock_guard guard(this->FLock.Section());
  this->ClearLocked();
}

template <class T>
bool TThreadSafeQueue<T>::IsEmpty() {
  std::lock_guard guard(this->FLock.Section());
  return this->IsEmptyLocked();
}

template <class T>
bool TThreadSafeQueue<T>::Examine(T& item, uint32_t timeOut,
                                  const TMclWaitableObject* abortObject) {
  return this->Read(item, timeOut, abortObject, false);
}

template <class T>
bool TThreadSafeQueue<T>::Pop(T& item, uint32_t timeOut, const TMclWaitableObject* abortObject) {
  return this->Read(item, timeOut, abortObject, true);
}

template <class T>
bool TThreadSafeQueue<T>::Append(const T& item) {
  if constexpr (std::is_same_v<T, IInterfacePtr>) {
    if (!item) return false;
    // The queue's own reference: the item must be reference counted.
    IInterfacePtr held = item;
    Assert(held.use_count() > 1, "Queue item has no refcount", kStructuresUnit, __LINE__);
    std::lock_guard guard(this->FLock.Section());
    this->InsertAt(this->FContainer.Items().end(), held);
    return true;
  } else {
    std::lock_guard guard(this->FLock.Section());
    this->InsertAt(this->FContainer.Items().end(), item);
    return true;
  }
}

template <class T>
int32_t TThreadSafeQueue<T>::Count() {
  std::lock_guard guard(this->FLock.Section());
  return static_cast<int32_t>(this->FContainer.Items().size());
}

template <class T>
bool TThreadsafeDeQueue<T>::PushFront(const T& item) {
  if constexpr (std::is_same_v<T, IInterfacePtr>) {
    if (!item) return false;
  }
  std::lock_guard guard(this->FLock.Section());
  this->InsertAt(this->FContainer.Items().begin(), item);
  return true;
}

template <class T>
TThreadSafePriorityQueue<T>::TThreadSafePriorityQueue(bool ownsData, int kind, TDisposeProc dispose)
    : TThreadSafeQueue<T>(ownsData, kind, std::move(dispose)) {}

template <class T>
bool TThreadSafePriorityQueue<T>::Append(const T& item) {
  std::lock_guard guard(this->FLock.Section());
  this->InsertSortedLocked(item);
  return true;
}

// ---------------------------------------------------------------------------
// Iterators

template <class T>
class TThreadSafeListIterator : public TkxInterfacedObject,
                                public TContainerInterfaces<T>::Iterator {
 public:
  TThreadSafeListIterator(TThreadSafeLinkedList<T>& list, bool backwards)
      : FList(&list), FBackwards(backwards) {
    list.FLock.Enter();
    list.FIterators.push_back(this);
    PositionOnFirst();
  }
  ~TThreadSafeListIterator() override { Finish(); }

  void First() override {
    Check();
    PositionOnFirst();
  }
  void Next() override {
    Check();
    if (FAtEnd) return;
    auto& items = Items();
    if (!FBackwards) {
      FAtEnd = ++FCursor == items.end();
    } else if (FCursor == items.begin()) {
      FAtEnd = true;
    } else {
      --FCursor;
    }
  }
  bool Eof() override {
    Check();
    return FAtEnd;
  }
  T Current() override {
    Check();
    if (FAtEnd) throw Exception("No Item Selected");
    return *FCursor;
  }
  void Delete() override {
    Check();
    if (FAtEnd) throw Exception("No Item Selected");
    auto& items = Items();
    T item = *FCursor;
    if (!FBackwards) {
      FCursor = items.erase(FCursor);
      FAtEnd = FCursor == items.end();
    } else if (FCursor == items.begin()) {
      items.erase(FCursor);
      FAtEnd = true;
    } else {
      auto previous = std::prev(FCursor);
      items.erase(FCursor);
      FCursor = previous;
    }
    FList->Dispose(item);
    if (items.empty()) FList->FEvent.ResetEvent();
  }
  void InsertBefore(const T& item) override {
    Check();
    FList->CheckUnsorted();
    auto& items = Items();
    if (!FBackwards) {
      FList->InsertAt(FAtEnd ? items.end() : FCursor, item);
    } else {
      FList->InsertAt(FAtEnd ? items.begin() : std::next(FCursor), item);
    }
  }
  void InsertAfter(const T& item) override {
    Check();
    FList->CheckUnsorted();
    if (FAtEnd) throw Exception("No Item Selected");
    FList->InsertAt(FBackwards ? FCursor : std::next(FCursor), item);
  }
  void Finish() override {
    if (FFinished) return;
    FFinished = true;
    if (FInvalid) return;
    auto& iterators = FList->FIterators;
    iterators.erase(std::remove(iterators.begin(), iterators.end(), this), iterators.end());
    FList->FLock.Leave();
  }

  // The list is going: the iterator may no longer touch it.
  void Invalidate() { FInvalid = true; }
  bool Finished() const { return FFinished; }

 private:
  void Check() const {
    if (FFinished || FInvalid) throw EIteratorError("Data No Longer Exists");
  }
  std::list<T>& Items() { return FList->FContainer.Items(); }
  void PositionOnFirst() {
    auto& items = Items();
    FAtEnd = items.empty();
    if (!FAtEnd) FCursor = FBackwards ? std::prev(items.end()) : items.begin();
  }

  TThreadSafeLinkedList<T>* FList;
  const bool FBackwards;
  typename std::list<T>::iterator FCursor;
  bool FAtEnd = true;
  bool FFinished = false;
  bool FInvalid = false;
};

// ---------------------------------------------------------------------------
// Lists

template <class T>
TThreadSafeLinkedList<T>::TThreadSafeLinkedList(bool ownsData, int kind, TDisposeProc dispose,
                                                bool sorted, TContainerCompare<T> compare)
    : TThreadSafeContainer<T>(ownsData, kind, std::move(dispose)) {
  this->FContainer.SetSorted(sorted);
  this->FContainer.SetCompare(std::move(compare));
}

template <class T>
TThreadSafeLinkedList<T>::~TThreadSafeLinkedList() {
  // Iterators of other threads finish before this lock is granted; the ones
  // left belong to this thread and hold the lock once each.
  this->FLock.Enter();
  for (auto* iterator : FIterators) {
    iterator->Invalidate();
    if (!iterator->Finished()) this->FLock.Leave();
  }
  FIterators.clear();
  this->FLock.Leave();
}

template <class T>
void TThreadSafeLinkedList<T>::CheckUnsorted() {
  if (this->FContainer.IsSorted())
    throw ELinkedListError("Prepend and Append are only for unsorted lists");
}

template <class T>
int32_t TThreadSafeLinkedList<T>::Count() {
  std::lock_guard guard(this->FLock.Section());
  return static_cast<int32_t>(this->FContainer.Items().size());
}

template <class T>
void TThreadSafeLinkedList<T>::Clear() {
  std::lock_guard guard(this->FLock.Section());
  this->ClearLocked();
}

template <class T>
bool TThreadSafeLinkedList<T>::IsEmpty() {
  std::lock_guard guard(this->FLock.Section());
  return this->IsEmptyLocked();
}

template <class T>
std::shared_ptr<IThreadSafeListIteratorT<T>> TThreadSafeLinkedList<T>::Iterator(bool backwards) {
  return TkxInterfacedObject::Create<TThreadSafeListIterator<T>>(*this, backwards);
}

template <class T>
bool TThreadSafeLinkedList<T>::Examine(T& item, uint32_t timeOut,
                                       const TMclWaitableObject* abortObject) {
  return this->Read(item, timeOut, abortObject, false);
}

template <class T>
bool TThreadSafeLinkedList<T>::Pop(T& item, uint32_t timeOut,
                                   const TMclWaitableObject* abortObject) {
  return this->Read(item, timeOut, abortObject, true);
}

template <class T>
bool TThreadSafeLinkedList<T>::FindRemove(const T& item, T& found) {
  std::lock_guard guard(this->FLock.Section());
  auto& items = this->FContainer.Items();
  if (items.empty()) return false;
  const auto& compare = this->FContainer.Compare();
  auto it = std::find_if(items.begin(), items.end(), [&](const T& candidate) {
    return compare ? compare(candidate, item) == 0 : candidate == item;
  });
  if (it == items.end()) return false;
  found = std::move(*it);
  items.erase(it);
  if (items.empty()) this->FEvent.ResetEvent();
  return true;
}

template <class T>
void TThreadSafeLinkedList<T>::Prepend(const T& item) {
  std::lock_guard guard(this->FLock.Section());
  CheckUnsorted();
  this->InsertAt(this->FContainer.Items().begin(), item);
}

template <class T>
void TThreadSafeLinkedList<T>::Append(const T& item) {
  std::lock_guard guard(this->FLock.Section());
  CheckUnsorted();
  this->InsertAt(this->FContainer.Items().end(), item);
}

template <class T>
void TThreadSafeLinkedList<T>::InsertSorted(const T& item) {
  std::lock_guard guard(this->FLock.Section());
  if (!this->FContainer.IsSorted()) throw ELinkedListError("InsertSorted is only for sorted lists");
  this->InsertSortedLocked(item);
}

template class TThreadSafeContainer<void*>;
template class TThreadSafeContainer<TObject*>;
template class TThreadSafeContainer<IInterfacePtr>;
template class TThreadSafeQueue<void*>;
template class TThreadSafeQueue<IInterfacePtr>;
template class TThreadsafeDeQueue<void*>;
template class TThreadsafeDeQueue<IInterfacePtr>;
template class TThreadSafePriorityQueue<void*>;
template class TThreadSafeLinkedList<void*>;
template class TThreadSafeLinkedList<TObject*>;
template class TThreadSafeLinkedList<IInterfacePtr>;

// ---------------------------------------------------------------------------
// The factory

namespace {

class TStructureFactory : public TkxInterfacedObject, public IStructureFactory {
 public:
  std::shared_ptr<IThreadSafeList> NewList(bool ownsData, TDisposeProc dispose) override {
    if (ownsData && !dispose)
      throw ELinkedListError("If you are the Dataowner you need a dispose procedure!");
    return Create<TThreadSafeLinkedList<void*>>(ownsData, cdkRaw, std::move(dispose));
  }
  std::shared_ptr<IThreadSafeObjectList> NewObjectList(bool ownsData) override {
    return Create<TThreadSafeLinkedList<TObject*>>(ownsData, cdkObject);
  }
  std::shared_ptr<IThreadSafeInterfaceList> NewInterfaceList() override {
    return Create<TThreadSafeLinkedList<IInterfacePtr>>(true, cdkInterface);
  }
  std::shared_ptr<ISortedThreadSafeList> NewSortedList(TContainerCompare<void*> compare,
                                                       bool ownsData,
                                                       TDisposeProc dispose) override {
    Assert(compare != nullptr, "Must assign a compare function for a sorted list", kStructuresUnit,
           __LINE__);
    if (ownsData && !dispose)
      throw ELinkedListError("You must define a dispose proc if you are a dataowner");
    return Create<TThreadSafeLinkedList<void*>>(ownsData, cdkRaw, std::move(dispose), true,
                                                std::move(compare));
  }
  std::shared_ptr<ISortedThreadSafeInterfaceList> NewSortedInterfaceList(
      TContainerCompare<IInterfacePtr> compare) override {
    Assert(compare != nullptr, "Must assign a compare function for a sorted list", kStructuresUnit,
           __LINE__);
    return Create<TThreadSafeLinkedList<IInterfacePtr>>(true, cdkInterface, nullptr, true,
                                                        std::move(compare));
  }
  std::shared_ptr<ISortedThreadSafeObjectList> NewSortedObjectList(
      TContainerCompare<TObject*> compare, bool ownsData) override {
    Assert(compare != nullptr, "Must assign a compare function for a sorted list", kStructuresUnit,
           __LINE__);
    return Create<TThreadSafeLinkedList<TObject*>>(ownsData, cdkObject, nullptr, true,
                                                   std::move(compare));
  }
  IThreadSafeQueuePtr NewQueue(bool ownsData, TDisposeProc dispose) override {
    if (ownsData && !dispose) throw EQueueError("You must have a dispose data procedure");
    return Create<TThreadSafeQueue<void*>>(ownsData, cdkRaw, std::move(dispose));
  }
  IThreadSafeQueuePtr NewPriorityQueue(bool ownsData, TDisposeProc dispose) override {
    if (ownsData && !dispose) throw EQueueError("You must have a dispose data procedure");
    return Create<TThreadSafePriorityQueue<void*>>(ownsData, cdkRaw, std::move(dispose));
  }
  IInterfacedDeQueuePtr NewInterfaceDeQueue() override {
    return Create<TThreadsafeDeQueue<IInterfacePtr>>(true, cdkInterface);
  }
  IInterfacedQueuePtr NewInterfaceQueue() override {
    return Create<TThreadSafeQueue<IInterfacePtr>>(true, cdkInterface);
  }
};

}  // namespace

IStructureFactoryPtr GetStructureFactory() {
  return TkxInterfacedObject::Create<TStructureFactory>();
}

}  // namespace kx
