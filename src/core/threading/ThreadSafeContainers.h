// Containers safe for several threads, with blocking reads: a consumer waits,
// with a time-out and an optional abort object, until the container holds an
// item. Queues (plain, double-ended, priority) and doubly linked lists (plain and
// sorted, with iterators), created through the structure factory and used
// through interfaces. The hand-over point between producer threads and a
// consumer thread throughout the system is the queue of interfaces
// (IInterfacedQueue, NewInterfaceQueue).
//
// Items are of three kinds: raw pointers (kind 0, disposed of by the creator's
// dispose routine when owned), objects (kind 1, freed when owned) and interfaces
// (kind 2, one counted reference per item).
//
// Thread safety: every operation that touches the items runs under the
// container's critical section; the blocking wait runs outside it. The event is
// manual-reset and set exactly while the container holds items; consumers that
// wake to find it empty wait again. An iterator holds the list's lock for its
// whole life: other threads block on every locked operation until it is
// finished, and its owner must finish it before waiting on anything else.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "core/threading/SyncObjs.h"

namespace kx {

class EQueueError : public Exception {
  using Exception::Exception;
};
class EIteratorError : public Exception {
  using Exception::Exception;
};

// How owned items are disposed of.
enum TContainerDataKind : int { cdkRaw = 0, cdkObject = 1, cdkInterface = 2 };

template <class T>
using TContainerCompare = std::function<int(const T& a, const T& b)>;
using TDisposeProc = std::function<void(void* item)>;

// The wrapped container of a thread-safe container: its items, and the compare
// routine that orders a priority queue or a sorted list and matches FindRemove.
template <class T>
class TkxDList : public TObject {
 public:
  void SetCompare(TContainerCompare<T> compare) { FCompare = std::move(compare); }
  const TContainerCompare<T>& Compare() const { return FCompare; }
  bool IsSorted() const { return FSorted; }
  void SetSorted(bool sorted) { FSorted = sorted; }
  std::list<T>& Items() { return FItems; }

 private:
  std::list<T> FItems;
  TContainerCompare<T> FCompare;
  bool FSorted = false;
};

class IThreadSafeContainer : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{01B9B482-2BE0-4431-B26D-4085F3B65B50}");
  // The wrapped container (a TkxDList<T>), so that its owner can set its compare routine.
  virtual TObject& Container() = 0;
};

// ---------------------------------------------------------------------------
// Queue interfaces

template <class T>
class IThreadSafeQueueT : public virtual IInterface {
 public:
  virtual void Clear() = 0;
  virtual bool IsEmpty() = 0;
  // The first item; the item stays queued (an interface item: the caller gets its own reference).
  [[nodiscard]] virtual bool Examine(T& item, uint32_t timeOut,
                                     const TMclWaitableObject* abortObject = nullptr) = 0;
  // Removes the first item; the queue's reference passes to the caller.
  [[nodiscard]] virtual bool Pop(T& item, uint32_t timeOut,
                                 const TMclWaitableObject* abortObject = nullptr) = 0;
  // False for an empty interface item.
  virtual bool Append(const T& item) = 0;
  virtual int32_t Count() = 0;
};

template <class T>
class IThreadSafeDeQueueT : public virtual IThreadSafeQueueT<T> {
 public:
  // Puts the item at the head.
  virtual bool PushFront(const T& item) = 0;
};

class IThreadSafeQueue : public virtual IThreadSafeQueueT<void*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{460B2823-5E1F-4E7E-9194-1D5C462E73B0}");
};
class IThreadSafeDeQueue : public virtual IThreadSafeQueue,
                           public virtual IThreadSafeDeQueueT<void*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E9F009E8-79F7-40B7-94EB-39957C5EA8AF}");
};
class IInterfacedQueue : public virtual IThreadSafeQueueT<IInterfacePtr> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B7976418-080A-48C2-A960-128E64E61B92}");
};
class IInterfacedDeQueue : public virtual IInterfacedQueue,
                           public virtual IThreadSafeDeQueueT<IInterfacePtr> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CE3D445C-7D15-4F05-9A26-241A6B89E161}");
  bool Push(const IInterfacePtr& item) { return PushFront(item); }
};
using IThreadSafeQueuePtr = std::shared_ptr<IThreadSafeQueue>;
using IInterfacedQueuePtr = std::shared_ptr<IInterfacedQueue>;
using IInterfacedDeQueuePtr = std::shared_ptr<IInterfacedDeQueue>;

// ---------------------------------------------------------------------------
// List and iterator interfaces

template <class T>
class IThreadSafeListIteratorT : public virtual IInterface {
 public:
  virtual void First() = 0;
  virtual void Next() = 0;
  // (EOF is a C macro.)
  virtual bool Eof() = 0;
  virtual T Current() = 0;
  // Removes the current item and moves on.
  virtual void Delete() = 0;
  // Relative to the current item in the direction of iteration.
  virtual void InsertBefore(const T& item) = 0;
  virtual void InsertAfter(const T& item) = 0;
  // Leaves the list's lock; also done when the iterator is released.
  virtual void Finish() = 0;
};

