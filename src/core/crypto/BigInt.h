// Fixed-capacity unsigned big integers for the system's own RSA and for the
// OpenPGP code, which reaches them through the small BigInt... facade below.
//
// A number is a record of 130 32-bit words: word 0 holds the used length N,
// words 1..129 the digits, least significant first. Values are non-negative;
// a subtraction that goes below zero leaves the two's-complement pattern in N
// words, which BigSign reports as negative. Every operation that shrinks or
// clears a number leaves the words above N zero. Byte strings are big-endian.
//
// Pure computation on caller-owned records: no allocation during arithmetic
// (temporaries are fixed arrays on the stack and are wiped), no shared state,
// so any function may run on any thread on records that thread owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/digests/Digests.h"

namespace kx {

inline constexpr int kBigIntRecordWords = 130;
// Digit words a record holds (4128 bits).
inline constexpr int kBigIntCapacity = kBigIntRecordWords - 1;
// The largest modulus the RSA operations accept.
inline constexpr int kBigIntMaxBits = 4096;

struct TBigInt {
  uint32_t W[kBigIntRecordWords] = {};  // W[0] = N, W[1..N] the digits
  int Length() const { return static_cast<int>(W[0]); }
  uint32_t* Digits() { return W + 1; }
  const uint32_t* Digits() const { return W + 1; }
};

// ---- word-array primitives (n words each, least significant first) --------

// r = a + b; answers the carry (0 or 1). r may alias a or b.
uint32_t WordsAdd(uint32_t* r, const uint32_t* a, const uint32_t* b, int n);
// r = a - b; answers the borrow (0 or 1). r may alias a or b.
uint32_t WordsSub(uint32_t* r, const uint32_t* a, const uint32_t* b, int n);
// r += 1 / r -= 1; answer the carry / borrow out of the top word.
uint32_t WordsInc(uint32_t* r, int n);
uint32_t WordsDec(uint32_t* r, int n);
// r += a * w over n words; answers the carry word.
uint32_t WordsMulAdd(uint32_t* r, const uint32_t* a, int n, uint32_t w);
// r -= a * w over n words; answers the borrow word.
uint32_t WordsMulSub(uint32_t* r, const uint32_t* a, int n, uint32_t w);
// 1, 0 or -1 comparing n words from the top.
int WordsCompare(const uint32_t* a, const uint32_t* b, int n);
// (hi:lo) div d with the remainder; hi must be below d.
uint32_t WordDiv64(uint32_t hi, uint32_t lo, uint32_t d, uint32_t& remainder);
uint64_t WordMul64(uint32_t a, uint32_t b);
// Shift n words left / right by k bits (bits moved past either end are lost).
void WordsShiftLeft(uint32_t* r, int n, int k);
void WordsShiftRight(uint32_t* r, int n, int k);

// ---- number operations -------------------------------------------------------

// Raised (as Exception) when a result would not fit the record.
inline constexpr const char* sBigIntPrecisionExceeded = "BigInt precision exceeded.";

void BigClear(TBigInt& a);
// N = n with the value zero.
void BigSetLength(TBigInt& a, int n);
// The value w in n words.
void BigSetWord(TBigInt& a, uint32_t value, int n);
// The value 2^bit in n words.
void BigSetBit(TBigInt& a, int bit, int n);
void BigCopy(TBigInt& r, const TBigInt& a);
// Grows N to n with zero words (never shrinks).
void BigExtend(TBigInt& a, int n);
// a = a +/- b over a's N words (missing words of b count as zero); answer the
// carry / borrow.
uint32_t BigAdd(TBigInt& a, const TBigInt& b);
uint32_t BigSub(TBigInt& a, const TBigInt& b);
uint32_t BigInc(TBigInt& a);
uint32_t BigDec(TBigInt& a);
// 1, 0 or -1 by value (words beyond a number's N count as zero).
int BigCompare(const TBigInt& a, const TBigInt& b);
// -1 when the top bit of word N is set, 0 for zero, otherwise 1.
int BigSign(const TBigInt& a);
bool BigIsZero(const TBigInt& a);
bool BigEqualsWord(const TBigInt& a, uint32_t w);
// r = a * b with N = Na + Nb (may alias). Raises when the product needs more
// than the capacity.
void BigMul(TBigInt& r, const TBigInt& a, const TBigInt& b);
// a = a * b truncated to a's N words.
void BigMulInPlace(TBigInt& a, const TBigInt& b);
// q = a div b (N = Na), r = a mod b (N = Nb); either may be null. A zero
// divisor raises EDivByZero "divide by zero in fast_divmod".
void BigDivMod(TBigInt* q, TBigInt* r, const TBigInt& a, const TBigInt& b);
// r = a mod m (N = Nm).
void BigMod(TBigInt& r, const TBigInt& a, const TBigInt& m);
// a = a * b mod m (N = Nm); the product is formed in a double-width temporary.
void BigMulMod(TBigInt& a, const TBigInt& b, const TBigInt& m);
// a = a^e mod m by left-to-right square-and-multiply (N = Nm); e = 0 gives 1 mod m.
void BigPowMod(TBigInt& a, const TBigInt& e, const TBigInt& m);
// g = gcd(a, b) by repeated remainders.
void BigGcd(TBigInt& g, const TBigInt& a, const TBigInt& b);
// r = a^-1 mod m (N = Nm) by the extended Euclidean algorithm, kept in range;
// zero when a has no inverse modulo m.
void BigInvMod(TBigInt& r, const TBigInt& a, const TBigInt& m);
// a mod w; a zero w raises EDivByZero.
uint32_t BigModWord(const TBigInt& a, uint32_t w);
int BigBitLength(const TBigInt& a);
int BigByteLength(const TBigInt& a);
bool BigTestBit(const TBigInt& a, int bit);
// Sets bit b of the digits (N grows to hold it).
void BigSetBit(TBigInt& a, int bit);
// Byte i counted from the least significant byte.
uint8_t BigGetByte(const TBigInt& a, int i);
void BigSetByte(TBigInt& a, int i, uint8_t value);
// Byte i counted from the most significant byte of the N words (byte 4N-1-i).
uint8_t BigGetByteTop(const TBigInt& a, int i);
void BigSetByteTop(TBigInt& a, int i, uint8_t value);
// Clears every bit from bit b upwards.
void BigTruncateBits(TBigInt& a, int bits);
// N = (length + 3) / 4 and the big-endian bytes placed so that the last one
// is byte 0. Raises when the bytes do not fit.
void BigFromBytes(TBigInt& a, const uint8_t* bytes, int length);
// The lowest length bytes, big-endian.
void BigToBytes(const TBigInt& a, uint8_t* buffer, int length);
inline int BigWordsForBits(int bits) {
  return (bits + 31) / 32;
}
// The N words from the most significant down, eight upper-case hex digits
// each, joined with ".".
std::string BigToHex(const TBigInt& a);
// Overwrites the whole record with zeros (not optimised away).
void BigWipe(TBigInt& a);

// ---- heap big integers (the OpenPGP facade) --------------------------------

struct TBigIntWiper {
  void operator()(TBigInt* a) const;
};
// A heap big integer: one zeroed record, wiped when it is freed.
using PBigInt = std::unique_ptr<TBigInt, TBigIntWiper>;

PBigInt BigIntNew();
// Both release and leave the reference empty; both accept an empty reference.
// (Every heap record is wiped when released.)
void BigIntFree(PBigInt& a);
void BigIntClearFree(PBigInt& a);
// A new copy; empty for an empty source.
PBigInt BigIntDup(const TBigInt* a);
int BigIntNumBits(const TBigInt& a);
int BigIntNumBytes(const TBigInt& a);
PBigInt BigIntFromBytes(const uint8_t* bytes, int length);
// Writes BigIntNumBytes bytes big-endian; answers that count.
int BigIntToBytes(const TBigInt& a, uint8_t* buffer);
// Truncates to bits and answers a.
TBigInt& BigIntMaskBits(TBigInt& a, int bits);
int BigIntCompare(const TBigInt& a, const TBigInt& b);
// The MD5 digest of a buffer (the other MD5 steps are those of core/digests/Digests.h).
void MD5Digest(const void* buffer, size_t length, TMD5Digest& digest);

}  // namespace kx
