// The own RSA against OpenSSL's command line:
// a generated key, written out as PEM by this test's own DER encoder, must
// pass `openssl rsa -check`, and each side must decrypt and verify what the
// other encrypted and signed. Padding checks run on hand-made blocks.
#include "core/crypto/RSA.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PatternBytes.h"
#include "core/digests/Base64.h"
#include "platform/Files.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using Bytes = std::vector<uint8_t>;
using test::TTempFolder;

// ---- DER and PEM, written here independently of the code under test -------

void DerLength(Bytes& out, size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else if (length < 0x100) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(length)});
  } else {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  }
}

Bytes DerTagged(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  DerLength(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes DerInteger(const TBigInt& value) {
  Bytes content(static_cast<size_t>(BigByteLength(value)));
  BigToBytes(value, content.data(), static_cast<int>(content.size()));
  if (content.empty() || (content[0] & 0x80)) content.insert(content.begin(), 0x00);
  return DerTagged(0x02, content);
}

Bytes DerSequence(const std::vector<Bytes>& items) {
  Bytes content;
  for (const auto& item : items) content.insert(content.end(), item.begin(), item.end());
  return DerTagged(0x30, content);
}

std::string Pem(const std::string& label, const Bytes& der) {
  const std::string base64 = Base64EncodeBytes(der);
  std::string text = "-----BEGIN " + label + "-----\n";
  for (size_t i = 0; i < base64.size(); i += 64) text += base64.substr(i, 64) + "\n";
  return text + "-----END " + label + "-----\n";
}

TBigInt MinusOne(const TBigInt& a) {
  TBigInt r = a;
  BigDec(r);
  return r;
}

// PKCS#1 RSAPrivateKey.
std::string PrivateKeyPem(const TRSAClass& key) {
  TBigInt version, dp, dq;
  BigSetLength(version, 1);
  BigMod(dp, *key.D, MinusOne(*key.P));
  BigMod(dq, *key.D, MinusOne(*key.Q));
  return Pem("RSA PRIVATE KEY",
             DerSequence({DerInteger(version), DerInteger(*key.N), DerInteger(*key.E),
                          DerInteger(*key.D), DerInteger(*key.P), DerInteger(*key.Q),
                          DerInteger(dp), DerInteger(dq), DerInteger(*key.U)}));
}

// SubjectPublicKeyInfo with the rsaEncryption algorithm.
std::string PublicKeyPem(const TRSAClass& key) {
  const Bytes rsaPublicKey = DerSequence({DerInteger(*key.N), DerInteger(*key.E)});
  const Bytes algorithm = DerSequence(
      {Bytes{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01}, Bytes{0x05, 0x00}});
  Bytes bitString{0x00};
  bitString.insert(bitString.end(), rsaPublicKey.begin(), rsaPublicKey.end());
  return Pem("PUBLIC KEY", DerSequence({algorithm, DerTagged(0x03, bitString)}));
}

// ---- OpenSSL's command line --------------------------------------------------

// openssl with the arguments; its standard output and error together.
std::string OpenSSL(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"openssl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const test::TProcessResult result = test::RunProcess(command, {.MergeErrors = true});
  std::string line;
  for (const auto& a : command) line += a + " ";
  EXPECT_EQ(result.ExitCode, 0) << line << "\n" << result.Output;
  return result.Output;
}

Bytes ReadBytes(const std::string& fileName) {
  const std::string text = ReadFileToString(fileName);
  return Bytes(text.begin(), text.end());
}

void WriteBytes(const std::string& fileName, const Bytes& bytes) {
  test::WriteFileBytes(fileName, std::string(bytes.begin(), bytes.end()));
}

Bytes Payload(size_t length, unsigned seed) {
  const std::string text = test::PatternBytes(length, seed);
  return Bytes(text.begin(), text.end());
}

class RsaInterop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FKey = RSAGenerateKey(FPool, 1024, 65537);
    FFolder = std::make_unique<TTempFolder>();
    test::WriteFileBytes(FFolder->File("private.pem"), PrivateKeyPem(*FKey));
    test::WriteFileBytes(FFolder->File("public.pem"), PublicKeyPem(*FKey));
  }
  static void TearDownTestSuite() {
    FKey.reset();
    FFolder.reset();
  }
  static std::string File(const std::string& name) { return FFolder->File(name); }

  static inline TRandomPool FPool;
  static inline std::unique_ptr<TRSAClass> FKey;
  static inline std::unique_ptr<TTempFolder> FFolder;
};

