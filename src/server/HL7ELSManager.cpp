#include "server/HL7ELSManager.h"

#include <functional>

#include "platform/SysUtils.h"
#include "server/HL7DataManager.h"
#include "server/HL7SMDManager.h"

namespace kx {

namespace {

std::string SQLIntegerList(const std::vector<int32_t>& keys) {
  std::string text = "(";
  for (size_t i = 0; i < keys.size(); ++i) text += (i ? ", " : "") + std::to_string(keys[i]);
  return text + ")";
}

class THL7IBX_ELS : public THL7_IBX_DM, public virtual IELSDataQuery {
 public:
  explicit THL7IBX_ELS(const TDataManagerSite& site) : THL7_IBX_DM(site, "ELS") {
    SetSQL(FHasTarget,
           {"SELECT COUNT(1) FROM SMD_ELS WHERE TARGET = :TARGET AND DELETE_DATE IS NULL"});
    SetSQL(FMarkDeleted, {"UPDATE SMD_ELS SET DELETE_DATE = CURRENT_TIMESTAMP",
                          "WHERE GUID_KEY = :GUID_KEY AND DELETE_DATE IS NULL"});
    SetSQL(FRetrieve, {"SELECT GUID_KEY, INTERACTION_XML FROM SMD_ELS",
                       "WHERE TARGET = :TARGET AND SERVICECATEGORY = :SERVICECATEGORY",
                       "AND SERVICEINTERFACE = :SERVICEINTERFACE AND SERVICEPROVIDER = "
                       ":SERVICEPROVIDER",
                       "AND DELETE_DATE IS NULL"});
    SetSQL(FRetrieveByKey, {"SELECT INTERACTION_XML FROM SMD_ELS",
                            "WHERE GUID_KEY = :GUID_KEY AND DELETE_DATE IS NULL"});
    SetSQL(FRetrieveURI, {"SELECT GUID_KEY FROM SMD_URI WHERE URI = :URI"});
    SetSQL(FStore, {"INSERT INTO SMD_ELS (GUID_KEY, CREATE_DATE, TARGET, SERVICECATEGORY,",
                    "SERVICEINTERFACE, SERVICEPROVIDER, INTERACTION_XML, DELETE_DATE)",
                    "VALUES (:GUID_KEY, :CREATE_DATE, :TARGET, :SERVICECATEGORY,",
                    ":SERVICEINTERFACE, :SERVICEPROVIDER, :INTERACTION_XML, NULL)"});
    // The live row of the keys is replaced inside one procedure, which keeps
    // one live row when connections publish the same keys at once.
    SetSQL(FPublish,
           {"SELECT RKEY FROM SMD_ELS_PUBLISH(:TARGET, :SERVICECATEGORY,",
            ":SERVICEINTERFACE, :SERVICEPROVIDER, :INTERACTION_XML, :NEW_KEY,", ":CREATE_DATE)"});
  }

  bool HasTarget(int32_t targetKey) override {
    FHasTarget.ParamByName("TARGET")->SetAsInteger(targetKey);
    FHasTarget.Open(Tag("HasTarget"));
    const TQueryCloser closer(FHasTarget);
    return FHasTarget.NotEof() && FHasTarget.GetField(0).AsInteger() > 0;
  }

  void MarkInteractionDeleted(int32_t key) override {
    FMarkDeleted.ParamByName("GUID_KEY")->SetAsInteger(key);
    FMarkDeleted.ExecSQL(Tag("MarkInteractionDeleted"));
  }

  int32_t RetrieveInteraction(int32_t targetKey, int32_t serviceCategoryKey,
                              int32_t serviceInterfaceKey, int32_t serviceProviderKey,
                              std::string& interactionXML) override {
    interactionXML.clear();
    BindKeys(FRetrieve, targetKey, serviceCategoryKey, serviceInterfaceKey, serviceProviderKey);
    FRetrieve.Open(Tag("RetrieveInteraction"));
    const TQueryCloser closer(FRetrieve);
    if (!FRetrieve.NotEof()) return -1;
    interactionXML = FRetrieve.GetField(1).AsText();
    return FRetrieve.GetField(0).AsInteger();
  }

  bool RetrieveInteractionByKey(int32_t key, std::string& interactionXML) override {
    interactionXML.clear();
    FRetrieveByKey.ParamByName("GUID_KEY")->SetAsInteger(key);
    FRetrieveByKey.Open(Tag("RetrieveInteractionByKey"));
    const TQueryCloser closer(FRetrieveByKey);
    if (!FRetrieveByKey.NotEof()) return false;
    interactionXML = FRetrieveByKey.GetField(0).AsText();
    return true;
  }

