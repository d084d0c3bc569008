// Interfaces, GUIDs and the plain object base.
//
// Interfaces are abstract classes deriving virtually from IInterface and held
// by std::shared_ptr. `Supports` stands for the platform's interface query: a
// dynamic cast first, then the object's own QueryInterface for interfaces it
// answers without implementing them itself (aggregation, delegation).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AsciiChars.h"
#include "platform/Exception.h"

namespace kx {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};

  // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) at compile time
  // when used in a constant expression; a malformed text fails to compile there and
  // raises EConvertError at run time.
  static constexpr TGUID Parse(std::string_view text);

  constexpr bool IsEmpty() const {
    return D1 == 0 && D2 == 0 && D3 == 0 && D4 == std::array<uint8_t, 8>{};
  }
  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
  friend constexpr auto operator<=>(const TGUID&, const TGUID&) = default;
};

namespace detail {
constexpr uint64_t ParseHexRun(std::string_view text, size_t pos, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int digit = HexDigitValue(text[pos + i]);
    if (digit < 0) throw EConvertError("Invalid GUID string");
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}
}  // namespace detail

constexpr TGUID TGUID::Parse(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    throw EConvertError("Invalid GUID string");
  TGUID g;
  g.D1 = static_cast<uint32_t>(detail::ParseHexRun(text, 0, 8));
  g.D2 = static_cast<uint16_t>(detail::ParseHexRun(text, 9, 4));
  g.D3 = static_cast<uint16_t>(detail::ParseHexRun(text, 14, 4));
  g.D4[0] = static_cast<uint8_t>(detail::ParseHexRun(text, 19, 2));
  g.D4[1] = static_cast<uint8_t>(detail::ParseHexRun(text, 21, 2));
  for (size_t i = 0; i < 6; ++i)
    g.D4[2 + i] = static_cast<uint8_t>(detail::ParseHexRun(text, 24 + 2 * i, 2));
  return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GUIDToString(const TGUID& guid);
// Accepts the braced form (and the bare form); raises EConvertError otherwise.
TGUID StringToGUID(const std::string& text);
// A new random (version 4) GUID from the operating system's random source.
TGUID CreateGUID();

class IInterface;
using IInterfacePtr = std::shared_ptr<IInterface>;

class IInterface {
 public:
  virtual ~IInterface() = default;
  // Answers interfaces the object provides without deriving from them (an
  // aggregate's inner object, a delegate). Default: none.
  virtual IInterfacePtr QueryInterface(const TGUID& iid) { return nullptr; }
};

// Plain object base: the class name of the dynamic type, as the system's
// records and logs name objects.
class TObject {
 public:
  virtual ~TObject() = default;
  std::string ClassName() const { return ClassNameOfType(typeid(*this)); }
};

// Class name of an optional sender; "Unknown" for none.
inline std::string SenderClassName(const TObject* sender) {
  return sender ? sender->ClassName() : std::string("Unknown");
}

// An interface that declares `using NotAskable = void` has no GUID of its own
// and cannot be asked for: it is only held through typed references.
template <class I>
concept AskableInterface = !requires {
  typename I::NotAskable;
};

// The platform's interface query. I must declare `static constexpr TGUID IID`
// for the QueryInterface fallback to apply.
template <class I, class T>
requires AskableInterface<I> std::shared_ptr<I> Supports(const std::shared_ptr<T>& object) {
  if (!object) return nullptr;
  if (auto direct = std::dynamic_pointer_cast<I>(object)) return direct;
  if constexpr (requires { I::IID; }) {
    if (auto answered = object->QueryInterface(I::IID))
      return std::dynamic_pointer_cast<I>(answered);
  }
  return nullptr;
}

}  // namespace kx
