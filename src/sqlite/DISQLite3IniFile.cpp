#include "sqlite/DISQLite3IniFile.h"

#include "core/data/PoolManager.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS Sections(SectionID INTEGER PRIMARY KEY,SectionName TEXT UNIQUE "
    "COLLATE NoCase);",
    "CREATE TABLE IF NOT EXISTS Keys(KeyID INTEGER PRIMARY KEY,SectionID INTEGER,KeyName TEXT "
    "COLLATE NoCase,KeyValue TEXT,UNIQUE(SectionID,KeyName));",
    "CREATE INDEX IF NOT EXISTS iKeySectionID ON Keys (SectionID);",
    "CREATE TRIGGER IF NOT EXISTS sd AFTER DELETE ON Sections BEGIN DELETE FROM Keys WHERE "
    "SectionID=old.SectionID;END;",
    "CREATE TRIGGER IF NOT EXISTS su AFTER UPDATE ON Sections BEGIN UPDATE Keys SET "
    "SectionID=new.SectionID WHERE SectionID=old.SectionID;END;",
    "CREATE TRIGGER IF NOT EXISTS k AFTER DELETE ON Keys WHEN NOT EXISTS (SELECT 0 FROM Keys "
    "WHERE SectionID=old.SectionID)BEGIN DELETE FROM Sections WHERE SectionID = "
    "OLD.SectionID;END;",
};

constexpr const char* SectionIDSql = "SELECT SectionID FROM Sections WHERE SectionName=?;";
constexpr const char* KeyIDSql = "SELECT KeyID FROM Keys WHERE SectionID=? AND KeyName=?;";
constexpr const char* AddSectionSql = "INSERT INTO Sections(SectionName)VALUES(?);";
constexpr const char* ReadValueSql =
    "SELECT KeyValue FROM Keys NATURAL JOIN Sections WHERE SectionName=? AND KeyName=?;";
constexpr const char* AddKeySql = "INSERT INTO Keys(SectionID,KeyName,KeyValue)VALUES(?,?,?);";
constexpr const char* ChangeKeySql = "UPDATE Keys SET KeyValue=? WHERE KeyID=?;";
constexpr const char* DeleteKeySql =
    "DELETE FROM Keys WHERE SectionID=(SELECT SectionID FROM Sections WHERE SectionName=?)AND "
    "KeyName =?";
constexpr const char* EraseSectionSql = "DELETE FROM Sections WHERE SectionName=?;";
constexpr const char* ListKeysSql =
    "SELECT KeyName FROM Keys NATURAL JOIN Sections WHERE SectionName=? ORDER BY KeyID;";
constexpr const char* ListSectionsSql = "SELECT SectionName FROM Sections ORDER BY SectionID;";
constexpr const char* ListValuesSql =
    "SELECT KeyName, KeyValue FROM Keys NATURAL JOIN Sections WHERE SectionName=? ORDER BY "
    "KeyID;";

// Runs one connection operation; an SQLite failure becomes the engine's error.
template <class Operation>
auto Guarded(Operation operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const ESQLiteError& e) {
    throw EDISQLite3IniFileDb("DISQLite3IniFileDb Error " + std::to_string(e.ExtendedCode()) +
                              ": " + e.Text());
  }
}

