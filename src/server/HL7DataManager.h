// The base of every data manager of the message store, and the least of the
// server datasets the managers save and load.
//
// A manager belongs to one pooled connection and is used by the one thread
// that holds that connection: it keeps no lock of its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "db/DataManagerRegistry.h"
#include "db/SQLQuery.h"
#include "platform/Component.h"

namespace kx {

class THL7ParamObj;
class THL7Security;

// A server dataset: named field values of the current row, and the rows a
// retrieve loaded. Values are kept as text; a NULL column reads as "".
class THL7SrvDataSet : public TObject {
 public:
  std::string FieldText(const std::string& name) const;
  // 0 for an empty field; a value that is not a number raises EConvertError.
  int32_t FieldInteger(const std::string& name) const;
  void SetField(const std::string& name, const std::string& value);
  void SetField(const std::string& name, int32_t value);

  // Appends the query's current row, or every row to its end.
  void LoadFromQuery(TkxSQLQuery& query, bool allRows);
  // Appends the current values as a row.
  void AppendCurrent() { FRows.push_back(FFields); }
  // Removes every loaded row and the current values.
  void Empty();
  const std::vector<std::map<std::string, std::string>>& Rows() const { return FRows; }

 private:
  std::map<std::string, std::string> FFields;
  std::vector<std::map<std::string, std::string>> FRows;
};

class TServerHD : public THL7SrvDataSet {};
class TServerCX : public THL7SrvDataSet {};
class TServerMSH : public THL7SrvDataSet {};
class TServerIS : public THL7SrvDataSet {};
class TServerEI : public THL7SrvDataSet {};
// The segment datasets: SEGMENT_TEXT, MSH_KEY, XPN_KEY, AF_KEY and OBR_KEY;
// a visit adds CONSULT_DOCTOR_KEY.
class TServerPV1 : public THL7SrvDataSet {};
class TServerORC : public THL7SrvDataSet {};
// A patient's demographics as one source states them: PID_KEY, XPN_KEY,
// ASSIGNING_FACILITY (the source's HD key), SEX, MEDICARE_NUMBER, DOB,
// BIRTH_PLACE, MULT_BIRTH_INDIC, BIRTH_ORDER, PATIENT_DEATH_DATE and
// PATIENT_DEATH_INDICATOR.
class TServerPID : public THL7SrvDataSet {};
// A provider: the name's search forms and parts, its identifier (CX_ID,
// IDENTIFIER_TYPE_CODE) and the HD keys of its authority and facility.
class TServerXCN : public THL7SrvDataSet {};

// Closes an opened query on every path.
class TQueryCloser {
 public:
  explicit TQueryCloser(TkxSQLQuery& query) : FQuery(query) {}
  ~TQueryCloser() { FQuery.Close(); }
  TQueryCloser(const TQueryCloser&) = delete;
  TQueryCloser& operator=(const TQueryCloser&) = delete;

 private:
  TkxSQLQuery& FQuery;
};

// Opens the query and answers the first column of its first row; -1 for no row.
int32_t FirstKey(TkxSQLQuery& query, const std::string& tag);
// Opens the query and appends the first column of every row.
void AppendKeys(TkxSQLQuery& query, const std::string& tag, std::vector<int32_t>& keys);

class THL7_IBX_DM : public TkxInterfacedObject,
                    public virtual IHL7DataManager,
                    public virtual IHL7DataManagerBinding {
 public:
  THL7_IBX_DM(const TDataManagerSite& site, std::string datatype);
  ~THL7_IBX_DM() override;

  // --- IHL7DataManager
  // A dataset goes to SaveDataset, anything else to SaveNonDatasetObject.
  void SaveObject(TObject* object, int32_t key, int32_t& newKey) override;
  // A dataset goes to RetrieveDataset; anything else raises.
  void RetrieveObject(TObject* object, int32_t key) override;
  void ClearParamObject() override { FParamObject = nullptr; }
  int32_t DBVersion() override { return FDBVersion; }
  // deleteDate 0 is now; a date more than one day back raises
  // "Cannot use date in past to delete from Database.".
  void DeleteObject(int32_t key, TDateTime deleteDate) override;
  bool GetOption() override { return FOption; }
  void SetOption(bool value) override { FOption = value; }

  // --- IHL7DataManagerBinding
  void SetPooledConnectionItem(TUIBDataBase* database) override;
  void SetParamObject(TObject* paramObj) override;

  // The registered data-type name.
  const std::string& Datatype() const;

 protected:
  // Prepares the fixed queries; called once the connection is bound.
  virtual void PrepareQueries();
  virtual int32_t SaveDataset(THL7SrvDataSet& dataset) = 0;
  virtual void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) = 0;
  virtual int32_t SaveNonDatasetObject(TObject* /*object*/) { return 0; }
  // The checked date of a delete: now for 0, raises for a date in the past.
  static TDateTime CheckedDeleteDate(TDateTime deleteDate);

