#include "json/JSONValues.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "json/JSONWriter.h"
#include "platform/AsciiChars.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace json_values_detail {

// Objects up to this many members are searched without a hash index.
constexpr size_t kLinearSearchLimit = 16;

struct TLocaleDeleter {
  void operator()(locale_t locale) const {
    if (locale) freelocale(locale);
  }
};

// The "C" locale for number conversion, whatever the process locale is.
locale_t CLocale() {
  static const std::unique_ptr<std::remove_pointer_t<locale_t>, TLocaleDeleter> locale(
      newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)));
  return locale.get();
}

// [blanks] [sign] digits [. digits] [(e|E) [sign] digits] [blanks], with at least one
// mantissa digit. Answers the text without blanks and without a leading '+'.
bool NumberSyntax(std::string_view text, std::string& core) {
  size_t i = 0, n = text.size();
  while (i < n && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  while (n > i && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  text = text.substr(i, n - i);
  size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  const size_t mantissaStart = p;
  size_t digits = 0;
  while (p < text.size() && IsAsciiDigit(text[p])) ++p, ++digits;
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && IsAsciiDigit(text[p])) ++p, ++digits;
  }
  if (digits == 0 || p == mantissaStart) return false;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    size_t expDigits = 0;
    while (p < text.size() && IsAsciiDigit(text[p])) ++p, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (p != text.size()) return false;
  core.assign(text[0] == '+' ? text.substr(1) : text);
  return true;
}

// The value of a checked number text; overflow gives an infinite value, underflow 0.
TJSONFloat ConvertNumber(const std::string& core, bool& overflow) {
  errno = 0;
  char* end = nullptr;
  const TJSONFloat value = strtold_l(core.c_str(), &end, CLocale());
  overflow = errno == ERANGE && std::isinf(value);
  return value;
}

// digits[.digits] from text[first] on, with at most 19 digits in all and an
// optional minus before: the digits are exact in the 64-bit mantissa and so
// is the power of ten of the decimals, so that one division rounds as the
// general conversion does.
bool ShortDecimalValue(std::string_view text, size_t first, TJSONFloat& value) {
  static constexpr TJSONFloat kPowersOfTen[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                                1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                                1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
  if (first >= text.size() || !IsAsciiDigit(text[first]) || !IsAsciiDigit(text.back()))
    return false;
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsAsciiDigit(c) || ++digits > 19) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    decimals += point ? 1 : 0;
  }
  value = static_cast<TJSONFloat>(mantissa) / kPowersOfTen[decimals];
  if (first > 0) value = -value;
  return true;
}

const char* const kKindNames[] = {"jt_null",   "jt_boolean", "jt_number",
                                  "jt_string", "jt_array",   "jt_object"};

[[noreturn]] void TypeMismatch(const char* what) {
  throw EJSONError(std::string("type mismatch - ") + what);
}

[[noreturn]] void MemberNotFound(const std::string& name) {
  throw EJSONError("Object member \"" + name + "\" not found.");
}

[[noreturn]] void DateTimeError(const std::string& text) {
  throw EConvertError("XML DateTime conversion error (" + text + ")");
}

std::string Pad(int value, int width) {
  std::string s = IntToStr(value < 0 ? -value : value);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<size_t>(width - static_cast<int>(s.size())), '0');
  return value < 0 ? "-" + s : s;
}

std::string DateText(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2);
}

std::string DateTimeText(TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  return Pad(y, 4) + "-" + Pad(mo, 2) + "-" + Pad(d, 2) + "T" + Pad(h, 2) + ":" + Pad(mi, 2) + ":" +
         Pad(s, 2) + "." + Pad(ms, 3);
}

bool TimeOfDayIsZero(TDateTime value) {
  return std::trunc(value) == value;
}

}  // namespace json_values_detail

using namespace json_values_detail;