TEST_F(RsaInterop, GeneratedKeyIsSoundByOpenSSL) {
  EXPECT_EQ(FKey->Bits(), 1024);
  EXPECT_EQ(BigBitLength(*FKey->N), 1024);
  EXPECT_GT(BigCompare(*FKey->P, *FKey->Q), 0);
  // rsa -check verifies that p and q are prime, n = pq and that d, the CRT
  // exponents and the coefficient belong together.
  EXPECT_NE(OpenSSL({"rsa", "-check", "-noout", "-in", File("private.pem")}).find("RSA key ok"),
            std::string::npos);
}

TEST_F(RsaInterop, OwnEncryptionDecryptsWithOpenSSLAndBack) {
  for (size_t length : {1u, 16u, 100u, 117u}) {
    SCOPED_TRACE(length);
    const Bytes message = Payload(length, static_cast<unsigned>(length));
    Bytes cipher(128);
    ASSERT_EQ(RSAPublicEncrypt(FPool, static_cast<int>(length), message.data(), cipher, *FKey,
                               RSA_PKCS1_PADDING),
              128);
    WriteBytes(FFolder->File("cipher.bin"), cipher);
    OpenSSL({"pkeyutl", "-decrypt", "-inkey", File("private.pem"), "-in", File("cipher.bin"),
             "-out", File("plain.bin")});
    EXPECT_EQ(ReadBytes(FFolder->File("plain.bin")), message);

    WriteBytes(FFolder->File("message.bin"), message);
    OpenSSL({"pkeyutl", "-encrypt", "-pubin", "-inkey", File("public.pem"), "-in",
             File("message.bin"), "-out", File("theirs.bin")});
    const Bytes theirs = ReadBytes(FFolder->File("theirs.bin"));
    Bytes plain(128);
    const int got = RSAPrivateDecrypt(FPool, static_cast<int>(theirs.size()), theirs.data(), plain,
                                      *FKey, RSA_PKCS1_PADDING);
    ASSERT_EQ(got, static_cast<int>(length));
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + got), message);
  }
}

TEST_F(RsaInterop, OwnSignatureVerifiesWithOpenSSLAndBack) {
  const Bytes digestInfo = Payload(35, 7);  // the size of a SHA-1 DigestInfo
  Bytes signature(128);
  ASSERT_EQ(RSAPrivateEncrypt(FPool, 35, digestInfo.data(), signature, *FKey, RSA_PKCS1_PADDING),
            128);
  WriteBytes(FFolder->File("signature.bin"), signature);
  OpenSSL({"pkeyutl", "-verifyrecover", "-pubin", "-inkey", File("public.pem"), "-in",
           File("signature.bin"), "-out", File("recovered.bin")});
  EXPECT_EQ(ReadBytes(FFolder->File("recovered.bin")), digestInfo);

  WriteBytes(FFolder->File("tosign.bin"), digestInfo);
  OpenSSL({"pkeyutl", "-sign", "-inkey", File("private.pem"), "-in", File("tosign.bin"), "-out",
           File("theirsig.bin")});
  const Bytes theirs = ReadBytes(FFolder->File("theirsig.bin"));
  Bytes recovered(128);
  const int got = RSAPublicDecrypt(FPool, static_cast<int>(theirs.size()), theirs.data(), recovered,
                                   *FKey, RSA_PKCS1_PADDING);
  ASSERT_EQ(got, 35);
  EXPECT_EQ(Bytes(recovered.begin(), recovered.begin() + got), digestInfo);
}

TEST_F(RsaInterop, LengthLimitsOfTheBlock) {
  const Bytes data = Payload(130, 3);
  Bytes out(128);
  EXPECT_EQ(RSAPublicEncrypt(FPool, 117, data.data(), out, *FKey, RSA_PKCS1_PADDING), 128);
  EXPECT_EQ(RSAPublicEncrypt(FPool, 118, data.data(), out, *FKey, RSA_PKCS1_PADDING), -1);
  try {
    FKey->PublicEncrypt(FPool, std::span(data.data(), 118), out, RSA_PKCS1_PADDING);
    FAIL() << "no exception";
  } catch (const ERSAFailure& e) {
    EXPECT_EQ(e.Message(), "Data + padding too large.");
    EXPECT_EQ(e.Code(), 1000);
  }
  // Without padding the whole block is data; one byte more is too large.
  EXPECT_EQ(RSAPublicEncrypt(FPool, 129, data.data(), out, *FKey, RSA_NO_PADDING), -1);
  // Input one byte longer than the modulus.
  const Bytes tooLong(129, 0x01);
  EXPECT_EQ(RSAPublicDecrypt(FPool, 129, tooLong.data(), out, *FKey, RSA_PKCS1_PADDING), -1);
  try {
    FKey->PublicDecrypt(tooLong, out, RSA_PKCS1_PADDING);
    FAIL() << "no exception";
  } catch (const ERSAFailure& e) {
    EXPECT_EQ(e.Code(), 1003);
  }
}

