#include "base/core/ev_md5.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"

namespace {

struct Vector {
  const char* text;
  const char* hex;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(EvMD5, RfcVectorsAsText) {
  for (const Vector& v : kRfcVectors) {
    EvMD5 md5;
    md5.DigestString(v.text);
    char hex[33];
    md5.ToHex(hex, sizeof hex);
    EXPECT_STREQ(v.hex, hex) << "text: " << v.text;
    EXPECT_EQ(v.hex, md5.GetHexString());
  }
}

TEST(EvMD5, PiecewiseUpdatesMatchOneShot) {
  // Splits at every offset around the 64-byte block edges.
  const std::string text = kRfcVectors[6].text;
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    EvMD5 md5;
    md5.Update(text.data(), cut);
    md5.Update(text.data() + cut, text.size() - cut);
    md5.Final();
    EXPECT_EQ(kRfcVectors[6].hex, md5.GetHexString()) << "cut " << cut;
  }
}

TEST(EvMD5, InitStartsOverAndGetDigestCopies) {
  EvMD5 md5;
  md5.Update("garbage", 7);
  md5.Init();
  md5.Update("abc", 3);
  md5.Final();
  uint8_t out[16] = {};
  const uint8_t* own = md5.GetDigest(out);
  EXPECT_EQ(0, memcmp(own, out, 16));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Md5HexString(out));
}

TEST(EvMD5, FreeFunctionsAgree) {
  uint8_t a[16], b[16];
  Md5OfBuffer("message digest", 14, a);
  Md5OfString("message digest", b);
  EXPECT_EQ(0, memcmp(a, b, 16));
  EXPECT_EQ(kRfcVectors[3].hex, Md5HexString(a));
}

TEST(EvMD5, LongInputAcrossManyBlocks) {
  // One million 'a' characters, a well-known digest.
  std::string text(1000000, 'a');
  uint8_t d[16];
  Md5OfBuffer(text.data(), text.size(), d);
  EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", Md5HexString(d));
}

TEST(EvMD5, Fold32IsXorOfLittleEndianWords) {
  uint8_t d[16];
  Md5OfString("abc", d);
  uint32_t expected = 0;
  for (int w = 0; w < 4; ++w) {
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = (word << 8) | d[4 * w + i];
    expected ^= word;
  }
  EXPECT_EQ(expected, Md5Fold32("abc", 3));
  EXPECT_NE(Md5Fold32("abc", 3), Md5Fold32("abd", 3));
}

TEST(EvMD5, ToHexRespectsBufferSize) {
  uint8_t d[16];
  Md5OfString("abc", d);
  char small[7];
  memset(small, 'x', sizeof small);
  Md5ToHex(d, small, sizeof small);
  EXPECT_STREQ("900150", small);
  char one[1] = {'x'};
  Md5ToHex(d, one, 1);
  EXPECT_EQ(0, one[0]);
}

TEST(EvMD5, MissingFileLeavesOutUnchanged) {
  uint8_t out[16];
  memset(out, 0x5a, sizeof out);
  EXPECT_FALSE(Md5OfFile("no/such/dir/no_such_file.bin", out));
  for (uint8_t b : out) EXPECT_EQ(0x5a, b);
}

TEST(EvMD5, FileDigestMatchesTheBytes) {
  // Longer than one 10240-byte piece, and not a multiple of it.
  std::string bytes;
  for (int i = 0; i < 25000; ++i) bytes.push_back(char(i * 31 + i / 7));
  const std::string path = std::string(EV_TEST_BINARY_DIR) + "/md5_file_test.bin";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  uint8_t expected[16], got[16];
  Md5OfBuffer(bytes.data(), bytes.size(), expected);
  ASSERT_TRUE(Md5OfFile(path.c_str(), got));
  EXPECT_EQ(0, memcmp(expected, got, 16));
  EvMD5 md5;
  ASSERT_TRUE(md5.DigestFile(path.c_str()));
  EXPECT_EQ(Md5HexString(expected), md5.GetHexString());

  f = fopen(path.c_str(), "wb");
  fclose(f);
  ASSERT_TRUE(Md5OfFile(path.c_str(), got));
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Md5HexString(got));
  remove(path.c_str());
}

namespace {

// A file that announces more bytes than its read delivers: the read ends
// early (a file cut short while it was read), or raises its error flag on the
// way (a disk that fails).
class BrokenOffArchive : public ev_base::EvArchive {
 public:
  BrokenOffArchive(int length, int delivered, bool raise)
      : m_length(length), m_left(delivered), m_raise(raise) {
    SetLoading(true);
  }
  int Serialize(void* buffer, int count) override {
    const int n = std::min(count, m_left);
    memset(buffer, 'x', size_t(n));
    m_left -= n;
    if (m_raise && m_left == 0) RaiseError();
    return n;
  }
  int Length() override { return m_length; }

