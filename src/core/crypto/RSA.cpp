#include "core/crypto/RSA.h"

#include <fcntl.h>
#include <string.h>  // explicit_bzero
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Files.h"
#include "platform/Streams.h"

namespace kx {

namespace rsa_detail {

constexpr int kSmallPrimeCount = 2000;
constexpr int kPadMinimum = 8;
constexpr int kMinimumKeyBits = 64;

// The first 2000 primes (2 .. 17389), built once per process.
const std::array<uint32_t, kSmallPrimeCount>& SmallPrimes() {
  static const std::array<uint32_t, kSmallPrimeCount> table = [] {
    std::array<uint32_t, kSmallPrimeCount> primes{};
    constexpr uint32_t kLimit = 17400;
    std::vector<bool> composite(kLimit, false);
    int count = 0;
    for (uint32_t i = 2; i < kLimit && count < kSmallPrimeCount; ++i) {
      if (composite[i]) continue;
      primes[count++] = i;
      for (uint32_t j = i * i; j < kLimit; j += i) composite[j] = true;
    }
    return primes;
  }();
  return table;
}

// Miller-Rabin rounds for a random candidate of the given size: each bound
// keeps the chance of a composite passing below 2^-100.
int MillerRabinRounds(int bits) {
  if (bits >= 1536) return 4;
  if (bits >= 1024) return 5;
  if (bits >= 512) return 8;
  if (bits >= 256) return 16;
  return 40;
}

struct TWipeGuard {
  TBigInt& Record;
  ~TWipeGuard() { BigWipe(Record); }
};

// A random number below `limit` (limit > 0), with limit's length.
void RandomBelow(TBigInt& r, const TBigInt& limit, TRandomPool& pool) {
  const int n = limit.Length();
  std::vector<uint8_t> bytes(static_cast<size_t>(4 * n) + 8);
  RandomBytes(pool, bytes.data(), static_cast<int>(bytes.size()));
  TBigInt wide;
  TWipeGuard wipe{wide};
  BigFromBytes(wide, bytes.data(), static_cast<int>(bytes.size()));
  BigMod(r, wide, limit);
  explicit_bzero(bytes.data(), bytes.size());
}

// Miller-Rabin with random bases in [2, n-2]; n odd and above 3.
bool IsProbablePrime(const TBigInt& n, TRandomPool& pool) {
  const int len = n.Length();
  TBigInt nMinus1, d, x, a, limit, small;
  BigCopy(nMinus1, n);
  BigDec(nMinus1);
  BigCopy(d, nMinus1);
  int s = 0;
  while (!BigTestBit(d, s)) ++s;
  WordsShiftRight(d.Digits(), d.Length(), s);
  // bases: 2 + random below n - 3
  BigCopy(limit, n);
  BigSetWord(small, 3, len);
  BigSub(limit, small);
  BigSetWord(small, 2, len);
  const int rounds = MillerRabinRounds(BigBitLength(n));
  for (int round = 0; round < rounds; ++round) {
    RandomBelow(a, limit, pool);
    BigExtend(a, len);
    BigAdd(a, small);
    BigCopy(x, a);
    BigPowMod(x, d, n);
    if (BigEqualsWord(x, 1) || BigCompare(x, nMinus1) == 0) continue;
    bool witness = true;
    for (int i = 1; i < s && witness; ++i) {
      BigMulMod(x, x, n);
      if (BigCompare(x, nMinus1) == 0) witness = false;
      if (BigEqualsWord(x, 1)) break;
    }
    if (witness) return false;
  }
  return true;
}

// A random prime of exactly `bits` bits: a random start with the top bit set,
// then odd steps past every number that a table prime divides, each survivor
// tested with Miller-Rabin.
void RandomPrime(TBigInt& p, int bits, TRandomPool& pool) {
  const auto& primes = SmallPrimes();
  const int words = BigWordsForBits(bits);
  const uint32_t maxOffset = 16384u * static_cast<uint32_t>(words);
  std::vector<uint8_t> bytes(static_cast<size_t>(4 * words));
  std::array<uint32_t, kSmallPrimeCount> remainders{};
  TBigInt candidate, step;
  TWipeGuard wipeCandidate{candidate};
  while (true) {
    do {
      RandomBytes(pool, bytes.data(), static_cast<int>(bytes.size()));
      BigFromBytes(p, bytes.data(), static_cast<int>(bytes.size()));
      BigTruncateBits(p, bits);
    } while (!BigTestBit(p, bits - 1));
    BigSetBit(p, 0);
    for (int i = 1; i < kSmallPrimeCount; ++i) remainders[i] = BigModWord(p, primes[i]);
    for (uint32_t offset = 0; offset < maxOffset; offset += 2) {
      bool divisible = false;
      for (int i = 1; i < kSmallPrimeCount && !divisible; ++i) {
        // Candidates have at least 32 bits, so none is a table prime itself.
        if ((remainders[i] + offset) % primes[i] == 0) divisible = true;
      }
      if (divisible) continue;
      BigCopy(candidate, p);
      BigSetWord(step, offset, words);
      if (BigAdd(candidate, step) != 0 || BigBitLength(candidate) != bits) break;
      if (IsProbablePrime(candidate, pool)) {
        BigCopy(p, candidate);
        explicit_bzero(bytes.data(), bytes.size());
        return;
      }
    }
  }
}

[[noreturn]] void Fail(const char* message, int code) {
  throw ERSAFailure(message, code);
}

void CheckPrecision(int bits) {
  if (bits > kBigIntMaxBits) Fail("max numeric precision exceeded", 1005);
}

PBigInt HeapCopy(const TBigInt& a) {
  return BigIntDup(&a);
}

bool Present(const PBigInt& a) {
  return a && !BigIsZero(*a);
}

}  // namespace rsa_detail

// ---- random source -------------------------------------------------------------

void RandomBytes(TRandomPool& pool, void* out, int count) {
  auto* bytes = static_cast<uint8_t*>(out);
  size_t done = 0;
  const size_t total = count > 0 ? static_cast<size_t>(count) : 0;
  while (done < total) {
    const ssize_t got = ::getrandom(bytes + done, total - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(errno);
    }
    done += static_cast<size_t>(got);
  }
  pool.Seeded = true;
}

void RandomAdd(TRandomPool& pool, const void* data, int count) {
  // The operating system's generator needs no seed material; accepting it
  // keeps callers that feed a pool working.
  if (count > 0 && data) pool.Seeded = true;
}

int RandomLoadFile(TRandomPool& pool, const std::string& fileName, int maximum) {
  TFileHandle file(::open(NormalizePath(fileName).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return -1;
  const int64_t limit = maximum > 0 ? maximum : 1024;
  int64_t total = 0;
  std::array<uint8_t, 1024> block;
  while (total < limit) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(block.size(), limit - total));
    const ssize_t got = ::read(file.Get(), block.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    RandomAdd(pool, block.data(), static_cast<int>(got));
    total += got;
  }
  explicit_bzero(block.data(), block.size());
  return total > 0 ? static_cast<int>(total) : -1;
}

int RandomWriteFile(TRandomPool& pool, const std::string& fileName) {
  if (pool.Enabled == 0) return 0;
  std::array<uint8_t, 1024> block;
  RandomBytes(pool, block.data(), static_cast<int>(block.size()));
  TFileStream file(fileName, fmCreate, 0600);
  file.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
  explicit_bzero(block.data(), block.size());
  return static_cast<int>(block.size());
}

// ---- the key -----------------------------------------------------------------------

void TRSAClass::Clear() {
  for (PBigInt* number : {&N, &E, &D, &P, &Q, &DP, &DQ, &U}) BigIntClearFree(*number);
  FBits = 0;
}

void TRSAClass::RefreshBits() {
  FBits = N ? BigBitLength(*N) : 0;
}

void TRSAClass::GenerateKey(int bits, int k, TRandomPool& pool) {
  if (bits > kBigIntMaxBits) throw Exception(sBigIntPrecisionExceeded);
  if (bits < rsa_detail::kMinimumKeyBits)
    throw EArgumentOutOfRangeException("RSA key size below 64 bits");
  if (k < 0 || k > 31) rsa_detail::Fail("exponent \"e\" is not valid", 1998);
  if (k == 0) k = 5;

  TBigInt p, q, n, pm1, qm1, phi, g, lambda, e, d, u, diff, two;
  rsa_detail::TWipeGuard w1{p}, w2{q}, w3{pm1}, w4{qm1}, w5{phi}, w6{lambda}, w7{d}, w8{u},
      w9{diff}, w10{g};
  const int pBits = bits / 2, qBits = bits - bits / 2;
  do {
    rsa_detail::RandomPrime(p, pBits, pool);
    while (true) {
      rsa_detail::RandomPrime(q, qBits, pool);
      // Keep p the larger; refuse primes whose difference is too small.
      if (BigCompare(p, q) < 0) std::swap(p, q);
      const int len = std::max(p.Length(), q.Length());
      BigExtend(p, len);
      BigExtend(q, len);
      BigCopy(diff, p);
      BigSub(diff, q);
      if (BigBitLength(diff) >= BigBitLength(q) - 7) break;
    }
    BigMul(n, p, q);
  } while (BigBitLength(n) != bits);

  BigCopy(pm1, p);
  BigDec(pm1);
  BigCopy(qm1, q);
  BigDec(qm1);
  BigMul(phi, pm1, qm1);
  BigGcd(g, pm1, qm1);
  BigDivMod(&lambda, nullptr, phi, g);

  BigSetBit(e, std::max(k, 2), 2);
  BigInc(e);
  BigSetWord(two, 2, e.Length());
  while (true) {
    BigGcd(g, e, phi);
    if (BigEqualsWord(g, 1)) break;
    BigAdd(e, two);
  }
  BigInvMod(d, e, lambda);
  BigInvMod(u, q, p);

  Clear();
  N = rsa_detail::HeapCopy(n);
  E = rsa_detail::HeapCopy(e);
  D = rsa_detail::HeapCopy(d);
  P = rsa_detail::HeapCopy(p);
  Q = rsa_detail::HeapCopy(q);
  U = rsa_detail::HeapCopy(u);
  RefreshBits();
}

void TRSAClass::PublicOperation(TBigInt& m, const TBigInt& c) {
  if (!rsa_detail::Present(E)) throw EInvalidOperation("RSA key has no public exponent");
  BigCopy(m, c);
  BigPowMod(m, *E, *N);
}

void TRSAClass::PrivateOperation(TBigInt& m, const TBigInt& c) {
  if (!rsa_detail::Present(D)) throw EInvalidOperation("RSA key has no private exponent");
  if (!rsa_detail::Present(P) || !rsa_detail::Present(Q) || !rsa_detail::Present(U)) {
    BigCopy(m, c);
    BigPowMod(m, *D, *N);
    return;
  }
  if (BigCompare(*P, *Q) < 0) {
    // The OpenPGP layout (p < q, u = p^-1 mod q): after the swap u is
    // q^-1 mod p for the new order.
    std::swap(P, Q);
    std::swap(DP, DQ);
  }
  TBigInt pm1, qm1, m1, m2, h, hq;
  rsa_detail::TWipeGuard w1{pm1}, w2{qm1}, w3{m1}, w4{m2}, w5{h}, w6{hq};
  if (!DP) {
    BigCopy(pm1, *P);
    BigDec(pm1);
    DP = BigIntNew();
    BigMod(*DP, *D, pm1);
  }
  if (!DQ) {
    BigCopy(qm1, *Q);
    BigDec(qm1);
    DQ = BigIntNew();
    BigMod(*DQ, *D, qm1);
  }
  BigMod(m1, c, *P);
  BigPowMod(m1, *DP, *P);
  BigMod(m2, c, *Q);
  BigPowMod(m2, *DQ, *Q);
  // h = (m1 - m2) * u mod p, brought into range by adding p.
  BigMod(h, m2, *P);
  BigCopy(hq, m1);
  if (BigCompare(hq, h) < 0) BigAdd(hq, *P);
  BigSub(hq, h);
  BigMulMod(hq, *U, *P);
  // m = m2 + h * q
  BigMul(h, hq, *Q);
  BigExtend(h, std::max(h.Length(), N->Length()));
  BigAdd(h, m2);
  BigSetLength(m, N->Length());
  for (int i = 0; i < N->Length(); ++i) m.Digits()[i] = h.Digits()[i];
}

int TRSAClass::Encrypt(TRandomPool* pool, std::span<const uint8_t> data, std::span<uint8_t> out,
                       int padding, bool usePrivate) {
  RefreshBits();
  if (FBits == 0) throw EInvalidOperation("RSA key has no modulus");
  rsa_detail::CheckPrecision(FBits);
  const int k = Size();
  const int length = static_cast<int>(data.size());
  if (static_cast<int>(out.size()) < k)
    throw EArgumentOutOfRangeException("RSA output buffer too small");
  std::vector<uint8_t> block(static_cast<size_t>(k), 0);
  TRandomPool ownPool;
  TRandomPool& random = pool ? *pool : ownPool;
  auto randomNonZero = [&](int from, int count) {
    RandomBytes(random, block.data() + from, count);
    for (int i = from; i < from + count; ++i) {
      while (block[i] == 0) RandomBytes(random, &block[i], 1);
    }
  };
  switch (padding) {
    case RSA_PKCS1_PADDING:
    case RSA_SSLV23_PADDING: {
      if (length > k - 11) rsa_detail::Fail("Data + padding too large.", 1000);
      // Signing pads with block type 1; encryption and the SSL variant with type 2.
      const int type = (usePrivate && padding == RSA_PKCS1_PADDING) ? 1 : 2;
      block[0] = 0;
      block[1] = static_cast<uint8_t>(type);
      const int padCount = k - 3 - length;
      if (type == 1) {
        std::fill(block.begin() + 2, block.begin() + 2 + padCount, 0xFF);
      } else if (padding == RSA_PKCS1_PADDING) {
        randomNonZero(2, padCount);
      } else {
        randomNonZero(2, padCount - rsa_detail::kPadMinimum);
        std::fill(block.begin() + 2 + padCount - rsa_detail::kPadMinimum,
                  block.begin() + 2 + padCount, 0x03);
      }
      block[2 + padCount] = 0;
      std::copy(data.begin(), data.end(), block.begin() + 3 + padCount);
      break;
    }
    case RSA_NO_PADDING:
      if (length > k) rsa_detail::Fail("Data too large.", 1000);
      std::copy(data.begin(), data.end(), block.begin() + (k - length));
      break;
    default:
      throw EArgumentException("Unknown RSA padding mode");
  }
  TBigInt m, c;
  rsa_detail::TWipeGuard w1{m}, w2{c};
  BigFromBytes(m, block.data(), k);
  explicit_bzero(block.data(), block.size());
  BigExtend(m, N->Length());
  if (BigCompare(m, *N) >= 0) rsa_detail::Fail("Data too large.", 1000);
  if (usePrivate)
    PrivateOperation(c, m);
  else
    PublicOperation(c, m);
  BigToBytes(c, out.data(), k);
  return k;
}

int TRSAClass::Decrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding,
                       bool usePrivate) {
  RefreshBits();
  if (FBits == 0) throw EInvalidOperation("RSA key has no modulus");
  rsa_detail::CheckPrecision(FBits);
  const int k = Size();
  if (static_cast<int>(data.size()) > k)
    rsa_detail::Fail("bad RSA decryption - number too large", 1003);
  TBigInt c, m;
  rsa_detail::TWipeGuard w1{c}, w2{m};
  BigFromBytes(c, data.data(), static_cast<int>(data.size()));
  if (BigCompare(c, *N) >= 0) rsa_detail::Fail("bad RSA decryption - number too large", 1003);
  BigExtend(c, N->Length());
  if (usePrivate)
    PrivateOperation(m, c);
  else
    PublicOperation(m, c);
  std::vector<uint8_t> block(static_cast<size_t>(k));
  BigToBytes(m, block.data(), k);
  struct TBlockWipe {
    std::vector<uint8_t>& Bytes;
    ~TBlockWipe() { explicit_bzero(Bytes.data(), Bytes.size()); }
  } wipeBlock{block};

  int from = 0;
  switch (padding) {
    case RSA_PKCS1_PADDING:
    case RSA_SSLV23_PADDING: {
      const bool sslv23 = padding == RSA_SSLV23_PADDING;
      const std::string prefix = sslv23 ? "bad SSLV23 format" : "bad PKCS1 format";
      if (k <= 8) rsa_detail::Fail("bad RSA decode format - too short", 1001);
      const uint8_t type = (sslv23 || usePrivate) ? 2 : 1;
      if (block[0] != 0) rsa_detail::Fail((prefix + " - no NUL byte").c_str(), 1002);
      if (block[1] != type) rsa_detail::Fail((prefix + " - wrong type").c_str(), 1002);
      int separator = -1;
      for (int i = 2; i < k; ++i) {
        if (block[i] == 0) {
          separator = i;
          break;
        }
        if (type == 1 && block[i] != 0xFF)
          rsa_detail::Fail((prefix + " - wrong type").c_str(), 1002);
      }
      if (separator < 0) rsa_detail::Fail((prefix + " - no NUL byte before text").c_str(), 1002);
      if (separator - 2 < rsa_detail::kPadMinimum)
        rsa_detail::Fail((prefix + " - less than 8 pad bytes").c_str(), 1002);
      if (sslv23) {
        for (int i = separator - rsa_detail::kPadMinimum; i < separator; ++i)
          if (block[i] != 0x03) rsa_detail::Fail("bad SSLV23 format - rollback attack", 1002);
      }
      from = separator + 1;
      break;
    }
    case RSA_NO_PADDING:
      from = 0;
      break;
    default:
      throw EArgumentException("Unknown RSA padding mode");
  }
  const int count = k - from;
  if (static_cast<int>(out.size()) < count)
    throw EArgumentOutOfRangeException("RSA output buffer too small");
  std::copy(block.begin() + from, block.end(), out.begin());
  return count;
}

int TRSAClass::PublicEncrypt(TRandomPool& pool, std::span<const uint8_t> data,
                             std::span<uint8_t> out, int padding) {
  return Encrypt(&pool, data, out, padding, false);
}

int TRSAClass::PrivateEncrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding) {
  return Encrypt(nullptr, data, out, padding, true);
}