void RaiseJSONListIndexError(int index) {
  throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

// ---------------------------------------------------------------------------
// Routines

TJSONFloat JSONTextToFloat(const std::string& text) {
  std::string core;
  bool overflow = false;
  if (NumberSyntax(text, core)) {
    const TJSONFloat value = ConvertNumber(core, overflow);
    if (!overflow) return value;
  }
  throw EConvertError("'" + text + "' is not a valid floating point value");
}

std::string JSONFloatToText(TJSONFloat value, int digits, bool eighteenDigits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[128];
  if (digits >= 0) {
    snprintf(buffer, sizeof buffer, "%.*Lf", std::min(digits, 18), value);
    return buffer;
  }
  const int precision = eighteenDigits ? 18 : 15;
  if (value == 0) return "0";
  snprintf(buffer, sizeof buffer, "%.*Le", precision - 1, value);
  // buffer: [-]d.ddd...e(+|-)xx
  std::string text = buffer;
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1) + 1;  // value = 0.ddd x 10^exponent
  std::string mantissa = text.substr(0, 1) + text.substr(2, e - 2);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent > precision || exponent < -3) {
    out += mantissa[0];
    if (mantissa.size() > 1) out += "." + mantissa.substr(1);
    out += "E" + IntToStr(exponent - 1);
  } else if (exponent <= 0) {
    out += "0." + std::string(static_cast<size_t>(-exponent), '0') + mantissa;
  } else if (mantissa.size() <= static_cast<size_t>(exponent)) {
    out += mantissa + std::string(static_cast<size_t>(exponent) - mantissa.size(), '0');
  } else {
    out += mantissa.substr(0, static_cast<size_t>(exponent)) + "." +
           mantissa.substr(static_cast<size_t>(exponent));
  }
  return out;
}

std::string JSONNumberText(TJSONFloat value) {
  // Integers are written exactly: the 15-digit general form would turn
  // 1000000000000000001 into 1E18.
  if (std::isfinite(value) && std::trunc(value) == value &&
      std::fabs(value) < 9223372036854775808.0L)
    return IntToStr(static_cast<int64_t>(value));
  return JSONFloatToText(value);
}

std::string JSONDateTimeToText(int zoneHours, int zoneMinutes, TDateTime value) {
  if (TimeOfDayIsZero(value)) return DateText(value);
  if (zoneHours != 0 && zoneHours >= -12 && zoneHours <= 14 && zoneMinutes >= 0) {
    return DateTimeText(value) + (zoneHours > 0 ? "+" : "-") + Pad(std::abs(zoneHours), 2) + ":" +
           Pad(zoneMinutes, 2);
  }
  // The "Z" label means UTC: a value at offset +00:mm is moved back by its
  // minutes, a value of an unusable zone is taken as local time.
  TDateTime utc;
  if (zoneHours == 0 && zoneMinutes >= 0)
    utc = IncMinute(value, -zoneMinutes);
  else
    utc = LocalToUniversalTime(value);
  return DateTimeText(utc) + "Z";
}

std::string JSONUTCDateTimeToText(TDateTime value) {
  if (TimeOfDayIsZero(value)) return DateText(value);
  return DateTimeText(LocalToUniversalTime(value)) + "Z";
}

TDateTime JSONParseDateTime(const std::string& text, bool& hasTime) {
  size_t p = 0;
  auto digits = [&](size_t count) {
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
      if (p >= text.size() || !IsAsciiDigit(text[p])) DateTimeError(text);
      value = value * 10 + (text[p++] - '0');
    }
    return value;
  };
  auto accept = [&](char c) {
    if (p < text.size() && text[p] == c) {
      ++p;
      return true;
    }
    return false;
  };
  const int year = digits(4);
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0, offset = 0;
  if (accept('-')) {
    month = digits(2);
    if (accept('-')) day = digits(2);
  }
  hasTime = accept('T');
  if (hasTime) {
    hour = digits(2);
    if (accept(':')) {
      minute = digits(2);
      if (accept(':')) {
        second = digits(2);
        if (accept('.')) millisecond = digits(3);
      }
    }
    if (accept('Z')) {
      offset = 0;
    } else if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
      const int sign = text[p++] == '+' ? 1 : -1;
      int zoneMinutes = digits(2) * 60;
      if (accept(':')) zoneMinutes += digits(2);
      offset = sign * zoneMinutes;
    } else {
      DateTimeError(text);
    }
  }
  if (p != text.size()) DateTimeError(text);
  TDateTime value;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, value))
    DateTimeError(text);
  if (!hasTime) return value;
  // The zone names an instant; values are local times (the writers convert
  // them to UTC before a "Z"), so the instant is read back as one.
  return UniversalToLocalTime(offset == 0 ? value : IncMinute(value, -offset));
}

TDateTime JSONTextToDateTime(const std::string& text) {
  bool hasTime;
  return JSONParseDateTime(text, hasTime);
}