// Hand-made blocks, raised to the key without padding, then offered to the
// padded operations.
TEST_F(RsaInterop, MalformedBlocksAreRejected) {
  struct TCase {
    const char* Name;
    bool Signed;  // made with the private key, checked with the public one
    int Padding;
    Bytes Block;
    std::string Message;
  };
  auto block = [](std::initializer_list<std::pair<size_t, uint8_t>> bytes, uint8_t fill) {
    Bytes b(128, fill);
    for (auto [index, value] : bytes) b[index] = value;
    return b;
  };
  const TCase cases[] = {
      {"type 1 with a non-0xFF padding byte", true, RSA_PKCS1_PADDING,
       block({{0, 0}, {1, 1}, {40, 0x7F}, {100, 0}}, 0xFF), "bad PKCS1 format - wrong type"},
      {"type 1 block offered as type 2", false, RSA_PKCS1_PADDING,
       block({{0, 0}, {1, 1}, {100, 0}}, 0xFF), "bad PKCS1 format - wrong type"},
      {"leading byte not zero", false, RSA_PKCS1_PADDING, block({{0, 1}, {1, 2}, {100, 0}}, 0x55),
       "bad PKCS1 format - no NUL byte"},
      {"seven padding bytes", false, RSA_PKCS1_PADDING, block({{0, 0}, {1, 2}, {9, 0}}, 0x55),
       "bad PKCS1 format - less than 8 pad bytes"},
      {"no separator", false, RSA_PKCS1_PADDING, block({{0, 0}, {1, 2}}, 0x55),
       "bad PKCS1 format - no NUL byte before text"},
      {"SSL variant without the 0x03 marks", false, RSA_SSLV23_PADDING,
       block({{0, 0}, {1, 2}, {100, 0}}, 0x55), "bad SSLV23 format - rollback attack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes raw(128), out(128);
    if (c.Signed)
      ASSERT_EQ(FKey->PrivateEncrypt(c.Block, raw, RSA_NO_PADDING), 128);
    else
      ASSERT_EQ(FKey->PublicEncrypt(FPool, c.Block, raw, RSA_NO_PADDING), 128);
    try {
      if (c.Signed)
        FKey->PublicDecrypt(raw, out, c.Padding);
      else
        FKey->PrivateDecrypt(raw, out, c.Padding);
      ADD_FAILURE() << "accepted";
    } catch (const ERSAFailure& e) {
      EXPECT_EQ(e.Message(), c.Message);
      EXPECT_EQ(e.Code(), 1002);
    }
    const int result = c.Signed ? RSAPublicDecrypt(FPool, 128, raw.data(), out, *FKey, c.Padding)
                                : RSAPrivateDecrypt(FPool, 128, raw.data(), out, *FKey, c.Padding);
    EXPECT_EQ(result, -1);
  }
}

TEST_F(RsaInterop, PaddingModesRoundTrip) {
  const Bytes message = Payload(40, 11);
  for (int padding : {RSA_PKCS1_PADDING, RSA_SSLV23_PADDING, RSA_NO_PADDING}) {
    SCOPED_TRACE(padding);
    Bytes cipher(128), plain(128);
    ASSERT_EQ(RSAPublicEncrypt(FPool, 40, message.data(), cipher, *FKey, padding), 128);
    const int got = RSAPrivateDecrypt(FPool, 128, cipher.data(), plain, *FKey, padding);
    if (padding == RSA_NO_PADDING) {
      ASSERT_EQ(got, 128);  // the whole block, the data at its end
      EXPECT_EQ(Bytes(plain.begin() + 88, plain.end()), message);
    } else {
      ASSERT_EQ(got, 40);
      EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 40), message);
    }
  }
}

TEST_F(RsaInterop, PrivateKeyLayouts) {
  const Bytes message = Payload(20, 5);
  Bytes cipher(128), plain(128);
  ASSERT_EQ(RSAPublicEncrypt(FPool, 20, message.data(), cipher, *FKey, RSA_PKCS1_PADDING), 128);

  // The OpenPGP layout: p < q and u = p^-1 mod q.
  TRSAClass pgp;
  pgp.N = BigIntDup(FKey->N.get());
  pgp.E = BigIntDup(FKey->E.get());
  pgp.D = BigIntDup(FKey->D.get());
  pgp.P = BigIntDup(FKey->Q.get());
  pgp.Q = BigIntDup(FKey->P.get());
  pgp.U = BigIntNew();
  BigInvMod(*pgp.U, *pgp.P, *pgp.Q);
  ASSERT_EQ(RSAPrivateDecrypt(FPool, 128, cipher.data(), plain, pgp, RSA_PKCS1_PADDING), 20);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 20), message);
  EXPECT_GT(BigCompare(*pgp.P, *pgp.Q), 0);
  EXPECT_EQ(BigCompare(*pgp.P, *FKey->P), 0);

  // Only n, e and d: no CRT.
  TRSAClass plainKey;
  plainKey.N = BigIntDup(FKey->N.get());
  plainKey.E = BigIntDup(FKey->E.get());
  plainKey.D = BigIntDup(FKey->D.get());
  ASSERT_EQ(RSAPrivateDecrypt(FPool, 128, cipher.data(), plain, plainKey, RSA_PKCS1_PADDING), 20);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 20), message);

  plainKey.Clear();
  EXPECT_EQ(plainKey.Bits(), 0);
  EXPECT_FALSE(plainKey.N);
  EXPECT_EQ(RSAPrivateDecrypt(FPool, 128, cipher.data(), plain, plainKey, RSA_PKCS1_PADDING), -1);
}