// The stored text as an integer; the default unless it is one.
int32_t IntegerOrDefault(const std::string& text, int32_t defaultValue) {
  int32_t value = 0;
  return TryStrToInt(Trim(text), value) ? value : defaultValue;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDISQLite3IniFileDb

TDISQLite3IniFileDb::TDISQLite3IniFileDb(const std::string& fileName) {
  Guarded([&] {
    FDb = std::make_unique<TSQLiteDatabase>(fileName, TSQLiteOpenMode::ReadWriteCreate,
                                            BusyTimeoutMs);
    // Deleted and overwritten values (an old password among them) are zeroed
    // in the file, not left in free pages. synchronous stays at SQLite's FULL:
    // a store must survive a power loss.
    FDb->Execute("PRAGMA secure_delete=ON;");
    for (const char* statement : SchemaStatements) FDb->Execute(statement);
    FDb->SetBusyTimeout(BusyTimeoutMs);
  });
}

TDISQLite3IniFileDb::~TDISQLite3IniFileDb() = default;

void TDISQLite3IniFileDb::Begin() {
  if (FDepth == 0) Guarded([&] { FDb->Begin(TSQLiteTransactionKind::Immediate); });
  ++FDepth;
}

void TDISQLite3IniFileDb::Commit() {
  if (FDepth == 0) return;
  if (FDepth == 1) Guarded([&] { FDb->Commit(); });
  --FDepth;
}

void TDISQLite3IniFileDb::Rollback() {
  FDepth = 0;
  Guarded([&] {
    while (FDb->TransactionDepth() > 0) FDb->Rollback();
  });
}

void TDISQLite3IniFileDb::Execute(const std::string& sql) {
  Guarded([&] { FDb->Execute(sql); });
}

int64_t TDISQLite3IniFileDb::SectionID(const std::string& section) {
  TSQLiteStatement& select = FDb->Cached(SectionIDSql);
  select.Bind(1, section);
  const int64_t id = select.Step() ? select.ColumnInt64(0) : -1;
  select.Reset();
  return id;
}

int64_t TDISQLite3IniFileDb::KeyID(int64_t sectionID, const std::string& key) {
  TSQLiteStatement& select = FDb->Cached(KeyIDSql);
  select.Bind(1, sectionID).Bind(2, key);
  const int64_t id = select.Step() ? select.ColumnInt64(0) : -1;
  select.Reset();
  return id;
}

std::string TDISQLite3IniFileDb::ReadString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue) {
  return Guarded([&] {
    TSQLiteStatement& select = FDb->Cached(ReadValueSql);
    select.Bind(1, section).Bind(2, key);
    std::string value = select.Step() ? select.ColumnText(0) : defaultValue;
    select.Reset();
    return value;
  });
}

int32_t TDISQLite3IniFileDb::ReadInteger(const std::string& section, const std::string& key,
                                         int32_t defaultValue) {
  return Guarded([&] {
    TSQLiteStatement& select = FDb->Cached(ReadValueSql);
    select.Bind(1, section).Bind(2, key);
    const int32_t value =
        select.Step() ? IntegerOrDefault(select.ColumnText(0), defaultValue) : defaultValue;
    select.Reset();
    return value;
  });
}

template <class Bind>
void TDISQLite3IniFileDb::Write(const std::string& section, const std::string& key,
                                Bind bindValue) {
  Guarded([&] {
    int64_t sectionID = SectionID(section);
    if (sectionID < 0) {
      TSQLiteStatement& add = FDb->Cached(AddSectionSql);
      add.Bind(1, section).Execute();
      sectionID = FDb->LastInsertRowId();
    }
    const int64_t keyID = KeyID(sectionID, key);
    if (keyID < 0) {
      TSQLiteStatement& add = FDb->Cached(AddKeySql);
      add.Bind(1, sectionID).Bind(2, key);
      bindValue(add, 3);
      add.Execute();
    } else {
      TSQLiteStatement& change = FDb->Cached(ChangeKeySql);
      bindValue(change, 1);
      change.Bind(2, keyID).Execute();
    }
  });
}

void TDISQLite3IniFileDb::WriteString(const std::string& section, const std::string& key,
                                      const std::string& value) {
  Write(section, key, [&](TSQLiteStatement& s, int index) { s.Bind(index, value); });
}

void TDISQLite3IniFileDb::WriteInteger(const std::string& section, const std::string& key,
                                       int32_t value) {
  Write(section, key, [&](TSQLiteStatement& s, int index) { s.Bind(index, value); });
}

void TDISQLite3IniFileDb::DeleteKey(const std::string& section, const std::string& key) {
  Guarded([&] { FDb->Cached(DeleteKeySql).Bind(1, section).Bind(2, key).Execute(); });
}

void TDISQLite3IniFileDb::EraseSection(const std::string& section) {
  Guarded([&] { FDb->Cached(EraseSectionSql).Bind(1, section).Execute(); });
}

