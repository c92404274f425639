#include "net/ev_net_packet.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <memory>

#include "net_test_util.h"

using ev_base::EvMemPacket;
using namespace nettest;

namespace {

class FrameTest : public NetLogTest {
 protected:
  void SetUp() override {
    NetLogTest::SetUp();
    m_frame.reset(new EV_NetPacket());
  }

  Bytes FrameBytes() const {
    return Bytes(m_frame->GetFrame(), m_frame->GetFrame() + m_frame->GetFrameLength());
  }

  std::unique_ptr<EV_NetPacket> m_frame;
};

TEST_F(FrameTest, BuildTakesTheBitPartThenTheBytePart) {
  EvMemPacket p(64, 64);
  p.BeginWrite();
  uint32_t bits = 0x5;  // 101
  ASSERT_TRUE(p.SerializeBits(&bits, 3));
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(p.WriteBytes(data, 5));
  m_frame->Build(p);
  EXPECT_EQ(m_frame->GetFlags(), 0x40);
  EXPECT_EQ(m_frame->GetBitCount(), 3);
  EXPECT_EQ(m_frame->GetBodySize(), 6);
  EXPECT_EQ(m_frame->GetFrameLength(), 13);
  EXPECT_EQ(m_frame->GetSequence(), 0);
  EXPECT_EQ(FrameBytes(), (Bytes{0x40, 0x03, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5}));
}

TEST_F(FrameTest, BuildFromAReadPacketUsesItsLimits) {
  EvMemPacket p;
  const uint8_t data[4] = {9, 8, 7, 6};
  const uint8_t bits[2] = {0xFF, 0x01};
  ASSERT_TRUE(p.LoadForRead(data, 4, bits, 9));
  uint8_t first = 0;
  ASSERT_TRUE(p.ReadBytes(&first, 1));  // the read position does not matter
  m_frame->Build(p);
  EXPECT_EQ(m_frame->GetBitCount(), 9);
  EXPECT_EQ(m_frame->GetBodySize(), 6);
  EXPECT_EQ(FrameBytes(), (Bytes{0x40, 9, 0, 6, 0, 0, 0, 0xFF, 0x01, 9, 8, 7, 6}));
}

TEST_F(FrameTest, LoadIntoGivesBackBothParts) {
  EvMemPacket p(64, 64);
  p.BeginWrite();
  uint32_t v = 0x2AB;
  ASSERT_TRUE(p.SerializeBits(&v, 10));
  ASSERT_TRUE(p.WriteU16(0xBEEF));
  m_frame->Build(p);
  m_frame->SetSequence(77);
  EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  ASSERT_TRUE(m_frame->LoadInto(out));
  EXPECT_EQ(out.GetMode(), EvMemPacket::MODE_READ);
  EXPECT_EQ(out.GetByteLimit(), 2);
  EXPECT_EQ(out.GetBitLimit(), 10);
  uint32_t back = 0;
  ASSERT_TRUE(out.SerializeBits(&back, 10));
  EXPECT_EQ(back, 0x2ABu);
  uint16_t word = 0;
  ASSERT_TRUE(out.ReadBytes(&word, 2));
  EXPECT_EQ(word, 0xBEEF);
}

TEST_F(FrameTest, SequenceFieldAndSystemFlag) {
  EvMemPacket p;
  p.BeginWrite();
  p.WriteByte(1);
  m_frame->Build(p);
  m_frame->SetSequence(0xABCD);
  EXPECT_EQ(m_frame->GetSequence(), 0xABCD);
  EXPECT_EQ(m_frame->GetFrame()[5], 0xCD);
  EXPECT_EQ(m_frame->GetFrame()[6], 0xAB);
  EXPECT_FALSE(m_frame->IsSystem());
  m_frame->SetSystem();
  EXPECT_TRUE(m_frame->IsSystem());
  EXPECT_FALSE(m_frame->IsCompressed());
  EXPECT_FALSE(m_frame->IsScrambled());
  EXPECT_EQ(m_frame->GetFlags(), 0x44);
}

TEST(FrameSequence, RunsToSixtyFiveThousandThenOne) {
  struct Case {
    uint16_t in, out;
  } cases[] = {{0, 1}, {1, 2}, {64999, 65000}, {65000, 1}};
  for (const Case& c : cases) EXPECT_EQ(EvNetNextSequence(c.in), c.out) << c.in;
}

TEST_F(FrameTest, ParseWaitsForWholeFrames) {
  Bytes f = MessageFrame(0, Bytes(10, 0x33));
  ASSERT_EQ(f.size(), 17u);
  EXPECT_EQ(m_frame->Parse(f.data(), 6), 0);
  EXPECT_EQ(m_frame->Parse(f.data(), 7), 0);
  EXPECT_EQ(m_frame->Parse(f.data(), 16), 0);
  EXPECT_EQ(m_frame->Parse(f.data(), 17), 17);
  EXPECT_EQ(FrameBytes(), f);
  // Bytes after the frame belong to the next one.
  Bytes two = f;
  two.push_back(0x40);
  EXPECT_EQ(m_frame->Parse(two.data(), static_cast<int>(two.size())), 17);
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(FrameTest, ParseRejectsCorruptHeaders) {
  struct Case {
    uint8_t flags;
    unsigned bits;
    unsigned size;
    int expected;  // -1 corrupt, else the frame is accepted once whole
    const char* line;
  } cases[] = {
      {0x40, 0, 1, 8, nullptr},
      {0x41, 0, 1, 8, nullptr},
      {0x47, 0, 1, 8, nullptr},
      {0x00, 0, 1, -1, "EvNet: net packet flag error\n"},
      {0x20, 0, 1, -1, "EvNet: net packet flag error\n"},
      {0x60, 0, 1, -1, "EvNet: net packet flag error\n"},
      {0xC0, 0, 1, -1, "EvNet: net packet flag error\n"},
      {0x40, 2040, 255, 262, nullptr},
      {0x40, 2041, 256, -1, "EvNet: net packet bit size error (2041)\n"},
      {0x40, 0xFFFF, 1, -1, "EvNet: net packet bit size error (65535)\n"},
      {0x40, 0, 64255, 64262, nullptr},
      {0x40, 0, 64256, -1, "EvNet: net packet size error (64256)\n"},
      {0x40, 0, 0xFFFF, -1, "EvNet: net packet size error (65535)\n"},
      {0x40, 0, 0, -1, "EvNet: net packet size error (0)\n"},
  };
  for (const Case& c : cases) {
    m_lines.clear();
    Bytes f = MakeFrame(c.flags, c.bits, c.size, 0, Bytes(c.size <= 64255 ? c.size : 8, 0x11));
    int r = m_frame->Parse(f.data(), static_cast<int>(f.size()));
    EXPECT_EQ(r, c.expected) << std::hex << int(c.flags) << " " << std::dec << c.bits << " "
                             << c.size;
    if (c.line) {
      ASSERT_EQ(m_lines.size(), 1u);
      EXPECT_EQ(m_lines[0], c.line);
    } else {
      EXPECT_TRUE(m_lines.empty());
    }
  }
}

TEST_F(FrameTest, IncompressibleBodyStaysAsItWas) {
  EvMemPacket p;
  FillPacket(p, Noise(20));
  m_frame->Build(p);
  Bytes before = FrameBytes();
  EXPECT_FALSE(m_frame->Compress());
  EXPECT_EQ(FrameBytes(), before);
  EXPECT_FALSE(m_frame->IsCompressed());
}

TEST_F(FrameTest, CompressAndDecompressRoundTrip) {
  EvMemPacket p(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  p.BeginWrite();
  uint32_t bits = 0x1234;
  p.SerializeBits(&bits, 13);
  Bytes body = Compressible(4000);
  p.WriteBytes(body.data(), static_cast<int>(body.size()));
  m_frame->Build(p);
  m_frame->SetSequence(5);
  Bytes plain = FrameBytes();
  ASSERT_TRUE(m_frame->Compress());
  EXPECT_TRUE(m_frame->IsCompressed());
  EXPECT_LT(m_frame->GetBodySize(), 4002);
  EXPECT_EQ(m_frame->GetFrameLength(), m_frame->GetBodySize() + 7);
  EXPECT_EQ(m_frame->GetBitCount(), 13);  // still the plain bit part
  EXPECT_EQ(m_frame->GetSequence(), 5);
  ASSERT_TRUE(m_frame->Decompress());
  EXPECT_FALSE(m_frame->IsCompressed());
  EXPECT_EQ(FrameBytes(), plain);
}

TEST_F(FrameTest, DecompressRefusesBadBodiesAndLeavesTheFrame) {
  // Garbage that is no LZO stream.
  Bytes bad = MakeFrame(0x42, 0, 12, 3, Noise(12, 99));
  // A valid stream whose output is larger than any body.
  Bytes big(70000, 0);
  Bytes packed(big.size() + big.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint packedLength = packed.size();
  ASSERT_EQ(lzo_init(), LZO_E_OK);
  ASSERT_EQ(lzo1x_1_compress(big.data(), big.size(), packed.data(), &packedLength, work.data()),
            LZO_E_OK);
  packed.resize(packedLength);
  Bytes tooBig = MakeFrame(0x42, 0, static_cast<unsigned>(packed.size()), 3, packed);
  // A truncated valid stream.
  Bytes whole(2000);
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<uint8_t>(i % 13);
  Bytes out(whole.size() * 2);
  lzo_uint outLength = out.size();
  ASSERT_EQ(lzo1x_1_compress(whole.data(), whole.size(), out.data(), &outLength, work.data()),
            LZO_E_OK);
  out.resize(outLength / 2);
  Bytes cut = MakeFrame(0x42, 0, static_cast<unsigned>(out.size()), 3, out);

  for (const Bytes* f : {&bad, &tooBig, &cut}) {
    ASSERT_EQ(m_frame->Parse(f->data(), static_cast<int>(f->size())), static_cast<int>(f->size()));
    EXPECT_FALSE(m_frame->Decompress());
    EXPECT_EQ(FrameBytes(), *f);
    EXPECT_TRUE(m_frame->IsCompressed());
  }
}

TEST_F(FrameTest, DecompressedBodyMayBeAsLargeAsTheLargestBodyAndNoLarger) {
  // The largest packet: 2,040 bits and 64,000 bytes make a body of 64,255.
  EvMemPacket p(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  p.BeginWrite();
  uint32_t bits = 0xA5A5A5A5u;
  for (int i = 0; i < EvMemPacket::MAX_BITS / 8; ++i) ASSERT_TRUE(p.SerializeBits(&bits, 8));
  Bytes body = Compressible(EvMemPacket::MAX_BYTES);
  ASSERT_TRUE(p.WriteBytes(body.data(), static_cast<int>(body.size())));
  m_frame->Build(p);
  ASSERT_EQ(m_frame->GetBodySize(), EV_NET_MAX_BODY);
  Bytes plain = FrameBytes();
  ASSERT_TRUE(m_frame->Compress());
  ASSERT_TRUE(m_frame->Decompress());
  EXPECT_EQ(FrameBytes(), plain);

  // One byte more would not fit the frame once copied back: refused, frame kept.
  Bytes over(EV_NET_MAX_BODY + 1, 7);
  Bytes packed(over.size() + over.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint n = packed.size();
  ASSERT_EQ(lzo1x_1_compress(over.data(), over.size(), packed.data(), &n, work.data()), LZO_E_OK);
  packed.resize(n);
  Bytes f = MakeFrame(0x42, 0, static_cast<unsigned>(n), 9, packed);
  ASSERT_EQ(m_frame->Parse(f.data(), static_cast<int>(f.size())), static_cast<int>(f.size()));
  EXPECT_FALSE(m_frame->Decompress());
  EXPECT_EQ(FrameBytes(), f);
  EXPECT_TRUE(m_frame->IsCompressed());
}

TEST_F(FrameTest, ScrambleRepeatsTheKeyFromTheSequenceField) {
  EvMemPacket p;
  FillPacket(p, Compressible(100));
  m_frame->Build(p);
  m_frame->SetSequence(0x0102);
  Bytes plain = FrameBytes();
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
  m_frame->Scramble(key, 32);
  Bytes s = FrameBytes();
  EXPECT_TRUE(m_frame->IsScrambled());
  EXPECT_EQ(s[0], plain[0] | 1);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(s[i], plain[i]) << i;  // bit count, body size readable
  EXPECT_EQ(s[5], plain[5] ^ key[0]);
  EXPECT_EQ(s[36], plain[36] ^ key[31]);
  EXPECT_EQ(s[37], plain[37] ^ key[0]);
  EXPECT_EQ(s[69], plain[69] ^ key[0]);
  m_frame->Unscramble(key, 32);
  EXPECT_FALSE(m_frame->IsScrambled());
  EXPECT_EQ(FrameBytes(), plain);
  // The same XOR twice restores the bytes whichever call is used.
  m_frame->Scramble(key, 32);
  m_frame->Scramble(key, 32);
  Bytes twice = FrameBytes();
  EXPECT_EQ(twice[0], plain[0] | 1);
  EXPECT_EQ(Bytes(twice.begin() + 1, twice.end()), Bytes(plain.begin() + 1, plain.end()));
}

TEST_F(FrameTest, ScrambleMatchesTheByteRuleForAnyKeyAndLength) {
  for (int keyLength : {1, 7, 32}) {
    for (size_t bodySize : {1u, 26u, 27u, 58u, 300u}) {
      EvMemPacket p;
      FillPacket(p, Noise(bodySize, static_cast<uint32_t>(bodySize)));
      m_frame->Build(p);
      Bytes expected = FrameBytes();
      Bytes key = Noise(keyLength, 5);
      XorFrame(expected, key.data(), keyLength);
      expected[0] |= 1;
      m_frame->Scramble(key.data(), keyLength);
      EXPECT_EQ(FrameBytes(), expected) << keyLength << " " << bodySize;
    }
  }
}

TEST_F(FrameTest, ScrambleWithoutAKeyChangesNothing) {
  EvMemPacket p;
  FillPacket(p, Bytes{1, 2, 3});
  m_frame->Build(p);
  Bytes plain = FrameBytes();
  m_frame->Scramble(nullptr, 32);
  m_frame->Scramble(plain.data(), 0);
  EXPECT_EQ(FrameBytes(), plain);
}

TEST_F(FrameTest, LoadIntoRefusesBodiesThatDoNotFit) {
  EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  // Bit part of 2 bytes announced, one body byte present.
  Bytes shortBody = MakeFrame(0x40, 16, 1, 0, Bytes{7});
  ASSERT_GT(m_frame->Parse(shortBody.data(), static_cast<int>(shortBody.size())), 0);
  EXPECT_FALSE(m_frame->LoadInto(out));
  // A byte part beyond what any packet holds.
  Bytes huge = MakeFrame(0x40, 0, 64255, 0, Bytes(64255, 1));
  ASSERT_GT(m_frame->Parse(huge.data(), static_cast<int>(huge.size())), 0);
  EXPECT_FALSE(m_frame->LoadInto(out));
  // The largest loadable form: 255 bit bytes and 64,000 data bytes.
  Bytes full = MakeFrame(0x40, 2040, 64255, 0, Bytes(64255, 2));
  ASSERT_GT(m_frame->Parse(full.data(), static_cast<int>(full.size())), 0);
  EXPECT_TRUE(m_frame->LoadInto(out));
  EXPECT_EQ(out.GetByteLimit(), 64000);
  EXPECT_EQ(out.GetBitLimit(), 2040);
}

}  // namespace
