#include "core/digests/Digests.h"

#include <cstring>

#include "core/digests/Base64.h"
#include "platform/Streams.h"

namespace kx {

namespace digest_detail {

// Overwrites memory in a way the optimiser may not drop as a dead store.
void SecureFill(void* target, uint8_t value, size_t size) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(target);
  for (size_t i = 0; i < size; ++i) p[i] = value;
}

constexpr uint32_t RotateLeft(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

std::string HexOf(const uint8_t* data, size_t size, const char* digits) {
  std::string text(size * 2, '\0');
  for (size_t i = 0; i < size; ++i) {
    text[2 * i] = digits[data[i] >> 4];
    text[2 * i + 1] = digits[data[i] & 0x0F];
  }
  return text;
}

// ---- MD5 block function (RFC 1321) ----

constexpr uint32_t kMD5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMD5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLE32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + kMD5Sines[i] + m[g], kMD5Shifts[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  SecureFill(m, 0, sizeof m);
}

// ---- SHA-1 block function (FIPS 180) ----

void SHA1Block(uint32_t state[5], const uint8_t block[64], uint32_t w[80]) {
  for (int i = 0; i < 16; ++i) w[i] = LoadBE32(block + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

constexpr uint32_t kSHA1Initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// ---- CRC tables, most significant bit first ----

struct TCRC32Table {
  uint32_t Entry[256];
  constexpr TCRC32Table() : Entry() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
      Entry[i] = r;
    }
  }
};
constexpr TCRC32Table kCRC32Table;
static_assert(kCRC32Table.Entry[1] == 0x04C11DB7 && kCRC32Table.Entry[2] == 0x09823B6E);

struct TCRC16Table {
  uint16_t Entry[256];
  constexpr TCRC16Table() : Entry() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 8;
      for (int bit = 0; bit < 8; ++bit)
        r = ((r & 0x8000u) ? (r << 1) ^ 0x1021u : (r << 1)) & 0xFFFFu;
      Entry[i] = static_cast<uint16_t>(r);
    }
  }
};
constexpr TCRC16Table kCRC16Table;
static_assert(kCRC16Table.Entry[1] == 0x1021 && kCRC16Table.Entry[2] == 0x2042 &&
              kCRC16Table.Entry[128] == 0x9188);

}  // namespace digest_detail

// ---- MD5 ----------------------------------------------------------------

void MD5Init(TMD5Context& context) {
  context.State[0] = 0x67452301;
  context.State[1] = 0xEFCDAB89;
  context.State[2] = 0x98BADCFE;
  context.State[3] = 0x10325476;
  context.Count[0] = context.Count[1] = 0;
  std::memset(context.Buffer, 0, sizeof context.Buffer);
}

void MD5Update(TMD5Context& context, const void* buffer, size_t length) {
  const uint8_t* input = static_cast<const uint8_t*>(buffer);
  size_t index = (context.Count[0] >> 3) & 0x3F;
  const uint64_t bits =
      (uint64_t{context.Count[1]} << 32 | context.Count[0]) + (uint64_t{length} << 3);
  context.Count[0] = static_cast<uint32_t>(bits);
  context.Count[1] = static_cast<uint32_t>(bits >> 32);
  if (length == 0) return;
  const size_t room = 64 - index;
  size_t i = 0;
  if (length >= room) {
    std::memcpy(context.Buffer + index, input, room);
    digest_detail::MD5Transform(context.State, context.Buffer);
    for (i = room; i + 63 < length; i += 64) digest_detail::MD5Transform(context.State, input + i);
    index = 0;
  }
  std::memcpy(context.Buffer + index, input + i, length - i);
}

TMD5Digest MD5Final(TMD5Context& context) {
  uint8_t bits[8];
  digest_detail::StoreLE32(bits, context.Count[0]);
  digest_detail::StoreLE32(bits + 4, context.Count[1]);
  const size_t index = (context.Count[0] >> 3) & 0x3F;
  const size_t padLength = index < 56 ? 56 - index : 120 - index;
  static const uint8_t kPadding[64] = {0x80};
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bits, 8);
  TMD5Digest digest;
  for (int i = 0; i < 4; ++i) digest_detail::StoreLE32(digest.data() + 4 * i, context.State[i]);
  digest_detail::SecureFill(&context, 0, sizeof context);
  return digest;
}

TMD5Digest MD5Buffer(const void* buffer, size_t length) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, buffer, length);
  return MD5Final(context);
}

TMD5Digest MD5Stream(TStream& stream) {
  TMD5Context context;
  MD5Init(context);
  stream.SetPosition(0);
  uint8_t block[1024];
  for (;;) {
    const int64_t got = stream.Read(block, sizeof block);
    if (got <= 0) break;
    MD5Update(context, block, static_cast<size_t>(got));
  }
  return MD5Final(context);
}