class IThreadSafeListIterator : public virtual IThreadSafeListIteratorT<void*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C66AFBC4-81C8-4C17-B5A9-6229D7B64165}");
};
class IThreadSafeObjectListIterator : public virtual IThreadSafeListIteratorT<TObject*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{599FFA01-D28F-4F4A-841E-7649E0C91798}");
};
class IThreadSafeInterfaceListIterator : public virtual IThreadSafeListIteratorT<IInterfacePtr> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{291D0528-B128-4982-BB9B-F636792AACF7}");
};

template <class T>
class IThreadSafeListT : public virtual IInterface {
 public:
  virtual int32_t Count() = 0;
  virtual void Clear() = 0;
  virtual bool IsEmpty() = 0;
  // Takes the list's lock until the iterator is finished.
  virtual std::shared_ptr<IThreadSafeListIteratorT<T>> Iterator(bool backwards = false) = 0;
  [[nodiscard]] virtual bool Examine(T& item, uint32_t timeOut,
                                     const TMclWaitableObject* abortObject = nullptr) = 0;
  [[nodiscard]] virtual bool Pop(T& item, uint32_t timeOut,
                                 const TMclWaitableObject* abortObject = nullptr) = 0;
  // Removes the first item equal to item under the compare routine; false at once when empty.
  [[nodiscard]] virtual bool FindRemove(const T& item, T& found) = 0;
  // Unsorted lists only.
  virtual void Prepend(const T& item) = 0;
  virtual void Append(const T& item) = 0;
  // Sorted lists only: after every item that compares equal.
  virtual void InsertSorted(const T& item) = 0;
};

class IThreadSafeList : public virtual IThreadSafeListT<void*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D19AF48C-1C56-4BBF-B41C-1EEE622AD788}");
};
class IThreadSafeObjectList : public virtual IThreadSafeListT<TObject*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{154F2C52-CA5F-4097-9D39-2EFB84DB522B}");
};
class IThreadSafeInterfaceList : public virtual IThreadSafeListT<IInterfacePtr> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C3826455-DED2-4867-90AB-0A4A72A7AC5E}");
};
class ISortedThreadSafeList : public virtual IThreadSafeListT<void*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{9FA04478-552C-49AA-98D4-D772B81EDCB2}");
};
class ISortedThreadSafeObjectList : public virtual IThreadSafeListT<TObject*> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F38947BD-6DB7-4E2F-90D9-DC32E84D270C}");
};
class ISortedThreadSafeInterfaceList : public virtual IThreadSafeListT<IInterfacePtr> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1F9E87E6-806C-4653-A64B-461FD76F4424}");
};

// The named interfaces of each item type.
template <class T>
struct TContainerInterfaces;
template <>
struct TContainerInterfaces<void*> {
  using Queue = IThreadSafeQueue;
  using DeQueue = IThreadSafeDeQueue;
  using List = IThreadSafeList;
  using SortedList = ISortedThreadSafeList;
  using Iterator = IThreadSafeListIterator;
};
template <>
struct TContainerInterfaces<TObject*> {
  using List = IThreadSafeObjectList;
  using SortedList = ISortedThreadSafeObjectList;
  using Iterator = IThreadSafeObjectListIterator;
};
template <>
struct TContainerInterfaces<IInterfacePtr> {
  using Queue = IInterfacedQueue;
  using DeQueue = IInterfacedDeQueue;
  using List = IThreadSafeInterfaceList;
  using SortedList = ISortedThreadSafeInterfaceList;
  using Iterator = IThreadSafeInterfaceListIterator;
};

// ---------------------------------------------------------------------------
// The factory

class IStructureFactory : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5931FFB8-B3C5-440B-90C2-7BA01382BE0A}");
  virtual std::shared_ptr<IThreadSafeList> NewList(bool ownsData, TDisposeProc dispose) = 0;
  virtual std::shared_ptr<IThreadSafeObjectList> NewObjectList(bool ownsData) = 0;
  virtual std::shared_ptr<IThreadSafeInterfaceList> NewInterfaceList() = 0;
  virtual std::shared_ptr<ISortedThreadSafeList> NewSortedList(TContainerCompare<void*> compare,
                                                               bool ownsData,
                                                               TDisposeProc dispose) = 0;
  virtual std::shared_ptr<ISortedThreadSafeInterfaceList> NewSortedInterfaceList(
      TContainerCompare<IInterfacePtr> compare) = 0;
  virtual std::shared_ptr<ISortedThreadSafeObjectList> NewSortedObjectList(
      TContainerCompare<TObject*> compare, bool ownsData) = 0;
  virtual IThreadSafeQueuePtr NewQueue(bool ownsData, TDisposeProc dispose) = 0;
  virtual IThreadSafeQueuePtr NewPriorityQueue(bool ownsData, TDisposeProc dispose) = 0;
  virtual IInterfacedDeQueuePtr NewInterfaceDeQueue() = 0;
  virtual IInterfacedQueuePtr NewInterfaceQueue() = 0;
};
using IStructureFactoryPtr = std::shared_ptr<IStructureFactory>;

