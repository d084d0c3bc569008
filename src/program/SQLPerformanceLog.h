// The slow-SQL log (framework/SQLPerformanceLogIntf.h): each slow statement
// becomes one HL7 file, message type SQL^X01 with one RDT segment naming the
// server, the database, the statement and its measurement, written as
// "<folder><file prefix>_<GUID>.rdt". The settings are read once, at
// creation: the folder GENERAL/SQL_LOG (default "LOG/SQL/" in the main
// folder), the database DATABASE/PATH ("host:file") and the file prefix
// SERVER/FILE_PREFIX.
//
// Thread safety: the fields are read-only after construction; each record
// builds its own message and file name.
#pragma once

#include <string>

#include "core/object/InterfacedObject.h"
#include "framework/SQLPerformanceLogIntf.h"

namespace kx {

class TSQLPerformanceLog : public TkxInterfacedObject, public virtual ISQLPerformanceLog {
 public:
  TSQLPerformanceLog();
  void LogSlowStatement(const std::string& source, const TStrings& statement, int64_t measurement,
                        const std::string& extra) override;
  void ResetSQLPerformanceLog() override;

  const std::string& Folder() const { return FFolder; }
  const std::string& DatabaseHost() const { return FDatabaseHost; }
  const std::string& DatabaseFile() const { return FDatabaseFile; }

 private:
  std::string FNameSpaceID;
  std::string FUniversalID;
  std::string FUniversalIDType;
  std::string FFolder;
  std::string FDatabaseHost;
  std::string FDatabaseFile;
  std::string FFilePrefix;
};

void RegisterSQLPerformanceLog();

}  // namespace kx
