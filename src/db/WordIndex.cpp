#include "db/WordIndex.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include "core/digests/Base64.h"
#include "core/object/InterfacedObject.h"
#include "db/DBInterface.h"
#include "db/DatabaseGate.h"
#include "db/DbLog.h"

#include "db/DbAccounts.h"
#include "db/DbSettings.h"
#include "db/FBClient.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr int WordSize = 25;
constexpr int LikeSize = 25;
constexpr int CharSize = 32;

bool RelationExists(TUIBDataBase& database, const std::string& sql, const std::string& name) {
  TUIBValue value;
  value.Kind = TUIBValue::TKind::Text;
  value.Text = UpperCase(name);
  return QueryScalar(database, sql, {value}).value_or(0) > 0;
}

void Run(TUIBDataBase& database, const std::string& sql) {
  TUIBTransaction transaction;
  transaction.SetDataBase(&database);
  transaction.StartTransaction();
  database.ExecuteImmediate(transaction, sql);
  transaction.Commit();
}

}  // namespace

TkxVuridovExpressionEngine::TkxVuridovExpressionEngine(const std::string& text,
                                                       bool allowOverride) {
  const std::string source = LowerCase(Trim(text));
  if (allowOverride && source.rfind("override", 0) == 0) {
    FExpression = source.size() > 9 ? source.substr(9) : std::string();
    return;
  }
  std::string kept;
  for (const char c : source)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') kept += c;
  size_t start = 0;
  while (start < kept.size()) {
    size_t end = kept.find(' ', start);
    if (end == std::string::npos) end = kept.size();
    const std::string word = kept.substr(start, end - start);
    start = end + 1;
    if (word.empty() || word == "like" || word == "and" || word == "or" || word == "not" ||
        word == "near")
      continue;
    if (!FExpression.empty()) FExpression += " and ";
    FExpression += "(" + word + " or " + word + "*)";
  }
}

bool AcceptIndexWord(const std::string& table, const std::string& word) {
  if (!SameText(table, "HL7OBX")) return true;
  return word.size() != WordSize &&
         !(word.size() > 0 && std::isdigit(static_cast<unsigned char>(word[0]))) &&
         word.find("AAA") == std::string::npos;
}

bool KeepsDeletedRows(const std::string& table) {
  const std::string upper = UpperCase(table);
  return upper.rfind("SM_", 0) == 0 || upper.rfind("MIMS_", 0) == 0;
}

void EnsureWordIndexObjects(TUIBDataBase& database, const std::string& table, bool filtered) {
  const std::string view = table + "_CURRENT";
  const std::string words = table + "IDX";
  const std::string application = DatabaseAccountName(TDatabaseAccount::Application);
  const bool viewExists = RelationExists(
      database, "Select Count(1) From RDB$View_Relations Where RDB$View_Name = ?", view);
  const bool wordsExist = RelationExists(
      database, "Select Count(1) From RDB$Relations Where RDB$Relation_Name = ?", words);
  if (!viewExists) {
    Run(database, "Create View " + view + " As Select * From " + table +
                      (filtered ? " Where Delete_Date Is Null" : ""));
    Run(database, "GRANT ALL ON " + view + " TO " + application);
  }
  if (!wordsExist) {
    Run(database, "CREATE TABLE " + words + " (rbWord VARCHAR(" + std::to_string(WordSize) +
                      "), rbCount INTEGER, rbLike VARCHAR(" + std::to_string(LikeSize) +
                      "), rbSize INTEGER, rbChar VARCHAR(" + std::to_string(CharSize) +
                      ") CHARACTER SET NONE, rbBlob BLOB)");
    Run(database, "GRANT ALL ON " + words + " TO " + application);
  }
}

int64_t LastIndexedKey(const std::string& table) {
  const IFrameworkPtr framework = GetFramework();
  TStoreReadLock guard(*framework->Store());
  const std::string text = framework->Storage()->ReadString("VURIDOV", table + "_LASTIDX", "0");
  int64_t value = 0;
  return TryStrToInt64(text, value) ? value : 0;
}