// ---------------------------------------------------------------------------
// TJSONValue

IJSONArrayPtr TJSONValue::ReadArray() {
  TypeMismatch("read array");
}
bool TJSONValue::ReadBoolean() {
  TypeMismatch("read boolean");
}
int64_t TJSONValue::ReadInteger() {
  TypeMismatch("read integer");
}
TJSONFloat TJSONValue::ReadNumber() {
  TypeMismatch("read number");
}
IJSONObjectPtr TJSONValue::ReadObject() {
  TypeMismatch("read object");
}
std::string TJSONValue::ReadString() {
  TypeMismatch("read string");
}
void TJSONValue::AssignBoolean(bool) {
  TypeMismatch("assign boolean");
}
void TJSONValue::AssignInteger(int64_t) {
  TypeMismatch("assign integer");
}
void TJSONValue::AssignNumber(TJSONFloat) {
  TypeMismatch("assign number");
}
void TJSONValue::AssignString(const std::string&) {
  TypeMismatch("assign string");
}

std::string TJSONValue::KindName() {
  const int kind = ValueKind();
  return kind >= jt_null && kind <= jt_object ? kKindNames[kind] : std::string();
}

std::string TJSONValue::AsJSON() {
  TJSONStringEncoder encoder(1, ' ');
  encoder.SetFormatted(!JSONCompactFlag());
  WriteTo(encoder);
  return encoder.Data();
}

std::string TJSONValue::AsCompactJSON() {
  const bool previous = JSONCompactFlag();
  SetJSONCompactFlag(true);
  struct TRestore {
    bool Value;
    ~TRestore() { SetJSONCompactFlag(Value); }
  } restore{previous};
  return AsJSON();
}

IJSONValuePtr TJSONValue::Lookup(const std::string& path, TJSONValueClass valueClass,
                                 const IJSONValuePtr& defaultValue) {
  IJSONValuePtr current = Self();
  size_t p = 0;
  // The value to create for a missing step, judged by what follows it.
  auto create = [&](size_t next) -> IJSONValuePtr {
    if (next < path.size()) {
      if (path[next] == '.') return TJSONObject::Create();
      if (path[next] == '[') return TJSONArray::Create();
      throw EJSONError("Lookup: .field or [index] expected.");
    }
    return defaultValue ? defaultValue : valueClass();
  };
  while (p < path.size()) {
    if (path[p] == '.') {
      auto object = std::dynamic_pointer_cast<IJSONObject>(current);
      if (!object) throw EJSONError("Lookup: not object path:=\"" + path + "\"");
      const size_t start = ++p;
      while (p < path.size() && path[p] != '.' && path[p] != '[') ++p;
      const std::string name = path.substr(start, p - start);
      IJSONValuePtr member = object->Find(name);
      if (!member) {
        if (!valueClass) throw EJSONError("Lookup: undefined object reference (" + name + ")");
        member = create(p);
        object->Add(name, member);
      }
      current = std::move(member);
    } else if (path[p] == '[') {
      auto array = std::dynamic_pointer_cast<IJSONArray>(current);
      if (!array) throw EJSONError("Lookup: not array");
      ++p;
      int64_t index = 0;
      while (p < path.size() && IsAsciiDigit(path[p])) {
        index = std::min<int64_t>(index * 10 + (path[p] - '0'), 1LL << 40);
        ++p;
      }
      if (p >= path.size() || path[p] != ']') throw EJSONError("Lookup: ] expected.");
      ++p;
      if (index >= array->Count())
        throw EJSONError("Lookup: array index out of range (" + IntToStr(index) + ")");
      IJSONValuePtr item = array->GetItem(static_cast<int>(index));
      if (!item) {
        if (!valueClass) throw EJSONError("Lookup: undefined object");
        item = create(p);
        array->SetItem(static_cast<int>(index), item);
      }
      current = std::move(item);
    } else {
      throw EJSONError("Lookup: .field or [index] expected.");
    }
  }
  return current;
}

// ---------------------------------------------------------------------------
// Scalars

void TJSONNull::WriteTo(TJSONEncoder& encoder) {
  encoder.WriteText("null");
}

void TJSONBoolean::WriteTo(TJSONEncoder& encoder) {
  encoder.WriteText(FValue ? "true" : "false");
}

