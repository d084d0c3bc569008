// Settings tables. Each library lists the configuration keys it reads as rows
// of a .def file of its own:
//
//   KX_SETTING(Name, Section, Key, Type, Default)
//   KX_PROTECTED_SETTING(Name, Section, Key, Type, Default)
//
// Type is String, Integer or Bool. A protected key holds a secret: the store
// refuses it to remote access, leaves it out of exports and keeps it encrypted.
// Both row kinds expand to KX_SETTING_ROW(Name, Section, Key, Type, Default,
// Protected), which the includer defines before including the table (the table
// undefines it at its end). From one table a library makes the descriptor
// settings::<Name>Setting, the typed accessors settings::<Name>(...) and the
// listing of its rows (protection, starter configuration), so that every key
// is spelled, and read with its default, in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

enum class TSettingType : uint8_t { stString, stInteger, stBool };

struct TSettingString {
  using Value = std::string;
  using Default = std::string_view;
  static constexpr TSettingType Type = TSettingType::stString;
};
struct TSettingInteger {
  using Value = int32_t;
  using Default = int32_t;
  static constexpr TSettingType Type = TSettingType::stInteger;
};
struct TSettingBool {
  using Value = bool;
  using Default = bool;
  static constexpr TSettingType Type = TSettingType::stBool;
};

// One setting as its accessors read it.
template <class Kind>
struct TSetting {
  std::string_view Section;
  std::string_view Key;
  typename Kind::Default Default;
  bool Protected = false;
};

// One row of a table as listings use it; Default is the text the store holds
// for the default value (Booleans as "1"/"0").
struct TSettingRow {
  std::string Section;
  std::string Key;
  TSettingType Type = TSettingType::stString;
  std::string Default;
  bool Protected = false;
};

inline std::string SettingText(std::string_view value) {
  return std::string(value);
}
inline std::string SettingText(int32_t value) {
  return std::to_string(value);
}
inline std::string SettingText(bool value) {
  return value ? "1" : "0";
}

template <class Kind>
TSettingRow SettingRow(const TSetting<Kind>& setting) {
  return {std::string(setting.Section), std::string(setting.Key), Kind::Type,
          SettingText(setting.Default), setting.Protected};
}

}  // namespace kx

#define KX_SETTING(Name, Section, Key, Type, Default) \
  KX_SETTING_ROW(Name, Section, Key, Type, Default, false)
#define KX_PROTECTED_SETTING(Name, Section, Key, Type, Default) \
  KX_SETTING_ROW(Name, Section, Key, Type, Default, true)

// A row's descriptor: settings::<Name>Setting.
#define KX_SETTING_DESCRIPTOR(Name, Section, Key, Type, Default, Protected) \
  inline constexpr TSetting<TSetting##Type> Name##Setting{Section, Key, Default, Protected};
// A row in a listing (an element of a braced list).
#define KX_SETTING_LISTED(Name, Section, Key, Type, Default, Protected) SettingRow(Name##Setting),
