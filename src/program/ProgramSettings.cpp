#include "program/ProgramSettings.h"

#include <map>

#include "config/ConfigSettings.h"
#include "core/threading/CoreSettings.h"
#include "db/DbSettings.h"
#include "framework/FrameworkSettings.h"
#include "hl7/HL7Settings.h"
#include "platform/StringList.h"

#define KX_SETTINGS_TABLE "program/ProgramSettings.def"
#define KX_SETTINGS_LISTING ProgramSettingRows
#include "framework/StoreSettingsDefinitions.inc"

namespace kx {

namespace settings {

std::vector<TSettingRow> AllSettingRows() {
  std::vector<TSettingRow> rows;
  for (auto listing : {CoreSettingRows, FrameworkSettingRows, HL7SettingRows, DbSettingRows,
                       ConfigSettingRows, ProgramSettingRows}) {
    std::vector<TSettingRow> more = listing();
    rows.insert(rows.end(), more.begin(), more.end());
  }
  return rows;
}

}  // namespace settings

void StarterConfiguration(TStringList& lines) {
  std::vector<std::string> sections;
  std::map<std::string, std::vector<std::string>> keys;
  for (const TSettingRow& row : settings::AllSettingRows()) {
    if (row.Protected) continue;
    auto [at, added] = keys.try_emplace(row.Section);
    if (added) sections.push_back(row.Section);
    at->second.push_back(row.Key + "=" + row.Default);
  }
  for (const std::string& section : sections) {
    lines.Add("[" + section + "]");
    for (const std::string& line : keys[section]) lines.Add(line);
  }
}

}  // namespace kx