std::string MD5DigestToHex(const TMD5Digest& digest) {
  return digest_detail::HexOf(digest.data(), digest.size(), LowerHexDigits);
}

std::string MD5HexOfBytes(const std::vector<uint8_t>& bytes) {
  return MD5DigestToHex(MD5Buffer(bytes.data(), bytes.size()));
}

std::string MD5Hex(const std::string& text) {
  return MD5DigestToHex(MD5Buffer(text.data(), text.size()));
}

std::string MD5HexOfStream(TStream& stream) {
  return MD5DigestToHex(MD5Stream(stream));
}

// The digest text is already lower case; the second lower-casing of the
// original changes nothing and is not repeated.
std::string MD5HexOfString(const std::string& text) {
  return MD5Hex(text);
}

TMD5Digest TMD5::DigestOfString(const std::string& text) {
  return MD5Buffer(text.data(), text.size());
}

std::string TMD5::DigestToHex(const TMD5Digest& digest) {
  return MD5DigestToHex(digest);
}

// ---- SHA-1 context ----------------------------------------------------------

TSHA1Context::~TSHA1Context() {
  digest_detail::SecureFill(this, 0, sizeof *this);
}

void TSHA1Context::Init() {
  std::memcpy(FState, digest_detail::kSHA1Initial, sizeof FState);
  FBitCount = 0;
  FFill = 0;
  std::memset(FBuffer, 0, sizeof FBuffer);
  std::memset(FSchedule, 0, sizeof FSchedule);
}

void TSHA1Context::Update(const void* buffer, size_t length) {
  const uint8_t* input = static_cast<const uint8_t*>(buffer);
  FBitCount += uint64_t{length} << 3;
  while (length > 0) {
    const size_t take = std::min(length, sizeof FBuffer - FFill);
    std::memcpy(FBuffer + FFill, input, take);
    FFill += take;
    input += take;
    length -= take;
    if (FFill == sizeof FBuffer) {
      digest_detail::SHA1Block(FState, FBuffer, FSchedule);
      FFill = 0;
    }
  }
}

std::array<uint8_t, 20> TSHA1Context::Final() {
  const uint64_t bitCount = FBitCount;
  FBuffer[FFill++] = 0x80;
  if (FFill > 56) {
    std::memset(FBuffer + FFill, 0, sizeof FBuffer - FFill);
    digest_detail::SHA1Block(FState, FBuffer, FSchedule);
    FFill = 0;
  }
  std::memset(FBuffer + FFill, 0, 56 - FFill);
  digest_detail::StoreBE32(FBuffer + 56, static_cast<uint32_t>(bitCount >> 32));
  digest_detail::StoreBE32(FBuffer + 60, static_cast<uint32_t>(bitCount));
  digest_detail::SHA1Block(FState, FBuffer, FSchedule);
  std::array<uint8_t, 20> digest;
  for (int i = 0; i < 5; ++i) digest_detail::StoreBE32(digest.data() + 4 * i, FState[i]);
  digest_detail::SecureFill(FBuffer, 0, sizeof FBuffer);
  digest_detail::SecureFill(FSchedule, 0, sizeof FSchedule);
  FFill = 0;
  return digest;
}

namespace digest_detail {
std::array<uint8_t, 20> SHA1Of(const void* data, size_t size) {
  TSHA1Context context;
  context.Update(data, size);
  return context.Final();
}
}  // namespace digest_detail

std::string SHA1HexOfString(const std::string& text) {
  const auto digest = digest_detail::SHA1Of(text.data(), text.size());
  return digest_detail::HexOf(digest.data(), digest.size(), LowerHexDigits);
}

