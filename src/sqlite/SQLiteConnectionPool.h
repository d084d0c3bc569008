// A pool of read connections to one SQLite file (at most Size, a caller waits
// up to the pool's time-out for a free one, then EHL7PoolOverflow), each
// opened on first use with the busy time-out, and the lease that hands one
// back when it goes.
//
// Thread safety: Lease may be called from any thread; a leased connection
// belongs to the leasing thread until the lease goes.
#pragma once

#include <memory>
#include <string>

namespace kx {

class TSemaphoreQueue;
class TSQLiteDatabase;
class TPooledItem;

class TSQLiteConnectionPool {
 public:
  static constexpr int Size = 10;
  static constexpr unsigned WaitMs = 3000;

  explicit TSQLiteConnectionPool(std::string fileName);
  ~TSQLiteConnectionPool();
  TSQLiteConnectionPool(const TSQLiteConnectionPool&) = delete;
  TSQLiteConnectionPool& operator=(const TSQLiteConnectionPool&) = delete;

  class TLease {
   public:
    TLease(TSQLiteConnectionPool& pool, TPooledItem* item);
    ~TLease();
    TLease(const TLease&) = delete;
    TLease& operator=(const TLease&) = delete;
    TSQLiteDatabase& Database();

   private:
    TSQLiteConnectionPool& FPool;
    TPooledItem* FItem;
  };

  TLease Lease() { return TLease(*this, Acquire()); }
  // Closes every connection; later leases raise the pool's shut-down error.
  void Shutdown();

 private:
  TPooledItem* Acquire();
  std::string FFileName;
  std::unique_ptr<TSemaphoreQueue> FQueue;
};

}  // namespace kx
