// Digests and checksums: MD5 (RFC 1321), SHA-1 (FIPS 180), the hash-class
// family used for PKCS#1 signatures, the file-comparison CRC-32, the CRC-16
// from which identifier check characters are derived, and upper-case hex.
//
// Everything here is pure computation on caller-owned data; no function keeps
// state between calls, so all of it may run on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace kx {

class TStream;
class TMemoryStream;

using TDigestBytes = std::vector<uint8_t>;

// ---- MD5 ----------------------------------------------------------------

// The MD5 working record. MD5Final wipes all of it (88 bytes).
struct TMD5Context {
  uint32_t State[4];
  uint32_t Count[2];  // bit count, low half first
  uint8_t Buffer[64];
};
static_assert(sizeof(TMD5Context) == 88);

using TMD5Digest = std::array<uint8_t, 16>;

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const void* buffer, size_t length);
TMD5Digest MD5Final(TMD5Context& context);

TMD5Digest MD5Buffer(const void* buffer, size_t length);
// Moves the stream to position 0 and digests it in 1024-byte reads until a
// read returns nothing.
TMD5Digest MD5Stream(TStream& stream);
// Two lower-case hex digits per byte, in byte order.
std::string MD5DigestToHex(const TMD5Digest& digest);
std::string MD5HexOfBytes(const std::vector<uint8_t>& bytes);
std::string MD5Hex(const std::string& text);
std::string MD5HexOfStream(TStream& stream);
std::string MD5HexOfString(const std::string& text);

class TMD5 {
 public:
  static TMD5Digest DigestOfString(const std::string& text);
  static std::string DigestToHex(const TMD5Digest& digest);
};

// ---- SHA-1 ----------------------------------------------------------------

class TSHA1Context {
 public:
  TSHA1Context() { Init(); }
  ~TSHA1Context();
  TSHA1Context(const TSHA1Context&) = delete;
  TSHA1Context& operator=(const TSHA1Context&) = delete;

  void Init();
  void Update(const void* buffer, size_t length);
  // Pads, runs the last block, clears the buffer and the schedule and gives
  // the 20 digest bytes big-endian. Init must be called before reuse.
  std::array<uint8_t, 20> Final();

 private:
  uint32_t FState[5];
  uint64_t FBitCount;
  uint8_t FBuffer[64];
  size_t FFill;
  uint32_t FSchedule[80];
};

std::string SHA1HexOfString(const std::string& text);     // 40 lower-case hex digits
std::string SHA1RawOfString(const std::string& text);     // the 20 digest bytes
std::string SHA1Base64OfString(const std::string& text);  // Base64 of the 20 digest bytes
std::string SHA1Base64OfBytes(const std::vector<uint8_t>& bytes);

// The hash-class family behind the PKCS#1 code. A hash keeps its chaining
// value in the digest area so that, after Final, the area holds the digest
// bytes in output order.
class THash : public TObject {
 public:
  ~THash() override = default;

  // The digest area as a text of DigestSize bytes.
  virtual std::string DigestString();
  // Compresses one 64-byte block.
  virtual void Transform(const uint8_t* block) = 0;
  // Zeroes the count and overwrites the digest area and the buffer four
  // times (0xFF, 0xAA, 0x55, 0x00).
  virtual void Burn() {}
  virtual void InitState() = 0;
  // DER prefix of a PKCS#1 DigestInfo for this hash; none here.
  virtual const uint8_t* DigestInfoPrefix() const { return nullptr; }
  virtual int DigestInfoPrefixSize() const { return 0; }
  virtual int DigestSize() const { return -1; }
  // Pads and finishes; copies DigestSize bytes to digest when it is given.
  virtual void Final(uint8_t* digest) = 0;
  virtual void GetDigest(uint8_t* buffer);
  virtual void Update(const void* buffer, uint64_t size) = 0;
  // Burn, then InitState.
  virtual void Init();
  virtual void SetDigest(const uint8_t* buffer);

  // The virtual constructor of the family: a new hash of class T, initialised
  // and fed with the data.
  template <class T>
  static std::unique_ptr<T> Create(const void* data, uint64_t size) {
    auto hash = std::make_unique<T>();
    hash->Init();
    hash->Update(data, size);
    return hash;
  }

 protected:
  virtual uint8_t* DigestArea() { return nullptr; }
};

class TBaseHash : public THash {
 public:
  ~TBaseHash() override;
  void Burn() override;
  void Update(const void* buffer, uint64_t size) override;

 protected:
  uint8_t* DigestArea() override { return FDigest; }
  uint64_t FCount = 0;  // bytes fed so far
  uint8_t FBuffer[128] = {};
  uint8_t FDigest[64] = {};
};

// SHA padding: 0x80, zeros, the bit count as 8 bytes big-endian.
class TBaseSHA : public TBaseHash {
 public:
  void Final(uint8_t* digest) override;
};

class TSHA1 : public TBaseSHA {
 public:
  void Transform(const uint8_t* block) override;
  void InitState() override;
  const uint8_t* DigestInfoPrefix() const override;
  int DigestInfoPrefixSize() const override { return 15; }
  int DigestSize() const override { return 20; }
};

// ---- Upper-case hexadecimal (big-integer and RSA code) ---------------------

std::string ByteToHex(uint8_t value);                        // two digits
std::string LongToHex(uint32_t value);                       // eight digits, most significant first
std::string BufferToHex(const void* buffer, size_t length);  // two digits per byte

// ---- Checksums --------------------------------------------------------------

// The non-reflected CRC-32 of polynomial 0x04C11DB7 run the table-driven
// "augmented" way: register from 0xFFFFFFFF, each byte shifted in at the
// bottom, then the four bytes of tail (most significant first); no final XOR.
// Stored checksums of files depend on this exact form.
uint32_t CRC32Buffer(const void* buffer, size_t length, uint32_t tail);
// CRC32Buffer with tail 0 of the stream's content from its current position,
// read into a zero-filled array of the stream's size.
uint32_t CRC32OfStream(TMemoryStream& stream);

// One step of the identifier CRC-16: the most-significant-bit-first table of
// polynomial 0x1021 used with a right-shifting update. Check characters of
// identifiers are derived from it, so it must stay exactly so.
uint16_t CRC16Update(uint8_t value, uint16_t crc);
uint16_t CRC16OfString(const std::string& text, uint16_t initial);

}  // namespace kx