int TRSAClass::PrivateDecrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding) {
  return Decrypt(data, out, padding, true);
}

int TRSAClass::PublicDecrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding) {
  return Decrypt(data, out, padding, false);
}

// ---- the common calling shape ---------------------------------------------------

namespace rsa_detail {
template <class Operation>
int Guarded(int length, const uint8_t* data, Operation operation) {
  if (length < 0 || (length > 0 && !data)) return -1;
  try {
    return operation(std::span<const uint8_t>(data, static_cast<size_t>(length)));
  } catch (const Exception&) {
    return -1;
  }
}
}  // namespace rsa_detail

int RSAPublicEncrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                     TRSAClass& key, int padding) {
  return rsa_detail::Guarded(
      length, data, [&](auto input) { return key.PublicEncrypt(pool, input, out, padding); });
}

int RSAPrivateDecrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                      TRSAClass& key, int padding) {
  return rsa_detail::Guarded(length, data,
                             [&](auto input) { return key.PrivateDecrypt(input, out, padding); });
}

int RSAPrivateEncrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                      TRSAClass& key, int padding) {
  return rsa_detail::Guarded(length, data,
                             [&](auto input) { return key.PrivateEncrypt(input, out, padding); });
}

int RSAPublicDecrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                     TRSAClass& key, int padding) {
  return rsa_detail::Guarded(length, data,
                             [&](auto input) { return key.PublicDecrypt(input, out, padding); });
}

std::unique_ptr<TRSAClass> RSAGenerateKey(TRandomPool& pool, int bits, uint32_t publicExponent,
                                          const TRSAProgress& progress, void* argument) {
  const uint32_t below = publicExponent - 1;
  if (publicExponent < 2 || (below & (below - 1)) != 0)
    rsa_detail::Fail("exponent \"e\" is not valid", 1998);
  auto key = std::make_unique<TRSAClass>();
  key->GenerateKey(bits, std::countr_zero(below), pool);
  return key;
}

}  // namespace kx
