// The statement log record <OV_SQL_Log> of the query layer: the statement, its
// parameters, timings and optionally its result rows as one XML document that
// goes into the framework log.
//
// Parameter values and row values carry patient data and secrets. A value is
// written only while the SQLLogging switch is on, and never for a parameter or
// column whose name marks a secret (see IsSecretSQLName); rows only while
// SQLResultLogging is on as well. In their place the record holds
// RedactedSQLValue.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace kx {

class TkxSQLQuery;

inline constexpr std::string_view RedactedSQLValue = "[redacted]";

// True for names that hold secrets: they contain PASSWORD, PASSWD, PWD,
// SECRET, TOKEN or PRIVATE_KEY, ignoring case.
bool IsSecretSQLName(std::string_view name);

struct TSQLLogRequest {
  std::string LogType;
  std::string MethodName;
  const std::exception* Error = nullptr;
  TDateTime StartTime = 0;  // 0: not given
  TDateTime EndTime = 0;    // 0: not given
  bool WithRows = false;
  bool WithValues = false;  // parameter values in clear (secrets still redacted)
};

struct TSQLLogRecord {
  std::string XML;
  bool HadError = false;  // an Exception element was added while building
  bool WalkedRows = false;
};

// Builds the record. Errors met while preparing, reading the plan or
// rendering one parameter become Exception elements; others reach the caller
// (ResetCursor still runs after a failed row walk).
TSQLLogRecord BuildSQLLogRecord(TkxSQLQuery& query, const TSQLLogRequest& request);

}  // namespace kx
