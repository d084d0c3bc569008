// A fixed-size array of bits with a hexadecimal text form; bit i is bit
// (i mod 8) of byte (i div 8), the least significant bit first. Used by the
// managed-server status polling. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace kx {

class TBits2 : public TObject {
 public:
  // Size must be a multiple of 8 (assertion "Size must be divisible by 8").
  explicit TBits2(int Size);

  int Size() const { return static_cast<int>(FBytes.size()) * 8; }
  // A bad index (negative or not below Size) raises ERangeError "Index out of bounds".
  bool Bits(int Index) const;
  void SetBits(int Index, bool Value);
  // Two lower-case hexadecimal digits per byte, bytes in order, high nibble first.
  std::string AsHex() const;
  // Lower-cases the text and makes the array length div 2 bytes converted pair by
  // pair; a pair that does not convert fails the assertion "Invalid hexadecimal
  // string (must be lower case)" and leaves the array as it was.
  void SetAsHex(const std::string& Value);
  void Clear();
  // Copies the first min(size, other size) bytes.
  void Assign(const TBits2& Other);
  // ORs the first min(size, other size) bytes of Other into this array.
  void OrWith(const TBits2& Other);
  // Over the first min of the three sizes: the source's bit where the mask bit
  // is 1, this array's own bit where it is 0.
  void CopyMasked(const TBits2& Source, const TBits2& Mask);

 private:
  void CheckIndex(int Index) const;

  std::vector<uint8_t> FBytes;
};

}  // namespace kx
