// Named integer sequences kept in "DB/Generators.db" below the main folder, so
// that keys stay unique across restarts and across processes sharing the file.
//
// Thread safety: NextValue is serialised by the generator's own lock; other
// processes are serialised by the immediate transaction (waiting up to the
// busy time-out). The file is written with synchronous=FULL so that a key
// handed out survives a power loss and is never issued twice.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class TSQLiteDatabase;

class ISQLiteGenerator : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{9255B7C6-5056-49B3-9F7C-E53B5ADD6D27}");
  // The next value of the named sequence (names compare case-sensitively). A
  // new sequence answers its initial value: "RESERVEDID" 99999, "UNIQUEID"
  // 100000, any other 1; later calls add the increment.
  virtual int32_t NextValue(const std::string& name, int32_t increment) = 0;
};
using ISQLiteGeneratorPtr = std::shared_ptr<ISQLiteGenerator>;

class TSQLitegenerator : public virtual ISQLiteGenerator {
 public:
  static constexpr int BusyTimeoutMs = 30000;
  // mainFolder: with or without a trailing '/'; "DB" is made below it.
  explicit TSQLitegenerator(const std::string& mainFolder);
  ~TSQLitegenerator() override;
  int32_t NextValue(const std::string& name, int32_t increment) override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
  std::unique_ptr<TSQLiteDatabase> FDatabase;
  std::mutex FLock;
};

// The process-wide generator on the running framework's main folder, made on
// first use. A failure to open leaves none behind, so the next call retries.
ISQLiteGeneratorPtr GetSQLiteGenerator();

// The key of a new data repository row: "UNIQUEID" on the master server,
// "LOCALID" elsewhere.
int32_t NewDataRepositoryKey();

}  // namespace kx
