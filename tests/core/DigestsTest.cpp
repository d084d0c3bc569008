#include "core/digests/Digests.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "PatternBytes.h"
#include "core/digests/Base64.h"
#include "platform/Streams.h"

namespace kx::digests_test {

std::string OpenSSLDigest(const EVP_MD* md, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), out, &size, md, nullptr) != 1)
    throw std::runtime_error("EVP_Digest");
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::string LowerHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

uint32_t Reflect(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int i = 0; i < bits; ++i)
    if (value & (1u << i)) result |= 1u << (bits - 1 - i);
  return result;
}

// The non-reflected CRC-32 of the data with register start 0xC704DD7B and no
// final XOR, computed by zlib: the reflected CRC of the bit-reversed bytes,
// started from the reversed register, is the bit reversal of the wanted CRC.
uint32_t DirectCRC32ByZlib(const std::string& data) {
  std::string reversed(data.size(), '\0');
  for (size_t i = 0; i < data.size(); ++i)
    reversed[i] = static_cast<char>(Reflect(static_cast<unsigned char>(data[i]), 8));
  const uLong start = Reflect(0xC704DD7Bu, 32) ^ 0xFFFFFFFFu;  // zlib inverts before and after
  const uLong crc = crc32(start, reinterpret_cast<const Bytef*>(reversed.data()),
                          static_cast<uInt>(reversed.size()));
  return Reflect(static_cast<uint32_t>(crc ^ 0xFFFFFFFFu), 32);
}

struct TVector {
  const char* Name;
  std::string Data;
};

std::vector<TVector> DigestVectors() {
  std::vector<TVector> vectors = {
      {"empty", ""},
      {"abc", "abc"},
      {"million_a", std::string(1000000, 'a')},
      {"binary_with_nuls", std::string("\0\x01\0\xFF\0abc\0", 9)},
      {"all_byte_values", test::PatternBytes(256, 7)},
  };
  for (size_t length : {55, 56, 63, 64, 65, 119, 120, 127, 128, 129})
    vectors.push_back({"", test::PatternBytes(length, static_cast<unsigned>(length))});
  return vectors;
}

class DigestVectorTest : public ::testing::TestWithParam<TVector> {};

TEST_P(DigestVectorTest, MD5AndSHA1MatchOpenSSL) {
  const std::string& data = GetParam().Data;
  EXPECT_EQ(MD5Hex(data), LowerHex(OpenSSLDigest(EVP_md5(), data)));
  EXPECT_EQ(SHA1HexOfString(data), LowerHex(OpenSSLDigest(EVP_sha1(), data)));
  EXPECT_EQ(SHA1RawOfString(data), OpenSSLDigest(EVP_sha1(), data));
  const std::vector<uint8_t> bytes(data.begin(), data.end());
  EXPECT_EQ(SHA1Base64OfBytes(bytes), Base64Encode(OpenSSLDigest(EVP_sha1(), data)));
}

TEST_P(DigestVectorTest, PiecewiseUpdatesGiveTheOneShotDigest) {
  const std::string& data = GetParam().Data;
  const std::string md5 = OpenSSLDigest(EVP_md5(), data);
  const std::string sha1 = OpenSSLDigest(EVP_sha1(), data);
  // Odd piece sizes cross the 64-byte block boundary at every offset.
  for (size_t piece : {1, 3, 63, 64, 65, 1000}) {
    TMD5Context md5Context;
    MD5Init(md5Context);
    TSHA1Context sha1Context;
    TSHA1 hash;
    hash.Init();
    for (size_t at = 0; at < data.size(); at += piece) {
      const size_t size = std::min(piece, data.size() - at);
      MD5Update(md5Context, data.data() + at, size);
      sha1Context.Update(data.data() + at, size);
      hash.Update(data.data() + at, size);
    }
    const TMD5Digest md5Digest = MD5Final(md5Context);
    EXPECT_EQ(std::string(md5Digest.begin(), md5Digest.end()), md5) << "piece " << piece;
    const auto sha1Digest = sha1Context.Final();
    EXPECT_EQ(std::string(sha1Digest.begin(), sha1Digest.end()), sha1) << "piece " << piece;
    uint8_t classDigest[20];
    hash.Final(classDigest);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(classDigest), 20), sha1) << "piece " << piece;
    EXPECT_EQ(hash.DigestString(), sha1) << "piece " << piece;
  }
}

