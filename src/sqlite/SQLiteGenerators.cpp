#include "sqlite/SQLiteGenerators.h"

#include <limits>

#include "core/object/CreationLock.h"
#include "framework/Frame.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "sqlite/SQLite.h"
#include "sqlite/SQLiteSettings.h"

namespace kx {

namespace {

int64_t InitialValue(std::string_view name) {
  if (name == "RESERVEDID") return 99999;
  if (name == "UNIQUEID") return 100000;
  return 1;
}

std::string WithDelimiter(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

TSQLitegenerator::TSQLitegenerator(const std::string& mainFolder)
    : FFileName(WithDelimiter(mainFolder) + "DB/Generators.db") {
  ForceDirectories(ExtractFilePath(FFileName));
  FDatabase =
      std::make_unique<TSQLiteDatabase>(FFileName, TSQLiteOpenMode::ReadWriteCreate, BusyTimeoutMs);
  FDatabase->Execute("PRAGMA synchronous=FULL;");
  FDatabase->Execute(
      "CREATE TABLE IF NOT EXISTS Generators(GeneratorName TEXT PRIMARY KEY,GeneratorValue "
      "INTEGER);");
}

TSQLitegenerator::~TSQLitegenerator() = default;

int32_t TSQLitegenerator::NextValue(const std::string& name, int32_t increment) {
  std::lock_guard lock(FLock);
  TSQLiteTransaction transaction(*FDatabase, TSQLiteTransactionKind::Immediate);
  TSQLiteStatement& select =
      FDatabase->Cached("SELECT GeneratorValue FROM Generators WHERE GeneratorName = ?;");
  select.Bind(1, std::string_view(name));
  int64_t value;
  // The row's presence, not its value, tells whether the sequence exists: a
  // stored -1 is an ordinary value.
  if (select.Step()) {
    value = select.ColumnInt64(0) + increment;
    select.Reset(true);
    TSQLiteStatement& update =
        FDatabase->Cached("UPDATE Generators SET GeneratorValue = ? WHERE GeneratorName = ?;");
    update.Bind(1, value).Bind(2, std::string_view(name)).Execute();
  } else {
    select.Reset(true);
    value = InitialValue(name);
    TSQLiteStatement& insert =
        FDatabase->Cached("INSERT INTO Generators (GeneratorName, GeneratorValue) VALUES (?, ?);");
    insert.Bind(1, std::string_view(name)).Bind(2, value).Execute();
  }
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
    throw EDISQLite3Error(Format("Sequence \"%s\" has run past the 32-bit range.", {name}));
  transaction.Commit();
  return static_cast<int32_t>(value);
}

namespace {

TkxCreationLock GeneratorLock;
ISQLiteGeneratorPtr Generator;

}  // namespace

ISQLiteGeneratorPtr GetSQLiteGenerator() {
  TkxCreationLockGuard guard(GeneratorLock);
  if (!Generator) Generator = std::make_shared<TSQLitegenerator>(GetFramework()->MainDirectory());
  return Generator;
}

int32_t NewDataRepositoryKey() {
  return GetSQLiteGenerator()->NextValue(settings::MasterServer() ? "UNIQUEID" : "LOCALID", 1);
}

}  // namespace kx
