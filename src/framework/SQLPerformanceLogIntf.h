// The slow-SQL log: records statements that took too long as small HL7 files
// ("*.rdt") for the HL7 tools. The database layer reaches it through
// GetSQLPerformanceLog; the implementation stands on the HL7 library and is
// registered with the registrar as "ISQLPerformanceLog" by the layer above.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class TStrings;

class ISQLPerformanceLog : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{49E9BE81-C213-433C-9F8A-872B5A3CC573}");
  static constexpr std::string_view RegistryName = "ISQLPerformanceLog";
  // statement: its whole text is the SQL.
  virtual void LogSlowStatement(const std::string& source, const TStrings& statement,
                                int64_t measurement, const std::string& extra) = 0;
  // Releases the process-wide instance; the next GetSQLPerformanceLog makes a
  // new one that reads the settings afresh.
  virtual void ResetSQLPerformanceLog() = 0;
};
using ISQLPerformanceLogPtr = std::shared_ptr<ISQLPerformanceLog>;

// The process-wide instance, created on first use under a creation lock (so
// concurrent first uses share one) from the registrar's "ISQLPerformanceLog"
// ("ANY"); raises "Nothing to implement ISQLPerformanceLog with" when none is
// registered.
ISQLPerformanceLogPtr GetSQLPerformanceLog();
// Drops the process-wide instance.
void ReleaseSQLPerformanceLog();

}  // namespace kx