void TDISQLite3IniFileDb::ReadSection(const std::string& section, TStrings& names) {
  names.Clear();
  Guarded([&] {
    TSQLiteStatement& select = FDb->Cached(ListKeysSql);
    select.Bind(1, section);
    while (select.Step()) names.Add(select.ColumnText(0));
  });
}

void TDISQLite3IniFileDb::ReadSections(TStrings& names) {
  names.Clear();
  Guarded([&] {
    TSQLiteStatement& select = FDb->Cached(ListSectionsSql);
    while (select.Step()) names.Add(select.ColumnText(0));
  });
}

void TDISQLite3IniFileDb::ReadSectionValues(const std::string& section, TStrings& lines) {
  lines.Clear();
  Guarded([&] {
    TSQLiteStatement& select = FDb->Cached(ListValuesSql);
    select.Bind(1, section);
    while (select.Step()) lines.Add(select.ColumnText(0) + "=" + select.ColumnText(1));
  });
}

bool TDISQLite3IniFileDb::SectionExists(const std::string& section) {
  return Guarded([&] { return SectionID(section) > 0; });
}

bool TDISQLite3IniFileDb::ValueExists(const std::string& section, const std::string& key) {
  return Guarded([&] { return KeyID(SectionID(section), key) > 0; });
}

// ---------------------------------------------------------------------------
// TkxCustomIniFile

bool TkxCustomIniFile::SectionExists(const std::string& section) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TkxCustomIniFile::ValueExists(const std::string& section, const std::string& ident) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

// ---------------------------------------------------------------------------
// TDISQLite3ThreadsafeIniFile

namespace {

// One pooled slot: its connection is opened on first use and kept.
class TSQLiteIniPooledItem : public TPooledItem {
 public:
  TSQLiteIniPooledItem(int32_t index, std::string fileName)
      : TPooledItem(index), FFileName(std::move(fileName)) {}
  TDISQLite3IniFileDb& Connection() {
    if (!FConnection) FConnection = std::make_unique<TDISQLite3IniFileDb>(FFileName);
    return *FConnection;
  }

 private:
  std::string FFileName;
  std::unique_ptr<TDISQLite3IniFileDb> FConnection;
};

// A slot taken from the pool for one operation, given back on every path.
class TPooledSlot {
 public:
  TPooledSlot(TSemaphoreQueue& pool, bool forWrite)
      : FPool(pool),
        FForWrite(forWrite),
        FItem(static_cast<TSQLiteIniPooledItem*>(forWrite ? pool.LockForWrite() : pool.Lock())) {}
  ~TPooledSlot() {
    try {
      if (FForWrite)
        FPool.UnlockWrite(FItem);
      else
        FPool.Unlock(FItem);
    } catch (...) {
      // Giving a slot back fails only once the pool is shut down.
    }
  }
  TPooledSlot(const TPooledSlot&) = delete;
  TPooledSlot& operator=(const TPooledSlot&) = delete;
  TDISQLite3IniFileDb& Connection() { return FItem->Connection(); }

 private:
  TSemaphoreQueue& FPool;
  bool FForWrite;
  TSQLiteIniPooledItem* FItem;
};

}  // namespace

std::string TDISQLite3ThreadsafeIniFile::WriteLockName(const std::string& fileName) {
  std::string name = "OV_MUTEX_";
  for (char c : fileName) {
    if (static_cast<unsigned char>(c) < 32) continue;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) continue;
    name += c;
  }
  return name;
}

TDISQLite3ThreadsafeIniFile::TDISQLite3ThreadsafeIniFile(const std::string& fileName)
    : TkxCustomIniFile(fileName) {
  Assert(!fileName.empty(), "Assertion failure", __FILE__, __LINE__);
  TPooledItemClass itemClass{"TSQLiteIniPooledItem", [fileName](int32_t index) {
                               return std::make_unique<TSQLiteIniPooledItem>(index, fileName);
                             }};
  FPool = std::make_unique<TSemaphoreQueue>(std::move(itemClass), MaxConnections, ConnectionWaitMs,
                                            WriteLockName(fileName));
  // The first connection makes the file (0600) and its schema, so that a
  // store exists once its engine does; the pool keeps it for later use.
  TPooledSlot(*FPool, false).Connection();
}