// e is the first odd number from `start` on that is prime to (p-1)(q-1).
void ExpectSmallestExponentFrom(const TRSAClass& key, uint32_t start) {
  TBigInt phi, g, candidate;
  BigMul(phi, MinusOne(*key.P), MinusOne(*key.Q));
  ASSERT_EQ(BigBitLength(*key.E) <= 32, true);
  const uint32_t e = key.E->W[1];
  ASSERT_GE(e, start);
  for (uint32_t c = start; c <= e; c += 2) {
    BigSetWord(candidate, c, 1);
    BigGcd(g, candidate, phi);
    EXPECT_EQ(BigEqualsWord(g, 1), c == e) << "candidate " << c;
  }
}

TEST(Rsa, PublicExponentChoice) {
  TRandomPool pool;
  auto key = RSAGenerateKey(pool, 512, 65537);
  EXPECT_EQ(key->Bits(), 512);
  ExpectSmallestExponentFrom(*key, 65537);
  // 3 = 2^1 + 1: the search starts at 2^2 + 1.
  auto small = RSAGenerateKey(pool, 256, 3);
  ExpectSmallestExponentFrom(*small, 5);

  for (uint32_t invalid : {0u, 1u, 4u, 65538u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(invalid);
    try {
      RSAGenerateKey(pool, 512, invalid);
      ADD_FAILURE() << "accepted";
    } catch (const ERSAFailure& e) {
      EXPECT_EQ(e.Message(), "exponent \"e\" is not valid");
      EXPECT_EQ(e.Code(), 1998);
    }
  }
  ASSERT_EQ(test::MessageOf<Exception>([&] { RSAGenerateKey(pool, 4097, 65537); }),
            "BigInt precision exceeded.")
      << "accepted";
}

TEST(Rsa, ModulusAbove4096BitsIsRefused) {
  TRandomPool pool;
  TRSAClass key;
  key.N = BigIntNew();
  BigSetBit(*key.N, 4100, 129);
  BigInc(*key.N);
  key.E = BigIntNew();
  BigSetWord(*key.E, 3, 1);
  Bytes data{1, 2, 3}, out(600);
  try {
    key.PublicEncrypt(pool, data, out, RSA_PKCS1_PADDING);
    FAIL() << "accepted";
  } catch (const ERSAFailure& e) {
    EXPECT_EQ(e.Message(), "max numeric precision exceeded");
    EXPECT_EQ(e.Code(), 1005);
  }
  EXPECT_EQ(RSAPublicEncrypt(pool, 3, data.data(), out, key, RSA_PKCS1_PADDING), -1);
}

TEST(Rsa, RandomSourceAndSeedFiles) {
  TRandomPool pool;
  Bytes a(32), b(32);
  RandomBytes(pool, a.data(), 32);
  RandomBytes(pool, b.data(), 32);
  EXPECT_NE(a, b);
  EXPECT_TRUE(pool.Seeded);

  TTempFolder folder;
  const std::string seed = folder.File("seed.bin");
  EXPECT_EQ(RandomWriteFile(pool, seed), 0);  // not enabled
  EXPECT_FALSE(FileExists(seed));
  pool.Enabled = 1;
  EXPECT_EQ(RandomWriteFile(pool, seed), 1024);
  EXPECT_EQ(FileSize(seed), 1024);
  struct stat st;
  ASSERT_EQ(::stat(seed.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(RandomLoadFile(pool, seed, 100), 100);
  EXPECT_EQ(RandomLoadFile(pool, seed, 0), 1024);
  EXPECT_EQ(RandomLoadFile(pool, seed, 5000), 1024);
  EXPECT_EQ(RandomLoadFile(pool, folder.File("missing"), 0), -1);
  test::WriteFileBytes(folder.File("empty"), "");
  EXPECT_EQ(RandomLoadFile(pool, folder.File("empty"), 0), -1);
}

}  // namespace
}  // namespace kx