void SetLastIndexedKey(const std::string& table, int64_t value) {
  const IFrameworkPtr framework = GetFramework();
  {
    TStoreWriteLock guard(*framework->Store());
    framework->Storage()->WriteString("VURIDOV", table + "_LASTIDX", std::to_string(value));
  }
  framework->Storage()->UpdateFile();
}

void ConnectWordIndexOwner(TUIBDataBase& database) {
  if (database.Connected()) return;
  std::string path;
  {
    const IFrameworkPtr framework = GetFramework();
    TStoreReadLock guard(*framework->Store());
    path = ReadSetting(*framework->Storage(), settings::DatabasePathSetting);
  }
  database.SetDatabaseName(path);
  database.SetUserName(DatabaseAccountName(TDatabaseAccount::Administrator));
  database.SetPassWord(DatabaseAccountPassword(TDatabaseAccount::Administrator));
  database.SetConnected(true);
}

namespace {

constexpr std::string_view WordDelimiters = " ,.;:?!{}[]()<>/+-*=\\|_&#%$@^~`\"'\r\n\t";
constexpr size_t MinimumWordLength = 2;
constexpr size_t CharMapBytes = 24;  // 24 bytes are the 32 characters of rbChar

void RequireSchemaName(const std::string& name) {
  const bool plain = !name.empty() && name.size() <= 63 &&
                     std::all_of(name.begin(), name.end(), [](unsigned char c) {
                       return std::isalnum(c) || c == '_' || c == '$';
                     });
  if (!plain) throw Exception("Not a schema identifier: " + name);
}

TUIBValue TextValue(const std::string& text) {
  TUIBValue value;
  value.Kind = TUIBValue::TKind::Text;
  value.Text = text;
  return value;
}

TUIBValue IntegerValue(int64_t number) {
  TUIBValue value;
  value.Kind = TUIBValue::TKind::Integer;
  value.Integer = number;
  return value;
}

// The server monitor's block around a rebuild; Stopping when the server stops.
class TRebuildBlock {
 public:
  TRebuildBlock() {
    if ((FGate = DatabaseGate())) FGate->BlockDatabaseAccess(FStopping);
  }
  ~TRebuildBlock() {
    bool stopping = false;
    if (FGate && !FStopping) FGate->UnblockDatabaseAccess(stopping);
  }
  TRebuildBlock(const TRebuildBlock&) = delete;
  TRebuildBlock& operator=(const TRebuildBlock&) = delete;
  bool Stopping() const { return FStopping; }

 private:
  IDatabaseGatePtr FGate;
  bool FStopping = false;
};

class TdmoUIBMake : public TkxInterfacedObject, public virtual IrbMake {
 public:
  explicit TdmoUIBMake(int64_t stepSize) : FStepSize(std::max<int64_t>(1, stepSize)) {}
  ~TdmoUIBMake() override = default;

  bool UpdateIndex(const std::string& table, const std::string& keyField, bool indexExists,
                   const std::vector<std::string>& fields, int64_t memoryLimit) override;
  bool BuildIndexInSteps(const std::string& table, const std::string& keyField, int64_t& lastKey,
                         const std::vector<std::string>& fields, int64_t memoryLimit) override;
  bool BuildIndex(const std::string& table, const std::string& keyField, int64_t stopLocation,
                  const std::vector<std::string>& fields, int64_t memoryLimit) override;

 private:
  // The connection is the maker's own; it ends with each public operation.
  class TConnected {
   public:
    explicit TConnected(TUIBDataBase& database) : FDatabase(database) {
      ConnectWordIndexOwner(FDatabase);
    }
    ~TConnected() {
      try {
        FDatabase.SetConnected(false);
      } catch (const Exception&) {
        // A connection that is gone already needs no closing.
      }
    }
    TConnected(const TConnected&) = delete;
    TConnected& operator=(const TConnected&) = delete;

   private:
    TUIBDataBase& FDatabase;
  };