TDISQLite3ThreadsafeIniFile::~TDISQLite3ThreadsafeIniFile() = default;

template <class Operation>
auto TDISQLite3ThreadsafeIniFile::Read(Operation operation) {
  TPooledSlot slot(*FPool, false);
  return operation(slot.Connection());
}

template <class Operation>
void TDISQLite3ThreadsafeIniFile::Write(Operation operation) {
  TPooledSlot slot(*FPool, true);
  TDISQLite3IniFileDb& connection = slot.Connection();
  connection.Begin();
  try {
    operation(connection);
    connection.Commit();
  } catch (...) {
    try {
      connection.Rollback();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
}

std::string TDISQLite3ThreadsafeIniFile::ReadString(const std::string& section,
                                                    const std::string& ident,
                                                    const std::string& defaultValue) {
  return Read([&](TDISQLite3IniFileDb& db) { return db.ReadString(section, ident, defaultValue); });
}

void TDISQLite3ThreadsafeIniFile::WriteString(const std::string& section, const std::string& ident,
                                              const std::string& value) {
  Write([&](TDISQLite3IniFileDb& db) { db.WriteString(section, ident, value); });
}

int32_t TDISQLite3ThreadsafeIniFile::ReadInteger(const std::string& section,
                                                 const std::string& ident, int32_t defaultValue) {
  return Read(
      [&](TDISQLite3IniFileDb& db) { return db.ReadInteger(section, ident, defaultValue); });
}

void TDISQLite3ThreadsafeIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                               int32_t value) {
  Write([&](TDISQLite3IniFileDb& db) { db.WriteInteger(section, ident, value); });
}

void TDISQLite3ThreadsafeIniFile::WriteSectionValues(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) {
  Write([&](TDISQLite3IniFileDb& db) {
    for (const auto& [ident, value] : values) db.WriteString(section, ident, value);
  });
}

void TDISQLite3ThreadsafeIniFile::ReadSection(const std::string& section, TStrings& strings) {
  Read([&](TDISQLite3IniFileDb& db) { db.ReadSection(section, strings); });
}

void TDISQLite3ThreadsafeIniFile::ReadSections(TStrings& strings) {
  Read([&](TDISQLite3IniFileDb& db) { db.ReadSections(strings); });
}

void TDISQLite3ThreadsafeIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
  Read([&](TDISQLite3IniFileDb& db) { db.ReadSectionValues(section, strings); });
}

void TDISQLite3ThreadsafeIniFile::EraseSection(const std::string& section) {
  Write([&](TDISQLite3IniFileDb& db) { db.EraseSection(section); });
}

void TDISQLite3ThreadsafeIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Write([&](TDISQLite3IniFileDb& db) { db.DeleteKey(section, ident); });
}

bool TDISQLite3ThreadsafeIniFile::SectionExists(const std::string& section) {
  return Read([&](TDISQLite3IniFileDb& db) { return db.SectionExists(section); });
}

bool TDISQLite3ThreadsafeIniFile::ValueExists(const std::string& section,
                                              const std::string& ident) {
  return Read([&](TDISQLite3IniFileDb& db) { return db.ValueExists(section, ident); });
}

// ---------------------------------------------------------------------------
// TDISQLite3MemIniFile

TDISQLite3MemIniFile::TDISQLite3MemIniFile(const std::string& fileName) : TCustomIniFile(fileName) {
  Assert(!fileName.empty(), "No filename for sqlite ini store", __FILE__, __LINE__);
  FDb = std::make_unique<TDISQLite3IniFileDb>(fileName);
  FMemory = std::make_unique<TMemIniFile>(std::string{});
  TStringList sections;
  FDb->ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    TStringList keys;
    FDb->ReadSection(sections[s], keys);
    for (int k = 0; k < keys.Count(); ++k)
      FMemory->WriteString(sections[s], keys[k], FDb->ReadString(sections[s], keys[k], ""));
  }
}

