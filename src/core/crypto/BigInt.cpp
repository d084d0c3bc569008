#include "core/crypto/BigInt.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Exception.h"

namespace kx {

namespace bigint_detail {

// A product of two full records, plus room for the normalisation word.
constexpr int kWide = 2 * kBigIntCapacity + 2;

// Wipes a stack temporary when it goes out of scope: intermediate values of
// the private-key operations must not linger in memory.
template <size_t N>
struct TWords {
  uint32_t W[N] = {};
  ~TWords() { explicit_bzero(W, sizeof W); }
};

struct TRecordWipe {
  TBigInt& Record;
  ~TRecordWipe() { BigWipe(Record); }
};

[[noreturn]] void RaisePrecision() {
  throw Exception(sBigIntPrecisionExceeded);
}

void CheckLength(int n) {
  if (n < 0 || n > kBigIntCapacity) RaisePrecision();
}

int Significant(const uint32_t* a, int n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

int SignificantOf(const TBigInt& a) {
  return Significant(a.Digits(), a.Length());
}

// r[0 .. la+lb) = a * b; r must not overlap a or b.
void MulWords(uint32_t* r, const uint32_t* a, int la, const uint32_t* b, int lb) {
  std::fill(r, r + la + lb, 0u);
  if (lb == 0) return;
  for (int i = 0; i < la; ++i) r[i + lb] = WordsMulAdd(r + i, b, lb, a[i]);
}

// Normalised schoolbook division of a (na words) by b (nb words): q gets na
// words, r gets nb words; either may be null. q and r must not overlap a or b.
void DivModWords(uint32_t* q, uint32_t* r, const uint32_t* a, int na, const uint32_t* b, int nb) {
  const int lb = Significant(b, nb);
  if (lb == 0) throw EDivByZero("divide by zero in fast_divmod");
  const int la = Significant(a, na);
  if (q) std::fill(q, q + na, 0u);
  if (r) std::fill(r, r + nb, 0u);
  if (la < lb || (la == lb && WordsCompare(a, b, la) < 0)) {
    if (r) std::copy(a, a + la, r);
    return;
  }
  if (lb == 1) {
    uint32_t remainder = 0;
    for (int i = la - 1; i >= 0; --i) {
      const uint32_t digit = WordDiv64(remainder, a[i], b[0], remainder);
      if (q) q[i] = digit;
    }
    if (r) r[0] = remainder;
    return;
  }
  // Shift divisor and dividend until the divisor's top bit is set.
  const int shift = std::countl_zero(b[lb - 1]);
  TWords<kWide> v;
  TWords<kWide + 1> u;
  std::copy(b, b + lb, v.W);
  WordsShiftLeft(v.W, lb, shift);
  std::copy(a, a + la, u.W);
  u.W[la] = 0;
  WordsShiftLeft(u.W, la + 1, shift);

  const uint64_t base = uint64_t{1} << 32;
  const uint32_t vTop = v.W[lb - 1], vNext = v.W[lb - 2];
  for (int j = la - lb; j >= 0; --j) {
    // Estimate the quotient word from the top two dividend words, then correct
    // it down while it is certainly too large.
    const uint64_t numerator = (uint64_t{u.W[j + lb]} << 32) | u.W[j + lb - 1];
    uint64_t qhat = numerator / vTop;
    uint64_t rhat = numerator % vTop;
    while (qhat >= base || qhat * vNext > ((rhat << 32) | u.W[j + lb - 2])) {
      --qhat;
      rhat += vTop;
      if (rhat >= base) break;
    }
    const uint32_t borrow = WordsMulSub(u.W + j, v.W, lb, static_cast<uint32_t>(qhat));
    const uint32_t top = u.W[j + lb];
    u.W[j + lb] = top - borrow;
    if (top < borrow) {
      // The estimate was one too large: add the divisor back.
      --qhat;
      u.W[j + lb] += WordsAdd(u.W + j, u.W + j, v.W, lb);
    }
    if (q) q[j] = static_cast<uint32_t>(qhat);
  }
  if (r) {
    WordsShiftRight(u.W, lb, shift);
    std::copy(u.W, u.W + lb, r);
  }
}

// Writes a result of `used` words into a record of length n (the words above
// `used` zero).
void StoreResult(TBigInt& target, const uint32_t* words, int used, int n) {
  CheckLength(n);
  BigClear(target);
  target.W[0] = static_cast<uint32_t>(n);
  std::copy(words, words + std::min(used, n), target.Digits());
}

// a * b mod m into words of length Nm (m non-zero).
void MulModWords(uint32_t* result, const TBigInt& a, const TBigInt& b, const TBigInt& m) {
  TWords<kWide> product;
  const int la = SignificantOf(a), lb = SignificantOf(b);
  MulWords(product.W, a.Digits(), la, b.Digits(), lb);
  DivModWords(nullptr, result, product.W, la + lb, m.Digits(), m.Length());
}

}  // namespace bigint_detail

// ---- word-array primitives ---------------------------------------------------

uint32_t WordsAdd(uint32_t* r, const uint32_t* a, const uint32_t* b, int n) {
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t sum = uint64_t{a[i]} + b[i] + carry;
    r[i] = static_cast<uint32_t>(sum);
    carry = sum >> 32;
  }
  return static_cast<uint32_t>(carry);
}

uint32_t WordsSub(uint32_t* r, const uint32_t* a, const uint32_t* b, int n) {
  uint32_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t diff = uint64_t{a[i]} - b[i] - borrow;
    r[i] = static_cast<uint32_t>(diff);
    borrow = static_cast<uint32_t>((diff >> 32) & 1);
  }
  return borrow;
}

