// The settings-table form of the configuration areas. Each area lists its
// settings as rows of a .def file of its own:
//
//   KX_CONFIG(Property, Type, "SECTION", "KEY", Default, (Operations...), Storage)
//   KX_CONFIG_SETTING(Property, SettingName, (Operations...), Storage)
//
// Property  the name of the operations: Property() reads, SetProperty(value)
//           writes, ResetProperty() and RemoveProperty() delete the key so
//           that the next read answers the default.
// Type      a value kind of namespace kx::config below (Bool, Integer, Float,
//           DateTime, String, BoolText, CommaText, QuotedCommaText,
//           FileExtension, Byte, HD, HDList, XCN, XCNList).
// Default   a C++ expression of the kind's value, evaluated at each read inside
//           the area object, so that a computed default is a call of a member
//           of the area class (MainFolderWith("ACTIVE")).
// Operations any of Get, Set, SetFlush (the write is followed by UpdateFile),
//           Reset, Remove, OwnGet and OwnSet (declared in the interface from
//           the row, written by hand in the class: conversions and checks the
//           row cannot say).
// Storage   Main (the framework's main storage), User (the user storage) or
//           Shared (the machine-wide shared store).
//
// KX_CONFIG_SETTING takes section, key, kind and default from the descriptor
// settings::<SettingName>Setting of a lower library's settings table, for the
// keys those libraries read straight from the store: each key is spelled,
// with its default, in one row only.
//
// An interface expands its tables with KX_CONFIG_ROW defined as
// KX_CONFIG_DECLARE, an area class with KX_CONFIG_IMPLEMENT; every table ends
// with #undef KX_CONFIG_ROW. Every read holds the configuration read guard,
// every write and reset the write guard (config/ConfigObjectBase.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/SettingsTable.h"
#include "framework/StoreIntf.h"

namespace kx {

class IHL7HD;
class IHL7HDList;
class IHL7XCN;
class IHL7XCNList;

namespace config {

// Read(storage, section, key, default) and Write(storage, section, key, value)
// of each value kind. Texts that do not convert read as the default.

// A kind the storage reads and writes itself (framework/StorageValues.def).
template <class T,
          T (IkxStorage::*Reader)(const std::string&, const std::string&, TStorageParam<T>),
          void (IkxStorage::*Writer)(const std::string&, const std::string&, TStorageParam<T>)>
struct StorageKind {
  using Value = T;
  using Param = TStorageParam<T>;
  static Value Read(IkxStorage& storage, const char* section, const char* key, Param defaultValue) {
    return (storage.*Reader)(section, key, defaultValue);
  }
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value) {
    (storage.*Writer)(section, key, value);
  }
};
using Bool = StorageKind<bool, &IkxStorage::ReadBool, &IkxStorage::WriteBool>;
using Integer = StorageKind<int32_t, &IkxStorage::ReadInteger, &IkxStorage::WriteInteger>;
using Float = StorageKind<double, &IkxStorage::ReadFloat, &IkxStorage::WriteFloat>;
// A TDateTime (days since 1899-12-30).
using DateTime = StorageKind<double, &IkxStorage::ReadDateTime, &IkxStorage::WriteDateTime>;
using String = StorageKind<std::string, &IkxStorage::ReadString, &IkxStorage::WriteString>;
// An integer of one byte (0 to 255); stored values outside read as the default.
struct Byte {
  using Value = uint8_t;
  using Param = uint8_t;
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    uint8_t defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, uint8_t value);
};
// A Boolean kept as the text "True" or "False" (read also as a number, 0
// false); any other text reads as the default.
struct BoolText {
  using Value = bool;
  using Param = bool;
  static Value Read(IkxStorage& storage, const char* section, const char* key, bool defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, bool value);
};
// A list kept as comma text: items with a blank, a control character, a comma
// or a double quote are quoted, inner quotes doubled.
struct CommaText {
  using Value = std::vector<std::string>;
  using Param = const std::vector<std::string>&;
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value);
};
// Comma text of which a stored text without any double quote is one item
// (a single name written before lists were quoted, commas and blanks in it).
struct QuotedCommaText : CommaText {
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
};
// A file extension: written without any "." or blank.
struct FileExtension : String {
  static void Write(IkxStorage& storage, const char* section, const char* key,
                    const std::string& value);
};
// A list kept in a section of its own: item i under the key "<section>_<i>";
// a read answers the value of every key in stored order (the key is unused,
// the default stands for an absent section); a write replaces the section.
struct SectionList {
  using Value = std::vector<std::string>;
  using Param = const std::vector<std::string>&;
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value);
};
// A map kept in a section of its own as name=value keys; read and written as
// "name=value" lines in stored order, a write replacing the section.
struct SectionValues : SectionList {
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value);
};
// HL7 values kept as their HL7 text: an HD ("ns^uid^type"), a repeating HD
// field, an XCN, a repeating XCN field. Reads answer a new value object (none
// for an empty XCN or HD text); writes store the value's text.
struct HD {
  // "ns", "ns^uid" or "ns^uid^type": trailing empty components left out.
  static std::string Text(IHL7HD& hd);
  using Value = std::shared_ptr<IHL7HD>;
  using Param = const std::shared_ptr<IHL7HD>&;
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value);
};
struct HDList {
  using Value = std::shared_ptr<IHL7HDList>;
  using Param = const std::shared_ptr<IHL7HDList>&;
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value);
};
struct XCN {
  using Value = std::shared_ptr<IHL7XCN>;
  using Param = const std::shared_ptr<IHL7XCN>&;
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value);
};
struct XCNList {
  using Value = std::shared_ptr<IHL7XCNList>;
  using Param = const std::shared_ptr<IHL7XCNList>&;
  static Value Read(IkxStorage& storage, const char* section, const char* key,
                    const Value& defaultValue);
  static void Write(IkxStorage& storage, const char* section, const char* key, Param value);
};