 private:
  int m_length;
  int m_left;
  bool m_raise;
};

class BrokenOffFiles : public ev_base::EvFileAnsi {
 public:
  ev_base::EvArchive* OpenReadRaw(const char*, int) override {
    return new BrokenOffArchive(length, delivered, raise);
  }
  int length = 0;
  int delivered = 0;
  bool raise = false;
};

}  // namespace

TEST(EvMD5, FileWhoseReadBreaksOffGivesNoDigest) {
  struct Case {
    int length, delivered;
    bool raise, digested;
  };
  // Past one 10240-byte piece, within the first, and whole but failing.
  const Case cases[] = {{25000, 12000, false, false},
                        {25000, 100, false, false},
                        {25000, 25000, true, false},
                        {25000, 25000, false, true}};
  static const char* const kConfig = "+[base.engine]\n[base]\nName = test\n";
  BrokenOffFiles files;
  ASSERT_TRUE(evBaseExit());
  ASSERT_TRUE(evBaseInit(kConfig, &files, nullptr)) << evBaseError;
  for (const Case& c : cases) {
    files.length = c.length;
    files.delivered = c.delivered;
    files.raise = c.raise;
    uint8_t out[16];
    memset(out, 0x5a, sizeof out);
    EXPECT_EQ(Md5OfFile("cut.bin", out), c.digested) << c.delivered << (c.raise ? " raised" : "");
    if (c.digested) {
      const std::string bytes(size_t(c.length), 'x');
      uint8_t expected[16];
      Md5OfBuffer(bytes.data(), bytes.size(), expected);
      EXPECT_EQ(0, memcmp(expected, out, 16));
    } else {
      for (uint8_t b : out) EXPECT_EQ(0x5a, b);
    }
  }
  evBaseExit();
  evBaseInit(kConfig, nullptr, nullptr);
}

TEST(DigestCheck, KnownDigestEqualsComputedOne) {
  uint8_t known[16];
  Md5OfString("abc", known);
  DigestCheck given(known);
  DigestCheck computed;
  computed.Add("ab", 2);
  computed.Add("c", 1);
  EXPECT_TRUE(given == computed);
  EXPECT_EQ(known[0], given[0]);

  // Adding bytes to a known digest starts it over from the empty state.
  given.Add("abd", 3);
  EXPECT_TRUE(given != computed);
  DigestCheck other;
  other.Add("abd", 3);
  EXPECT_TRUE(given == other);
}

TEST(Compression, LzoRoundTripAndCorruption) {
  std::vector<uint8_t> src(10000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 7) % 13 + (i / 100));
  std::vector<uint8_t> packed(2 * src.size() + 1024);
  const int n = LzoCompress(src.data(), int(src.size()), packed.data());
  ASSERT_GT(n, 0);
  ASSERT_LT(n, int(src.size()));

  std::vector<uint8_t> out(src.size());
  EXPECT_EQ(int(src.size()), LzoDecompress(packed.data(), n, out.data(), int(out.size())));
  EXPECT_EQ(src, out);

  // Too small a destination, cut input and trailing bytes all fail without overrun.
  std::vector<uint8_t> small(src.size() / 2 + 16, 0xEE);
  EXPECT_EQ(-1, LzoDecompress(packed.data(), n, small.data(), int(src.size() / 2)));
  for (size_t i = src.size() / 2; i < small.size(); ++i) EXPECT_EQ(0xEE, small[i]);
  EXPECT_EQ(-1, LzoDecompress(packed.data(), n - 5, out.data(), int(out.size())));
  packed[n] = 0x11;
  EXPECT_EQ(-1, LzoDecompress(packed.data(), n + 1, out.data(), int(out.size())));
}

TEST(Compression, ZlibRoundTripAndCorruption) {
  const std::string text(5000, 'z');
  std::vector<uint8_t> packed(2 * text.size() + 1024);
  int packedLen = int(packed.size());
  ASSERT_TRUE(ZlibCompress(text.data(), int(text.size()), packed.data(), &packedLen));
  ASSERT_LT(packedLen, int(text.size()));
  EXPECT_EQ(0x78, packed[0]);  // RFC 1950 header

  std::string out(text.size(), '\0');
  int outLen = int(out.size());
  ASSERT_TRUE(ZlibUncompress(packed.data(), packedLen, &out[0], &outLen));
  EXPECT_EQ(int(text.size()), outLen);
  EXPECT_EQ(text, out);

  outLen = int(out.size()) - 1;
  EXPECT_FALSE(ZlibUncompress(packed.data(), packedLen, &out[0], &outLen));
  outLen = int(out.size());
  EXPECT_FALSE(ZlibUncompress(packed.data(), packedLen / 2, &out[0], &outLen));
  packed[2] ^= 0xFF;
  outLen = int(out.size());
  EXPECT_FALSE(ZlibUncompress(packed.data(), packedLen, &out[0], &outLen));
}

}  // namespace