  int32_t RetrieveInteractions(int32_t targetKey, const std::vector<int32_t>& serviceCategoryKeys,
                               const std::vector<int32_t>& serviceInterfaceKeys,
                               std::vector<int32_t>& keys, int32_t queryDeleted) override {
    std::vector<std::string> conditions;
    if (targetKey != -1) conditions.push_back("smd_els.target = :TargetKey");
    if (!serviceCategoryKeys.empty())
      conditions.push_back("smd_els.servicecategory in " + SQLIntegerList(serviceCategoryKeys));
    if (!serviceInterfaceKeys.empty())
      conditions.push_back("smd_els.serviceinterface in " + SQLIntegerList(serviceInterfaceKeys));
    switch (static_cast<TELSQueryDeleted>(queryDeleted)) {
      case TELSQueryDeleted::LiveOnly:
        conditions.push_back("smd_els.delete_date is null");
        break;
      case TELSQueryDeleted::DeletedOnly:
        conditions.push_back("smd_els.delete_date is not null");
        break;
      case TELSQueryDeleted::All:
        break;
      default:
        throw EELSDM_InvalidParameter("QueryDeleted parameter is invalid");
    }
    std::string text = "SELECT GUID_KEY FROM SMD_ELS\n";
    for (size_t i = 0; i < conditions.size(); ++i)
      text += (i == 0 ? "where " : " and\n") + conditions[i];
    FFree.SQL().SetText(text + "\n");
    FFree.Prepare(Tag("RetrieveInteractions"));
    if (targetKey != -1) FFree.ParamByName("TargetKey")->SetAsInteger(targetKey);
    const size_t before = keys.size();
    AppendKeys(FFree, Tag("RetrieveInteractions"), keys);
    return static_cast<int32_t>(keys.size() - before);
  }

  int32_t RetrieveURI(const std::string& uri) override {
    FRetrieveURI.ParamByName("URI")->SetAsString(uri);
    return FirstKey(FRetrieveURI, Tag("RetrieveURI"));
  }

  int32_t SaveURI(const std::string& uri) override {
    const int32_t found = RetrieveURI(uri);
    if (found != -1) return found;
    return InternSMDURI(FSaveURI, uri, NewDBObjectID(), Tag("SaveURI"));
  }

  int32_t StoreInteraction(int32_t targetKey, int32_t serviceCategoryKey,
                           int32_t serviceInterfaceKey, int32_t serviceProviderKey,
                           const std::string& interactionXML) override {
    const int32_t key = NewDBObjectID();
    FStore.ParamByName("GUID_KEY")->SetAsInteger(key);
    FStore.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    BindKeys(FStore, targetKey, serviceCategoryKey, serviceInterfaceKey, serviceProviderKey);
    FStore.ParamByName("INTERACTION_XML")->SetAsBlobText(interactionXML);
    FStore.ExecSQL(Tag("StoreInteraction"));
    return key;
  }

  int32_t PublishInteraction(int32_t targetKey, int32_t serviceCategoryKey,
                             int32_t serviceInterfaceKey, int32_t serviceProviderKey,
                             const std::string& interactionXML) override {
    BindKeys(FPublish, targetKey, serviceCategoryKey, serviceInterfaceKey, serviceProviderKey);
    FPublish.ParamByName("INTERACTION_XML")->SetAsBlobText(interactionXML);
    FPublish.ParamByName("NEW_KEY")->SetAsInteger(NewDBObjectID());
    FPublish.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    return FirstKey(FPublish, Tag("PublishInteraction"));
  }

 protected:
  int32_t SaveDataset(THL7SrvDataSet&) override {
    throw EAssertionFailed("THL7IBX_ELS.SaveObject should not be used");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EAssertionFailed("THL7IBX_ELS.RetrieveObject should not be used");
  }

 private:
  static std::string Tag(const std::string& operation) { return "THL7IBX_ELS." + operation; }
  static void BindKeys(TkxSQLQuery& q, int32_t target, int32_t category, int32_t interface,
                       int32_t provider) {
    q.ParamByName("TARGET")->SetAsInteger(target);
    q.ParamByName("SERVICECATEGORY")->SetAsInteger(category);
    q.ParamByName("SERVICEINTERFACE")->SetAsInteger(interface);
    q.ParamByName("SERVICEPROVIDER")->SetAsInteger(provider);
  }

  TkxSQLQuery& FHasTarget = NewQuery();
  TkxSQLQuery& FMarkDeleted = NewQuery();
  TkxSQLQuery& FRetrieve = NewQuery();
  TkxSQLQuery& FRetrieveByKey = NewQuery();
  TkxSQLQuery& FRetrieveURI = NewQuery();
  TkxSQLQuery& FSaveURI = NewQuery();
  TkxSQLQuery& FStore = NewQuery();
  TkxSQLQuery& FPublish = NewQuery();
  TkxSQLQuery& FFree = NewQuery();
};

}  // namespace

void RegisterELSManager() {
  // The manager reads no database version; it is made with 0 whatever the
  // connection's version is.
  RegisterDataManagerClasses(
      {{"ELS", IELSDataQuery::IID, {"SMD_ELS", "SMD_URI"}, [](const TDataManagerSite& site) {
          TDataManagerSite versionless = site;
          versionless.DBVersion = 0;
          return IInterfacePtr(TkxInterfacedObject::Create<THL7IBX_ELS>(versionless));
        }}});
}

}  // namespace kx
