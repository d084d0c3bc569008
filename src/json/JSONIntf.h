// The system's JSON value model: reference-counted values reached through
// IJSONValue (objects and arrays add IJSONObject and IJSONArray), which read
// and convert themselves, can be assigned from simple types and are addressed
// by paths (".name" and "[index]" steps). Reading JSON text is JSONText.h,
// writing it JSONWriter.h.
//
// Values are not locked: a value is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class TJSONEncoder;
class TStrings;

class EJSONError : public Exception {
  using Exception::Exception;
};

// The number type of the model: the 80-bit extended float.
using TJSONFloat = long double;

enum TJSONValueKind : int {
  jt_null = 0,
  jt_boolean = 1,
  jt_number = 2,
  jt_string = 3,
  jt_array = 4,
  jt_object = 5,
};

class IJSONValue;
class IJSONObject;
class IJSONArray;
using IJSONValuePtr = std::shared_ptr<IJSONValue>;
using IJSONObjectPtr = std::shared_ptr<IJSONObject>;
using IJSONArrayPtr = std::shared_ptr<IJSONArray>;

// A value class: creates a new value of the class (used by path creation).
using TJSONValueClass = IJSONValuePtr (*)();

class IJSONValue : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F9968876-6252-4B6B-90C6-2490AD306C6E}");
  virtual void WriteTo(TJSONEncoder& encoder) = 0;
  // The read operations raise EJSONError "type mismatch - read ..." for a kind
  // that cannot be read so.
  virtual IJSONArrayPtr ReadArray() = 0;
  virtual bool ReadBoolean() = 0;
  virtual int64_t ReadInteger() = 0;
  virtual TJSONFloat ReadNumber() = 0;
  virtual IJSONObjectPtr ReadObject() = 0;
  virtual std::string ReadString() = 0;
  // Formatted unless the calling thread's compact flag is set.
  virtual std::string AsJSON() = 0;
  virtual std::string AsCompactJSON() = 0;
  virtual int ValueKind() = 0;
  // "jt_null" ... "jt_object".
  virtual std::string KindName() = 0;
  virtual bool IsKind(int kind) = 0;
  // The value at the path. With a class, missing members (and nil items) are
  // created on the way: objects and arrays as the next step needs, and at the
  // end the default when given, else a new value of the class.
  virtual IJSONValuePtr Lookup(const std::string& path, TJSONValueClass valueClass = nullptr,
                               const IJSONValuePtr& defaultValue = nullptr) = 0;
  // The assign operations raise EJSONError "type mismatch - assign ..." for a
  // kind that cannot take the value.
  virtual void AssignBoolean(bool value) = 0;
  virtual void AssignInteger(int64_t value) = 0;
  virtual void AssignNumber(TJSONFloat value) = 0;
  virtual void AssignString(const std::string& value) = 0;
};

// Member names are case-sensitive. The "required" getters raise EJSONError
// "Object member \"<name>\" not found." when the name is absent.
class IJSONObject : public virtual IJSONValue {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B0AA0240-12D6-4ED0-932F-05F977790B26}");
  // Raises EJSONError "Duplicate object member name : <name> members={<names>}"
  // when the name is present; answers the index.
  virtual int Add(const std::string& name, const IJSONValuePtr& value) = 0;
  virtual void AddString(const std::string& name, const std::string& value) = 0;
  virtual void AddBoolean(const std::string& name, bool value) = 0;
  virtual void AddNumber(const std::string& name, TJSONFloat value) = 0;
  // A new array holding one string per line.
  virtual void AddStrings(const std::string& name, const TStrings& lines) = 0;
  virtual void AddDateTime(const std::string& name, TDateTime value) = 0;
  virtual IJSONObjectPtr AddObject(const std::string& name) = 0;
  virtual IJSONArrayPtr AddArray(const std::string& name) = 0;
  // Every member of the other object in its order, sharing the values.
  virtual void AddMembers(const IJSONObjectPtr& object) = 0;
  // The member when present and an array, else nullptr.
  virtual IJSONArrayPtr GetArray(const std::string& name) = 0;
  virtual int Count() = 0;
  virtual IJSONValuePtr Find(const std::string& name) = 0;
  virtual std::string GetString(const std::string& name) = 0;
  // Raises EListError for an index outside the members.
  virtual IJSONValuePtr ValueAt(int index) = 0;
  virtual bool GetBoolean(const std::string& name) = 0;
  virtual bool GetBooleanDef(const std::string& name, bool defaultValue) = 0;
  virtual TJSONFloat GetNumber(const std::string& name) = 0;
  virtual int64_t GetInteger(const std::string& name) = 0;
  virtual int64_t GetIntegerDef(const std::string& name, int64_t defaultValue) = 0;
  virtual TDateTime GetDateTime(const std::string& name) = 0;
  virtual TJSONFloat GetNumberDef(const std::string& name, TJSONFloat defaultValue) = 0;
  virtual std::string GetStringDef(const std::string& name, const std::string& defaultValue) = 0;
  // Raises EListError for an index outside the members.
  virtual std::string NameAt(int index) = 0;
  // The member when present and an object, else nullptr.
  virtual IJSONObjectPtr GetObject(const std::string& name) = 0;
  // Replaces the value of a present name, else adds.
  virtual void Put(const std::string& name, const IJSONValuePtr& value) = 0;
};

