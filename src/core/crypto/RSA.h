// The system's own RSA for the OpenPGP code: key-pair generation, encryption
// of session keys, decryption, signing and verification with PKCS#1 v1.5
// (RFC 2313) block types 1 and 2, over the big integers of core/crypto/BigInt.h.
//
// The four operations share one calling shape and return the output length,
// or -1 on any failure; the TRSAClass methods of the same names raise
// ERSAFailure with the reason instead. Randomness comes from the operating
// system's secure generator (getrandom); primes are tested with Miller-Rabin.
//
// Concurrency: a key object and a random pool are used by one thread at a
// time (the owner serialises use). The small-prime table is built once, under
// the static-initialisation guarantee, before any key generation uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/crypto/BigInt.h"
#include "platform/Exception.h"

namespace kx {

class ERSAFailure : public Exception {
 public:
  ERSAFailure(std::string message, int code) : Exception(std::move(message)), FCode(code) {}
  int Code() const { return FCode; }

 private:
  int FCode;
};

// Padding modes.
inline constexpr int RSA_PKCS1_PADDING = 1;
inline constexpr int RSA_SSLV23_PADDING = 2;
inline constexpr int RSA_NO_PADDING = 3;

// The random source handed to every call that needs randomness. The bytes
// come straight from the operating system's secure generator, which needs no
// seeding; added bytes and seed files are accepted (and counted) so that
// owners written for a seeded pool keep working.
struct TRandomPool {
  // Set by the owner; writing a seed file needs it non-zero.
  uint32_t Enabled = 0;
  // Set once bytes were added or drawn.
  bool Seeded = false;
};

// Fills the buffer with count secure random bytes; raises EOSError when the
// operating system cannot supply them.
void RandomBytes(TRandomPool& pool, void* out, int count);
// Accepts count bytes of seed material.
void RandomAdd(TRandomPool& pool, const void* data, int count);
// Reads up to maximum bytes of the file (one block of 1024 when maximum is 0
// or negative) as seed material; answers the bytes read, -1 when none.
int RandomLoadFile(TRandomPool& pool, const std::string& fileName, int maximum);
// With Enabled set, creates the file (mode 0600) and writes 1024 random bytes
// to it, answering the count; otherwise writes nothing and answers 0.
int RandomWriteFile(TRandomPool& pool, const std::string& fileName);

// One RSA key; every number is a heap big integer owned by the key and wiped
// when the key is cleared or destroyed. A public key has N and E; a private
// key adds D and, for the CRT path, P, Q and U (= Q^-1 mod P). A key given
// with P < Q and U = P^-1 mod Q (the OpenPGP layout) is swapped into that
// order by the first private operation.
class TRSAClass : public TObject {
 public:
  TRSAClass() = default;
  ~TRSAClass() override = default;
  TRSAClass(const TRSAClass&) = delete;
  TRSAClass& operator=(const TRSAClass&) = delete;

  PBigInt N, E, D, P, Q, DP, DQ, U;

  // Bit length of N, refreshed by every operation.
  int Bits() const { return FBits; }
  // Modulus size in bytes.
  int Size() const { return (FBits + 7) / 8; }

  // Wipes and frees every number; bit count 0.
  void Clear();
  // A new key of `bits` bits with public exponent 2^max(k,2)+1 (k = 5 for 0),
  // increased by 2 until it is prime to (P-1)(Q-1). Raises Exception
  // "BigInt precision exceeded." above 4096 bits and EArgumentOutOfRangeException
  // below 64 bits (no key of that size can be found).
  void GenerateKey(int bits, int k, TRandomPool& pool);

  // The operations; each answers the output length and raises ERSAFailure.
  // `out` must hold Size() bytes.
  int PublicEncrypt(TRandomPool& pool, std::span<const uint8_t> data, std::span<uint8_t> out,
                    int padding);
  int PrivateDecrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding);
  int PrivateEncrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding);
  int PublicDecrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding);

 private:
  void RefreshBits();
  // m = c^d mod n, through the CRT when P, Q and U are present.
  void PrivateOperation(TBigInt& m, const TBigInt& c);
  void PublicOperation(TBigInt& m, const TBigInt& c);
  int Encrypt(TRandomPool* pool, std::span<const uint8_t> data, std::span<uint8_t> out, int padding,
              bool usePrivate);
  int Decrypt(std::span<const uint8_t> data, std::span<uint8_t> out, int padding, bool usePrivate);

  int FBits = 0;
};

// The four operations in their common shape: (pool, input length, input,
// output buffer, key, padding) -> output length, or -1 on any failure.
int RSAPublicEncrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                     TRSAClass& key, int padding);
int RSAPrivateDecrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                      TRSAClass& key, int padding);
int RSAPrivateEncrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                      TRSAClass& key, int padding);
int RSAPublicDecrypt(TRandomPool& pool, int length, const uint8_t* data, std::span<uint8_t> out,
                     TRSAClass& key, int padding);

// Progress callback of the facade; never called.
using TRSAProgress = std::function<void(int stage, int count, void* argument)>;
// Creates a key of `bits` bits. The public exponent must be 2^k + 1 with k
// from 0 to 31 (65537 gives k = 16); any other value raises ERSAFailure
// "exponent "e" is not valid" (1998).
std::unique_ptr<TRSAClass> RSAGenerateKey(TRandomPool& pool, int bits, uint32_t publicExponent,
                                          const TRSAProgress& progress = nullptr,
                                          void* argument = nullptr);

}  // namespace kx
