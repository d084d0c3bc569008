#include "server/HL7ProviderManager.h"

#include <algorithm>
#include <set>

#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "core/text/TextFilters.h"
#include "db/DBUtil.h"
#include "db/DbLog.h"
#include "framework/NeighbourServicesIntf.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7Validators.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "server/HL7DataManager.h"
#include "server/HL7SPRProcess.h"
#include "server/HL7StoreManagers.h"

namespace kx {

namespace {

bool IsPlaceholderNumber(const std::string& upperNumber) {
  return upperNumber == "0000000Y" || upperNumber == "99999999";
}

// At most this many numbers go into one IN list.
constexpr size_t ProviderBatch = 500;

class THL7IBX_XCNMan : public THL7_IBX_DM, public virtual IXCNDataQuery {
 public:
  explicit THL7IBX_XCNMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7XCN") {
    SetSQL(InsertQuery(), {"insert into HL7XCN_CX ", "(GUID_KEY, CREATE_DATE, CX_ID, XPN_KEY,",
                           "ASSIGNING_AUTHORITY, ASSIGNING_FACILITY, IDENTIFIER_TYPE_CODE) ",
                           "VALUES ", "(:GUID_KEY, :CREATE_DATE, :CX_ID, :XPN_KEY,",
                           ":ASSIGNING_AUTHORITY, :ASSIGNING_FACILITY, :IDENTIFIER_TYPE_CODE) "});
    SetSQL(RetrieveQuery(),
           {"SELECT HL7XCN_XPN.FAMILY_NAME, HL7XCN_XPN.GIVEN_NAME, HL7XCN_XPN.MIDDLE_NAME, ",
            "HL7XCN_XPN.SUFFIX, HL7XCN_XPN.PREFIX, HL7XCN_XPN.DEGREE, HL7XCN_XPN.NAME_TYPE_CODE,",
            "HL7XCN_XPN.FIRSTNAME, HL7XCN_XPN.SECONDNAME, HL7XCN_XPN.SURNAME, "
            "HL7XCN_XPN.SOUNDEX_SURNAME,",
            "HL7XCN_XPN.SOUNDEX_FIRSTNAME, HL7XCN_CX.XPN_KEY, HL7XCN_CX.ASSIGNING_AUTHORITY,",
            "HL7XCN_CX.ASSIGNING_FACILITY, HL7XCN_CX.IDENTIFIER_TYPE_CODE, HL7XCN_CX.GUID_KEY,",
            "HL7XCN_CX.CREATE_DATE, HL7XCN_CX.CX_ID", "FROM HL7XCN_CX, HL7XCN_XPN",
            "WHERE (HL7XCN_CX.GUID_KEY = :GUID_KEY)",
            "AND (HL7XCN_CX.XPN_KEY = HL7XCN_XPN.GUID_KEY)"});
    SetSQL(FindQuery(),
           {"SELECT GUID_KEY FROM HL7XCN_CX", "WHERE ", "DELETE_DATE IS NULL ",
            "AND (XPN_KEY = :XPNKey)", "AND (CX_ID = :CX_ID)", "AND (ASSIGNING_AUTHORITY = :AA)",
            "AND (ASSIGNING_FACILITY = :AF)", "AND (IDENTIFIER_TYPE_CODE =:IDENTIFIER_TYPE_CODE)"});
    SetSQL(DeleteQuery(),
           {"update HL7XCN_CX", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
    SetSQL(
        FNameInsert,
        {"insert into HL7XCN_XPN ", "(GUID_KEY, CREATE_DATE, SURNAME, SOUNDEX_SURNAME, FIRSTNAME, ",
         "SOUNDEX_FIRSTNAME, SECONDNAME, FAMILY_NAME,",
         "GIVEN_NAME, MIDDLE_NAME, SUFFIX, PREFIX, DEGREE, ", "NAME_TYPE_CODE)", " VALUES ",
         "(:GUID_KEY, :CREATE_DATE, :SURNAME, :SOUNDEX_SURNAME, :FIRSTNAME, ",
         ":SOUNDEX_FIRSTNAME, :SECONDNAME, :FAMILY_NAME,",
         ":GIVEN_NAME, :MIDDLE_NAME, :SUFFIX, :PREFIX, :DEGREE, ", ":NAME_TYPE_CODE)"});
    SetSQL(FNameFind,
           {"SELECT GUID_KEY FROM HL7XCN_XPN", "WHERE ", "DELETE_DATE IS NULL",
            "AND SURNAME = :SURNAME", "AND FIRSTNAME = :FIRSTNAME", "AND SECONDNAME = :SECONDNAME",
            "AND SUFFIX = :SUFFIX", "AND PREFIX = :PREFIX", "AND DEGREE = :DEGREE",
            "AND NAME_TYPE_CODE = :NAME_TYPE_CODE"});
    SetSQL(FProviderNumberQuery,
           {"SELECT DISTINCT HL7XCN_CX.GUID_KEY", "FROM HL7XCN_CX", "WHERE",
            "HL7XCN_CX.CX_ID = :PROVNO", "AND HL7XCN_CX.IDENTIFIER_TYPE_CODE = 'UPIN'"});
  }

  void CXKeysforProvider(const std::string& providerNumber, const std::string& surname,
                         std::vector<int32_t>& keys, const std::string& firstName) override {
    if (providerNumber.empty()) throw EAssertionFailed("CXKeysforProvider needs a provider number");
    const std::string upper = UpperCase(providerNumber);
    if (!IsPlaceholderNumber(upper)) {
      DoProviderQuery(ProviderNumberVariants(providerNumber), keys);
      return;
    }
    // A placeholder names no provider: search by the name under it.
    SetSQL(FWorkQuery,
           {"SELECT DISTINCT HL7XCN_CX.GUID_KEY", "FROM HL7XCN_CX, HL7XCN_XPN", "WHERE",
            "(HL7XCN_XPN.SURNAME = :SURNAME AND HL7XCN_XPN.FIRSTNAME = :FIRSTNAME)",
            "AND HL7XCN_CX.XPN_KEY = HL7XCN_XPN.GUID_KEY", "AND HL7XCN_CX.CX_ID = :PLACEHOLDER",
            "AND HL7XCN_CX.IDENTIFIER_TYPE_CODE = 'UPIN'"});
    FWorkQuery.ParamByName("SURNAME")->SetAsString(UpperLettersOnly(surname));
    FWorkQuery.ParamByName("FIRSTNAME")->SetAsString(UpperLettersOnly(firstName));
    FWorkQuery.ParamByName("PLACEHOLDER")->SetAsString(upper);
    AppendKeys(FWorkQuery, "THL7IBX_XCNMan.CXKeysforProvider", keys);
  }

  void CXKeysForProviderNumbers(const std::vector<std::string>& providerNumbers,
                                std::vector<int32_t>& keys) override {
    std::set<std::string> batch;
    for (const std::string& number : providerNumbers) {
      if (Trim(number).empty()) continue;
      for (const std::string& variant : ProviderNumberVariants(number)) batch.insert(variant);
      if (batch.size() > ProviderBatch) {
        DoProviderQuery({batch.begin(), batch.end()}, keys);
        batch.clear();
      }
    }
    if (!batch.empty()) DoProviderQuery({batch.begin(), batch.end()}, keys);
  }

  int32_t ProviderVTQ(ITabularResponse& response, const TStrings& filters) override {
    std::vector<std::string> lines = {
        "SELECT DISTINCT HL7XCN_CX.CX_ID, HL7XCN_XPN.FAMILY_NAME, HL7XCN_XPN.GIVEN_NAME,",
        "HL7XCN_XPN.MIDDLE_NAME, HL7XCN_XPN.PREFIX, HL7XCN_XPN.DEGREE, HL7XCN_XPN.SUFFIX",
        "FROM HL7XCN_CX, HL7XCN_XPN WHERE",
        "HL7XCN_CX.IDENTIFIER_TYPE_CODE = 'UPIN' AND",
        "HL7XCN_CX.DELETE_DATE IS NULL",
        "AND HL7XCN_XPN.GUID_KEY = HL7XCN_CX.XPN_KEY",
        "AND HL7XCN_CX.CX_ID <> ''",
        "AND HL7XCN_XPN.DELETE_DATE IS NULL"};
    std::vector<TSQLBound> bounds;
    for (const auto& [name, column] :
         {std::pair{"SURNAME", "HL7XCN_XPN.SURNAME"}, {"FIRSTNAME", "HL7XCN_XPN.FIRSTNAME"}}) {
      const std::string value = filters.Values(name);
      if (value.empty()) continue;
      const std::string letters = UpperLettersOnly(value);
      if (letters.empty()) {
        lines.push_back(std::string("AND ") + column + " IS NULL");
        continue;
      }
      bounds.push_back(SQLLikeBound(column, letters, name));
      lines.push_back("AND " + bounds.back().Text);
    }
    lines.push_back("ORDER BY HL7XCN_XPN.SURNAME, HL7XCN_XPN.FIRSTNAME");
    SetSQL(FWorkQuery, lines);
    for (const TSQLBound& bound : bounds) BindSQLValues(FWorkQuery, bound);
    FWorkQuery.Open("THL7IBX_XCNMan.ProviderVTQ");
    const TQueryCloser closer(FWorkQuery);
    response.SetColumns({{"PROVIDERNO", "ST", 36},
                         {"SURNAME", "ST", 20},
                         {"FIRSTNAME", "ST", 30},
                         {"MIDDLENAME", "ST", 20},
                         {"PREFIX", "ST", 10},
                         {"DEGREE", "ST", 30},
                         {"SUFFIX", "ST", 10}});
    int32_t rows = 0;
    for (; FWorkQuery.NotEof(); FWorkQuery.Next(), ++rows) {
      std::vector<std::string> values;
      for (int32_t i = 0; i < 7; ++i) values.push_back(Trim(FWorkQuery.GetField(i).AsString()));
      response.AddRdtRow(values);
    }
    return rows;
  }

  int32_t SaveXCNKeys(TObject& dataset, int32_t& nameKey) override {
    int32_t key = 0;
    SaveObject(&dataset, 0, key);
    nameKey = FNameKey;
    return key;
  }

  void DoProviderQuery(const std::vector<std::string>& numbers,
                       std::vector<int32_t>& keys) override {
    if (numbers.empty()) throw EAssertionFailed("DoProviderQuery needs provider numbers");
    if (numbers.size() == 1) {
      FProviderNumberQuery.ParamByName("PROVNO")->SetAsString(numbers.front());
      AppendKeys(FProviderNumberQuery, "THL7IBX_XCNMan.DoProviderQuery-2", keys);
      return;
    }
    TStringList list;
    for (const std::string& number : numbers) list.Add(number);
    const TSQLBound in = SQLStringInBound("HL7XCN_CX.CX_ID", list, "PROVNO");
    SetSQL(FWorkQuery, {"SELECT HL7XCN_CX.GUID_KEY", "FROM HL7XCN_CX", "WHERE",
                        "HL7XCN_CX.IDENTIFIER_TYPE_CODE = 'UPIN' AND", in.Text});
    BindSQLValues(FWorkQuery, in);
    if (const IkxLogPtr log = DatabaseLog()) log->Log(llInfo, "DoProviderQuery", "");
    std::vector<int32_t> found;
    AppendKeys(FWorkQuery, "THL7IBX_XCNMan.DoProviderQuery-1", found);
    for (const int32_t key : found)
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }

  void FixBadlySavedCXIDs() override {
    const auto hd = FindQueryInterface<IHDDataQuery>("HL7HD");
    if (!hd) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
    int32_t networkKey = -1;
    if (const IHL7HDPtr identity = GetHL7Registrar()->AssigningAuthority())
      hd->HDKey(*identity, networkKey);
    const int32_t wrongKey = AuthorityKey("L", "UPIN", "THL7IBX_XCNMan.FixBadlySavedCXIDs-1");
    const int32_t providerKey =
        wrongKey != 0 ? AuthorityKey("", "", "THL7IBX_XCNMan.FixBadlySavedCXIDs-2") : 0;
    SetSQL(FWorkQuery, {"SELECT HL7XCN_CX.GUID_KEY, HL7XCN_CX.CX_ID, "
                        "HL7XCN_CX.ASSIGNING_AUTHORITY FROM HL7XCN_CX WHERE",
                        "HL7XCN_CX.GUID_KEY > 0", "AND HL7XCN_CX.CX_ID <> '0000000Y'", "AND", "(",
                        "HL7XCN_CX.IDENTIFIER_TYPE_CODE <> 'UPIN'", "OR",
                        "HL7XCN_CX.ASSIGNING_AUTHORITY = :WRONG_KEY", ")"});
    FWorkQuery.ParamByName("WRONG_KEY")->SetAsInteger(wrongKey);
    struct TCandidate {
      int32_t Key;
      std::string ID;
    };
    std::vector<TCandidate> candidates;
    {
      FWorkQuery.Open("THL7IBX_XCNMan.FixBadlySavedCXIDs-3");
      const TQueryCloser closer(FWorkQuery);
      for (; FWorkQuery.NotEof(); FWorkQuery.Next())
        candidates.push_back(
            {FWorkQuery.GetField(0).AsInteger(), FWorkQuery.GetField(1).AsString()});
    }
    for (const TCandidate& candidate : candidates) {
      bool valid = false;
      const std::string id = THL7SPRProcess::NormaliseProviderNumber(candidate.ID, valid);
      int32_t kind = 0;
      if (!GetProviderNumberKind(id, kind)) continue;
      const int32_t authority = kind == 2 ? networkKey : providerKey;
      // An authority the store does not hold would leave the identifier
      // pointing nowhere: such candidates wait for their authority row.
      if (authority <= 0) continue;
      if (const IkxLogPtr log = DatabaseLog()) log->Log(llError, "Updating Bad HL7XCN_CX", id);
      UpdateExistingRecord(candidate.Key, id, authority, "UPIN");
    }
  }

  TStoredProvider TRetrieveXCNViaKey(int32_t key) override {
    TStoredProvider provider;
    SetSQL(FWorkQuery,
           {"  SELECT HL7XCN_CX.CX_ID, HL7XCN_CX.IDENTIFIER_TYPE_CODE,",
            "       HL7XCN_XPN.FAMILY_NAME, HL7XCN_XPN.GIVEN_NAME , HL7XCN_XPN.PREFIX,",
            "       HL7HD.NAMESPACE_ID, HL7HD.UNIVERSAL_ID, HL7HD.UNIVERSAL_ID_TYPE",
            "FROM HL7XCN_CX", "JOIN HL7XCN_XPN ON", "  HL7XCN_XPN.GUID_KEY = HL7XCN_CX.XPN_KEY",
            "JOIN HL7HD ON", "  HL7HD.GUID_KEY = HL7XCN_CX.ASSIGNING_AUTHORITY", "WHERE",
            "HL7XCN_CX.GUID_KEY = :GUID_KEY"});
    FWorkQuery.ParamByName("GUID_KEY")->SetAsInteger(key);
    FWorkQuery.Open("THL7IBX_XCNMan.TRetrieveXCNViaKey");
    const TQueryCloser closer(FWorkQuery);
    if (!FWorkQuery.NotEof()) return provider;
    auto text = [this](int32_t i) { return Trim(FWorkQuery.GetField(i).AsString()); };
    provider.IDNumber = text(0);
    provider.IdentifierTypeCode = text(1);
    provider.FamilyName = text(2);
    provider.GivenName = text(3);
    provider.Prefix = text(4);
    provider.AssigningAuthority->SetNameSpaceID(text(5));
    provider.AssigningAuthority->SetUniversalID(text(6));
    provider.AssigningAuthority->SetUniversalIDType(text(7));
    return provider;
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FNameFind.InternalPrepare();
    FNameInsert.InternalPrepare();
    FProviderNumberQuery.InternalPrepare();
  }

  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    auto& xcn = dynamic_cast<TServerXCN&>(dataset);
    FNameKey = 0;
    const std::string typeCode =
        xcn.FieldText("NAME_TYPE_CODE").empty() ? "L" : xcn.FieldText("NAME_TYPE_CODE");
    BindTexts(FNameFind, xcn, {"SURNAME", "FIRSTNAME", "SECONDNAME", "SUFFIX", "PREFIX", "DEGREE"});
    FNameFind.ParamByName("NAME_TYPE_CODE")->SetAsString(typeCode);
    FNameKey = FirstKey(FNameFind, "THL7IBX_XCNMan.FindExactXPNMatch");
    if (FNameKey == -1) {
      CountDataChange();
      FNameKey = NewDBObjectID();
      FNameInsert.ParamByName("GUID_KEY")->SetAsInteger(FNameKey);
      FNameInsert.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
      BindTexts(FNameInsert, xcn,
                {"SURNAME", "SOUNDEX_SURNAME", "FIRSTNAME", "SOUNDEX_FIRSTNAME", "SECONDNAME",
                 "FAMILY_NAME", "GIVEN_NAME", "MIDDLE_NAME", "SUFFIX", "PREFIX", "DEGREE"});
      FNameInsert.ParamByName("NAME_TYPE_CODE")->SetAsString(typeCode);
      FNameInsert.ExecSQL("THL7IBX_XCNMan.SaveXPN");
    }
    FindQuery().ParamByName("XPNKey")->SetAsInteger(FNameKey);
    BindTexts(FindQuery(), xcn, {"CX_ID", "IDENTIFIER_TYPE_CODE"});
    FindQuery().ParamByName("AA")->SetAsInteger(xcn.FieldInteger("ASSIGNING_AUTHORITY"));
    FindQuery().ParamByName("AF")->SetAsInteger(xcn.FieldInteger("ASSIGNING_FACILITY"));
    if (const int32_t found = FirstKey(FindQuery(), "THL7IBX_XCNMan.FindExactCXMatch"); found != -1)
      return found;
    CountDataChange();
    const int32_t key = NewDBObjectID();
    InsertQuery().ParamByName("GUID_KEY")->SetAsInteger(key);
    InsertQuery().ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    InsertQuery().ParamByName("XPN_KEY")->SetAsInteger(FNameKey);
    BindTexts(InsertQuery(), xcn, {"CX_ID", "IDENTIFIER_TYPE_CODE"});
    BindIntegers(InsertQuery(), xcn, {"ASSIGNING_AUTHORITY", "ASSIGNING_FACILITY"});
    InsertQuery().ExecSQL("THL7IBX_XCNMan.SaveCX");
    return key;
  }

