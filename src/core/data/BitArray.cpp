#include "core/data/BitArray.h"

#include <algorithm>

#include "core/text/TextDetail.h"
#include "platform/Exception.h"

namespace kx {

namespace bits2 {
constexpr char Unit[] = "lib\\util\\Bits2";
}  // namespace bits2

TBits2::TBits2(int Size) {
  Assert(Size >= 0 && Size % 8 == 0, "Size must be divisible by 8", bits2::Unit, __LINE__);
  FBytes.assign(static_cast<size_t>(Size / 8), 0);
}

void TBits2::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Size()) throw ERangeError("Index out of bounds");
}

bool TBits2::Bits(int Index) const {
  CheckIndex(Index);
  return (FBytes[static_cast<size_t>(Index / 8)] >> (Index % 8)) & 1;
}

void TBits2::SetBits(int Index, bool Value) {
  CheckIndex(Index);
  const auto mask = static_cast<uint8_t>(1u << (Index % 8));
  uint8_t& byte = FBytes[static_cast<size_t>(Index / 8)];
  byte = Value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

std::string TBits2::AsHex() const {
  std::string text;
  text.reserve(FBytes.size() * 2);
  for (uint8_t byte : FBytes) {
    text += LowerHexDigits[byte >> 4];
    text += LowerHexDigits[byte & 0xF];
  }
  return text;
}

void TBits2::SetAsHex(const std::string& Value) {
  std::vector<uint8_t> bytes(Value.size() / 2);
  bool valid = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigitValue(Value[2 * i]);
    const int low = HexDigitValue(Value[2 * i + 1]);
    if (high < 0 || low < 0) {
      valid = false;
      break;
    }
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  Assert(valid, "Invalid hexadecimal string (must be lower case)", bits2::Unit, __LINE__);
  FBytes.swap(bytes);
}

void TBits2::Clear() {
  std::fill(FBytes.begin(), FBytes.end(), 0);
}

void TBits2::Assign(const TBits2& Other) {
  const size_t n = std::min(FBytes.size(), Other.FBytes.size());
  std::copy_n(Other.FBytes.begin(), n, FBytes.begin());
}

void TBits2::OrWith(const TBits2& Other) {
  const size_t n = std::min(FBytes.size(), Other.FBytes.size());
  for (size_t i = 0; i < n; ++i) FBytes[i] |= Other.FBytes[i];
}

void TBits2::CopyMasked(const TBits2& Source, const TBits2& Mask) {
  const size_t n = std::min({FBytes.size(), Source.FBytes.size(), Mask.FBytes.size()});
  for (size_t i = 0; i < n; ++i)
    FBytes[i] =
        static_cast<uint8_t>((FBytes[i] & ~Mask.FBytes[i]) | (Source.FBytes[i] & Mask.FBytes[i]));
}

}  // namespace kx
