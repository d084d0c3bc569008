// The data managers of a pooled connection: the interface every manager
// offers (IHL7DataManager), what the connection hands a manager it makes
// (TDataManagerSite), what it drives on it (IHL7DataManagerBinding), and the
// registry of manager classes: one table each library appends its rows to,
// read by every connection when it makes its managers.
//
// Thread safety: the registry is guarded by its own lock; a manager is used by
// the one thread that holds its connection.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/DBInterface.h"
#include "platform/DateTime.h"
#include "platform/Interface.h"

namespace kx {

class TUIBDataBase;

class IHL7DataManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0C855721-AA4B-11D2-8F2D-444553540000}");
  // Stores a server dataset (or another object the manager knows); the key
  // argument is the caller's current key, unused by most managers.
  virtual void SaveObject(TObject* object, int32_t key, int32_t& newKey) = 0;
  virtual void RetrieveObject(TObject* object, int32_t key) = 0;
  virtual void ClearParamObject() = 0;
  virtual int32_t DBVersion() = 0;
  // Soft delete: the row keeps its data and gets the delete date.
  virtual void DeleteObject(int32_t key, TDateTime deleteDate) = 0;
  virtual bool GetOption() = 0;
  virtual void SetOption(bool value) = 0;
};
using IHL7DataManagerPtr = std::shared_ptr<IHL7DataManager>;

// What the connection drives on the managers it made.
class IHL7DataManagerBinding : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E2B7A0D4-5C1F-4E0B-9A43-7A1F6C2D8B10}");
  // Binds every query of the manager to the connection (nullptr: closes them).
  virtual void SetPooledConnectionItem(TUIBDataBase* database) = 0;
  // The processing context that holds the connection now (nullptr: none).
  virtual void SetParamObject(TObject* paramObj) = 0;
};
using IHL7DataManagerBindingPtr = std::shared_ptr<IHL7DataManagerBinding>;

// What a connection hands every manager it makes.
struct TDataManagerSite {
  TSQLQueryClass QueryClass;
  int32_t DBVersion = 0;
  // A new ordinary key (at least 100000) and a new reserved key (below 100000).
  std::function<int32_t()> NeedDBObjectID;
  std::function<int32_t()> NeedReservedID;
  // Another manager of the same connection by data-type name; nullptr when none.
  std::function<IInterfacePtr(const std::string& name)> NeedDataManager;
  // A new observation key (its own generator) and the file number of a stored
  // result message.
  std::function<int32_t()> NeedOBXObjectID;
  std::function<int32_t()> NeedORUFileNumber;
};

// When a connection makes a manager: from the database version MinVersion on;
// the manager is told the database's version, or FixedVersion when that is
// not -1.
struct TDataManagerGate {
  int32_t MinVersion = 0;
  int32_t FixedVersion = -1;
  bool Holds(int32_t databaseVersion) const { return databaseVersion >= MinVersion; }
  int32_t VersionFor(int32_t databaseVersion) const {
    return FixedVersion == -1 ? databaseVersion : FixedVersion;
  }
};

// One row of the registry: a data type, the query interface its manager
// answers, the tables it works on and how to make it. A row without a maker
// names a manager another library has not supplied yet: connections skip it.
struct TDataManagerClass {
  using TMaker = std::function<IInterfacePtr(const TDataManagerSite& site)>;
  TDataManagerClass() = default;
  TDataManagerClass(std::string datatype, TGUID queryIID, std::vector<std::string> tables,
                    TMaker create, std::optional<TDataManagerGate> gate = std::nullopt)
      : Datatype(std::move(datatype)),
        QueryIID(queryIID),
        Tables(std::move(tables)),
        Create(std::move(create)),
        Gate(gate) {}

  std::string Datatype;
  TGUID QueryIID;
  std::vector<std::string> Tables;
  TMaker Create;
  // Unset: the gate the row of this name already has (the catalogue's), else
  // always.
  std::optional<TDataManagerGate> Gate;

  TDataManagerGate EffectiveGate() const { return Gate.value_or(TDataManagerGate{}); }
};

// The catalogue (db/DataManagers.def): every manager of the server with its
// gate, in creation order, without makers.
std::vector<TDataManagerClass> DataManagerCatalogue();

// Adds rows to a table. A row whose data type (compared in upper case) is
// already there fills that row in its place: what it brings (maker, query
// interface, tables, gate) replaces, what it leaves empty stays. Other rows
// are appended.
void MergeDataManagerClasses(std::vector<TDataManagerClass>& table,
                             const std::vector<TDataManagerClass>& rows);

// Merges rows into the process's registry, which starts as the catalogue.
void RegisterDataManagerClasses(const std::vector<TDataManagerClass>& rows);
// The rows in creation order.
std::vector<TDataManagerClass> DataManagerClasses();

}  // namespace kx
