// The own big integers against OpenSSL's BN on a table of edge and random
// operands: arithmetic, division, modular operations, byte and bit access.
#include "core/crypto/BigInt.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

struct TBNFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct TCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using TBN = std::unique_ptr<BIGNUM, TBNFree>;

TBN NewBN() {
  return TBN(BN_new());
}

TBN ToBN(const TBigInt& a) {
  std::vector<uint8_t> bytes(static_cast<size_t>(BigByteLength(a)) + 1);
  const int n = BigByteLength(a);
  BigToBytes(a, bytes.data(), n);
  return TBN(BN_bin2bn(bytes.data(), n, nullptr));
}

TBigInt FromBN(const BIGNUM* b, int minWords = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(b)) + 1);
  const int n = BN_bn2bin(b, bytes.data());
  TBigInt a;
  BigFromBytes(a, bytes.data(), n);
  BigExtend(a, minWords);
  return a;
}

std::string Hex(const BIGNUM* b) {
  std::unique_ptr<char, void (*)(void*)> text(BN_bn2hex(b), [](void* p) { OPENSSL_free(p); });
  return text.get();
}

std::string Hex(const TBigInt& a) {
  return Hex(ToBN(a).get());
}

// Operands: zero, one, words at their limits (carries across limbs), powers
// of two on and beside word boundaries, and random numbers of many sizes.
std::vector<TBN> Operands() {
  std::vector<TBN> list;
  auto fromHex = [&](const char* hex) {
    BIGNUM* b = nullptr;
    BN_hex2bn(&b, hex);
    list.emplace_back(b);
  };
  for (const char* hex :
       {"0", "1", "2", "3", "7", "FFFFFFFF", "100000000", "FFFFFFFFFFFFFFFF", "10000000000000000",
        "FFFFFFFF00000000FFFFFFFF", "80000000000000000000000000000001"})
    fromHex(hex);
  for (int bits : {31, 32, 33, 64, 95, 255, 1023, 2047}) {
    TBN b = NewBN();
    BN_set_bit(b.get(), bits);
    list.push_back(std::move(b));
    TBN m = NewBN();
    BN_set_bit(m.get(), bits);
    BN_sub_word(m.get(), 1);  // all ones
    list.push_back(std::move(m));
  }
  // Words at the edges of the quotient estimate, where the schoolbook division
  // must correct its guess and add the divisor back.
  for (const char* hex : {"7FFFFFFF800000000000000000000000", "800000000000000000000001",
                          "800000000000000000000000FFFFFFFFFFFFFFFF", "80000000FFFFFFFE00000000",
                          "7FFFFFFFFFFFFFFF0000000000000000FFFFFFFF", "FFFFFFFE00000000FFFFFFFF"})
    fromHex(hex);
  std::mt19937 random(20240611);
  for (int bits : {20, 60, 100, 500, 512, 1000, 1024, 2000, 2048}) {
    std::vector<uint8_t> bytes(static_cast<size_t>((bits + 7) / 8));
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    list.emplace_back(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  }
  return list;
}

class BigIntOracle : public ::testing::Test {
 protected:
  std::unique_ptr<BN_CTX, TCtxFree> FCtx{BN_CTX_new()};
  std::vector<TBN> FOperands = Operands();
};

TEST_F(BigIntOracle, AddSubtractMultiplyMatchBN) {
  for (const auto& x : FOperands) {
    for (const auto& y : FOperands) {
      SCOPED_TRACE(Hex(x.get()) + " , " + Hex(y.get()));
      const int words = std::max(BN_num_bytes(x.get()), BN_num_bytes(y.get())) / 4 + 2;
      TBigInt a = FromBN(x.get(), words), b = FromBN(y.get());

      TBigInt sum = a;
      EXPECT_EQ(BigAdd(sum, b), 0u);
      TBN expected = NewBN();
      BN_add(expected.get(), x.get(), y.get());
      EXPECT_EQ(Hex(sum), Hex(expected.get()));

      if (BN_cmp(x.get(), y.get()) >= 0) {
        TBigInt difference = a;
        EXPECT_EQ(BigSub(difference, b), 0u);
        BN_sub(expected.get(), x.get(), y.get());
        EXPECT_EQ(Hex(difference), Hex(expected.get()));
      }

      TBigInt product;
      BigMul(product, FromBN(x.get()), b);
      BN_mul(expected.get(), x.get(), y.get(), FCtx.get());
      EXPECT_EQ(Hex(product), Hex(expected.get()));

      EXPECT_EQ(BigCompare(a, b), BN_cmp(x.get(), y.get()));
    }
  }
}

TEST_F(BigIntOracle, DivisionAndRemainderMatchBN) {
  for (const auto& x : FOperands) {
    for (const auto& y : FOperands) {
      if (BN_is_zero(y.get())) continue;
      SCOPED_TRACE(Hex(x.get()) + " / " + Hex(y.get()));
      TBigInt a = FromBN(x.get()), b = FromBN(y.get()), q, r;
      BigDivMod(&q, &r, a, b);
      TBN eq = NewBN(), er = NewBN();
      BN_div(eq.get(), er.get(), x.get(), y.get(), FCtx.get());
      EXPECT_EQ(Hex(q), Hex(eq.get()));
      EXPECT_EQ(Hex(r), Hex(er.get()));
      EXPECT_EQ(r.Length(), b.Length());
      if (BN_num_bits(y.get()) <= 32) {
        const uint32_t w = static_cast<uint32_t>(BN_get_word(y.get()));
        EXPECT_EQ(BigModWord(a, w), BN_mod_word(x.get(), w));
      }
    }
  }
}

TEST_F(BigIntOracle, ModularOperationsMatchBN) {
  // Moduli: the non-zero operands up to 1024 bits (power modulo stays quick).
  for (const auto& mod : FOperands) {
    if (BN_is_zero(mod.get()) || BN_num_bits(mod.get()) > 1024) continue;
    for (const auto& x : FOperands) {
      if (BN_num_bits(x.get()) > 1024) continue;
      SCOPED_TRACE(Hex(x.get()) + " mod " + Hex(mod.get()));
      TBN expected = NewBN();
      const TBigInt m = FromBN(mod.get());
      TBigInt reduced;
      BigMod(reduced, FromBN(x.get()), m);

      TBigInt mulmod = reduced;
      BigMulMod(mulmod, FromBN(x.get()), m);
      BN_mod_mul(expected.get(), x.get(), x.get(), mod.get(), FCtx.get());
      EXPECT_EQ(Hex(mulmod), Hex(expected.get()));

      for (const char* exponentHex :
           {"1", "2", "10001", "FFFFFFFF0000000F", "C0FFEE1234567890ABCDEF0123456789"}) {
        BIGNUM* e = nullptr;
        BN_hex2bn(&e, exponentHex);
        TBN exponent(e);
        TBigInt power = reduced;
        BigPowMod(power, FromBN(exponent.get()), m);
        BN_mod_exp(expected.get(), x.get(), exponent.get(), mod.get(), FCtx.get());
        EXPECT_EQ(Hex(power), Hex(expected.get())) << "exponent " << exponentHex;
      }

      TBigInt g;
      BigGcd(g, FromBN(x.get()), m);
      BN_gcd(expected.get(), x.get(), mod.get(), FCtx.get());
      EXPECT_EQ(Hex(g), Hex(expected.get()));

      TBigInt inverse;
      BigInvMod(inverse, FromBN(x.get()), m);
      if (BN_is_one(expected.get()) && !BN_is_one(mod.get())) {
        BN_mod_inverse(expected.get(), x.get(), mod.get(), FCtx.get());
        EXPECT_EQ(Hex(inverse), Hex(expected.get()));
      } else {
        EXPECT_TRUE(BigIsZero(inverse)) << "no inverse exists";
      }
    }
  }
}

TEST_F(BigIntOracle, BitsBytesAndShiftsMatchBN) {
  for (const auto& x : FOperands) {
    SCOPED_TRACE(Hex(x.get()));
    TBigInt a = FromBN(x.get());
    EXPECT_EQ(BigBitLength(a), BN_num_bits(x.get()));
    EXPECT_EQ(BigByteLength(a), BN_num_bytes(x.get()));
    for (int bit : {0, 1, 31, 32, 63, 64, 1000, 2047})
      EXPECT_EQ(BigTestBit(a, bit), BN_is_bit_set(x.get(), bit) != 0);

    // Round trip through bytes, and the facade's byte writer.
    std::vector<uint8_t> mine(static_cast<size_t>(BigIntNumBytes(a)) + 1), theirs(mine.size());
    const int n = BigIntToBytes(a, mine.data());
    ASSERT_EQ(n, BN_bn2bin(x.get(), theirs.data()));
    EXPECT_EQ(std::vector<uint8_t>(mine.begin(), mine.begin() + n),
              std::vector<uint8_t>(theirs.begin(), theirs.begin() + n));

    // Shifts within a number widened by two words.
    TBigInt shifted = a;
    BigExtend(shifted, a.Length() + 2);
    WordsShiftLeft(shifted.Digits(), shifted.Length(), 37);
    TBN expected = NewBN();
    BN_lshift(expected.get(), x.get(), 37);
    EXPECT_EQ(Hex(shifted), Hex(expected.get()));
    WordsShiftRight(shifted.Digits(), shifted.Length(), 40);
    BN_rshift(expected.get(), expected.get(), 40);
    EXPECT_EQ(Hex(shifted), Hex(expected.get()));

    TBigInt masked = a;
    BigIntMaskBits(masked, 45);
    BN_copy(expected.get(), x.get());
    if (BN_num_bits(x.get()) > 45) BN_mask_bits(expected.get(), 45);
    EXPECT_EQ(Hex(masked), Hex(expected.get()));
  }
}

TEST(BigInt, ByteLayoutAndHexText) {
  const uint8_t five[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  TBigInt a;
  BigFromBytes(a, five, 5);
  EXPECT_EQ(a.Length(), 2);
  EXPECT_EQ(a.W[1], 0x02030405u);
  EXPECT_EQ(a.W[2], 1u);
  uint8_t back[5] = {};
  BigToBytes(a, back, 5);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(five, five + 5));
  EXPECT_EQ(BigGetByte(a, 0), 0x05);
  EXPECT_EQ(BigGetByteTop(a, 0), 0x00);  // the top byte of the 8 used bytes
  EXPECT_EQ(BigGetByteTop(a, 3), 0x01);
  BigSetByteTop(a, 0, 0xAB);
  EXPECT_EQ(BigToHex(a), "AB000001.02030405");

  TBigInt power;
  BigSetBit(power, 32, 2);
  EXPECT_EQ(BigToHex(power), "00000001.00000000");
  TBigInt zero;
  EXPECT_EQ(BigToHex(zero), "");
}

TEST(BigInt, DivisionEdgesAndDivideByZero) {
  TBigInt seven, five, zero, q, r;
  BigSetWord(seven, 7, 1);
  BigSetWord(five, 5, 1);
  BigDivMod(&q, &r, seven, seven);
  EXPECT_TRUE(BigEqualsWord(q, 1));
  EXPECT_TRUE(BigIsZero(r));
  BigDivMod(&q, &r, five, seven);
  EXPECT_TRUE(BigIsZero(q));
  EXPECT_TRUE(BigEqualsWord(r, 5));
  BigSetLength(zero, 1);
  ASSERT_EQ(test::MessageOf<EDivByZero>([&] { BigDivMod(&q, &r, seven, zero); }),
            "divide by zero in fast_divmod");
  EXPECT_THROW(BigModWord(seven, 0), EDivByZero);
}

TEST(BigInt, SignOfAnUnderflowingSubtraction) {
  TBigInt a, b;
  BigSetWord(a, 5, 2);
  BigSetWord(b, 9, 2);
  EXPECT_EQ(BigSign(a), 1);
  EXPECT_EQ(BigSub(a, b), 1u);  // borrow out
  EXPECT_EQ(BigSign(a), -1);
  EXPECT_EQ(BigToHex(a), "FFFFFFFF.FFFFFFFC");  // -4 in two words
  // Adding the modulus back brings it into range.
  TBigInt m;
  BigSetWord(m, 11, 2);
  BigAdd(a, m);
  EXPECT_TRUE(BigEqualsWord(a, 7));
  TBigInt zero;
  BigSetLength(zero, 3);
  EXPECT_EQ(BigSign(zero), 0);
}

TEST(BigInt, BitLengthsAndCapacity) {
  TBigInt a;
  EXPECT_EQ(BigBitLength(a), 0);
  BigSetWord(a, 1, 1);
  EXPECT_EQ(BigBitLength(a), 1);
  BigSetBit(a, 4095, 128);
  EXPECT_EQ(BigBitLength(a), 4096);
  EXPECT_EQ(BigWordsForBits(4096), 128);
  // A product beyond the record's 129 words raises; one that fits after
  // skipping leading zero words does not.
  TBigInt big, result;
  BigSetBit(big, 2100, 70);
  EXPECT_THROW(BigMul(result, big, big), Exception);
  TBigInt sparse;
  BigSetWord(sparse, 3, 70);
  BigMul(result, sparse, sparse);
  EXPECT_TRUE(BigEqualsWord(result, 9));
  uint8_t tooMany[600] = {1};
  EXPECT_THROW(BigFromBytes(a, tooMany, sizeof tooMany), Exception);
}

TEST(BigInt, HeapFacade) {
  PBigInt empty;
  BigIntFree(empty);
  BigIntClearFree(empty);
  EXPECT_FALSE(empty);
  EXPECT_FALSE(BigIntDup(nullptr));

  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  PBigInt a = BigIntFromBytes(bytes, 5);
  EXPECT_EQ(BigIntNumBits(*a), 37);
  EXPECT_EQ(BigIntNumBytes(*a), 5);
  PBigInt copy = BigIntDup(a.get());
  EXPECT_EQ(BigIntCompare(*a, *copy), 0);
  BigInc(*copy);
  EXPECT_EQ(BigIntCompare(*a, *copy), -1);
  // Different used lengths still compare by value.
  BigExtend(*copy, 5);
  EXPECT_EQ(BigIntCompare(*copy, *a), 1);
  BigIntClearFree(a);
  EXPECT_FALSE(a);

  TMD5Digest digest;
  MD5Digest("abc", 3, digest);
  EXPECT_EQ(MD5DigestToHex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace kx