  static void Check(const std::string& table, const std::string& keyField,
                    const std::vector<std::string>& fields) {
    RequireSchemaName(table);
    RequireSchemaName(keyField);
    if (fields.empty()) throw Exception("No fields to index in " + table);
    for (const std::string& field : fields) RequireSchemaName(field);
  }
  // No pooled connection may hold the tables while they are rebuilt.
  static void ShutdownForRebuild(const std::string& table) {
    LogDatabase(2, "About to Shutdown for rebuild", table);
    if (IsDBInterfaceRegistered()) GetDBInterface()->ResetConnections();
  }
  std::pair<int64_t, int64_t> KeyRange(const std::string& table, const std::string& keyField) {
    const std::string view = table + "_CURRENT";
    const auto low = QueryScalar(FDatabase, "Select Min(" + keyField + ") From " + view);
    const auto high = QueryScalar(FDatabase, "Select Max(" + keyField + ") From " + view);
    return {low.value_or(0), high.value_or(0)};
  }
  // Indexes the records of the view with keys from start to stop (0: no
  // bound) in one transaction; fresh empties the word table first.
  void IndexRange(const std::string& table, const std::string& keyField,
                  const std::vector<std::string>& fields, bool filtered, bool fresh, int64_t start,
                  int64_t stop, int64_t memoryLimit);
  // Answers the number of words written.
  size_t Flush(TUIBTransaction& transaction, const std::string& table,
               std::map<std::string, std::vector<int64_t>>& cache);

