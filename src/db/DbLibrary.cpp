#include "db/DbLibrary.h"

#include "db/DbAccounts.h"
#include "db/DbSettings.h"
#include "db/SQLQuery.h"
#include "db/SchemaScripts.h"
#include "db/UIBDataIntf.h"
#include "framework/Frame.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

bool CommandLineHas(const std::string& lowerSwitch) {
  for (int i = 1; i <= ParamCount(); ++i)
    if (LowerCase(ParamStr(i)) == lowerSwitch) return true;
  return false;
}

}  // namespace

void ApplySQLLogSwitches() {
  if (CommandLineHas("-enablesqllogging")) TkxSQLQuery::SetSQLLoggingEnabled(true);
  if (CommandLineHas("-enablesqlresultlogging")) TkxSQLQuery::SetSQLResultLoggingEnabled(true);
  if (settings::EnableSQLLogging()) TkxSQLQuery::SetSQLLoggingEnabled(true);
  if (settings::EnableSQLResultLogging()) TkxSQLQuery::SetSQLResultLoggingEnabled(true);
}

void RegisterDb() {
  RegisterUIBDataIntf();
  RegisterDatabaseScripts();
  // After the configuration's keys are protected (1200), so that the new
  // passwords are sealed as they are written.
  GetFrameworkReg().RegisterProcedures(1300, "DBAccounts", EnsureDatabaseAccountPasswords, nullptr);
  GetFrameworkReg().RegisterProcedures(101, "kxSQLQueryBase", ApplySQLLogSwitches, nullptr);
}

}  // namespace kx
