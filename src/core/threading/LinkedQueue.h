// A blocking linked queue: producers Add items, consumers Get them in arrival
// order, waiting with a time-out and an optional abort object. Removed nodes are
// kept for reuse, so a list that goes up and down stops allocating once it has
// reached its largest size. Items are held as they are: the list never takes
// references of its own beyond copying T.
//
// Thread safety: Add, RemoveMatching, Count and the removal step of Get run under
// the list's lock; only the initial waits happen outside it. Any number of
// producers and consumers may use one list. The event is manual-reset, set while
// the list holds items; a consumer that wakes to find the list already emptied by
// another consumer waits again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

#include "core/threading/SyncObjs.h"

namespace kx {

template <class T>
class TMclLinkedList {
 public:
  TMclLinkedList() : FEvent(true, false) {}
  TMclLinkedList(const TMclLinkedList&) = delete;
  TMclLinkedList& operator=(const TMclLinkedList&) = delete;

  // Appends at the tail; always true.
  bool Add(T item) {
    std::lock_guard guard(FLock);
    if (FFree.empty()) {
      FItems.push_back(std::move(item));
    } else {
      FItems.splice(FItems.end(), FFree, FFree.begin());
      FItems.back() = std::move(item);
    }
    ++FCount;
    FEvent.SetEvent();
    return true;
  }

  // Takes the head item, waiting up to timeOut ms (INFINITE for ever) for one.
  // With an abort object, waits on (abort object, list) and gives up when the
  // abort object fires, also while items are queued. False on time-out, abort or
  // a failed wait.
  [[nodiscard]] bool Get(T& item, uint32_t timeOut,
                         const TMclWaitableObject* abortObject = nullptr) {
    using TClock = std::chrono::steady_clock;
    const auto deadline =
        TClock::now() + std::chrono::milliseconds(timeOut == INFINITE ? 0 : timeOut);
    uint32_t remaining = timeOut;
    for (;;) {
      if (abortObject) {
        const THandle pair[2] = {abortObject->Handle(), FEvent.Handle()};
        if (WaitForMultipleObjects(2, pair, false, remaining) != WAIT_OBJECT_0 + 1) return false;
      } else if (FEvent.WaitFor(remaining) != WAIT_OBJECT_0) {
        return false;
      }
      {
        std::lock_guard guard(FLock);
        // Another consumer may have taken the item the event announced.
        if (!FItems.empty()) {
          item = std::move(FItems.front());
          FItems.front() = T{};
          FFree.splice(FFree.end(), FItems, FItems.begin());
          if (--FCount == 0) FEvent.ResetEvent();
          return true;
        }
      }
      if (timeOut != INFINITE) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0) return false;
        remaining = static_cast<uint32_t>(left);
      }
    }
  }

  // Removes the first item for which match(value, item) is true and answers it.
  // False at once when the list is empty.
  [[nodiscard]] bool RemoveMatching(
      const T& value, T& item, const std::function<bool(const T& value, const T& item)>& match) {
    if (FEvent.WaitFor(0) != WAIT_OBJECT_0) return false;
    std::lock_guard guard(FLock);
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
      if (!match(value, *it)) continue;
      item = std::move(*it);
      *it = T{};
      FFree.splice(FFree.end(), FItems, it);
      if (--FCount == 0) FEvent.ResetEvent();
      return true;
    }
    return false;
  }

  int32_t Count() const {
    std::lock_guard guard(FLock);
    return FCount;
  }

  // Nodes made so far, in use and spare.
  size_t NodeCount() const {
    std::lock_guard guard(FLock);
    return FItems.size() + FFree.size();
  }

 private:
  mutable std::mutex FLock;
  std::list<T> FItems;  // in arrival order
  std::list<T> FFree;   // spare nodes: removed ones go to the tail, new items take the head
  int32_t FCount = 0;
  TMclEvent FEvent;
};

template <class T>
class TMclQueue {
 public:
  bool Put(T item) { return FList.Add(std::move(item)); }
  [[nodiscard]] bool Get(T& item, uint32_t timeOut,
                         const TMclWaitableObject* abortObject = nullptr) {
    return FList.Get(item, timeOut, abortObject);
  }
  int32_t Count() const { return FList.Count(); }

 private:
  TMclLinkedList<T> FList;
};

}  // namespace kx