// The value kind of a lower library's settings-table row.
template <class SettingKind>
struct KindOf;
template <>
struct KindOf<TSettingString> {
  using Type = String;
};
template <>
struct KindOf<TSettingInteger> {
  using Type = Integer;
};
template <>
struct KindOf<TSettingBool> {
  using Type = Bool;
};
template <class Descriptor>
struct DescriptorKind;
template <class SettingKind>
struct DescriptorKind<TSetting<SettingKind>> {
  using Type = typename KindOf<SettingKind>::Type;
};
template <class Descriptor>
using KindOfSetting = typename DescriptorKind<std::remove_cv_t<Descriptor>>::Type;

}  // namespace config
}  // namespace kx

// ---------------------------------------------------------------------------
// Expansion. A row becomes one item per operation of its list.

#define KX_CONFIG_UNPACK(...) __VA_ARGS__
#define KX_CONFIG_COUNT(...) KX_CONFIG_COUNT_(__VA_ARGS__, 7, 6, 5, 4, 3, 2, 1, 0)
#define KX_CONFIG_COUNT_(a, b, c, d, e, f, g, n, ...) n
#define KX_CONFIG_JOIN(a, b) KX_CONFIG_JOIN_(a, b)
#define KX_CONFIG_JOIN_(a, b) a##b
#define KX_CONFIG_EACH(Form, Row, ...) \
  KX_CONFIG_JOIN(KX_CONFIG_EACH_, KX_CONFIG_COUNT(__VA_ARGS__))(Form, Row, __VA_ARGS__)
#define KX_CONFIG_EACH_1(F, R, a) KX_CONFIG_##F##_##a R
#define KX_CONFIG_EACH_2(F, R, a, ...) KX_CONFIG_##F##_##a R KX_CONFIG_EACH_1(F, R, __VA_ARGS__)
#define KX_CONFIG_EACH_3(F, R, a, ...) KX_CONFIG_##F##_##a R KX_CONFIG_EACH_2(F, R, __VA_ARGS__)
#define KX_CONFIG_EACH_4(F, R, a, ...) KX_CONFIG_##F##_##a R KX_CONFIG_EACH_3(F, R, __VA_ARGS__)
#define KX_CONFIG_EACH_5(F, R, a, ...) KX_CONFIG_##F##_##a R KX_CONFIG_EACH_4(F, R, __VA_ARGS__)
#define KX_CONFIG_EACH_6(F, R, a, ...) KX_CONFIG_##F##_##a R KX_CONFIG_EACH_5(F, R, __VA_ARGS__)
#define KX_CONFIG_EACH_7(F, R, a, ...) KX_CONFIG_##F##_##a R KX_CONFIG_EACH_6(F, R, __VA_ARGS__)
#define KX_CONFIG_APPLY(Form, Row, Operations) \
  KX_CONFIG_APPLY_(Form, Row, KX_CONFIG_UNPACK Operations)