  int64_t FStepSize;
  TUIBDataBase FDatabase;
};

void TdmoUIBMake::IndexRange(const std::string& table, const std::string& keyField,
                             const std::vector<std::string>& fields, bool filtered, bool fresh,
                             int64_t start, int64_t stop, int64_t memoryLimit) {
  EnsureWordIndexObjects(FDatabase, table, filtered);
  LogDatabase(2, "Vuridov", fresh ? "Database connected" : "About to try append");
  std::string columns = keyField;
  for (const std::string& field : fields) columns += ", " + field;
  std::string sql = "Select " + columns + " From " + table + "_CURRENT Where " + keyField + " >= ?";
  std::vector<TUIBValue> bounds{IntegerValue(start)};
  if (stop != 0) {
    sql += " And " + keyField + " <= ?";
    bounds.push_back(IntegerValue(stop));
  }
  sql += " Order By " + keyField;

  TUIBTransaction transaction;
  transaction.SetDataBase(&FDatabase);
  transaction.StartTransaction();
  try {
    if (fresh) FDatabase.ExecuteImmediate(transaction, "Delete From " + table + "IDX");
    std::map<std::string, std::vector<int64_t>> cache;
    int64_t cached = 0;
    size_t written = 0;
    TUIBQuery rows;
    rows.SetDataBase(&FDatabase);
    rows.SetTransaction(&transaction);
    rows.Prepare(sql);
    for (rows.Open(bounds); !rows.Eof(); rows.Next()) {
      const int64_t key = rows.AsInt64(0);
      for (int32_t i = 1; i <= static_cast<int32_t>(fields.size()); ++i) {
        if (rows.IsNull(i)) continue;
        for (const std::string& word : IndexWords(table, rows.AsText(i))) {
          std::vector<int64_t>& keys = cache[word];
          if (!keys.empty() && keys.back() == key) continue;
          keys.push_back(key);
          cached += static_cast<int64_t>(sizeof key + (keys.size() == 1 ? word.size() : 0));
        }
      }
      // The cache's memory limit bounds the maps held before they are written.
      if (memoryLimit > 0 && cached > memoryLimit) {
        written += Flush(transaction, table, cache);
        cached = 0;
      }
    }
    rows.Close();
    written += Flush(transaction, table, cache);
    LogDatabase(2, "Vuridov: WordCount", std::to_string(written));
    transaction.Commit();
  } catch (const std::exception& error) {
    LogDatabase(2, fresh ? "TdmoIBXMake.InternalBuildIndex" : "TdmoIBXMake.InternalAppendIndex",
                error.what());
    if (transaction.InTransaction()) transaction.Rollback();
    throw;
  }
}

// Merges the cached record maps into the word table and empties the cache.
size_t TdmoUIBMake::Flush(TUIBTransaction& transaction, const std::string& table,
                          std::map<std::string, std::vector<int64_t>>& cache) {
  const std::string words = table + "IDX";
  const auto prepared = [&](TUIBQuery& query, const std::string& sql) {
    query.SetDataBase(&FDatabase);
    query.SetTransaction(&transaction);
    query.Prepare(sql);
  };
  TUIBQuery read, remove, insert;
  prepared(read, "Select rbChar, rbBlob From " + words + " Where rbWord = ?");
  prepared(remove, "Delete From " + words + " Where rbWord = ?");
  prepared(insert,
           "Insert Into " + words +
               " (rbWord, rbCount, rbLike, rbSize, rbChar, rbBlob) Values (?, ?, ?, ?, ?, ?)");
  for (auto& [word, keys] : cache) {
    read.Open({TextValue(word)});
    if (!read.Eof()) {
      const std::vector<int64_t> stored =
          DecodeRecordMap(Base64DecodeToString(read.AsText(0)) + read.BlobContent(1));
      std::vector<int64_t> merged;
      merged.reserve(stored.size() + keys.size());
      std::merge(stored.begin(), stored.end(), keys.begin(), keys.end(),
                 std::back_inserter(merged));
      merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
      keys = std::move(merged);
    }
    read.Close();
    remove.Execute({TextValue(word)});
    const std::string map = EncodeRecordMap(keys);
    const size_t head = std::min(map.size(), CharMapBytes);
    TUIBValue blob;
    if (map.size() > head) {
      blob.Kind = TUIBValue::TKind::Bytes;
      blob.Text = map.substr(head);
    }
    insert.Execute({TextValue(word), IntegerValue(static_cast<int64_t>(keys.size())),
                    TextValue(word), IntegerValue(static_cast<int64_t>(map.size())),
                    TextValue(Base64Encode(map.substr(0, head))), blob});
  }
  const size_t count = cache.size();
  cache.clear();
  return count;
}

bool TdmoUIBMake::BuildIndex(const std::string& table, const std::string& keyField,
                             int64_t stopLocation, const std::vector<std::string>& fields,
                             int64_t memoryLimit) {
  Check(table, keyField, fields);
  const TRebuildBlock block;
  if (block.Stopping()) return false;
  ShutdownForRebuild(table);
  const TConnected connection(FDatabase);
  IndexRange(table, keyField, fields, !KeepsDeletedRows(table), true, 0, stopLocation, memoryLimit);
  return true;
}

bool TdmoUIBMake::BuildIndexInSteps(const std::string& table, const std::string& keyField,
                                    int64_t& lastKey, const std::vector<std::string>& fields,
                                    int64_t memoryLimit) {
  Check(table, keyField, fields);
  lastKey = 0;
  const TRebuildBlock block;
  if (block.Stopping()) return false;
  ShutdownForRebuild(table);
  const TConnected connection(FDatabase);
  EnsureWordIndexObjects(FDatabase, table, true);
  const auto [low, high] = KeyRange(table, keyField);
  const int64_t count = high == 0 && low == 0 ? 0 : high - low + 1;
  const int64_t step = std::min(count, FStepSize);
  int64_t stop = step == 0 ? 0 : low + step - 1;
  IndexRange(table, keyField, fields, true, true, 0, stop, memoryLimit);
  // Every key up to the highest is reached, the highest included.
  while (step > 0 && stop < high) {
    const int64_t start = stop + 1;
    stop = std::min(high, start + step - 1);
    IndexRange(table, keyField, fields, true, false, start, stop, memoryLimit);
  }
  lastKey = high;
  return true;
}

bool TdmoUIBMake::UpdateIndex(const std::string& table, const std::string& keyField,
                              bool indexExists, const std::vector<std::string>& fields,
                              int64_t memoryLimit) {
  Check(table, keyField, fields);
  int64_t low = 0, high = 0, start = 0;
  {
    const TConnected connection(FDatabase);
    if (QueryScalar(FDatabase, "Select Count(1) From RDB$View_Relations Where RDB$View_Name = ?",
                    {TextValue(UpperCase(table + "_CURRENT"))})
            .value_or(0) == 0) {
      EnsureWordIndexObjects(FDatabase, table, true);
      FDatabase.SetConnected(false);
      return BuildIndex(table, keyField, 0, fields, memoryLimit);
    }
    std::tie(low, high) = KeyRange(table, keyField);
    start = LastIndexedKey(table);
    if (start != 0)
      start =
          QueryScalar(FDatabase,
                      "Select Min(" + keyField + ") From " + table + " Where " + keyField + " >= ?",
                      {IntegerValue(start)})
              .value_or(start);
    LogDatabase(2, "Stop Location", std::to_string(high));
    LogDatabase(2, "Start Location", std::to_string(start));
    LogDatabase(2, "Index exists", indexExists ? "True" : "False");
    if (indexExists && high < start) return true;  // nothing new
    if (indexExists && start != 0 && start >= low) {
      IndexRange(table, keyField, fields, true, false, start, high, memoryLimit);
      SetLastIndexedKey(table, high + 1);
      return true;
    }
  }
  int64_t lastKey = 0;
  if (!BuildIndexInSteps(table, keyField, lastKey, fields, memoryLimit)) return false;
  SetLastIndexedKey(table, high + 1);
  return true;
}

}  // namespace