TEST_P(DigestVectorTest, CRC32IsTheDirectCRCThatZlibComputes) {
  const std::string& data = GetParam().Data;
  const uint32_t crc = CRC32Buffer(data.data(), data.size(), 0);
  EXPECT_EQ(crc, DirectCRC32ByZlib(data));
  // The tail is shifted in after the data: it lands in the register as is.
  EXPECT_EQ(CRC32Buffer(data.data(), data.size(), 0x12345678u), crc ^ 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(Vectors, DigestVectorTest, ::testing::ValuesIn(DigestVectors()),
                         [](const ::testing::TestParamInfo<TVector>& info) {
                           return info.param.Name[0]
                                      ? std::string(info.param.Name)
                                      : "length_" + std::to_string(info.param.Data.size());
                         });

TEST(DigestsTest, PublishedValues) {
  EXPECT_EQ(MD5HexOfString(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5HexOfString("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(TMD5::DigestToHex(TMD5::DigestOfString("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5HexOfBytes({'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(SHA1HexOfString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(SHA1Base64OfString("abc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(SHA1Base64OfBytes({'a', 'b', 'c'}), SHA1Base64OfString("abc"));
  EXPECT_EQ(CRC32Buffer("123456789", 9, 0), 0x373C5870u);
  EXPECT_EQ(CRC32Buffer(nullptr, 0, 0), 0xC704DD7Bu);
}

TEST(DigestsTest, MD5FinalWipesTheContext) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, "secret", 6);
  MD5Final(context);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&context);
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](uint8_t b) { return b == 0; }));
}

TEST(DigestsTest, SHA1ClassCarriesThePKCS1Prefix) {
  TSHA1 hash;
  ASSERT_EQ(hash.DigestSize(), 20);
  ASSERT_EQ(hash.DigestInfoPrefixSize(), 15);
  const std::string prefix(reinterpret_cast<const char*>(hash.DigestInfoPrefix()), 15);
  EXPECT_EQ(prefix,
            std::string("\x30\x21\x30\x09\x06\x05\x2B\x0E\x03\x02\x1A\x05\x00\x04\x14", 15));
  // Init after use starts a new digest.
  auto used = THash::Create<TSHA1>("xyz", 3);
  used->Init();
  used->Update("abc", 3);
  uint8_t digest[20];
  used->Final(digest);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), 20), SHA1RawOfString("abc"));
}

TEST(DigestsTest, StreamsAreDigestedFromTheirStart) {
  const std::string content = test::PatternBytes(5000, 3);
  TMemoryStream stream;
  stream.WriteBuffer(content);
  // MD5Stream rewinds first, whatever the position.
  stream.SetPosition(1234);
  EXPECT_EQ(MD5HexOfStream(stream), MD5Hex(content));
  stream.SetPosition(0);
  EXPECT_EQ(CRC32OfStream(stream), CRC32Buffer(content.data(), content.size(), 0));
  TMemoryStream empty;
  EXPECT_EQ(MD5HexOfStream(empty), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(CRC32OfStream(empty), 0xC704DD7Bu);
}

TEST(DigestsTest, IdentifierCRC16) {
  EXPECT_EQ(CRC16OfString("123456789", 0), 0xB955);
  EXPECT_EQ(CRC16OfString("123456789", 0xFFFF), 0x6EB4);
  EXPECT_EQ(CRC16OfString("", 0x1D0F), 0x1D0F);
  // Calls chain: the result of one part is the register of the next.
  EXPECT_EQ(CRC16OfString("6789", CRC16OfString("12345", 0xFFFF)), 0x6EB4);
}

TEST(DigestsTest, UpperCaseHex) {
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(LongToHex(0x00ABCDEF), "00ABCDEF");
  EXPECT_EQ(BufferToHex("\x00\xFF\x10", 3), "00FF10");
  EXPECT_EQ(BufferToHex(nullptr, 0), "");
}

}  // namespace kx::digests_test
