#include "users/HL7Security.h"

#include "platform/Exception.h"

namespace kx {

int32_t THL7Security::MaskOf(std::initializer_list<int> bits) {
  int32_t mask = 0;
  for (const int bit : bits) {
    if (bit < 0 || bit > 30)
      throw EConvertError("Permission bit out of range: " + std::to_string(bit));
    mask |= int32_t{1} << bit;
  }
  return mask;
}

}  // namespace kx