  // A further query owned by the manager, bound with the others.
  TkxSQLQuery& NewQuery();
  static void SetSQL(TkxSQLQuery& query, std::initializer_list<std::string> lines);
  static void SetSQL(TkxSQLQuery& query, const std::vector<std::string>& lines);
  // Sets the parameters of these names from the dataset's fields of the same
  // names, as texts or as integers (an empty field is 0).
  static void BindTexts(TkxSQLQuery& query, const THL7SrvDataSet& dataset,
                        std::initializer_list<const char*> names);
  static void BindIntegers(TkxSQLQuery& query, const THL7SrvDataSet& dataset,
                           std::initializer_list<const char*> names);
  // Opens RetrieveQuery for the key (GUID_KEY) and lets the dataset load the
  // first row, or every row; no row leaves the dataset as it was.
  void RetrieveByKey(THL7SrvDataSet& dataset, int32_t key, const std::string& tag, bool allRows);

  int32_t NewDBObjectID();
  int32_t NewReservedID();
  // Another manager of the connection; nullptr when it holds none.
  IHL7DataManagerPtr FindDataManager(const std::string& name);
  // Another manager's query interface T; nullptr when none answers it.
  template <class T>
  std::shared_ptr<T> FindQueryInterface(const std::string& name) {
    return Supports<T>(FindManagerObject(name));
  }
  IInterfacePtr FindManagerObject(const std::string& name);
  THL7ParamObj* ParamObject() const { return FParamObject; }
  // The user's security; a manager used without one raises "Access Denied".
  THL7Security& Security();
  // Raises EHL7AccessException "Access Denied" unless the test holds.
  void RequireAccess(bool allowed);
  // Adds one to the processing context's data-change counter.
  void CountDataChange();

  TkxSQLQuery& InsertQuery() { return *FInsertQuery; }
  TkxSQLQuery& RetrieveQuery() { return *FRetrieveQuery; }
  TkxSQLQuery& FindQuery() { return *FFindQuery; }
  TkxSQLQuery& DeleteQuery() { return *FDeleteQuery; }
  TUIBDataBase* Database() const { return FDatabase; }
  const TSQLQueryClass& QueryClass() const { return FQueryClass; }

 private:
  TSQLQueryClass FQueryClass;
  int32_t FDBVersion;
  std::string FDatatype;
  TDataManagerSite FSite;
  TUIBDataBase* FDatabase = nullptr;
  THL7ParamObj* FParamObject = nullptr;
  bool FOption = false;
  // Declared before the four working queries, which are made into it.
  std::vector<TComponentPtr<TkxSQLQuery>> FQueries;
  TkxSQLQuery* FInsertQuery;
  TkxSQLQuery* FRetrieveQuery;
  TkxSQLQuery* FFindQuery;
  TkxSQLQuery* FDeleteQuery;
};

// The registry's maker of a manager class built from the connection's site.
template <class T>
TDataManagerClass::TMaker DataManagerMaker() {
  return [](const TDataManagerSite& site) -> IInterfacePtr {
    return TkxInterfacedObject::Create<T>(site);
  };
}

// A data manager refused a request it cannot serve (an invalid key).
class EHL7DataManagerError : public EHL7Exception {
 public:
  using EHL7Exception::EHL7Exception;
};

// The signal key of the processing context that counts data changes.
inline constexpr uint8_t DataChangeSignalKey = 41;

}  // namespace kx
