#include "program/SQLPerformanceLog.h"

#include "db/DbSettings.h"

#include "config/FrameworkConfig.h"
#include "core/system/SystemTexts.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/ServiceIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Decoder.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "program/ProgramSettings.h"

namespace kx {

namespace {

void SetField(THL7_Message& message, int segment, int field, int component,
              const std::string& value) {
  message.SetSegmentIndex(segment);
  message.SetHL7Field(field);
  message.SetHL7RepeatNo(0);
  message.SetHL7Component(component);
  message.SetHL7SubComponent(0);
  message.SetValue(value);
}

}  // namespace

TSQLPerformanceLog::TSQLPerformanceLog() {
  IFrameworkPtr framework = GetFramework();
  framework->HL7Registrar()->ServerHD(FNameSpaceID, FUniversalID, FUniversalIDType);
  std::string databasePath;
  {
    std::shared_ptr<ISync> sync = framework->Sync();
    IkxStoragePtr storage = framework->Storage();
    TStoreReadLock lock(sync.get());
    databasePath = settings::DatabasePath(*storage);
    FFolder = settings::SQLLogFolder(*storage);
  }
  if (!FFolder.empty()) FFolder = IncludeTrailingPathDelimiter(FFolder);
  if (FFolder.empty()) FFolder = framework->MainDirectory() + "LOG/SQL/";
  if (!ForceDirectories(FFolder)) RaiseLastOSError();
  const size_t colon = databasePath.find(':');
  FDatabaseHost = colon == std::string::npos ? databasePath : databasePath.substr(0, colon);
  FDatabaseFile = colon == std::string::npos ? std::string() : databasePath.substr(colon + 1);
  FFilePrefix = GetFrameworkConfig()->ServerParameters()->FilePrefix();
}

void TSQLPerformanceLog::LogSlowStatement(const std::string& source, const TStrings& statement,
                                          int64_t measurement, const std::string& extra) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString("MSH|^~\\&|");
  SetField(*message, 0, 8, 1, "SQL");  // MSH-9: stored field 8 of the header
  SetField(*message, 0, 8, 2, "X01");
  const int rdt = message->AddSegment("RDT");
  const std::string values[] = {
      "SLOW_SQL",       HL7NowToTS(5, true),   FNameSpaceID, FUniversalID,
      FUniversalIDType, IntToStr(measurement), source,       statement.Text(),
      FDatabaseHost,    FDatabaseFile,         extra};
  for (int field = 1; field <= 11; ++field) SetField(*message, rdt, field, 0, values[field - 1]);
  message->SaveToFile(FFolder + FFilePrefix + "_" + CreateGUIDString() + ".rdt");
}

void TSQLPerformanceLog::ResetSQLPerformanceLog() {
  ReleaseSQLPerformanceLog();
}

void RegisterSQLPerformanceLog() {
  RegistrarRegister<ISQLPerformanceLog, TSQLPerformanceLog>("ANY");
}

}  // namespace kx