std::shared_ptr<TJSONNumber> TJSONNumber::Create(TJSONFloat value) {
  auto number = std::make_shared<TJSONNumber>();
  number->AssignNumber(value);
  return number;
}

std::shared_ptr<TJSONNumber> TJSONNumber::CreateInteger(int64_t value) {
  auto number = std::make_shared<TJSONNumber>();
  number->AssignInteger(value);
  return number;
}

std::shared_ptr<TJSONNumber> TJSONNumber::CreateFromText(std::string text) {
  auto number = std::make_shared<TJSONNumber>();
  number->SetText(std::move(text));
  return number;
}

void TJSONNumber::SetText(std::string text) {
  FText = std::move(text);
  // The plain form (a digit first, after an optional minus) converts in place;
  // a plus sign, blanks, a number out of range and the other forms the syntax
  // allows take the general conversion.
  const size_t first = !FText.empty() && FText[0] == '-' ? 1 : 0;
  if (ShortDecimalValue(FText, first, FValue)) return;
  if (first < FText.size() && IsAsciiDigit(FText[first])) {
    const char* last = FText.data() + FText.size();
    const auto [end, error] = std::from_chars(FText.data(), last, FValue);
    if (error == std::errc() && end == last) return;
  }
  std::string core;
  bool overflow = false;
  FValue = NumberSyntax(FText, core) ? ConvertNumber(core, overflow) : 0;
}

void TJSONNumber::WriteTo(TJSONEncoder& encoder) {
  if (FText.empty())
    encoder.WriteStringText(JSONFloatToText(FValue));
  else
    encoder.WriteStringText(FText);
}

int64_t TJSONNumber::ReadInteger() {
  // Integer texts convert exactly; other values are truncated towards zero.
  int64_t exact;
  if (!FText.empty() && TryStrToInt64(FText, exact) &&
      FText.find_first_of("xX$") == std::string::npos)
    return exact;
  const TJSONFloat truncated = std::trunc(FValue);
  if (!(truncated >= -9223372036854775808.0L && truncated < 9223372036854775808.0L))
    throw EJSONError("number out of integer range - read integer");
  return static_cast<int64_t>(truncated);
}

std::string TJSONNumber::ReadString() {
  return FText.empty() ? JSONFloatToText(FValue) : FText;
}

void TJSONNumber::AssignInteger(int64_t value) {
  FValue = static_cast<TJSONFloat>(value);
  FText = IntToStr(value);
}

void TJSONNumber::AssignNumber(TJSONFloat value) {
  FValue = value;
  FText = JSONNumberText(value);
}

bool TJSONNumber::IsInteger() {
  constexpr TJSONFloat kLimit = 9223372036854775807.0L;
  if (FText.empty()) return std::trunc(FValue) == FValue && std::fabs(FValue) <= kLimit;
  if (std::fabs(FValue) > kLimit) return false;
  return FText.find_first_of(".eE") == std::string::npos;
}

void TJSONString::WriteTo(TJSONEncoder& encoder) {
  JSONWriteString(FText, encoder);
}

bool TJSONString::ReadBoolean() {
  if (FText == "true") return true;
  if (FText == "false") return false;
  throw EJSONError("bad conversion of string to boolean");
}

// ---------------------------------------------------------------------------
// TJSONArray

IJSONArrayPtr TJSONArray::ReadArray() {
  return std::static_pointer_cast<TJSONArray>(shared_from_this());
}

void TJSONArray::WriteTo(TJSONEncoder& encoder) {
  encoder.WriteChar('[');
  const bool formatted = encoder.Formatted();
  if (formatted) {
    encoder.Indent();
    encoder.NewLine();
  }
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i])
      FItems[i]->WriteTo(encoder);
    else
      encoder.WriteText("null");
    if (i + 1 < FItems.size()) encoder.WriteChar(',');
    if (formatted) encoder.NewLine();
  }
  if (formatted) encoder.Outdent();
  encoder.WriteChar(']');
}

int TJSONArray::Add(const IJSONValuePtr& value) {
  FItems.push_back(value);
  return static_cast<int>(FItems.size()) - 1;
}

void TJSONArray::AddString(const std::string& value) {
  Add(TJSONString::Create(value));
}
void TJSONArray::AddNumber(TJSONFloat value) {
  Add(TJSONNumber::Create(value));
}
void TJSONArray::AddBoolean(bool value) {
  Add(TJSONBoolean::Create(value));
}
void TJSONArray::AddDateTime(TDateTime value) {
  Add(TJSONString::Create(JSONUTCDateTimeToText(value)));
}

