#include "db/SchemaScripts.h"

#include <algorithm>

#include "db/FBClient.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr std::string_view ScriptResourceType = "DBSCRIPT";
constexpr std::string_view ScriptFolder = "../lib/hl7db/";

struct TVersionRow {
  int32_t Step;
  int32_t DBVersion;
  int32_t ProgramVersion;
  const char* Scripts;
};

struct TConditionRow {
  int32_t Step;
  int32_t ScriptIndex;
  const char* Query;
};

constexpr TVersionRow VersionRows[] = {
#define KX_DB_VERSION(step, dbVersion, programVersion, scripts) \
  {step, dbVersion, programVersion, scripts},
#define KX_DB_CONDITION(step, index, query)
#include "db/VersionList.def"
};

constexpr TConditionRow ConditionRows[] = {
#define KX_DB_VERSION(step, dbVersion, programVersion, scripts)
#define KX_DB_CONDITION(step, index, query) {step, index, query},
#include "db/VersionList.def"
};

bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

std::vector<std::string> SplitNames(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    names.emplace_back(Trim(std::string(list.substr(start, end - start))));
    start = end + 1;
  }
  return names;
}

}  // namespace

std::string ScriptBaseName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

std::string GetScriptText(const std::string& fileName) {
  const std::string base = ScriptBaseName(fileName);
  const std::optional<std::string_view> text =
      base.empty() ? std::nullopt : TryFindResource(ScriptResourceType, base);
  if (!text) throw EkxDBScript(Format("DB Create script '%s' not found", {fileName}));
  if (IsBlankText(*text)) throw EkxDBScript(Format("DB Create script '%s' is empty", {fileName}));
  return std::string(*text);
}

std::string ScriptFileName(const std::string& baseName) {
  return std::string(ScriptFolder) + baseName + ".sql";
}

// ---------------------------------------------------------------------------
// TVersion

TVersion::TVersion(int32_t step, int32_t dbVersion, int32_t programVersion)
    : FStep(step), FDBVersion(dbVersion), FProgramVersion(programVersion) {}

std::string TVersion::Script(int32_t index) const {
  if (index < 0 || index >= ScriptCount()) return {};
  return FScripts[static_cast<size_t>(index)];
}

void TVersion::SetScript(int32_t index, const std::string& fileName) {
  if (index < 0) throw EArgumentOutOfRangeException("Script index out of range");
  if (index >= ScriptCount()) FScripts.resize(static_cast<size_t>(index) + 1);
  FScripts[static_cast<size_t>(index)] = fileName;
}

std::string TVersion::Condition(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= FConditions.size()) return {};
  return FConditions[static_cast<size_t>(index)];
}

void TVersion::SetCondition(int32_t index, const std::string& query) {
  if (index < 0) throw EArgumentOutOfRangeException("Condition index out of range");
  if (static_cast<size_t>(index) >= FConditions.size())
    FConditions.resize(static_cast<size_t>(index) + 1);
  FConditions[static_cast<size_t>(index)] = query;
}

bool TVersion::ShouldRunScript(int32_t index, TUIBDataBase& database) const {
  const std::string query = Condition(index);
  if (query.empty()) return true;
  if (database.Transactions().empty())
    throw EkxDBScript("No transaction on the database for a script condition");
  TUIBTransaction& transaction = *database.Transactions().front();
  const bool started = !transaction.InTransaction();
  if (started) transaction.StartTransaction();
  bool result = true;
  try {
    TUIBQuery statement;
    statement.SetDataBase(&database);
    statement.SetTransaction(&transaction);
    statement.Prepare(query);
    statement.Open({});
    if (!statement.Eof()) result = !statement.IsNull(0) && statement.AsInt64(0) == 1;
    statement.Close();
  } catch (...) {
    if (started) transaction.Commit();
    throw;
  }
  if (started) transaction.Commit();
  return result;
}

// ---------------------------------------------------------------------------
// TVersionManager

void TVersionManager::Add(std::unique_ptr<TVersion> version) {
  const bool present = std::any_of(FItems.begin(), FItems.end(),
                                   [&](const auto& item) { return item.get() == version.get(); });
  if (present) {
    // The list owns that entry already: this second owner must not free it.
    (void)version.release();
    throw EAssertionFailed("Version added twice to the version list (db/SchemaScripts)");
  }
  if (!version)
    throw EAssertionFailed("Version added twice to the version list (db/SchemaScripts)");
  FItems.push_back(std::move(version));
}

int32_t TVersionManager::GetCurrentVersion() const {
  int32_t result = -1;
  for (const auto& item : FItems) {
    if (item->Step() >= 900 || item->ProgramVersion() > SchemaProgramVersion) break;
    result = item->DBVersion();
  }
  return result;
}

void LoadVersionList(TVersionManager& manager) {
  for (const TVersionRow& row : VersionRows) {
    auto version = std::make_unique<TVersion>(row.Step, row.DBVersion, row.ProgramVersion);
    const std::vector<std::string> names = SplitNames(row.Scripts);
    for (size_t i = 0; i < names.size(); ++i)
      version->SetScript(static_cast<int32_t>(i), ScriptFileName(names[i]));
    for (const TConditionRow& condition : ConditionRows)
      if (condition.Step == row.Step) version->SetCondition(condition.ScriptIndex, condition.Query);
    manager.Add(std::move(version));
  }
}

}  // namespace kx