std::vector<std::string> IndexWords(const std::string& table, const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t begin = text.find_first_not_of(WordDelimiters, at);
    if (begin == std::string::npos) break;
    size_t end = text.find_first_of(WordDelimiters, begin);
    if (end == std::string::npos) end = text.size();
    at = end;
    if (end - begin < MinimumWordLength) continue;
    // The filter sees the word as the record writes it.
    const std::string word = text.substr(begin, std::min<size_t>(end - begin, WordSize));
    if (AcceptIndexWord(table, word)) words.push_back(LowerCase(word));
  }
  return words;
}

std::string EncodeRecordMap(const std::vector<int64_t>& keys) {
  std::string bytes;
  int64_t previous = 0;
  for (const int64_t key : keys) {
    auto gap = static_cast<uint64_t>(key - previous);
    previous = key;
    while (gap >= 0x80) {
      bytes += static_cast<char>(0x80 | (gap & 0x7f));
      gap >>= 7;
    }
    bytes += static_cast<char>(gap);
  }
  return bytes;
}

std::vector<int64_t> DecodeRecordMap(const std::string& bytes) {
  std::vector<int64_t> keys;
  uint64_t gap = 0;
  int shift = 0;
  int64_t previous = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (shift > 63) throw Exception("Word index record map is damaged");
    gap |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (byte & 0x80) {
      shift += 7;
      continue;
    }
    previous += static_cast<int64_t>(gap);
    keys.push_back(previous);
    gap = 0;
    shift = 0;
  }
  if (shift != 0) throw Exception("Word index record map is truncated");
  return keys;
}

std::vector<int64_t> WordRecords(TUIBDataBase& database, const std::string& table,
                                 const std::string& word) {
  RequireSchemaName(table);
  std::vector<int64_t> keys;
  QueryFirstRow(database, "Select rbChar, rbBlob From " + table + "IDX Where rbWord = ?",
                {TextValue(word)}, [&](const TUIBQuery& row) {
                  keys = DecodeRecordMap(Base64DecodeToString(row.AsText(0)) + row.BlobContent(1));
                });
  return keys;
}

IrbMakePtr CreateWordIndexMaker(int64_t stepSize) {
  return std::make_shared<TdmoUIBMake>(stepSize);
}

std::vector<std::string> SearchWords(const std::string& table, const std::string& text) {
  std::vector<std::string> words = IndexWords(table, text);
  std::erase_if(words, [](const std::string& word) {
    return word == "and" || word == "or" || word == "not" || word == "like" || word == "near";
  });
  return words;
}

namespace {

// A read transaction of the search's own, rolled back unless committed.
class TSearchTransaction {
 public:
  explicit TSearchTransaction(TUIBDataBase& database) {
    FTransaction.SetDataBase(&database);
    FTransaction.StartTransaction();
  }
  ~TSearchTransaction() {
    try {
      if (FTransaction.InTransaction()) FTransaction.Rollback();
    } catch (const Exception&) {
      // A connection that is gone has ended the transaction already.
    }
  }
  TSearchTransaction(const TSearchTransaction&) = delete;
  TSearchTransaction& operator=(const TSearchTransaction&) = delete;
  TUIBTransaction& Get() { return FTransaction; }
  void Commit() { FTransaction.Commit(); }