std::string SHA1RawOfString(const std::string& text) {
  const auto digest = digest_detail::SHA1Of(text.data(), text.size());
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string SHA1Base64OfString(const std::string& text) {
  const auto digest = digest_detail::SHA1Of(text.data(), text.size());
  return Base64Encode(digest.data(), static_cast<std::ptrdiff_t>(digest.size()));
}

std::string SHA1Base64OfBytes(const std::vector<uint8_t>& bytes) {
  auto hash = THash::Create<TSHA1>(bytes.data(), bytes.size());
  uint8_t digest[20];
  hash->Final(digest);
  return Base64Encode(digest, sizeof digest);
}

// ---- Hash-class family --------------------------------------------------------

std::string THash::DigestString() {
  const int size = DigestSize();
  uint8_t* area = DigestArea();
  if (size <= 0 || !area) return {};
  return std::string(reinterpret_cast<const char*>(area), static_cast<size_t>(size));
}

void THash::GetDigest(uint8_t* buffer) {
  const int size = DigestSize();
  if (size > 0 && DigestArea()) std::memcpy(buffer, DigestArea(), static_cast<size_t>(size));
}

void THash::SetDigest(const uint8_t* buffer) {
  const int size = DigestSize();
  if (size > 0 && DigestArea()) std::memcpy(DigestArea(), buffer, static_cast<size_t>(size));
}

void THash::Init() {
  Burn();
  InitState();
}

TBaseHash::~TBaseHash() {
  TBaseHash::Burn();
}

void TBaseHash::Burn() {
  FCount = 0;
  for (uint8_t value : {uint8_t{0xFF}, uint8_t{0xAA}, uint8_t{0x55}, uint8_t{0x00}}) {
    digest_detail::SecureFill(FDigest, value, sizeof FDigest);
    digest_detail::SecureFill(FBuffer, value, sizeof FBuffer);
  }
}

void TBaseHash::Update(const void* buffer, uint64_t size) {
  const uint8_t* input = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    const size_t fill = static_cast<size_t>(FCount % 64);
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, 64 - fill));
    std::memcpy(FBuffer + fill, input, take);
    FCount += take;
    input += take;
    size -= take;
    if (fill + take == 64) Transform(FBuffer);
  }
}

void TBaseSHA::Final(uint8_t* digest) {
  const uint64_t bitCount = FCount * 8;
  size_t fill = static_cast<size_t>(FCount % 64);
  FBuffer[fill++] = 0x80;
  if (fill > 56) {
    std::memset(FBuffer + fill, 0, 64 - fill);
    Transform(FBuffer);
    fill = 0;
  }
  std::memset(FBuffer + fill, 0, 56 - fill);
  digest_detail::StoreBE32(FBuffer + 56, static_cast<uint32_t>(bitCount >> 32));
  digest_detail::StoreBE32(FBuffer + 60, static_cast<uint32_t>(bitCount));
  Transform(FBuffer);
  if (digest) GetDigest(digest);
  FCount = 0;
}

void TSHA1::Transform(const uint8_t* block) {
  uint32_t state[5];
  uint32_t schedule[80];
  for (int i = 0; i < 5; ++i) state[i] = digest_detail::LoadBE32(FDigest + 4 * i);
  digest_detail::SHA1Block(state, block, schedule);
  for (int i = 0; i < 5; ++i) digest_detail::StoreBE32(FDigest + 4 * i, state[i]);
  digest_detail::SecureFill(schedule, 0, sizeof schedule);
  digest_detail::SecureFill(state, 0, sizeof state);
}

void TSHA1::InitState() {
  for (int i = 0; i < 5; ++i)
    digest_detail::StoreBE32(FDigest + 4 * i, digest_detail::kSHA1Initial[i]);
}

const uint8_t* TSHA1::DigestInfoPrefix() const {
  static constexpr uint8_t kPrefix[15] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                          0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
  return kPrefix;
}

// ---- Upper-case hexadecimal ------------------------------------------------------

std::string ByteToHex(uint8_t value) {
  return digest_detail::HexOf(&value, 1, UpperHexDigits);
}

std::string LongToHex(uint32_t value) {
  uint8_t bytes[4];
  digest_detail::StoreBE32(bytes, value);
  return digest_detail::HexOf(bytes, 4, UpperHexDigits);
}

std::string BufferToHex(const void* buffer, size_t length) {
  return digest_detail::HexOf(static_cast<const uint8_t*>(buffer), length, UpperHexDigits);
}

// ---- Checksums ---------------------------------------------------------------------

uint32_t CRC32Buffer(const void* buffer, size_t length, uint32_t tail) {
  const uint8_t* data = static_cast<const uint8_t*>(buffer);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i)
    crc = digest_detail::kCRC32Table.Entry[crc >> 24] ^ (crc << 8) ^ data[i];
  for (int shift = 24; shift >= 0; shift -= 8)
    crc = digest_detail::kCRC32Table.Entry[crc >> 24] ^ (crc << 8) ^ ((tail >> shift) & 0xFF);
  return crc;
}

uint32_t CRC32OfStream(TMemoryStream& stream) {
  const int64_t size = stream.Size();
  std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0), 0);
  if (!bytes.empty()) stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  return CRC32Buffer(bytes.data(), bytes.size(), 0);
}

uint16_t CRC16Update(uint8_t value, uint16_t crc) {
  return static_cast<uint16_t>(digest_detail::kCRC16Table.Entry[(crc ^ value) & 0xFF] ^
                               ((crc >> 8) & 0xFF));
}

uint16_t CRC16OfString(const std::string& text, uint16_t initial) {
  uint16_t crc = initial;
  for (unsigned char c : text) crc = CRC16Update(c, crc);
  return crc;
}

}  // namespace kx