  void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) override {
    RetrieveByKey(dataset, key, "THL7IBX_XCNMan.RetrieveObject", false);
  }

 private:
  // The live provider-number authority with these parts; 0 when none.
  int32_t AuthorityKey(const std::string& universalID, const std::string& type,
                       const std::string& tag) {
    SetSQL(FAuthorityQuery, {"SELECT GUID_KEY FROM HL7HD", "WHERE", "DELETE_DATE IS NULL",
                             "AND NAMESPACE_ID = 'AUSHICPR'", "AND UNIVERSAL_ID = :UNIVERSAL_ID",
                             "AND UNIVERSAL_ID_TYPE = :UNIVERSAL_ID_TYPE"});
    FAuthorityQuery.ParamByName("UNIVERSAL_ID")->SetAsString(universalID);
    FAuthorityQuery.ParamByName("UNIVERSAL_ID_TYPE")->SetAsString(type);
    const int32_t key = FirstKey(FAuthorityQuery, tag);
    return key == -1 ? 0 : key;
  }

  void UpdateExistingRecord(int32_t key, const std::string& id, int32_t authority,
                            const std::string& typeCode) {
    SetSQL(FWorkQuery, {"UPDATE HL7XCN_CX", "SET CX_ID = :CX_ID,",
                        "    ASSIGNING_AUTHORITY = :ASSIGNING_AUTHORITY,",
                        "    IDENTIFIER_TYPE_CODE = :IDENTIFIER_TYPE_CODE",
                        "WHERE HL7XCN_CX.GUID_KEY = :GUID_KEY"});
    FWorkQuery.ParamByName("CX_ID")->SetAsString(id);
    FWorkQuery.ParamByName("ASSIGNING_AUTHORITY")->SetAsInteger(authority);
    FWorkQuery.ParamByName("IDENTIFIER_TYPE_CODE")->SetAsString(typeCode);
    FWorkQuery.ParamByName("GUID_KEY")->SetAsInteger(key);
    FWorkQuery.ExecSQL("THL7IBX_XCNMan.UpdateExistingRecord");
  }

  int32_t FNameKey = 0;
  TkxSQLQuery& FNameInsert = NewQuery();
  TkxSQLQuery& FNameFind = NewQuery();
  TkxSQLQuery& FProviderNumberQuery = NewQuery();
  TkxSQLQuery& FWorkQuery = NewQuery();
  TkxSQLQuery& FAuthorityQuery = NewQuery();
};

}  // namespace

std::vector<std::string> ProviderNumberVariants(const std::string& number) {
  std::set<std::string> variants;
  const std::string upper = UpperCase(number);
  variants.insert(upper.size() < 8 ? LeftPadZero(upper, 8) : upper);
  if (number.size() == 7) variants.insert("0" + upper);
  if (number.size() == 8 && number[0] == '0') variants.insert(upper.substr(1));
  return {variants.begin(), variants.end()};
}

void RegisterProviderManager() {
  RegisterDataManagerClasses({{"HL7XCN",
                               IXCNDataQuery::IID,
                               {"HL7XCN_XPN", "HL7XCN_CX"},
                               DataManagerMaker<THL7IBX_XCNMan>()}});
}

}  // namespace kx
