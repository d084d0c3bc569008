// A convertible database: an SQLite file whose tables a descendant declares in
// code (DescribeTables). Opening creates what is missing; the statements the
// conversions need accept only declared ("managed") tables and their declared
// columns, write identifiers quoted and bind every value. Every table has the
// integer primary key "id" as its first column.
//
// Thread safety: opening is serialised process-wide; afterwards an instance
// belongs to one thread. Several instances on one file rely on SQLite's locks
// and the busy time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"

namespace kx {

class TSQLiteDatabase;

class EConvertibleDatabase : public Exception {
  using Exception::Exception;
};

enum class TConvertibleColumnType : uint8_t { Text, Integer, Blob, Real, Numeric };
std::string ConvertibleColumnTypeName(TConvertibleColumnType type);

struct TConvertibleDatabaseTableColumn {
  std::string Name;  // lower case
  TConvertibleColumnType Type = TConvertibleColumnType::Text;
  bool AllowsNull = false;
  bool PrimaryKey = false;
};

struct TConvertibleDatabaseTable {
  std::string Name;  // lower case
  std::vector<TConvertibleDatabaseTableColumn> Columns;
  TConvertibleDatabaseTable& AddColumn(const std::string& name, TConvertibleColumnType type,
                                       bool allowsNull, bool primaryKey = false);
};
using TConvertibleDatabaseTableList = std::vector<TConvertibleDatabaseTable>;

// (column name, value as text) in column order.
using TConvertibleRow = std::vector<std::pair<std::string, std::string>>;

class TConvertibleDatabase {
 public:
  static constexpr int BusyTimeoutMs = 30000;
  virtual ~TConvertibleDatabase();
  TConvertibleDatabase(const TConvertibleDatabase&) = delete;
  TConvertibleDatabase& operator=(const TConvertibleDatabase&) = delete;

  // Makes T on the file and opens it (creating the file and the tables).
  template <class T, class... A>
  static std::unique_ptr<T> Open(const std::string& fileName, A&&... args) {
    std::unique_ptr<T> database(new T(fileName, std::forward<A>(args)...));
    database->OpenFile();
    return database;
  }

  const std::string& FileName() const { return FFileName; }
  TSQLiteDatabase& Database() { return *FDatabase; }
  const TConvertibleDatabaseTableList& Tables() const { return FTables; }
  // The declared table (case ignored); nullptr when it is not managed.
  const TConvertibleDatabaseTable* FindTable(const std::string& name) const;
  // The declared table; EConvertibleDatabase when it is not managed.
  const TConvertibleDatabaseTable& ManagedTable(const std::string& name) const;
  // The declared column's name; EConvertibleDatabase when undeclared.
  const std::string& DeclaredColumn(const TConvertibleDatabaseTable& table,
                                    const std::string& column) const;

  std::vector<std::string> ListTables();
  // The managed tables that exist in the file, in declaration order.
  std::vector<std::string> ListManagedTables();
  // All rows of a managed table in id order.
  std::vector<TConvertibleRow> ReadTable(const std::string& table);
  void ClearTables();
  // key -1: a new id, which is returned; else the row gets that id.
  int64_t InsertValues(const std::string& table, const TConvertibleRow& values, int64_t key = -1);
  // Rows (id first, then the columns' values) in one multi-row statement.
  int64_t InsertRows(const std::string& table, const std::vector<std::string>& columns,
                     const std::vector<std::vector<std::string>>& rows);
  void UpdateValue(const std::string& table, const std::string& column, const std::string& value,
                   int64_t key);

  static std::string BuildCreateTableSQL(const TConvertibleDatabaseTable& table);

 protected:
  explicit TConvertibleDatabase(std::string fileName);
  virtual void DescribeTables(TConvertibleDatabaseTableList& tables) const = 0;

 private:
  void OpenFile();

  std::string FFileName;
  std::unique_ptr<TSQLiteDatabase> FDatabase;
  TConvertibleDatabaseTableList FTables;
};

// The users, their settings and their two-factor devices, in the
// configuration store's file.
class TUserConfigurationDatabase : public TConvertibleDatabase {
 public:
  explicit TUserConfigurationDatabase(std::string fileName)
      : TConvertibleDatabase(std::move(fileName)) {}

 protected:
  void DescribeTables(TConvertibleDatabaseTableList& tables) const override;
};

// The tables of the user configuration database.
TConvertibleDatabaseTableList UserConfigurationTables();

// Items joined: prefix + item + suffix, separator between them and
// lastSeparator before the last one.
std::string JoinDataItems(const std::vector<std::string>& items, const std::string& separator,
                          const std::string& lastSeparator, const std::string& prefix,
                          const std::string& suffix);

}  // namespace kx