TDISQLite3MemIniFile::~TDISQLite3MemIniFile() = default;

std::string TDISQLite3MemIniFile::ReadString(const std::string& section, const std::string& ident,
                                             const std::string& defaultValue) {
  return FMemory->ReadString(section, ident, defaultValue);
}

void TDISQLite3MemIniFile::WriteString(const std::string& section, const std::string& ident,
                                       const std::string& value) {
  FDb->WriteString(section, ident, value);
  FMemory->WriteString(section, ident, value);
}

int32_t TDISQLite3MemIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                          int32_t defaultValue) {
  return IntegerOrDefault(FMemory->ReadString(section, ident, ""), defaultValue);
}

void TDISQLite3MemIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                        int32_t value) {
  FDb->WriteInteger(section, ident, value);
  FMemory->WriteString(section, ident, IntToStr(value));
}

void TDISQLite3MemIniFile::ReadSection(const std::string& section, TStrings& strings) {
  FMemory->ReadSection(section, strings);
}

void TDISQLite3MemIniFile::ReadSections(TStrings& strings) {
  FMemory->ReadSections(strings);
}

void TDISQLite3MemIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
  FMemory->ReadSectionValues(section, strings);
}

void TDISQLite3MemIniFile::EraseSection(const std::string& section) {
  FDb->EraseSection(section);
  FMemory->EraseSection(section);
}

void TDISQLite3MemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  FDb->DeleteKey(section, ident);
  FMemory->DeleteKey(section, ident);
  // As in the file, a section goes with its last key.
  TStringList keys;
  FMemory->ReadSection(section, keys);
  if (keys.Count() == 0) FMemory->EraseSection(section);
}

// ---------------------------------------------------------------------------
// TDISQLite3IniFile

TDISQLite3IniFile::TDISQLite3IniFile(const std::string& fileName)
    : TCustomIniFile(fileName), FDb(fileName) {}

TDISQLite3IniFile::~TDISQLite3IniFile() = default;

std::string TDISQLite3IniFile::ReadString(const std::string& section, const std::string& ident,
                                          const std::string& defaultValue) {
  return FDb.ReadString(section, ident, defaultValue);
}

void TDISQLite3IniFile::WriteString(const std::string& section, const std::string& ident,
                                    const std::string& value) {
  FDb.WriteString(section, ident, value);
}

int32_t TDISQLite3IniFile::ReadInteger(const std::string& section, const std::string& ident,
                                       int32_t defaultValue) {
  return FDb.ReadInteger(section, ident, defaultValue);
}

void TDISQLite3IniFile::WriteInteger(const std::string& section, const std::string& ident,
                                     int32_t value) {
  FDb.WriteInteger(section, ident, value);
}

void TDISQLite3IniFile::ReadSection(const std::string& section, TStrings& strings) {
  FDb.ReadSection(section, strings);
}

void TDISQLite3IniFile::ReadSections(TStrings& strings) {
  FDb.ReadSections(strings);
}

void TDISQLite3IniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
  FDb.ReadSectionValues(section, strings);
}

void TDISQLite3IniFile::EraseSection(const std::string& section) {
  FDb.EraseSection(section);
}

void TDISQLite3IniFile::DeleteKey(const std::string& section, const std::string& ident) {
  FDb.DeleteKey(section, ident);
}

bool TDISQLite3IniFile::SectionExists(const std::string& section) {
  return FDb.SectionExists(section);
}

bool TDISQLite3IniFile::ValueExists(const std::string& section, const std::string& ident) {
  return FDb.ValueExists(section, ident);
}

void TDISQLite3IniFile::CopyFrom(TMemIniFile& source) {
  FDb.Begin();
  try {
    TStringList sections;
    source.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
      TStringList lines;
      source.ReadSectionValues(sections[s], lines);
      for (int i = 0; i < lines.Count(); ++i)
        FDb.WriteString(sections[s], lines.Names(i), lines.ValueFromIndex(i));
    }
    FDb.Commit();
  } catch (...) {
    FDb.Rollback();
    throw;
  }
}

}  // namespace kx