IJSONObjectPtr TJSONArray::AddObject() {
  auto object = TJSONObject::Create();
  Add(object);
  return object;
}

IJSONValuePtr TJSONArray::GetItem(int index) {
  if (index < 0 || index >= Count()) RaiseJSONListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TJSONArray::SetItem(int index, const IJSONValuePtr& value) {
  if (index < 0) RaiseJSONListIndexError(index);
  while (Count() < index) FItems.push_back(TJSONNull::Create());
  if (index == Count())
    FItems.push_back(value);
  else
    FItems[static_cast<size_t>(index)] = value;
}

IJSONValuePtr TJSONArray::Find(const IJSONValuePtr& value, const TJSONCompare& compare) {
  const std::string wanted = (!compare && value) ? value->AsJSON() : std::string();
  for (const auto& item : FItems) {
    if (compare) {
      if (compare(value, item) == 0) return item;
    } else if (item && value && item->AsJSON() == wanted) {
      return item;
    }
  }
  return nullptr;
}

void TJSONArray::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseJSONListIndexError(index);
  FItems.erase(FItems.begin() + index);
}

// ---------------------------------------------------------------------------
// TJSONObject

IJSONObjectPtr TJSONObject::ReadObject() {
  return std::static_pointer_cast<TJSONObject>(shared_from_this());
}

void TJSONObject::WriteTo(TJSONEncoder& encoder) {
  encoder.WriteChar('{');
  const bool formatted = encoder.Formatted();
  if (formatted) {
    encoder.Indent();
    encoder.NewLine();
  }
  for (size_t i = 0; i < FMembers.size(); ++i) {
    JSONWriteString(FMembers[i].first, encoder);
    encoder.WriteChar(':');
    if (formatted) encoder.WriteChar(' ');
    if (FMembers[i].second)
      FMembers[i].second->WriteTo(encoder);
    else
      encoder.WriteText("null");
    if (i + 1 < FMembers.size()) encoder.WriteChar(',');
    if (formatted) encoder.NewLine();
  }
  if (formatted) encoder.Outdent();
  encoder.WriteChar('}');
}

int TJSONObject::IndexOf(const std::string& name) {
  if (FMembers.size() <= kLinearSearchLimit) {
    for (size_t i = 0; i < FMembers.size(); ++i)
      if (FMembers[i].first == name) return static_cast<int>(i);
    return -1;
  }
  if (FIndex.size() != FMembers.size()) {
    FIndex.clear();
    for (size_t i = 0; i < FMembers.size(); ++i)
      FIndex.emplace(FMembers[i].first, static_cast<int>(i));
  }
  auto it = FIndex.find(name);
  return it == FIndex.end() ? -1 : it->second;
}

int TJSONObject::Add(const std::string& name, const IJSONValuePtr& value) {
  Append(std::string(name), IJSONValuePtr(value));
  return static_cast<int>(FMembers.size()) - 1;
}

void TJSONObject::Append(std::string&& name, IJSONValuePtr&& value) {
  if (IndexOf(name) >= 0) {
    TStringList names;
    for (const auto& member : FMembers) names.Add(member.first);
    throw EJSONError("Duplicate object member name : " + name + " members={" + names.CommaText() +
                     "}");
  }
  FMembers.emplace_back(std::move(name), std::move(value));
  if (!FIndex.empty()) FIndex.emplace(FMembers.back().first, static_cast<int>(FMembers.size()) - 1);
}

void TJSONObject::AddString(const std::string& name, const std::string& value) {
  Add(name, TJSONString::Create(value));
}
void TJSONObject::AddBoolean(const std::string& name, bool value) {
  Add(name, TJSONBoolean::Create(value));
}
void TJSONObject::AddNumber(const std::string& name, TJSONFloat value) {
  Add(name, TJSONNumber::Create(value));
}

void TJSONObject::AddStrings(const std::string& name, const TStrings& lines) {
  auto array = TJSONArray::Create();
  for (int i = 0; i < lines.Count(); ++i) array->AddString(lines.Get(i));
  Add(name, array);
}

