#include "framework/LogIntf.h"

#include <atomic>

namespace kx {

const std::array<std::string_view, 7> LogLevelNames = {"None",  "Security", "Error",  "Info",
                                                       "Debug", "Creation", "Details"};

const std::array<std::string_view, 45> LogMessageKindNames = {"Info",
                                                              "Warning",
                                                              "Error",
                                                              "CheckPoint",
                                                              "Object",
                                                              "CompAsText",
                                                              "StringList",
                                                              "Property",
                                                              "Note",
                                                              "Enter",
                                                              "Exit",
                                                              "Separator",
                                                              "InactSep",
                                                              "Clear",
                                                              "ScratchPad",
                                                              "SaveLog",
                                                              "Bitmap",
                                                              "TextFile",
                                                              "Window",
                                                              "Memory",
                                                              "MemStatus",
                                                              "Text",
                                                              "Properties",
                                                              "Reminder",
                                                              "Level1",
                                                              "Level2",
                                                              "Level3",
                                                              "Level4",
                                                              "Level5",
                                                              "Level6",
                                                              "Level7",
                                                              "Color",
                                                              "Registry",
                                                              "SysInfo",
                                                              "VerInfo",
                                                              "XmlData",
                                                              "StackTrace",
                                                              "Exception",
                                                              "Table",
                                                              "ResetSep",
                                                              "AppStrtSep",
                                                              "Collection",
                                                              "CollapsedMethod",
                                                              "ExitMethodCollapse",
                                                              "Hierarchy"};

const std::array<std::string_view, LogCategoryCount> LogCategorySwitchNames = {
    "LogHL7", "LogHL7ServerMonitor", "LogDBPoolItem", "LogHTTPResponseStream"};

int32_t LevelToMessageKind(int32_t level) {
  if (level == 0) return lmkInfo;
  if (level >= 1 && level <= 6) return lmkLevel1 + (level - 1);
  return lmkLevel7;
}

namespace {

std::array<std::atomic<bool>, LogCategoryCount>& CategoryFlags() {
  static std::array<std::atomic<bool>, LogCategoryCount> flags{};
  return flags;
}

}  // namespace

bool TryLogLevelFromName(std::string_view name, int32_t& level) {
  for (size_t i = 0; i < LogLevelNames.size(); ++i) {
    if (SameText(name, LogLevelNames[i])) {
      level = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

bool LogCategoryEnabled(TkxLogCategory category) {
  if (category < 0 || category >= LogCategoryCount) return false;
  return CategoryFlags()[category].load(std::memory_order_relaxed);
}

void SetLogCategoryEnabled(TkxLogCategory category, bool enabled) {
  if (category < 0 || category >= LogCategoryCount) return;
  CategoryFlags()[category].store(enabled, std::memory_order_relaxed);
}

void InitLogCategories(const std::vector<std::string>& arguments) {
  for (int i = 0; i < LogCategoryCount; ++i) {
    bool found = false;
    for (const std::string& argument : arguments) {
      if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) continue;
      if (SameText(std::string_view(argument).substr(1), LogCategorySwitchNames[i])) {
        found = true;
        break;
      }
    }
    SetLogCategoryEnabled(static_cast<TkxLogCategory>(i), found);
  }
}

std::string FormatLogText(std::string_view format, const TLogFormatArgs& args) {
  return Format(format, std::span<const TVarRec>(args.data(), args.size()));
}

}  // namespace kx