// Comparison for IJSONArray::Find: 0 when equal.
using TJSONCompare = std::function<int(const IJSONValuePtr& a, const IJSONValuePtr& b)>;

class IJSONArray : public virtual IJSONValue {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6A1073E9-FC5E-4FF9-B1CC-CA36ED6492EC}");
  virtual int Add(const IJSONValuePtr& value) = 0;
  virtual void AddString(const std::string& value) = 0;
  virtual void AddNumber(TJSONFloat value) = 0;
  virtual void AddBoolean(bool value) = 0;
  virtual void AddDateTime(TDateTime value) = 0;
  virtual IJSONObjectPtr AddObject() = 0;
  virtual int Count() = 0;
  // Raises EListError for an index outside the items.
  virtual IJSONValuePtr GetItem(int index) = 0;
  // Appends nulls while the count is below the index; the count appends, a
  // smaller index replaces.
  virtual void SetItem(int index, const IJSONValuePtr& value) = 0;
  // The first item for which the comparison answers 0 (default: AsJSON texts
  // equal); nullptr when none.
  virtual IJSONValuePtr Find(const IJSONValuePtr& value, const TJSONCompare& compare = nullptr) = 0;
};

class IJSONObjectEdit : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8A147EA7-77D2-4E04-81E1-AF4CA4753CF3}");
  virtual void Clear() = 0;
  // A negative index does nothing.
  virtual void Delete(int index) = 0;
  virtual void Remove(const std::string& name) = 0;
  virtual void ReplaceAt(int index, const IJSONValuePtr& value) = 0;
  virtual void Replace(const std::string& name, const IJSONValuePtr& value) = 0;
  virtual void Put(const std::string& name, const IJSONValuePtr& value) = 0;
};

class IJSONArrayEdit : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2B3F3019-C84E-40D3-A346-7907D8D7E92A}");
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
};

class IJSONNumber : public virtual IJSONValue {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F0CDBC65-08F5-48BC-A710-77AD3DC9EA31}");
  virtual TJSONFloat GetValue() = 0;
  virtual bool IsInteger() = 0;
  virtual void SetValue(TJSONFloat value) = 0;
};

class IJSONString : public virtual IJSONValue {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A60A06DD-B691-4133-BFC9-629A151E1289}");
  virtual std::string GetValue() = 0;
  virtual void SetValue(const std::string& value) = 0;
};

class IJSONBoolean : public virtual IJSONValue {
 public:
  static constexpr TGUID IID = TGUID::Parse("{57400854-AB59-4EA9-B78F-94AE7ABA85C3}");
};

class IJSONNull : public virtual IJSONValue {
 public:
  static constexpr TGUID IID = TGUID::Parse("{049CF899-00E7-4340-A2AA-67A8F5F83C8E}");
};

// --- routines of the model, used by other subsystems too

// Text to float with '.' as the decimal separator and no thousands separator;
// raises EConvertError "'<text>' is not a valid floating point value".
TJSONFloat JSONTextToFloat(const std::string& text);
// General format with 15 significant digits (18 with eighteenDigits) when
// digits is negative ("3", "0.5", "1E20", "1E-6"), else fixed with that many decimals.
std::string JSONFloatToText(TJSONFloat value, int digits = -1, bool eighteenDigits = false);
// The text of a number value: integral values within the 64-bit range exactly,
// others as JSONFloatToText.
std::string JSONNumberText(TJSONFloat value);
// "yyyy-mm-dd" when the time of day is zero; "yyyy-mm-ddThh:nn:ss.zzz+hh:nn" (or
// "-hh:nn") for a zone of nonzero hours in -12..14 and minutes not negative;
// otherwise the UTC form "yyyy-mm-ddThh:nn:ss.zzzZ", the value being taken at
// the given offset (hours 0) or, for an unusable zone, as local time.
std::string JSONDateTimeToText(int zoneHours, int zoneMinutes, TDateTime value);
// A local date-time as UTC text ("...Z"), or the date alone when the time of day is zero.
std::string JSONUTCDateTimeToText(TDateTime value);
// Reads "yyyy[-mm[-dd]][Thh[:nn[:ss[.zzz]]](Z|+hh[:nn]|-hh[:nn])]": a date alone
// as it stands, a time with its zone as the local time of the instant it names
// (so that the "Z" texts written above read back as the values written); raises
// EConvertError "XML DateTime conversion error (<text>)".
TDateTime JSONParseDateTime(const std::string& text, bool& hasTime);
TDateTime JSONTextToDateTime(const std::string& text);

}  // namespace kx