void TJSONObject::AddDateTime(const std::string& name, TDateTime value) {
  Add(name, TJSONString::Create(JSONUTCDateTimeToText(value)));
}

IJSONObjectPtr TJSONObject::AddObject(const std::string& name) {
  auto object = TJSONObject::Create();
  Add(name, object);
  return object;
}

IJSONArrayPtr TJSONObject::AddArray(const std::string& name) {
  auto array = TJSONArray::Create();
  Add(name, array);
  return array;
}

void TJSONObject::AddMembers(const IJSONObjectPtr& object) {
  if (!object) return;
  const int count = object->Count();
  for (int i = 0; i < count; ++i) Add(object->NameAt(i), object->ValueAt(i));
}

IJSONArrayPtr TJSONObject::GetArray(const std::string& name) {
  auto value = Find(name);
  return value && value->ValueKind() == jt_array ? value->ReadArray() : nullptr;
}

IJSONObjectPtr TJSONObject::GetObject(const std::string& name) {
  auto value = Find(name);
  return value && value->ValueKind() == jt_object ? value->ReadObject() : nullptr;
}

IJSONValuePtr TJSONObject::Find(const std::string& name) {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : FMembers[static_cast<size_t>(index)].second;
}

IJSONValuePtr TJSONObject::Required(const std::string& name) {
  const int index = IndexOf(name);
  if (index < 0) MemberNotFound(name);
  auto value = FMembers[static_cast<size_t>(index)].second;
  if (!value) MemberNotFound(name);
  return value;
}

std::string TJSONObject::GetString(const std::string& name) {
  return Required(name)->ReadString();
}
bool TJSONObject::GetBoolean(const std::string& name) {
  return Required(name)->ReadBoolean();
}
TJSONFloat TJSONObject::GetNumber(const std::string& name) {
  return Required(name)->ReadNumber();
}
int64_t TJSONObject::GetInteger(const std::string& name) {
  return Required(name)->ReadInteger();
}
TDateTime TJSONObject::GetDateTime(const std::string& name) {
  return JSONTextToDateTime(GetString(name));
}

bool TJSONObject::GetBooleanDef(const std::string& name, bool defaultValue) {
  auto value = Find(name);
  return value ? value->ReadBoolean() : defaultValue;
}

int64_t TJSONObject::GetIntegerDef(const std::string& name, int64_t defaultValue) {
  auto value = Find(name);
  return value ? value->ReadInteger() : defaultValue;
}

TJSONFloat TJSONObject::GetNumberDef(const std::string& name, TJSONFloat defaultValue) {
  auto value = Find(name);
  return value ? value->ReadNumber() : defaultValue;
}

std::string TJSONObject::GetStringDef(const std::string& name, const std::string& defaultValue) {
  auto value = Find(name);
  return value ? value->ReadString() : defaultValue;
}

IJSONValuePtr TJSONObject::ValueAt(int index) {
  if (index < 0 || index >= Count()) RaiseJSONListIndexError(index);
  return FMembers[static_cast<size_t>(index)].second;
}

std::string TJSONObject::NameAt(int index) {
  if (index < 0 || index >= Count()) RaiseJSONListIndexError(index);
  return FMembers[static_cast<size_t>(index)].first;
}

void TJSONObject::Put(const std::string& name, const IJSONValuePtr& value) {
  const int index = IndexOf(name);
  if (index >= 0)
    FMembers[static_cast<size_t>(index)].second = value;
  else
    Add(name, value);
}

void TJSONObject::Clear() {
  while (!FMembers.empty()) FMembers.pop_back();
  DropIndex();
}

void TJSONObject::Delete(int index) {
  if (index < 0) return;
  if (index >= Count()) RaiseJSONListIndexError(index);
  FMembers.erase(FMembers.begin() + index);
  DropIndex();
}

void TJSONObject::Remove(const std::string& name) {
  const int index = IndexOf(name);
  if (index >= 0) Delete(index);
}

void TJSONObject::ReplaceAt(int index, const IJSONValuePtr& value) {
  if (index < 0) return;
  if (index >= Count()) RaiseJSONListIndexError(index);
  FMembers[static_cast<size_t>(index)].second = value;
}

void TJSONObject::Replace(const std::string& name, const IJSONValuePtr& value) {
  const int index = IndexOf(name);
  if (index >= 0) FMembers[static_cast<size_t>(index)].second = value;
}

}  // namespace kx