// A new factory.
IStructureFactoryPtr GetStructureFactory();

// ---------------------------------------------------------------------------
// The container classes

// Shared state and rules of every container over items of type T
// (void* for kinds 0 and 1 of raw lists, TObject* for object lists, IInterfacePtr).
template <class T>
class TThreadSafeContainer : public TkxInterfacedObject, public IThreadSafeContainer {
 public:
  // kind: 0 raw (dispose routine), 1 objects (freed), 2 interfaces; any other
  // raises "Unknown Data type".
  TThreadSafeContainer(bool ownsData, int kind, TDisposeProc dispose = nullptr);
  ~TThreadSafeContainer() override;

  TObject& Container() override { return FContainer; }
  TkxDList<T>& List() { return FContainer; }

 protected:
  // The blocking read of Examine and Pop.
  bool Read(T& item, uint32_t timeOut, const TMclWaitableObject* abortObject, bool remove);
  // Under the lock: inserts and sets the event.
  void InsertAt(typename std::list<T>::iterator position, const T& item);
  void InsertSortedLocked(const T& item);
  // Under the lock: empties, disposing of owned items, and resets the event.
  void ClearLocked();
  void Dispose(T& item);
  bool IsEmptyLocked() { return FContainer.Items().empty(); }

  TMclCriticalSection FLock;
  TMclEvent FEvent;
  bool FOwnsData;
  int FKind;
  TDisposeProc FDispose;
  TkxDList<T> FContainer;
};

template <class T>
class TThreadSafeQueue : public TThreadSafeContainer<T>,
                         public virtual TContainerInterfaces<T>::Queue {
 public:
  TThreadSafeQueue(bool ownsData, int kind, TDisposeProc dispose = nullptr);
  // A copy of source through duplicate (each copied item is duplicate(item)).
  TThreadSafeQueue(TThreadSafeQueue& source, const std::function<T(const T&)>& duplicate,
                   bool ownsData, int kind, TDisposeProc dispose = nullptr);
  void Clear() override;
  bool IsEmpty() override;
  bool Examine(T& item, uint32_t timeOut, const TMclWaitableObject* abortObject = nullptr) override;
  bool Pop(T& item, uint32_t timeOut, const TMclWaitableObject* abortObject = nullptr) override;
  bool Append(const T& item) override;
  int32_t Count() override;
};

template <class T>
class TThreadsafeDeQueue : public TThreadSafeQueue<T>,
                           public virtual TContainerInterfaces<T>::DeQueue {
 public:
  using TThreadSafeQueue<T>::TThreadSafeQueue;
  bool PushFront(const T& item) override;
};

// Append inserts by the compare routine (after equal items); Examine and Pop
// take the first item in that order, the one that compares lowest.
template <class T>
class TThreadSafePriorityQueue : public TThreadSafeQueue<T> {
 public:
  TThreadSafePriorityQueue(bool ownsData, int kind, TDisposeProc dispose = nullptr);
  bool Append(const T& item) override;
};

template <class T>
class TThreadSafeListIterator;

template <class T>
class TThreadSafeLinkedList : public TThreadSafeContainer<T>,
                              public virtual TContainerInterfaces<T>::List,
                              public virtual TContainerInterfaces<T>::SortedList {
 public:
  TThreadSafeLinkedList(bool ownsData, int kind, TDisposeProc dispose = nullptr,
                        bool sorted = false, TContainerCompare<T> compare = nullptr);
  // Marks every live iterator invalid.
  ~TThreadSafeLinkedList() override;

  int32_t Count() override;
  void Clear() override;
  bool IsEmpty() override;
  std::shared_ptr<IThreadSafeListIteratorT<T>> Iterator(bool backwards = false) override;
  bool Examine(T& item, uint32_t timeOut, const TMclWaitableObject* abortObject = nullptr) override;
  bool Pop(T& item, uint32_t timeOut, const TMclWaitableObject* abortObject = nullptr) override;
  bool FindRemove(const T& item, T& found) override;
  void Prepend(const T& item) override;
  void Append(const T& item) override;
  void InsertSorted(const T& item) override;

 private:
  friend class TThreadSafeListIterator<T>;
  void CheckUnsorted();
  std::vector<TThreadSafeListIterator<T>*> FIterators;
};

}  // namespace kx
