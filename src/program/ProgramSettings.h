// The program library's settings: the rows of program/ProgramSettings.def as
// settings::UpgradePublicKeyFile() and the others (framework/Settings.h), and
// the starter configuration made of every library's rows.
#pragma once

#include <vector>

#include "framework/Settings.h"

namespace kx {

class TStringList;

namespace settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DECLARED
#include "program/ProgramSettings.def"

std::vector<TSettingRow> ProgramSettingRows();

// The rows of every library the program holds, library by library.
std::vector<TSettingRow> AllSettingRows();

}  // namespace settings

// The starter configuration: every setting that is not a secret with its
// default, as INI text ("[SECTION]", then "Key=Default" lines), sections in the
// order they first appear in the tables.
void StarterConfiguration(TStringList& lines);

}  // namespace kx