 private:
  TUIBTransaction FTransaction;
};

class TdmoUIBSearchLOINC : public TkxInterfacedObject, public virtual IrbSearchLOINC {
 public:
  void SetDatabase(TUIBDataBase& database) override { FDatabase = &database; }
  bool TableExists(const std::string& table) override {
    return RelationExists(Database(),
                          "SELECT COUNT(1) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", table);
  }
  void GetPKs(const std::string& text, const std::string& table, int32_t maximum,
              std::vector<int64_t>& keys) override;
  void SearchLOINC(const std::string& text, int32_t maximum, std::vector<int64_t>& keys) override {
    GetPKs(text, LOINCTable, maximum, keys);
  }

 private:
  static constexpr const char* LOINCTable = "USRLOINC";

  TUIBDataBase& Database() {
    if (!FDatabase) throw Exception("The word search is not bound to a database");
    return *FDatabase;
  }
  // The keys of the records holding a word that begins with prefix.
  std::vector<int64_t> PrefixRecords(TUIBQuery& words, const std::string& prefix);

  TUIBDataBase* FDatabase = nullptr;
};

std::vector<int64_t> TdmoUIBSearchLOINC::PrefixRecords(TUIBQuery& words,
                                                       const std::string& prefix) {
  std::vector<int64_t> keys;
  for (words.Open({TextValue(prefix)}); !words.Eof(); words.Next()) {
    const std::vector<int64_t> map =
        DecodeRecordMap(Base64DecodeToString(words.AsText(0)) + words.BlobContent(1));
    std::vector<int64_t> merged;
    merged.reserve(keys.size() + map.size());
    std::set_union(keys.begin(), keys.end(), map.begin(), map.end(), std::back_inserter(merged));
    keys = std::move(merged);
  }
  words.Close();
  return keys;
}

void TdmoUIBSearchLOINC::GetPKs(const std::string& text, const std::string& table, int32_t maximum,
                                std::vector<int64_t>& keys) {
  RequireSchemaName(table);
  TUIBDataBase& database = Database();
  if (!TableExists(table) || !TableExists(table + "IDX"))
    throw Exception("Index doesn't exist for table " + table + " yet");
  const std::vector<std::string> wanted = SearchWords(table, text);
  if (wanted.empty() || maximum <= 0) return;
  try {
    TSearchTransaction transaction(database);
    TUIBQuery words;
    words.SetDataBase(&database);
    words.SetTransaction(&transaction.Get());
    words.Prepare("SELECT rbChar, rbBlob FROM " + table + "IDX WHERE rbWord STARTING WITH ?");
    // Every word must match: the records of the rarest narrow the others.
    std::vector<int64_t> matches;
    for (size_t i = 0; i < wanted.size(); ++i) {
      std::vector<int64_t> records = PrefixRecords(words, wanted[i]);
      if (i == 0) {
        matches = std::move(records);
      } else {
        std::vector<int64_t> both;
        std::set_intersection(matches.begin(), matches.end(), records.begin(), records.end(),
                              std::back_inserter(both));
        matches = std::move(both);
      }
      if (matches.empty()) break;
    }
    if (matches.size() > static_cast<size_t>(maximum)) matches.resize(static_cast<size_t>(maximum));
    // The index is built from live rows; a row deleted since is left out, a
    // row removed since counts as live.
    TUIBQuery deleted;
    deleted.SetDataBase(&database);
    deleted.SetTransaction(&transaction.Get());
    deleted.Prepare("SELECT COUNT(*) FROM " + table +
                    " WHERE GUID_KEY = ? AND DELETE_DATE IS NOT NULL");
    for (const int64_t key : matches) {
      deleted.Open({IntegerValue(key)});
      const bool live = deleted.Eof() || deleted.AsInt64(0) == 0;
      deleted.Close();
      if (live) keys.push_back(key);
    }
    transaction.Commit();
  } catch (const std::exception& error) {
    LogDatabase(2, "TdmoSearch.GetPKs", "TableName: " + table);
    LogDatabase(2, "TdmoIBXSearch.GetPKs", error.what());
    throw;
  }
}

}  // namespace

IrbSearchLOINCPtr CreateUIBSearchLOINC() {
  return TkxInterfacedObject::Create<TdmoUIBSearchLOINC>();
}

}  // namespace kx