uint32_t WordsInc(uint32_t* r, int n) {
  for (int i = 0; i < n; ++i)
    if (++r[i] != 0) return 0;
  return 1;
}

uint32_t WordsDec(uint32_t* r, int n) {
  for (int i = 0; i < n; ++i)
    if (r[i]-- != 0) return 0;
  return 1;
}

uint32_t WordsMulAdd(uint32_t* r, const uint32_t* a, int n, uint32_t w) {
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t t = uint64_t{a[i]} * w + r[i] + carry;
    r[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  return static_cast<uint32_t>(carry);
}

uint32_t WordsMulSub(uint32_t* r, const uint32_t* a, int n, uint32_t w) {
  uint64_t carry = 0;  // the high word of the product plus the borrow so far
  for (int i = 0; i < n; ++i) {
    const uint64_t t = uint64_t{a[i]} * w + carry;
    const uint32_t low = static_cast<uint32_t>(t);
    carry = t >> 32;
    if (r[i] < low) ++carry;
    r[i] -= low;
  }
  return static_cast<uint32_t>(carry);
}

int WordsCompare(const uint32_t* a, const uint32_t* b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

uint32_t WordDiv64(uint32_t hi, uint32_t lo, uint32_t d, uint32_t& remainder) {
  if (d == 0) throw EDivByZero("divide by zero in fast_divmod");
  const uint64_t numerator = (uint64_t{hi} << 32) | lo;
  remainder = static_cast<uint32_t>(numerator % d);
  return static_cast<uint32_t>(numerator / d);
}

uint64_t WordMul64(uint32_t a, uint32_t b) {
  return uint64_t{a} * b;
}

void WordsShiftLeft(uint32_t* r, int n, int k) {
  if (n <= 0 || k <= 0) return;
  const int words = k / 32, bits = k % 32;
  for (int i = n - 1; i >= 0; --i) {
    const int from = i - words;
    uint32_t value = 0;
    if (from >= 0) {
      value = r[from] << bits;
      if (bits && from > 0) value |= r[from - 1] >> (32 - bits);
    }
    r[i] = value;
  }
}

void WordsShiftRight(uint32_t* r, int n, int k) {
  if (n <= 0 || k <= 0) return;
  const int words = k / 32, bits = k % 32;
  for (int i = 0; i < n; ++i) {
    const int from = i + words;
    uint32_t value = 0;
    if (from < n) {
      value = r[from] >> bits;
      if (bits && from + 1 < n) value |= r[from + 1] << (32 - bits);
    }
    r[i] = value;
  }
}

// ---- number operations ---------------------------------------------------------

void BigClear(TBigInt& a) {
  std::fill(std::begin(a.W), std::end(a.W), 0u);
}

void BigWipe(TBigInt& a) {
  explicit_bzero(a.W, sizeof a.W);
}

void BigSetLength(TBigInt& a, int n) {
  bigint_detail::CheckLength(n);
  BigClear(a);
  a.W[0] = static_cast<uint32_t>(n);
}

void BigSetWord(TBigInt& a, uint32_t value, int n) {
  if (value != 0 && n < 1) n = 1;
  BigSetLength(a, n);
  if (n > 0) a.W[1] = value;
}

void BigSetBit(TBigInt& a, int bit, int n) {
  BigSetLength(a, n);
  BigSetBit(a, bit);
}

void BigCopy(TBigInt& r, const TBigInt& a) {
  if (&r == &a) return;
  const int n = a.Length();
  bigint_detail::CheckLength(n);
  BigClear(r);
  r.W[0] = static_cast<uint32_t>(n);
  std::copy(a.Digits(), a.Digits() + n, r.Digits());
}

void BigExtend(TBigInt& a, int n) {
  bigint_detail::CheckLength(n);
  if (a.Length() < n) a.W[0] = static_cast<uint32_t>(n);
}

namespace bigint_detail {
// b's digits as n words, zero beyond b's length.
void WordsOf(const TBigInt& b, int n, uint32_t* out) {
  std::fill(out, out + n, 0u);
  std::copy(b.Digits(), b.Digits() + std::min(n, b.Length()), out);
}
}  // namespace bigint_detail

uint32_t BigAdd(TBigInt& a, const TBigInt& b) {
  bigint_detail::TWords<kBigIntCapacity> other;
  bigint_detail::WordsOf(b, a.Length(), other.W);
  return WordsAdd(a.Digits(), a.Digits(), other.W, a.Length());
}

uint32_t BigSub(TBigInt& a, const TBigInt& b) {
  bigint_detail::TWords<kBigIntCapacity> other;
  bigint_detail::WordsOf(b, a.Length(), other.W);
  return WordsSub(a.Digits(), a.Digits(), other.W, a.Length());
}

uint32_t BigInc(TBigInt& a) {
  return WordsInc(a.Digits(), a.Length());
}

uint32_t BigDec(TBigInt& a) {
  return WordsDec(a.Digits(), a.Length());
}

int BigCompare(const TBigInt& a, const TBigInt& b) {
  const int n = std::max(a.Length(), b.Length());
  for (int i = n - 1; i >= 0; --i) {
    const uint32_t x = i < a.Length() ? a.Digits()[i] : 0;
    const uint32_t y = i < b.Length() ? b.Digits()[i] : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

int BigSign(const TBigInt& a) {
  const int n = a.Length();
  if (n == 0) return 0;
  if (a.W[n] & 0x80000000u) return -1;
  return BigIsZero(a) ? 0 : 1;
}

bool BigIsZero(const TBigInt& a) {
  return bigint_detail::SignificantOf(a) == 0;
}

bool BigEqualsWord(const TBigInt& a, uint32_t w) {
  const int used = bigint_detail::SignificantOf(a);
  if (used == 0) return w == 0;
  return used == 1 && a.W[1] == w;
}

void BigMul(TBigInt& r, const TBigInt& a, const TBigInt& b) {
  const int la = bigint_detail::SignificantOf(a), lb = bigint_detail::SignificantOf(b);
  int n = a.Length() + b.Length();
  if (n > kBigIntCapacity) {
    if (la + lb > kBigIntCapacity) bigint_detail::RaisePrecision();
    n = kBigIntCapacity;
  }
  bigint_detail::TWords<bigint_detail::kWide> product;
  bigint_detail::MulWords(product.W, a.Digits(), la, b.Digits(), lb);
  bigint_detail::StoreResult(r, product.W, la + lb, n);
}

void BigMulInPlace(TBigInt& a, const TBigInt& b) {
  bigint_detail::TWords<bigint_detail::kWide> product;
  const int la = bigint_detail::SignificantOf(a), lb = bigint_detail::SignificantOf(b);
  bigint_detail::MulWords(product.W, a.Digits(), la, b.Digits(), lb);
  bigint_detail::StoreResult(a, product.W, la + lb, a.Length());
}

void BigDivMod(TBigInt* q, TBigInt* r, const TBigInt& a, const TBigInt& b) {
  bigint_detail::TWords<kBigIntCapacity> quotient, remainder;
  bigint_detail::DivModWords(quotient.W, remainder.W, a.Digits(), a.Length(), b.Digits(),
                             b.Length());
  const int na = a.Length(), nb = b.Length();
  if (q) bigint_detail::StoreResult(*q, quotient.W, na, na);
  if (r) bigint_detail::StoreResult(*r, remainder.W, nb, nb);
}

void BigMod(TBigInt& r, const TBigInt& a, const TBigInt& m) {
  BigDivMod(nullptr, &r, a, m);
}

void BigMulMod(TBigInt& a, const TBigInt& b, const TBigInt& m) {
  bigint_detail::TWords<kBigIntCapacity> result;
  bigint_detail::MulModWords(result.W, a, b, m);
  bigint_detail::StoreResult(a, result.W, m.Length(), m.Length());
}

void BigPowMod(TBigInt& a, const TBigInt& e, const TBigInt& m) {
  TBigInt base, acc;
  bigint_detail::TRecordWipe wipeBase{base}, wipeAcc{acc};
  BigMod(base, a, m);
  const int bits = BigBitLength(e);
  if (bits == 0) {
    TBigInt one;
    BigSetWord(one, 1, 1);
    BigMod(a, one, m);
    return;
  }
  BigCopy(acc, base);
  for (int bit = bits - 2; bit >= 0; --bit) {
    BigMulMod(acc, acc, m);
    if (BigTestBit(e, bit)) BigMulMod(acc, base, m);
  }
  BigCopy(a, acc);
}

void BigGcd(TBigInt& g, const TBigInt& a, const TBigInt& b) {
  TBigInt x, y, t;
  bigint_detail::TRecordWipe wx{x}, wy{y}, wt{t};
  BigCopy(x, a);
  BigCopy(y, b);
  while (!BigIsZero(y)) {
    BigMod(t, x, y);
    BigCopy(x, y);
    BigCopy(y, t);
  }
  const int n = std::max({a.Length(), b.Length(), 1});
  bigint_detail::StoreResult(g, x.Digits(), x.Length(), n);
}

void BigInvMod(TBigInt& r, const TBigInt& a, const TBigInt& m) {
  // Extended Euclid on (m, a mod m), the coefficient of a kept modulo m so
  // that it never goes negative.
  const int n = m.Length();
  TBigInt r0, r1, t0, t1, quotient, remainder, step;
  bigint_detail::TRecordWipe w0{r0}, w1{r1}, w2{t0}, w3{t1}, w4{quotient}, w5{remainder}, w6{step};
  BigCopy(r0, m);
  BigMod(r1, a, m);
  BigSetLength(t0, n);
  BigSetWord(t1, 1, n);
  BigMod(t1, t1, m);
  while (!BigIsZero(r1)) {
    BigDivMod(&quotient, &remainder, r0, r1);
    BigCopy(r0, r1);
    BigCopy(r1, remainder);
    // (t0, t1) = (t1, t0 - quotient * t1 mod m)
    BigMod(quotient, quotient, m);
    BigCopy(step, quotient);
    BigMulMod(step, t1, m);
    BigCopy(remainder, t0);
    if (BigCompare(remainder, step) < 0) {
      BigExtend(remainder, n);
      BigAdd(remainder, m);
    }
    BigExtend(remainder, n);
    BigSub(remainder, step);
    BigCopy(t0, t1);
    BigCopy(t1, remainder);
  }
  if (!BigEqualsWord(r0, 1)) {
    BigSetLength(r, n);
    return;
  }
  bigint_detail::StoreResult(r, t0.Digits(), t0.Length(), n);
}

uint32_t BigModWord(const TBigInt& a, uint32_t w) {
  if (w == 0) throw EDivByZero("divide by zero in fast_divmod");
  uint64_t remainder = 0;
  for (int i = a.Length() - 1; i >= 0; --i) remainder = ((remainder << 32) | a.Digits()[i]) % w;
  return static_cast<uint32_t>(remainder);
}

int BigBitLength(const TBigInt& a) {
  const int used = bigint_detail::SignificantOf(a);
  if (used == 0) return 0;
  return 32 * (used - 1) + (32 - std::countl_zero(a.Digits()[used - 1]));
}

int BigByteLength(const TBigInt& a) {
  return (BigBitLength(a) + 7) / 8;
}

bool BigTestBit(const TBigInt& a, int bit) {
  if (bit < 0 || bit >= 32 * kBigIntCapacity) return false;
  return (a.Digits()[bit / 32] >> (bit % 32)) & 1;
}

void BigSetBit(TBigInt& a, int bit) {
  if (bit < 0 || bit >= 32 * kBigIntCapacity) bigint_detail::RaisePrecision();
  BigExtend(a, bit / 32 + 1);
  a.Digits()[bit / 32] |= uint32_t{1} << (bit % 32);
}

uint8_t BigGetByte(const TBigInt& a, int i) {
  if (i < 0 || i >= 4 * kBigIntCapacity) return 0;
  return static_cast<uint8_t>(a.Digits()[i / 4] >> (8 * (i % 4)));
}

void BigSetByte(TBigInt& a, int i, uint8_t value) {
  if (i < 0 || i >= 4 * kBigIntCapacity) bigint_detail::RaisePrecision();
  BigExtend(a, i / 4 + 1);
  uint32_t& word = a.Digits()[i / 4];
  const int shift = 8 * (i % 4);
  word = (word & ~(uint32_t{0xFF} << shift)) | (uint32_t{value} << shift);
}

uint8_t BigGetByteTop(const TBigInt& a, int i) {
  return BigGetByte(a, 4 * a.Length() - 1 - i);
}

void BigSetByteTop(TBigInt& a, int i, uint8_t value) {
  BigSetByte(a, 4 * a.Length() - 1 - i, value);
}

void BigTruncateBits(TBigInt& a, int bits) {
  if (bits < 0) bits = 0;
  for (int word = 0; word < kBigIntCapacity; ++word) {
    const int low = 32 * word;
    if (low >= bits) {
      a.Digits()[word] = 0;
    } else if (bits - low < 32) {
      a.Digits()[word] &= (uint32_t{1} << (bits - low)) - 1;
    }
  }
}

void BigFromBytes(TBigInt& a, const uint8_t* bytes, int length) {
  if (length < 0) length = 0;
  const int n = (length + 3) / 4;
  BigSetLength(a, n);
  for (int j = 0; j < length; ++j) {
    const int i = length - 1 - j;
    a.Digits()[i / 4] |= uint32_t{bytes[j]} << (8 * (i % 4));
  }
}

void BigToBytes(const TBigInt& a, uint8_t* buffer, int length) {
  for (int j = 0; j < length; ++j) buffer[j] = BigGetByte(a, length - 1 - j);
}

std::string BigToHex(const TBigInt& a) {
  std::string text;
  for (int i = a.Length(); i >= 1; --i) {
    if (!text.empty()) text += '.';
    text += LongToHex(a.W[i]);
  }
  return text;
}

// ---- heap big integers -----------------------------------------------------------

void TBigIntWiper::operator()(TBigInt* a) const {
  if (!a) return;
  BigWipe(*a);
  std::default_delete<TBigInt>()(a);
}

PBigInt BigIntNew() {
  return PBigInt(std::make_unique<TBigInt>().release());
}

void BigIntFree(PBigInt& a) {
  a.reset();
}

void BigIntClearFree(PBigInt& a) {
  if (a) BigWipe(*a);
  a.reset();
}

PBigInt BigIntDup(const TBigInt* a) {
  if (!a) return nullptr;
  PBigInt copy = BigIntNew();
  BigCopy(*copy, *a);
  return copy;
}

int BigIntNumBits(const TBigInt& a) {
  return BigBitLength(a);
}

int BigIntNumBytes(const TBigInt& a) {
  return BigByteLength(a);
}

PBigInt BigIntFromBytes(const uint8_t* bytes, int length) {
  PBigInt a = BigIntNew();
  BigFromBytes(*a, bytes, length);
  return a;
}

int BigIntToBytes(const TBigInt& a, uint8_t* buffer) {
  const int n = BigByteLength(a);
  BigToBytes(a, buffer, n);
  return n;
}

TBigInt& BigIntMaskBits(TBigInt& a, int bits) {
  BigTruncateBits(a, bits);
  return a;
}

int BigIntCompare(const TBigInt& a, const TBigInt& b) {
  return BigCompare(a, b);
}

void MD5Digest(const void* buffer, size_t length, TMD5Digest& digest) {
  digest = MD5Buffer(buffer, length);
}

}  // namespace kx
