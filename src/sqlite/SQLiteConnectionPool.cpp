#include "sqlite/SQLiteConnectionPool.h"

#include "core/data/PoolManager.h"
#include "sqlite/SQLite.h"

namespace kx {

namespace {

class TSQLitePooledConnection : public TPooledItem {
 public:
  TSQLitePooledConnection(int32_t index, std::string fileName)
      : TPooledItem(index), FFileName(std::move(fileName)) {}
  TSQLiteDatabase& Database() {
    if (!FDatabase)
      FDatabase = std::make_unique<TSQLiteDatabase>(FFileName, TSQLiteOpenMode::ReadWrite);
    return *FDatabase;
  }

 private:
  std::string FFileName;
  std::unique_ptr<TSQLiteDatabase> FDatabase;
};

}  // namespace

TSQLiteConnectionPool::TSQLiteConnectionPool(std::string fileName)
    : FFileName(std::move(fileName)) {
  TPooledItemClass itemClass{
      "TSQLitePooledConnection", [name = FFileName](int32_t index) {
        return std::unique_ptr<TPooledItem>(std::make_unique<TSQLitePooledConnection>(index, name));
      }};
  FQueue = std::make_unique<TSemaphoreQueue>(std::move(itemClass), Size, WaitMs);
}

TSQLiteConnectionPool::~TSQLiteConnectionPool() = default;

TPooledItem* TSQLiteConnectionPool::Acquire() {
  return FQueue->Lock();
}

void TSQLiteConnectionPool::Shutdown() {
  FQueue->Shutdown();
}

TSQLiteConnectionPool::TLease::TLease(TSQLiteConnectionPool& pool, TPooledItem* item)
    : FPool(pool), FItem(item) {}

TSQLiteConnectionPool::TLease::~TLease() {
  FPool.FQueue->Unlock(FItem);
}

TSQLiteDatabase& TSQLiteConnectionPool::TLease::Database() {
  return static_cast<TSQLitePooledConnection*>(FItem)->Database();
}

}  // namespace kx
