#include "server/HL7ServerReportManager.h"

#include <memory>

#include "db/DbLog.h"
#include "db/ServerReportImport.h"
#include "hl7/HL7DataTypesIntf.h"
#include "server/HL7DataManager.h"

namespace kx {

namespace {

class THL7IBX_ServerReport : public THL7_IBX_DM, public virtual IServerReportDataQuery {
 public:
  explicit THL7IBX_ServerReport(const TDataManagerSite& site)
      : THL7_IBX_DM(site, "HL7SERVER_REPORT") {
    for (TkxSQLQuery* query : {&InsertQuery(), &RetrieveQuery(), &FindQuery(), &DeleteQuery()})
      query->SQL().Clear();
  }

  bool ImportServerReport(const std::string& text, IHL7HD& sender) override {
    LogDatabase(3, "Server watch report", text);
    // Made on the first report and kept: its statements stay prepared.
    if (!FImporter)
      FImporter = std::make_unique<TdmoImportXML>(QueryClass(), Database(), DBVersion());
    FImporter->ImportReportFromXML(
        text, {sender.GetNameSpaceID(), sender.GetUniversalID(), sender.GetUniversalIDType()});
    return true;
  }

  void SetPooledConnectionItem(TUIBDataBase* database) override {
    // The importer's statements belong to the connection it was made on.
    if (database != Database()) FImporter.reset();
    THL7_IBX_DM::SetPooledConnectionItem(database);
  }

 protected:
  void PrepareQueries() override {}
  int32_t SaveDataset(THL7SrvDataSet&) override {
    throw EHL7Exception("HL7SERVER_REPORT.SaveObject should not be called");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EHL7Exception("HL7SERVER_REPORT.RetrieveObject should not be called");
  }

 private:
  std::unique_ptr<TdmoImportXML> FImporter;
};

}  // namespace

void RegisterServerReportManager() {
  RegisterDataManagerClasses({{"HL7SERVER_REPORT",
                               IServerReportDataQuery::IID,
                               {"SW_SERVERID", "SW_SERVERPARAMS", "SW_SERVERREPORT"},
                               [](const TDataManagerSite& site) -> IInterfacePtr {
                                 return TkxInterfacedObject::Create<THL7IBX_ServerReport>(site);
                               }}});
}

}  // namespace kx