#define KX_CONFIG_APPLY_(Form, Row, ...) KX_CONFIG_EACH(Form, Row, __VA_ARGS__)

// The row forms of the tables.
#define KX_CONFIG(Property, Type, Section, Key, Default, Operations, Storage) \
  KX_CONFIG_ROW(Property, ::kx::config::Type, Section, Key, (Default), Operations, Storage)
#define KX_CONFIG_SETTING(Property, SettingName, Operations, Storage)                           \
  KX_CONFIG_ROW(                                                                                \
      Property, ::kx::config::KindOfSetting<decltype(settings::SettingName##Setting)>,          \
      settings::SettingName##Setting.Section.data(), settings::SettingName##Setting.Key.data(), \
      (typename ::kx::config::KindOfSetting<decltype(settings::SettingName##Setting)>::Value(   \
          settings::SettingName##Setting.Default)),                                             \
      Operations, Storage)

// In an interface: pure operations.
#define KX_CONFIG_DECLARE(Property, Type, Section, Key, Default, Operations, Storage) \
  KX_CONFIG_APPLY(DECLARE, (Property, Type), Operations)
#define KX_CONFIG_DECLARE_Get(Property, Type) virtual Type::Value Property() = 0;
#define KX_CONFIG_DECLARE_OwnGet(Property, Type) KX_CONFIG_DECLARE_Get(Property, Type)
#define KX_CONFIG_DECLARE_Set(Property, Type) virtual void Set##Property(Type::Param value) = 0;
#define KX_CONFIG_DECLARE_SetFlush(Property, Type) KX_CONFIG_DECLARE_Set(Property, Type)
#define KX_CONFIG_DECLARE_OwnSet(Property, Type) KX_CONFIG_DECLARE_Set(Property, Type)
#define KX_CONFIG_DECLARE_Reset(Property, Type) virtual void Reset##Property() = 0;
#define KX_CONFIG_DECLARE_Remove(Property, Type) virtual void Remove##Property() = 0;

// In an area class (a TConfigObjectBase): the operations over the store.
#define KX_CONFIG_IMPLEMENT(Property, Type, Section, Key, Default, Operations, Where) \
  KX_CONFIG_APPLY(IMPLEMENT, (Property, Type, Section, Key, Default, Where), Operations)
#define KX_CONFIG_IMPLEMENT_Get(Property, Type, Section, Key, Default, Where)     \
  Type::Value Property() override {                                               \
    auto guard = ::kx::AcquireReadLock();                                         \
    return Type::Read(*Where##Storage(), Section, Key, KX_CONFIG_UNPACK Default); \
  }
#define KX_CONFIG_IMPLEMENT_Set(Property, Type, Section, Key, Default, Where) \
  void Set##Property(Type::Param value) override {                            \
    auto guard = ::kx::AcquireWriteLock();                                    \
    Type::Write(*Where##Storage(), Section, Key, value);                      \
  }
#define KX_CONFIG_IMPLEMENT_SetFlush(Property, Type, Section, Key, Default, Where) \
  void Set##Property(Type::Param value) override {                                 \
    auto guard = ::kx::AcquireWriteLock();                                         \
    Type::Write(*Where##Storage(), Section, Key, value);                           \
    Where##Storage()->UpdateFile();                                                \
  }
#define KX_CONFIG_IMPLEMENT_Reset(Property, Type, Section, Key, Default, Where) \
  void Reset##Property() override {                                             \
    auto guard = ::kx::AcquireWriteLock();                                      \
    Where##Storage()->DeleteKey(Section, Key);                                  \
  }
#define KX_CONFIG_IMPLEMENT_Remove(Property, Type, Section, Key, Default, Where) \
  void Remove##Property() override {                                             \
    auto guard = ::kx::AcquireWriteLock();                                       \
    Where##Storage()->DeleteKey(Section, Key);                                   \
  }
#define KX_CONFIG_IMPLEMENT_OwnGet(Property, Type, Section, Key, Default, Where)
#define KX_CONFIG_IMPLEMENT_OwnSet(Property, Type, Section, Key, Default, Where)
