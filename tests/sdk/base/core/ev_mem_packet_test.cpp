#include "base/core/ev_mem_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using ev_base::EvMemPacket;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes UsedBytes(const EvMemPacket& p) {
  const uint8_t* b = p.GetByteBuffer();
  return Bytes(b, b + p.GetUsedBytes());
}

Bytes Saved(const EvMemPacket& p) {
  Bytes out(p.GetSaveSize());
  int size = static_cast<int>(out.size());
  EXPECT_TRUE(p.SaveToBuffer(out.data(), &size));
  EXPECT_EQ(size, static_cast<int>(out.size()));
  return out;
}

// Raises the sticky flag with a read longer than any packet holds.
void RaiseError(EvMemPacket& p) {
  static uint8_t sink[EvMemPacket::MAX_BYTES + 1];
  ASSERT_FALSE(p.ReadBytes(sink, sizeof sink));
}

// A read packet holding exactly these bytes and no bits.
void LoadBytes(EvMemPacket& p, const Bytes& bytes) {
  ASSERT_TRUE(p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
}

// --- construction and capacity --------------------------------------------

TEST(EvMemPacket, DefaultPacketHas1024BytesAnd256Bits) {
  EvMemPacket p;
  EXPECT_EQ(p.GetMode(), EvMemPacket::MODE_NONE);
  EXPECT_FALSE(p.IsError());
  EXPECT_EQ(p.GetByteCapacity(), 1024);
  EXPECT_EQ(p.GetByteLimit(), 1024);
  EXPECT_EQ(p.GetBitCapacity(), 256);
  EXPECT_EQ(p.GetBitLimit(), 256);
  EXPECT_EQ(p.GetBytePosition(), 0);
  EXPECT_EQ(p.GetBitPosition(), 0);
}

TEST(EvMemPacket, WriteAcceptsExactlyTheByteLimit) {
  EvMemPacket p;
  p.BeginWrite();
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(p.WriteByte(i)) << i;
  EXPECT_FALSE(p.IsError());
  EXPECT_FALSE(p.WriteByte(0x55));
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(p.GetBytePosition(), 1024);
  EXPECT_EQ(p.GetByteBuffer()[1023], 1023 & 0xFF);
}

TEST(EvMemPacket, ReserveRefusesAboveTheLargestParts) {
  EvMemPacket p;
  EXPECT_FALSE(p.Reserve(64001, 0));
  EXPECT_EQ(p.GetByteCapacity(), 1024);
  EXPECT_FALSE(p.Reserve(0, 2041));
  EXPECT_EQ(p.GetBitCapacity(), 256);
  EXPECT_TRUE(p.Reserve(64000, 2040));
  EXPECT_EQ(p.GetByteCapacity(), 64000);
  EXPECT_EQ(p.GetByteLimit(), 64000);
  EXPECT_EQ(p.GetBitCapacity(), 2040);
  EXPECT_EQ(p.GetBitLimit(), 2040);
  // Never shrinks.
  EXPECT_TRUE(p.Reserve(10, 10));
  EXPECT_EQ(p.GetByteCapacity(), 64000);
  EXPECT_EQ(p.GetBitCapacity(), 2040);
}

TEST(EvMemPacket, RefusedBitRequestKeepsTheEnlargedBytePart) {
  EvMemPacket p;
  EXPECT_FALSE(p.Reserve(5000, 3000));
  EXPECT_EQ(p.GetByteCapacity(), 5000);
  EXPECT_EQ(p.GetBitCapacity(), 256);
}

TEST(EvMemPacket, SizedPacketHasTheRequestedParts) {
  EvMemPacket big(64000, 2040);
  big.BeginWrite();
  std::vector<uint8_t> data(64000, 0xAB);
  EXPECT_TRUE(big.WriteBytes(data.data(), 64000));
  EXPECT_FALSE(big.WriteByte(1));
  uint32_t one = 1;
  for (int i = 0; i < 2040; ++i) ASSERT_TRUE(big.SerializeBits(&one, 1));
  EXPECT_FALSE(big.SerializeBits(&one, 1));

  EvMemPacket refused(70000, 100);
  EXPECT_EQ(refused.GetByteCapacity(), 0);
  refused.BeginWrite();
  EXPECT_FALSE(refused.WriteByte(1));
  EXPECT_TRUE(refused.IsError());
}

// --- byte fields ----------------------------------------------------------

TEST(EvMemPacket, EveryFieldWidthRoundTripsLittleEndian) {
  int8_t i8 = -128;
  uint8_t u8 = 0xFE;
  int16_t i16 = -2;
  uint16_t u16 = 0xBEEF;
  int32_t i32 = std::numeric_limits<int32_t>::min();
  uint32_t u32 = 0x01020304;
  int64_t i64 = -0x0102030405060708LL;
  uint64_t u64 = 0x1122334455667788ULL;
  float f = -1.5f;
  double d = DBL_MAX;

  EvMemPacket p;
  p.BeginWrite();
  p.SerializeValue(i8);
  p.SerializeValue(u8);
  p.SerializeValue(i16);
  p.SerializeValue(u16);
  p.SerializeValue(i32);
  p.SerializeValue(u32);
  p.SerializeValue(i64);
  p.SerializeValue(u64);
  p.SerializeValue(f);
  p.SerializeValue(d);
  ASSERT_FALSE(p.IsError());
  EXPECT_EQ(p.GetBytePosition(), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8);

  Bytes b = UsedBytes(p);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12),
            (Bytes{0x80, 0xFE, 0xFE, 0xFF, 0xEF, 0xBE, 0x00, 0x00, 0x00, 0x80, 0x04, 0x03}));
  EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 22),
            (Bytes{0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}));
  EXPECT_EQ(Bytes(b.begin() + 22, b.begin() + 30),
            (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(Bytes(b.begin() + 30, b.begin() + 34), (Bytes{0x00, 0x00, 0xC0, 0xBF}));

  int8_t ri8 = 0;
  uint8_t ru8 = 0;
  int16_t ri16 = 0;
  uint16_t ru16 = 0;
  int32_t ri32 = 0;
  uint32_t ru32 = 0;
  int64_t ri64 = 0;
  uint64_t ru64 = 0;
  float rf = 0;
  double rd = 0;
  p.BeginRead();
  p.SerializeValue(ri8);
  p.SerializeValue(ru8);
  p.SerializeValue(ri16);
  p.SerializeValue(ru16);
  p.SerializeValue(ri32);
  p.SerializeValue(ru32);
  p.SerializeValue(ri64);
  p.SerializeValue(ru64);
  p.SerializeValue(rf);
  p.SerializeValue(rd);
  ASSERT_FALSE(p.IsError());
  EXPECT_EQ(ri8, i8);
  EXPECT_EQ(ru8, u8);
  EXPECT_EQ(ri16, i16);
  EXPECT_EQ(ru16, u16);
  EXPECT_EQ(ri32, i32);
  EXPECT_EQ(ru32, u32);
  EXPECT_EQ(ri64, i64);
  EXPECT_EQ(ru64, u64);
  EXPECT_EQ(rf, f);
  EXPECT_EQ(rd, d);
}

TEST(EvMemPacket, SerializeWritesInModesZeroAndTwoAndReadsInOne) {
  EvMemPacket p;
  uint32_t v = 0xA1B2C3D4;
  p.Serialize(&v, 4);  // a fresh packet writes
  EXPECT_EQ(UsedBytes(p), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
  p.BeginRead();
  uint32_t r = 0;
  p.Serialize(&r, 4);
  EXPECT_EQ(r, v);
  EXPECT_EQ(p.GetBytePosition(), 4);
}

TEST(EvMemPacket, WriteU16AndWriteByteKeepTheLowBytes) {
  EvMemPacket p;
  p.BeginWrite();
  EXPECT_TRUE(p.WriteU16(1117));
  EXPECT_TRUE(p.WriteByte(0x1234));
  EXPECT_EQ(UsedBytes(p), (Bytes{0x5D, 0x04, 0x34}));
}

TEST(EvMemPacket, RewoundWrittenPacketReadsUpToItsCapacity) {
  EvMemPacket p(8, 8);
  p.BeginWrite();
  p.WriteByte(7);
  p.BeginRead();
  uint8_t buf[8];
  EXPECT_TRUE(p.ReadBytes(buf, 8));
  EXPECT_FALSE(p.ReadBytes(buf, 1));
}

// --- strings and blocks ---------------------------------------------------

TEST(EvMemPacket, StringWireFormAndReadBack) {
  EvMemPacket p;
  p.BeginWrite();
  EXPECT_TRUE(p.WriteString("abc"));
  EXPECT_TRUE(p.WriteString(""));
  EXPECT_TRUE(p.WriteString(nullptr));
  EXPECT_EQ(UsedBytes(p), (Bytes{0x04, 0x00, 'a', 'b', 'c', 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00}));

  p.BeginRead();
  const char* s = nullptr;
  ASSERT_TRUE(p.ReadString(&s));
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(p.GetBytePosition(), 6);
  ASSERT_TRUE(p.ReadString(&s));
  EXPECT_STREQ(s, "");
}

TEST(EvMemPacket, GbkTextTravelsByteForByte) {
  const char* text = "客户端";  // GBK at run time: two bytes a character
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(p.WriteString(text));
  EXPECT_EQ(UsedBytes(p), (Bytes{0x07, 0x00, 0xBF, 0xCD, 0xBB, 0xA7, 0xB6, 0xCB, 0x00}));
  p.BeginRead();
  const char* s = nullptr;
  ASSERT_TRUE(p.ReadString(&s));
  EXPECT_STREQ(s, text);
}

TEST(EvMemPacket, UnterminatedStringIsCutAtItsLastByte) {
  EvMemPacket p;
  LoadBytes(p, {0x04, 0x00, 'a', 'b', 'c', 'd', 'e'});
  const char* s = nullptr;
  ASSERT_TRUE(p.ReadString(&s));
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(p.GetBytePosition(), 6);
}

TEST(EvMemPacket, StdStringRoundTripAndFailedReadKeepsTheString) {
  EvMemPacket p;
  p.BeginWrite();
  std::string out = "hello";
  EvMemPacket::SerializeStdString(p, out);
  p.SerializeStdString(out);
  EXPECT_EQ(p.GetBytePosition(), 16);

  p.BeginRead();
  std::string in;
  EXPECT_EQ(&EvMemPacket::SerializeStdString(p, in), &p);
  EXPECT_EQ(in, "hello");
  in.clear();
  p.SerializeStdString(in);
  EXPECT_EQ(in, "hello");
  EXPECT_FALSE(p.IsError());

  EvMemPacket bad;
  LoadBytes(bad, {0x09, 0x00, 'x'});
  std::string kept = "kept";
  bad.SerializeStdString(kept);
  EXPECT_TRUE(bad.IsError());
  EXPECT_EQ(kept, "kept");
}

TEST(EvMemPacket, BlockRoundTrip) {
  const uint8_t data[5] = {9, 8, 7, 6, 5};
  EvMemPacket p;
  p.BeginWrite();
  EXPECT_TRUE(p.WriteBlock(data, 5));
  EXPECT_TRUE(p.WriteBlock(nullptr, 0));
  EXPECT_EQ(UsedBytes(p), (Bytes{0x05, 0x00, 9, 8, 7, 6, 5, 0x00, 0x00}));

  p.BeginRead();
  const void* got = nullptr;
  int n = -1;
  ASSERT_TRUE(p.ReadBlock(&got, &n));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(memcmp(got, data, 5), 0);
  EXPECT_EQ(got, p.GetByteBuffer() + 2);  // points into the packet
  ASSERT_TRUE(p.ReadBlock(&got, &n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(p.GetBytePosition(), 9);
}

TEST(EvMemPacket, OverlongBlockOrStringKeepsItsLengthAndFails) {
  EvMemPacket p(6, 8);
  p.BeginWrite();
  uint8_t data[5] = {};
  EXPECT_FALSE(p.WriteBlock(data, 5));
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(p.GetBytePosition(), 2);  // the length went out, the data did not
  EXPECT_FALSE(p.WriteString("abcd"));
  EXPECT_EQ(p.GetBytePosition(), 4);

  EvMemPacket q;
  q.BeginWrite();
  EXPECT_FALSE(q.WriteBlock(data, -1));
  EXPECT_FALSE(q.WriteBlock(data, 0x10000));
  EXPECT_EQ(q.GetBytePosition(), 0);
  EXPECT_TRUE(q.IsError());
}

// --- bad input: each read fails cleanly and raises the flag ---------------

enum class Op { U8, U32, U64, Bytes16, String, Block, StdString, SmallShort, Bits1, Bits32 };

struct BadReadCase {
  const char* name;
  Bytes bytes;
  int bitCount;  // bits loaded, all zero
  Op op;
  int positionAfter;  // how far the failed read got (a length it consumed)
};

class EvMemPacketBadRead : public ::testing::TestWithParam<BadReadCase> {};

TEST_P(EvMemPacketBadRead, FailsAndSetsTheErrorFlag) {
  const BadReadCase& c = GetParam();
  EvMemPacket p;
  uint8_t zeros[8] = {};
  ASSERT_TRUE(p.LoadRaw(c.bytes.data(), static_cast<int>(c.bytes.size()), zeros, c.bitCount));
  ASSERT_FALSE(p.IsError());

  // The destination is guarded by a canary on each side and must come back untouched.
  uint8_t guard[48];
  memset(guard, 0xCC, sizeof guard);
  uint8_t* dest = guard + 16;
  bool ok = true;
  switch (c.op) {
    case Op::U8: ok = p.ReadBytes(dest, 1); break;
    case Op::U32: ok = p.ReadBytes(dest, 4); break;
    case Op::U64: p.Serialize(dest, 8); ok = !p.IsError(); break;
    case Op::Bytes16: ok = p.ReadBytes(dest, 16); break;
    case Op::String: {
      const char* s = reinterpret_cast<const char*>(dest);
      ok = p.ReadString(&s);
      EXPECT_EQ(s, reinterpret_cast<const char*>(dest));
      break;
    }
    case Op::Block: {
      const void* b = dest;
      int n = 77;
      ok = p.ReadBlock(&b, &n);
      EXPECT_EQ(b, dest);
      EXPECT_EQ(n, 77);
      break;
    }
    case Op::StdString: {
      std::string s = "same";
      p.SerializeStdString(s);
      ok = !p.IsError();
      EXPECT_EQ(s, "same");
      break;
    }
    case Op::SmallShort: {
      int16_t v = 1234;
      ok = p.SerializeSmallShort(&v);
      EXPECT_EQ(v, 1234);
      break;
    }
    case Op::Bits1:
    case Op::Bits32: {
      uint32_t v = 0xDEADBEEF;
      ok = p.SerializeBits(&v, c.op == Op::Bits1 ? 1 : 32);
      if (c.bitCount == 0) {
        EXPECT_EQ(v, 0xDEADBEEFu);  // nothing readable: untouched
      }
      break;
    }
  }
  EXPECT_FALSE(ok);
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(p.GetBytePosition(), c.positionAfter);
  for (uint8_t g : guard) ASSERT_EQ(g, 0xCC);

  // The flag is sticky: a later read that fits still succeeds but keeps it.
  p.SetPositions(0, 0);
  uint8_t one;
  if (!c.bytes.empty()) {
    EXPECT_TRUE(p.ReadBytes(&one, 1));
  }
  EXPECT_TRUE(p.IsError());
  p.BeginRead();
  EXPECT_FALSE(p.IsError());
}

const BadReadCase kBadReads[] = {
    {"EmptyByte", {}, 0, Op::U8, 0},
    {"ShortU32", {1, 2, 3}, 0, Op::U32, 0},
    {"ShortU64", {1, 2, 3, 4, 5, 6, 7}, 0, Op::U64, 0},
    {"ShortRun", Bytes(15, 1), 0, Op::Bytes16, 0},
    {"StringNoLength", {}, 0, Op::String, 0},
    {"StringHalfLength", {0x05}, 0, Op::String, 0},
    {"StringZeroLength", {0x00, 0x00, 'a'}, 0, Op::String, 2},
    {"StringPastEnd", {0x05, 0x00, 'a', 'b', 'c', 'd'}, 0, Op::String, 2},
    {"StringHugeLength", {0xFF, 0xFF, 'a'}, 0, Op::String, 2},
    {"BlockHalfLength", {0x01}, 0, Op::Block, 0},
    {"BlockPastEnd", {0x03, 0x00, 1, 2}, 0, Op::Block, 2},
    {"BlockHugeLength", {0xFF, 0xFF, 0}, 0, Op::Block, 2},
    {"StdStringZeroLength", {0x00, 0x00}, 0, Op::StdString, 2},
    {"StdStringPastEnd", {0x10, 0x00, 'x'}, 0, Op::StdString, 2},
    {"SmallShortNoBits", {5}, 0, Op::SmallShort, 0},
    {"SmallShortNoByte", {}, 2, Op::SmallShort, 0},
    {"SmallShortNoSignBit", {5}, 1, Op::SmallShort, 0},
    {"BitsNone", {}, 0, Op::Bits1, 0},
    {"BitsShort", {}, 7, Op::Bits32, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, EvMemPacketBadRead, ::testing::ValuesIn(kBadReads),
                         [](const ::testing::TestParamInfo<BadReadCase>& i) { return i.param.name; });

TEST(EvMemPacket, SmallShortWideFlagWithoutU16Fails) {
  // Flag bit 1 (wide) is set, but only one byte follows.
  EvMemPacket p;
  uint8_t bits = 0x01;
  uint8_t byte = 0x05;
  ASSERT_TRUE(p.LoadRaw(&byte, 1, &bits, 1));
  int16_t v = 42;
  EXPECT_FALSE(p.SerializeSmallShort(&v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(p.IsError());
}

// --- bit part -------------------------------------------------------------

TEST(EvMemPacket, BitsPackLeastSignificantFirst) {
  EvMemPacket p;
  p.BeginWrite();
  uint32_t five = 5, one = 1;
  EXPECT_TRUE(p.SerializeBits(&five, 3));
  EXPECT_TRUE(p.SerializeBits(&one, 1));
  EXPECT_EQ(p.GetBitBuffer()[0], 0x0D);
  EXPECT_EQ(p.GetBitPosition(), 4);

  p.BeginRead();
  uint32_t a = 99, b = 99;
  EXPECT_TRUE(p.SerializeBits(&a, 3));
  EXPECT_TRUE(p.SerializeBits(&b, 1));
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 1u);
}

TEST(EvMemPacket, BitsOfEveryCountRoundTrip) {
  EvMemPacket p(16, 2040);
  p.BeginWrite();
  int total = 0;
  for (int count = 0; count <= 32; ++count) {
    uint32_t v = 0xA5C3F00Fu ^ (0x01010101u * count);  // high bits beyond count are dropped
    ASSERT_TRUE(p.SerializeBits(&v, count)) << count;
    total += count;
  }
  int32_t negative = -1;
  ASSERT_TRUE(p.SerializeBits(&negative, 32));
  total += 32;
  EXPECT_EQ(p.GetBitPosition(), total);
  EXPECT_FALSE(p.IsError());

  p.BeginRead();
  for (int count = 0; count <= 32; ++count) {
    uint32_t expect = 0xA5C3F00Fu ^ (0x01010101u * count);
    if (count < 32) expect &= (1u << count) - 1;
    uint32_t got = count == 0 ? 0 : 0xFFFFFFFFu;
    ASSERT_TRUE(p.SerializeBits(&got, count));
    EXPECT_EQ(got, expect) << count;
  }
  int32_t back = 0;
  ASSERT_TRUE(p.SerializeBits(&back, 32));
  EXPECT_EQ(back, -1);
  EXPECT_FALSE(p.IsError());
}

TEST(EvMemPacket, BitsAreOredIntoTheBitPart) {
  EvMemPacket p;
  p.BeginWrite();
  uint32_t ones = 0xFF, zeros = 0;
  p.SerializeBits(&ones, 8);
  p.SetPositions(0, 0);
  p.SerializeBits(&zeros, 8);
  EXPECT_EQ(p.GetBitBuffer()[0], 0xFF);
  p.BeginWrite();  // clears the bit part
  EXPECT_EQ(p.GetBitBuffer()[0], 0x00);
}

TEST(EvMemPacket, DefaultBitLimitIs256) {
  EvMemPacket p;
  p.BeginWrite();
  uint32_t one = 1;
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(p.SerializeBits(&one, 1)) << i;
  EXPECT_FALSE(p.IsError());
  EXPECT_FALSE(p.SerializeBits(&one, 1));
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(p.GetBitPosition(), 256);
}

TEST(EvMemPacket, TransferReachingTheBitLimitStopsThere) {
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(p.SetPositions(0, 250));
  uint32_t v = 0x1FF;  // nine ones
  EXPECT_FALSE(p.SerializeBits(&v, 9));
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(p.GetBitPosition(), 256);
  EXPECT_EQ(p.GetBitBuffer()[31], 0xFC);  // bits 250..255

  // Reading mirrors it: the bits that were there arrive, the flag is raised.
  p.BeginRead();
  ASSERT_TRUE(p.SetPositions(0, 250));
  uint32_t r = 0xFFFFFFFF;
  EXPECT_FALSE(p.SerializeBits(&r, 9));
  EXPECT_EQ(r, 0x3Fu);
  EXPECT_TRUE(p.IsError());
}

// Bits moved a byte at a time land and arrive exactly as one bit after the
// other would: every start, every count and every limit near them, over a
// bit part that already holds ones and zeros, the bits that fit moved and
// the rest refused with the flag.
TEST(EvMemPacket, BitTransfersAtEveryPositionAndLimitAreThoseOfOneBitAtATime) {
  const uint32_t values[] = {0xFFFFFFFFu, 0xA5C3F00Fu, 0x80000001u, 0u};
  for (int capacity : {40, 45, 64}) {
    for (int start = 0; start <= capacity; ++start) {
      for (int count = 0; count <= 32; ++count) {
        for (uint32_t value : values) {
          EvMemPacket p(0, capacity);
          p.BeginWrite();
          const int bytes = (capacity + 7) / 8;
          Bytes before(static_cast<size_t>(bytes));
          for (int i = 0; i < bytes; ++i) before[static_cast<size_t>(i)] = static_cast<uint8_t>(0x21 * (i + 3));
          memcpy(p.GetBitBuffer(), before.data(), before.size());
          // One bit after the other, as the packet has always moved them.
          Bytes want = before;
          int at = start, i = 0;
          for (; i < count && at < capacity; ++i, ++at)
            if (value & (1u << i)) want[static_cast<size_t>(at >> 3)] |= static_cast<uint8_t>(1u << (at & 7));
          ASSERT_TRUE(p.SetPositions(0, start));
          uint32_t v = value;
          EXPECT_EQ(p.SerializeBits(&v, count), i == count) << capacity << " " << start << " " << count;
          EXPECT_EQ(p.IsError(), i < count);
          EXPECT_EQ(p.GetBitPosition(), at);
          ASSERT_EQ(Bytes(p.GetBitBuffer(), p.GetBitBuffer() + bytes), want) << capacity << " " << start << " " << count;

          p.BeginRead();
          ASSERT_TRUE(p.SetPositions(0, start));
          uint32_t expect = 0;
          at = start;
          for (i = 0; i < count && at < capacity; ++i, ++at)
            if (want[static_cast<size_t>(at >> 3)] & (1u << (at & 7))) expect |= 1u << i;
          uint32_t got = 0x5A5A5A5Au;
          EXPECT_EQ(p.SerializeBits(&got, count), i == count);
          EXPECT_EQ(p.IsError(), i < count);
          EXPECT_EQ(p.GetBitPosition(), at);
          // Nothing at all to read leaves the value as it was.
          EXPECT_EQ(got, count == 0 || start >= capacity ? 0x5A5A5A5Au : expect)
              << capacity << " " << start << " " << count;
        }
      }
    }
  }
}

TEST(EvMemPacket, LargestBitPartHolds2040Bits) {
  EvMemPacket p(0, 2040);
  p.BeginWrite();
  uint32_t v = 0xFFFFFFFF;
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(p.SerializeBits(&v, 32));  // 2016 bits
  ASSERT_TRUE(p.SerializeBits(&v, 24));
  EXPECT_EQ(p.GetBitPosition(), 2040);
  EXPECT_FALSE(p.IsError());
  EXPECT_FALSE(p.SerializeBits(&v, 1));
  EXPECT_EQ(p.GetBitPosition(), 2040);
  EXPECT_EQ(p.GetBitBuffer()[254], 0xFF);
}

TEST(EvMemPacket, BrokenPreconditionsThrowTheirText) {
  EvMemPacket p;
  p.BeginWrite();
  uint32_t v = 0;
  EXPECT_THROW(p.SerializeBits(&v, 33), const char*);
  EXPECT_THROW(p.SerializeBits(&v, -1), const char*);
  EXPECT_EQ(p.GetBitPosition(), 0);
  EXPECT_THROW(p.LoadRaw(nullptr, 4, nullptr, 0), const char*);
  try {
    p.LoadRaw(nullptr, 0, nullptr, 8);
    ADD_FAILURE() << "nothing thrown";
  } catch (const char* text) {
    EXPECT_NE(std::string(text).find("Assert: bits || bitCount == 0"), std::string::npos) << text;
  }
}

// --- the mixed small-short form ----------------------------------------

struct SmallShortCase {
  int16_t value;
  int bits;
  int bytes;
};

class EvMemPacketSmallShort : public ::testing::TestWithParam<SmallShortCase> {};

TEST_P(EvMemPacketSmallShort, RoundTripsInTheExpectedSpace) {
  const SmallShortCase& c = GetParam();
  EvMemPacket p;
  p.BeginWrite();
  int16_t v = c.value;
  ASSERT_TRUE(p.SerializeSmallShort(&v));
  EXPECT_EQ(p.GetBitPosition(), c.bits);
  EXPECT_EQ(p.GetBytePosition(), c.bytes);
  p.BeginRead();
  int16_t back = 0x7777;
  ASSERT_TRUE(p.SerializeSmallShort(&back));
  EXPECT_EQ(back, c.value);
  EXPECT_EQ(p.GetBitPosition(), c.bits);
  EXPECT_EQ(p.GetBytePosition(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Values, EvMemPacketSmallShort,
                         ::testing::Values(SmallShortCase{0, 2, 1}, SmallShortCase{1, 2, 1},
                                           SmallShortCase{-1, 2, 1}, SmallShortCase{255, 2, 1},
                                           SmallShortCase{-255, 2, 1}, SmallShortCase{256, 1, 2},
                                           SmallShortCase{-256, 1, 2}, SmallShortCase{32767, 1, 2},
                                           SmallShortCase{-32768, 1, 2}));

TEST(EvMemPacket, SmallShortLayout) {
  EvMemPacket p;
  p.BeginWrite();
  int16_t a = -5, b = 7, c = 300;
  p.SerializeSmallShort(&a);  // bits 0,0  byte 05
  p.SerializeSmallShort(&b);  // bits 0,1  byte 07
  p.SerializeSmallShort(&c);  // bit 1     2C 01
  EXPECT_EQ(p.GetBitBuffer()[0], 0x18);
  EXPECT_EQ(UsedBytes(p), (Bytes{0x05, 0x07, 0x2C, 0x01}));
}

// --- saved form -----------------------------------------------------------

EvMemPacket ThreeBytesTenBits() {
  EvMemPacket p;
  p.BeginWrite();
  p.WriteByte(0x11);
  p.WriteByte(0x22);
  p.WriteByte(0x33);
  uint32_t bits = 0x2B5;  // 10 1011 0101
  p.SerializeBits(&bits, 10);
  return p;
}

TEST(EvMemPacket, SavedFormLayout) {
  EvMemPacket p = ThreeBytesTenBits();
  // A copy is positioned after its data, so it saves the same as the original.
  EXPECT_EQ(p.GetSaveSize(), 9);
  EXPECT_EQ(Saved(p), (Bytes{0x03, 0x00, 0x11, 0x22, 0x33, 0x0A, 0x00, 0xB5, 0x02}));
}

TEST(EvMemPacket, SaveRefusesASmallBufferAndChangesNothing) {
  EvMemPacket p = ThreeBytesTenBits();
  uint8_t out[9];
  memset(out, 0xEE, sizeof out);
  int size = 8;
  EXPECT_FALSE(p.SaveToBuffer(out, &size));
  EXPECT_EQ(size, 8);
  for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
  size = 100;
  uint8_t big[100];
  EXPECT_TRUE(p.SaveToBuffer(big, &size));
  EXPECT_EQ(size, 9);
}

TEST(EvMemPacket, SavedFormLoadsForReading) {
  Bytes saved = Saved(ThreeBytesTenBits());
  EvMemPacket q;
  q.BeginWrite();
  q.WriteByte(1);  // the load replaces this and clears the error flag
  RaiseError(q);
  ASSERT_TRUE(q.IsError());
  ASSERT_TRUE(q.LoadFromBuffer(saved.data(), 9));
  EXPECT_FALSE(q.IsError());
  EXPECT_EQ(q.GetMode(), EvMemPacket::MODE_READ);
  EXPECT_EQ(q.GetByteLimit(), 3);
  EXPECT_EQ(q.GetBitLimit(), 10);
  uint8_t b[3];
  uint32_t bits = 0;
  EXPECT_TRUE(q.ReadBytes(b, 3));
  EXPECT_TRUE(q.SerializeBits(&bits, 10));
  EXPECT_EQ(bits, 0x2B5u);
  EXPECT_EQ(b[2], 0x33);
  EXPECT_FALSE(q.ReadBytes(b, 1));
  EXPECT_EQ(Saved(q), saved);
}

TEST(EvMemPacket, EmptySavedFormIsFourBytes) {
  EvMemPacket p;
  p.BeginWrite();
  EXPECT_EQ(Saved(p), (Bytes{0, 0, 0, 0}));
  EvMemPacket q(Saved(p).data(), 4);
  EXPECT_FALSE(q.IsError());
  EXPECT_EQ(q.GetByteLimit(), 0);
}

// The forms are made when the case runs, not when the program starts: some
// are 64 KB, and every test process of this program would build and copy them.
struct BadSavedCase {
  const char* name;
  Bytes (*form)();  // the form as given; size is its size unless overridden
  int size;         // -1: the form's size
};

class EvMemPacketBadSaved : public ::testing::TestWithParam<BadSavedCase> {};

TEST_P(EvMemPacketBadSaved, IsRefusedAndLeavesThePacketAlone) {
  const BadSavedCase& c = GetParam();
  const Bytes form = c.form();
  int size = c.size == -1 ? static_cast<int>(form.size()) : c.size;
  // The buffer is exactly as long as the form, so a read past it is caught by
  // sanitizer builds.
  std::vector<uint8_t> heap(form);

  EvMemPacket p = ThreeBytesTenBits();
  p.BeginRead();
  uint8_t skip;
  p.ReadBytes(&skip, 1);
  RaiseError(p);  // raise the flag, to see it left as it is
  ASSERT_TRUE(p.IsError());
  Bytes before = Saved(p);

  EXPECT_FALSE(p.LoadFromBuffer(heap.empty() ? nullptr : heap.data(), size));
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(p.GetMode(), EvMemPacket::MODE_READ);
  EXPECT_EQ(p.GetBytePosition(), 1);
  EXPECT_EQ(p.GetByteCapacity(), 1024);
  EXPECT_EQ(p.GetBitCapacity(), 256);
  EXPECT_EQ(Saved(p), before);

  // Assigned, a refused form leaves nothing to read, even after a rewind.
  EvMemPacket q = ThreeBytesTenBits();
  q.BeginRead();
  q.AssignSaved(heap.empty() ? nullptr : heap.data(), size);
  EXPECT_TRUE(q.IsError());
  q.BeginRead();
  uint8_t b;
  uint32_t bit;
  EXPECT_FALSE(q.ReadBytes(&b, 1));
  EXPECT_FALSE(q.SerializeBits(&bit, 1));

  // And so does a packet constructed from it.
  EvMemPacket r(heap.empty() ? nullptr : heap.data(), size);
  EXPECT_TRUE(r.IsError());
  EXPECT_EQ(r.GetMode(), EvMemPacket::MODE_READ);
  r.BeginRead();
  EXPECT_FALSE(r.ReadBytes(&b, 1));
}

Bytes Form(int n, int b, int extra = 0) {
  Bytes f;
  f.push_back(n & 0xFF);
  f.push_back((n >> 8) & 0xFF);
  f.insert(f.end(), n, 0x42);
  f.push_back(b & 0xFF);
  f.push_back((b >> 8) & 0xFF);
  f.insert(f.end(), (b + 7) / 8 + extra, 0x01);
  return f;
}

Bytes Truncated(Bytes f, size_t drop) {
  f.resize(f.size() - drop);
  return f;
}

const BadSavedCase kBadSaved[] = {
    {"Null", [] { return Bytes{}; }, 0},
    {"OneByte", [] { return Bytes{0x00}; }, -1},
    {"ThreeBytes", [] { return Bytes{0x00, 0x00, 0x00}; }, -1},
    {"BytesClaimedPastEnd", [] { return Bytes{0x10, 0x00, 1, 2, 3, 4}; }, -1},
    {"BitCountCutOff", [] { return Bytes{0x02, 0x00, 1, 2, 0x08}; }, -1},
    {"BitsClaimedPastEnd", [] { return Bytes{0x00, 0x00, 0x40, 0x00, 0xFF}; }, -1},
    {"TrailingByte", [] { return Form(3, 10, 1); }, -1},
    {"MissingBitByte", [] { return Truncated(Form(3, 10), 1); }, -1},
    {"MissingDataByte", [] { return Truncated(Form(3, 0), 1); }, -1},
    {"SizeSmallerThanForm", [] { return Form(3, 10); }, 8},
    {"NegativeSize", [] { return Form(0, 0); }, -5},
    {"MoreBitsThanThePartHolds", [] { return Form(0, 2041); }, -1},
    {"AllBitsOfAU16", [] { return Form(2, 0xFFFF); }, -1},
    {"MoreBytesThanThePartHolds", [] { return Form(64001, 0); }, -1},
    {"MostBytesOfAU16", [] { return Form(0xFFFF, 8); }, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, EvMemPacketBadSaved, ::testing::ValuesIn(kBadSaved),
                         [](const ::testing::TestParamInfo<BadSavedCase>& i) { return i.param.name; });

TEST(EvMemPacket, OnlyTheExactSizeLoads) {
  Bytes saved = Saved(ThreeBytesTenBits());
  saved.resize(32, 0);
  for (int size = 0; size < 32; ++size) {
    EvMemPacket p;
    EXPECT_EQ(p.LoadFromBuffer(saved.data(), size), size == 9) << size;
  }
}

TEST(EvMemPacket, LargestSavedFormLoads) {
  EvMemPacket p(64000, 2040);
  p.BeginWrite();
  std::vector<uint8_t> data(64000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(p.WriteBytes(data.data(), 64000));
  uint32_t v = 0x12345678;
  for (int i = 0; i < 2040 / 8; ++i) ASSERT_TRUE(p.SerializeBits(&v, 8));
  Bytes saved = Saved(p);
  ASSERT_EQ(saved.size(), 4u + 64000 + 255);

  EvMemPacket q;  // default sized: the load grows it
  ASSERT_TRUE(q.LoadFromBuffer(saved.data(), static_cast<int>(saved.size())));
  EXPECT_EQ(q.GetByteCapacity(), 64000);
  EXPECT_EQ(q.GetBitCapacity(), 2040);
  EXPECT_EQ(UsedBytes(q), data);
  EXPECT_EQ(Saved(q), saved);
}

TEST(EvMemPacket, LoadRawRefusesOversizedPartsWithoutTouchingThePacket) {
  EvMemPacket p = ThreeBytesTenBits();
  std::vector<uint8_t> big(70000, 1);
  EXPECT_FALSE(p.LoadRaw(big.data(), 64001, big.data(), 8));
  EXPECT_FALSE(p.LoadRaw(big.data(), 5000, big.data(), 2041));
  EXPECT_FALSE(p.LoadRaw(big.data(), -1, big.data(), 0));
  EXPECT_EQ(p.GetByteCapacity(), 1024);
  EXPECT_EQ(Saved(p), (Bytes{0x03, 0x00, 0x11, 0x22, 0x33, 0x0A, 0x00, 0xB5, 0x02}));
}

TEST(EvMemPacket, LoadForReadTakesBytesAndBitsApart) {
  uint8_t bytes[2] = {0xAA, 0xBB};
  uint8_t bits[1] = {0x05};
  EvMemPacket p;
  ASSERT_TRUE(p.LoadForRead(bytes, 2, bits, 3));
  uint16_t v = 0;
  uint32_t b = 0;
  p.SerializeValue(v);
  p.SerializeBits(&b, 3);
  EXPECT_EQ(v, 0xBBAA);
  EXPECT_EQ(b, 5u);
  EXPECT_FALSE(p.IsError());
}

// --- copies ---------------------------------------------------------------

TEST(EvMemPacket, CopyTakesTheUsedPartsAndKeepsModeAndFlag) {
  EvMemPacket written = ThreeBytesTenBits();
  EvMemPacket src(written);  // positioned after the used parts, mode 0
  EXPECT_EQ(src.GetMode(), EvMemPacket::MODE_NONE);
  EXPECT_EQ(src.GetBytePosition(), 3);
  EXPECT_EQ(src.GetByteLimit(), 3);
  EXPECT_EQ(src.GetBitPosition(), 10);

  EvMemPacket dst;
  dst.BeginWrite();
  RaiseError(dst);
  ASSERT_TRUE(dst.IsError());
  ASSERT_TRUE(dst.CopyFrom(src));
  EXPECT_EQ(dst.GetMode(), EvMemPacket::MODE_WRITE);
  EXPECT_TRUE(dst.IsError());
  EXPECT_EQ(dst.GetBytePosition(), 3);
  EXPECT_EQ(dst.GetByteLimit(), 3);
  EXPECT_EQ(dst.GetBitPosition(), 10);
  EXPECT_EQ(dst.GetBitLimit(), 10);
  EXPECT_EQ(Saved(dst), Saved(src));

  EvMemPacket assigned;
  assigned = src;
  EXPECT_EQ(Saved(assigned), Saved(src));
  assigned = assigned;  // self-assignment keeps the data
  EXPECT_EQ(Saved(assigned), Saved(src));
}

TEST(EvMemPacket, CopyAllTakesFlagModeAndBytePosition) {
  Bytes saved = Saved(ThreeBytesTenBits());
  EvMemPacket src(saved.data(), static_cast<int>(saved.size()));
  uint8_t b;
  src.ReadBytes(&b, 1);
  RaiseError(src);
  ASSERT_TRUE(src.IsError());

  EvMemPacket dst;
  ASSERT_TRUE(dst.CopyAll(src));
  EXPECT_EQ(dst.GetMode(), EvMemPacket::MODE_READ);
  EXPECT_TRUE(dst.IsError());
  EXPECT_EQ(dst.GetBytePosition(), 1);
  EXPECT_EQ(dst.GetByteLimit(), 3);
  uint8_t two[2];
  ASSERT_TRUE(dst.ReadBytes(two, 2));
  EXPECT_EQ(two[0], 0x22);
  EXPECT_EQ(two[1], 0x33);
}

TEST(EvMemPacket, CopyBitsTouchesOnlyTheBitPart) {
  EvMemPacket src(8, 2040);
  src.BeginWrite();
  uint32_t v = 0xFFFFFFFF;
  for (int i = 0; i < 10; ++i) src.SerializeBits(&v, 30);  // 300 bits
  src.WriteByte(9);

  EvMemPacket dst;
  dst.BeginWrite();
  dst.WriteByte(1);
  dst.WriteByte(2);
  ASSERT_TRUE(dst.CopyBitsFrom(src));
  EXPECT_EQ(dst.GetBitCapacity(), 300);
  EXPECT_EQ(dst.GetBitLimit(), 300);
  EXPECT_EQ(dst.GetBitPosition(), 300);
  EXPECT_EQ(dst.GetBytePosition(), 2);
  EXPECT_EQ(dst.GetMode(), EvMemPacket::MODE_WRITE);
  EXPECT_EQ(memcmp(dst.GetBitBuffer(), src.GetBitBuffer(), 38), 0);

  src.BeginRead();
  uint32_t r;
  src.SerializeBits(&r, 7);
  RaiseError(src);
  EvMemPacket all;
  ASSERT_TRUE(all.CopyBitsAll(src));
  EXPECT_EQ(all.GetMode(), EvMemPacket::MODE_READ);
  EXPECT_TRUE(all.IsError());
  EXPECT_EQ(all.GetBitPosition(), 7);
  EXPECT_EQ(all.GetBytePosition(), 0);
}

TEST(EvMemPacket, CopyBitsIntoARoomyPartKeepsItsLimit) {
  EvMemPacket src;
  src.BeginWrite();
  uint32_t v = 0x2B5;  // 10 bits
  src.SerializeBits(&v, 10);

  // Room enough: the limit stays where it was and writing goes on after the copy.
  EvMemPacket dst;
  dst.BeginWrite();
  ASSERT_TRUE(dst.CopyBitsFrom(src));
  EXPECT_EQ(dst.GetBitCapacity(), 256);
  EXPECT_EQ(dst.GetBitLimit(), 256);
  EXPECT_EQ(dst.GetBitPosition(), 10);
  uint32_t more = 0x3;
  EXPECT_TRUE(dst.SerializeBits(&more, 2));
  EXPECT_FALSE(dst.IsError());
  EXPECT_EQ(dst.GetBitBuffer()[0], 0xB5);
  EXPECT_EQ(dst.GetBitBuffer()[1], 0x0E);  // bits 8-9 copied, 10-11 added

  // A limit below the copied bits is raised to them, so none is hidden.
  EvMemPacket low;
  uint8_t one = 0x01;
  ASSERT_TRUE(low.LoadRaw(nullptr, 0, &one, 3));
  ASSERT_EQ(low.GetBitLimit(), 3);
  ASSERT_TRUE(low.CopyBitsFrom(src));
  EXPECT_EQ(low.GetBitLimit(), 10);
  EXPECT_EQ(low.GetBitPosition(), 10);
  EXPECT_EQ(Saved(low), (Bytes{0x00, 0x00, 0x0A, 0x00, 0xB5, 0x02}));
}

TEST(EvMemPacket, AppendRemainingTakesTheUnreadRest) {
  EvMemPacket src;
  src.BeginWrite();
  src.WriteByte(1);
  src.WriteByte(2);
  src.WriteByte(3);
  uint32_t bits = 0x1ABCD;  // 17 bits
  src.SerializeBits(&bits, 17);

  EvMemPacket dst;
  dst.BeginWrite();
  EXPECT_FALSE(dst.AppendRemaining(src));  // not being read

  Bytes saved = Saved(src);
  EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  uint8_t first;
  uint32_t firstBits;
  in.ReadBytes(&first, 1);
  in.SerializeBits(&firstBits, 3);
  dst.WriteByte(0xEE);
  ASSERT_TRUE(dst.AppendRemaining(in));
  EXPECT_FALSE(dst.IsError());
  EXPECT_EQ(UsedBytes(dst), (Bytes{0xEE, 2, 3}));
  EXPECT_EQ(dst.GetBitPosition(), 14);
  dst.BeginRead();
  uint32_t back = 0;
  dst.SerializeBits(&back, 14);
  EXPECT_EQ(back, 0x1ABCDu >> 3);
}

TEST(EvMemPacket, AppendThatDoesNotFitCopiesNoByte) {
  uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  uint8_t bitByte = 0x03;
  EvMemPacket in;
  in.LoadRaw(data, 10, &bitByte, 2);
  EvMemPacket dst(4, 8);
  dst.BeginWrite();
  dst.WriteByte(0x77);
  EXPECT_TRUE(dst.AppendRemaining(in));
  EXPECT_TRUE(dst.IsError());
  EXPECT_EQ(dst.GetBytePosition(), 1);
  EXPECT_EQ(dst.GetBitPosition(), 2);  // the bits still went over
  EXPECT_EQ(dst.GetBitBuffer()[0], 0x03);
}

// --- positions ------------------------------------------------------------

TEST(EvMemPacket, PositionsAreReadAndSetWithinTheLimits) {
  EvMemPacket p;
  LoadBytes(p, {1, 2, 3, 4});
  uint8_t b[2];
  p.ReadBytes(b, 2);
  int bytePos = -1, bitPos = -1;
  p.GetPositions(&bytePos, &bitPos);
  EXPECT_EQ(bytePos, 2);
  EXPECT_EQ(bitPos, 0);
  EXPECT_TRUE(p.SetPositions(4, 0));
  EXPECT_FALSE(p.IsError());

  const int bad[][2] = {{5, 0}, {-1, 0}, {0, 1}, {0, -1}, {1 << 30, 0}};
  for (const auto& pos : bad) {
    EvMemPacket q;
    LoadBytes(q, {1, 2, 3, 4});
    EXPECT_FALSE(q.SetPositions(pos[0], pos[1]));
    EXPECT_TRUE(q.IsError());
    q.GetPositions(&bytePos, &bitPos);
    EXPECT_EQ(bytePos, 0);
    EXPECT_EQ(bitPos, 0);
  }
}

TEST(EvMemPacket, HugeCountsNeverWrapTheLimitTest) {
  EvMemPacket p;
  LoadBytes(p, {1, 2, 3, 4});
  uint8_t b[2];
  p.ReadBytes(b, 2);
  // Counts the compiler cannot see, as from a caller that computed them.
  volatile int huge = 0x7FFFFFFF;
  volatile int negative = -1;
  EXPECT_FALSE(p.ReadBytes(b, huge));
  EXPECT_FALSE(p.ReadBytes(b, negative));
  EXPECT_FALSE(p.WriteBytes(b, huge));
  EXPECT_FALSE(p.WriteBytes(b, negative));
  EXPECT_EQ(p.GetBytePosition(), 2);
}

// --- records --------------------------------------------------------------

// Six fields of 1, 2, 4, 8, 4 and 8 bytes: 27 bytes.
struct Fields {
  uint8_t a;
  int16_t b;
  uint32_t c;
  int64_t d;
  float e;
  double f;
};

const Fields kWritten = {0xA5, -12345, 0xDEADBEEFu, -0x0102030405060708LL, 2.75f, -1.0 / 3.0};
const Fields kUntouched = {0x11, 0x2222, 0x33333333u, 0x4444444444444444LL, 5.5f, 6.25};
constexpr int kRecordSize = 1 + 2 + 4 + 8 + 4 + 8;

void AsRecord(EvMemPacket& p, Fields& r) { p.SerializeRecord(r.a, r.b, r.c, r.d, r.e, r.f); }

void FieldByField(EvMemPacket& p, Fields& r) {
  p.SerializeValue(r.a);
  p.SerializeValue(r.b);
  p.SerializeValue(r.c);
  p.SerializeValue(r.d);
  p.SerializeValue(r.e);
  p.SerializeValue(r.f);
}

bool SameFields(const Fields& x, const Fields& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && memcmp(&x.e, &y.e, 4) == 0 &&
         memcmp(&x.f, &y.f, 8) == 0;
}

struct RecordCase {
  int room;          // bytes left for the record
  int moved;         // bytes the fields that fit take
  bool error;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.room << " bytes of room"; }

// The fields that fit are the leading ones up to the first that does not,
// then any later one small enough for what is left: 1+2+4 = 7, then the
// float after the failing 8-byte field when 4 bytes remain.
const RecordCase kRecordCases[] = {
    {kRecordSize, kRecordSize, false},
    {kRecordSize + 5, kRecordSize, false},
    {kRecordSize - 1, 1 + 2 + 4 + 8 + 4, true},
    {11, 1 + 2 + 4 + 4, true},
    {3, 1 + 2, true},
    {0, 0, true},
};

class EvMemPacketRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(EvMemPacketRecord, WritesExactlyWhatFieldByFieldWrites) {
  const RecordCase& c = GetParam();
  EvMemPacket record(c.room, 0), fields(c.room, 0);
  record.BeginWrite();
  fields.BeginWrite();
  Fields r = kWritten, f = kWritten;
  AsRecord(record, r);
  FieldByField(fields, f);
  EXPECT_EQ(record.IsError(), c.error);
  EXPECT_EQ(fields.IsError(), c.error);
  EXPECT_EQ(record.GetBytePosition(), c.moved);
  EXPECT_EQ(UsedBytes(record), UsedBytes(fields));
  if (!c.error) {
    // The wire form is the fields' memory form, one after the other.
    Bytes expected;
    auto put = [&expected](const void* p, size_t n) {
      const uint8_t* b = static_cast<const uint8_t*>(p);
      expected.insert(expected.end(), b, b + n);
    };
    put(&kWritten.a, 1);
    put(&kWritten.b, 2);
    put(&kWritten.c, 4);
    put(&kWritten.d, 8);
    put(&kWritten.e, 4);
    put(&kWritten.f, 8);
    EXPECT_EQ(UsedBytes(record), expected);
  }
}

TEST_P(EvMemPacketRecord, ReadsExactlyWhatFieldByFieldReads) {
  const RecordCase& c = GetParam();
  EvMemPacket source(kRecordSize + 8, 0);
  source.BeginWrite();
  Fields w = kWritten;
  AsRecord(source, w);
  Bytes wire = UsedBytes(source);
  wire.resize(static_cast<size_t>(c.room), 0x5A);

  EvMemPacket record, fields;
  LoadBytes(record, wire);
  LoadBytes(fields, wire);
  Fields r = kUntouched, f = kUntouched;
  AsRecord(record, r);
  FieldByField(fields, f);
  EXPECT_EQ(record.IsError(), c.error);
  EXPECT_EQ(record.GetBytePosition(), c.moved);
  EXPECT_EQ(record.GetBytePosition(), fields.GetBytePosition());
  EXPECT_TRUE(SameFields(r, f));
  // A field that did not fit keeps what it held.
  if (c.room == 3) {
    EXPECT_EQ(r.a, kWritten.a);
    EXPECT_EQ(r.b, kWritten.b);
    EXPECT_EQ(r.c, kUntouched.c);
    EXPECT_EQ(r.d, kUntouched.d);
    EXPECT_EQ(r.f, kUntouched.f);
  }
  if (!c.error) {
    EXPECT_TRUE(SameFields(r, kWritten));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EvMemPacketRecord, ::testing::ValuesIn(kRecordCases));

TEST(EvMemPacket, RecordLeavesAnEarlierErrorRaised) {
  EvMemPacket p;
  p.BeginWrite();
  RaiseError(p);
  Fields r = kWritten;
  AsRecord(p, r);
  EXPECT_TRUE(p.IsError());
  // The record itself fits and is written.
  EXPECT_EQ(p.GetBytePosition(), kRecordSize);
  p.BeginRead();
  Fields back = kUntouched;
  AsRecord(p, back);
  EXPECT_FALSE(p.IsError());
  EXPECT_TRUE(SameFields(back, kWritten));
}

TEST(EvMemPacket, RecordsFollowEachOtherToTheLimit) {
  // Three records in a packet with room for two and a half.
  EvMemPacket p(kRecordSize * 2 + kRecordSize / 2, 0);
  p.BeginWrite();
  Fields r = kWritten;
  AsRecord(p, r);
  AsRecord(p, r);
  EXPECT_FALSE(p.IsError());
  EXPECT_EQ(p.GetBytePosition(), 2 * kRecordSize);
  AsRecord(p, r);
  EXPECT_TRUE(p.IsError());
  // 13 bytes left: the 1-, 2- and 4-byte fields, then the float.
  EXPECT_EQ(p.GetBytePosition(), 2 * kRecordSize + 1 + 2 + 4 + 4);
}

}  // namespace

TEST(EvMemPacket, SkippingBytesStaysWithinTheLimitAndAStepPastItIsRefused) {
  EvMemPacket p(8, 8);
  p.BeginWrite();
  EXPECT_TRUE(p.SkipBytes(3));
  EXPECT_EQ(p.GetBytePosition(), 3);
  EXPECT_TRUE(p.SkipBytes(5));
  EXPECT_EQ(p.GetBytePosition(), 8);
  EXPECT_FALSE(p.IsError());
  struct Case {
    const char* what;
    int n;
  } cases[] = {{"one past the end", 1}, {"a negative step", -1}, {"a huge step", 0x7fffffff}};
  for (const Case& c : cases) {
    p.BeginWrite();
    ASSERT_TRUE(p.SkipBytes(4));
    if (c.n > 0) {
      ASSERT_TRUE(p.SkipBytes(4));
    }
    const int at = p.GetBytePosition();
    EXPECT_FALSE(p.SkipBytes(c.n)) << c.what;
    EXPECT_TRUE(p.IsError()) << c.what;
    EXPECT_EQ(p.GetBytePosition(), at) << c.what;
  }
}

namespace {

// The saved form of a packet holding a u32, a string, a block and 11 bits.
Bytes SavedSample() {
  EvMemPacket p(64, 64);
  p.BeginWrite();
  uint32_t word = 0xA1B2C3D4u;
  p.SerializeValue(word);
  EXPECT_TRUE(p.WriteString("hello"));
  const uint8_t block[3] = {7, 8, 9};
  EXPECT_TRUE(p.WriteBlock(block, 3));
  uint32_t bits = 0x5A5;
  EXPECT_TRUE(p.SerializeBits(&bits, 11));
  EXPECT_FALSE(p.IsError());
  return Saved(p);
}

// Saved bytes on a page of their own mapped read-only, so any store into
// them through a view ends the test with a fault instead of passing unseen.
class ReadOnlyPage {
 public:
  explicit ReadOnlyPage(const Bytes& bytes) {
    m_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_page = static_cast<uint8_t*>(mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(m_page, MAP_FAILED);
    // At the page's end: a read past the saved form faults as well.
    m_data = m_page + m_size - bytes.size();
    memcpy(m_data, bytes.data(), bytes.size());
    EXPECT_EQ(mprotect(m_page, m_size, PROT_READ), 0);
  }
  ~ReadOnlyPage() { munmap(m_page, m_size); }
  const uint8_t* data() const { return m_data; }

 private:
  size_t m_size = 0;
  uint8_t* m_page = nullptr;
  uint8_t* m_data = nullptr;
};

}  // namespace

TEST(EvMemPacketView, ReadsTheSavedFormInPlaceAsALoadedPacketReadsIt) {
  const Bytes saved = SavedSample();
  ReadOnlyPage page(saved);
  EvMemPacket loaded(saved.data(), static_cast<int>(saved.size()));
  EvMemPacket view(EvMemPacket::VIEW, page.data(), static_cast<int>(saved.size()));
  EXPECT_TRUE(view.IsView());
  EXPECT_FALSE(loaded.IsView());
  EXPECT_EQ(view.GetMode(), EvMemPacket::MODE_READ);
  EXPECT_EQ(view.GetByteBuffer(), page.data() + 2) << "read where it lies, not copied";
  for (EvMemPacket* p : {&loaded, &view}) {
    SCOPED_TRACE(p->IsView() ? "view" : "loaded");
    EXPECT_EQ(p->GetByteLimit(), loaded.GetByteLimit());
    EXPECT_EQ(p->GetBitLimit(), 11);
    uint32_t word = 0;
    p->SerializeValue(word);
    EXPECT_EQ(word, 0xA1B2C3D4u);
    const char* text = nullptr;
    ASSERT_TRUE(p->ReadString(&text));
    EXPECT_STREQ(text, "hello");
    const void* block = nullptr;
    int n = 0;
    ASSERT_TRUE(p->ReadBlock(&block, &n));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(static_cast<const uint8_t*>(block)[2], 9);
    uint32_t bits = 0;
    EXPECT_TRUE(p->SerializeBits(&bits, 11));
    EXPECT_EQ(bits, 0x5A5u);
    EXPECT_FALSE(p->IsError());
    // The ends hold as in any read packet.
    uint8_t more = 0;
    EXPECT_FALSE(p->ReadBytes(&more, 1));
    EXPECT_FALSE(p->SerializeBits(&bits, 1));
    EXPECT_TRUE(p->IsError());
    p->BeginRead();
    EXPECT_FALSE(p->IsError());
    EXPECT_FALSE(p->SetPositions(p->GetByteLimit() + 1, 0));
    EXPECT_TRUE(p->SetPositions(p->GetByteLimit(), 11));
  }
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), page.data()));
}

TEST(EvMemPacketView, AFormThatDoesNotLoadLeavesAnEmptyViewWithTheError) {
  const Bytes saved = SavedSample();
  struct Case {
    const char* what;
    const void* data;
    int size;
  } cases[] = {{"no bytes", nullptr, 0},
               {"too short for the counts", saved.data(), 3},
               {"one byte short", saved.data(), static_cast<int>(saved.size()) - 1},
               {"one byte over", saved.data(), static_cast<int>(saved.size()) + 1}};
  Bytes longer = saved;
  longer.push_back(0);
  cases[3].data = longer.data();
  for (const Case& c : cases) {
    EvMemPacket view(EvMemPacket::VIEW, c.data, c.size);
    EXPECT_TRUE(view.IsError()) << c.what;
    EXPECT_EQ(view.GetByteLimit(), 0) << c.what;
    EXPECT_EQ(view.GetBitLimit(), 0) << c.what;
    uint8_t b = 0;
    EXPECT_FALSE(view.ReadBytes(&b, 1)) << c.what;
    // A loaded packet refuses the same forms.
    EvMemPacket loaded;
    EXPECT_FALSE(loaded.LoadFromBuffer(c.data, c.size)) << c.what;
  }
}

TEST(EvMemPacketView, EveryWayOfStoringIntoAViewIsRefusedAndTheBytesStayAsTheyWere) {
  const Bytes saved = SavedSample();
  ReadOnlyPage page(saved);
  const int size = static_cast<int>(saved.size());
  EvMemPacket source(16, 16);
  source.BeginWrite();
  source.WriteByte(1);
  struct Case {
    const char* what;
    bool (*store)(EvMemPacket& view, EvMemPacket& source);
  } cases[] = {
      {"WriteBytes while reading", [](EvMemPacket& v, EvMemPacket&) { return v.WriteBytes("ab", 2); }},
      {"WriteByte after BeginWrite",
       [](EvMemPacket& v, EvMemPacket&) {
         v.BeginWrite();
         return v.WriteByte(3);
       }},
      {"WriteU16", [](EvMemPacket& v, EvMemPacket&) { return v.WriteU16(9); }},
      {"WriteString", [](EvMemPacket& v, EvMemPacket&) { return v.WriteString("x"); }},
      {"WriteBlock", [](EvMemPacket& v, EvMemPacket&) { return v.WriteBlock("x", 1); }},
      {"a record after BeginWrite",
       [](EvMemPacket& v, EvMemPacket&) {
         v.BeginWrite();
         uint32_t a = 1;
         uint16_t b = 2;
         v.SerializeRecord(a, b);
         return !v.IsError();
       }},
      {"bits after BeginWrite",
       [](EvMemPacket& v, EvMemPacket&) {
         v.BeginWrite();
         uint32_t bits = 0x7FF;
         return v.SerializeBits(&bits, 11);
       }},
      {"a small short after BeginWrite",
       [](EvMemPacket& v, EvMemPacket&) {
         v.BeginWrite();
         int16_t s = 5;
         return v.SerializeSmallShort(&s);
       }},
      {"Reserve", [](EvMemPacket& v, EvMemPacket&) { return v.Reserve(4, 4); }},
      {"CopyFrom", [](EvMemPacket& v, EvMemPacket& s) { return v.CopyFrom(s); }},
      {"CopyBitsFrom", [](EvMemPacket& v, EvMemPacket& s) { return v.CopyBitsFrom(s); }},
      {"LoadRaw", [](EvMemPacket& v, EvMemPacket&) { return v.LoadRaw("ab", 2, nullptr, 0); }},
      {"AppendRemaining",
       [](EvMemPacket& v, EvMemPacket& s) {
         s.BeginRead();
         return v.AppendRemaining(s);
       }},
  };
  for (const Case& c : cases) {
    EvMemPacket view(EvMemPacket::VIEW, page.data(), size);
    EXPECT_FALSE(c.store(view, source)) << c.what;
    EXPECT_TRUE(view.IsView()) << c.what;
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), page.data())) << c.what;
    // What it shows reads back whole after the refusal.
    view.BeginRead();
    uint32_t word = 0;
    view.SerializeValue(word);
    EXPECT_EQ(word, 0xA1B2C3D4u) << c.what;
  }
  // The packet refused only the stores: it saves and copies out as any other.
  EvMemPacket view(EvMemPacket::VIEW, page.data(), size);
  EXPECT_EQ(Saved(view), saved);
  EvMemPacket copy(view);
  EXPECT_FALSE(copy.IsView());
  EXPECT_NE(copy.GetByteBuffer(), view.GetByteBuffer());
  copy.BeginWrite();
  ASSERT_TRUE(copy.WriteByte(0x55)) << "a copy owns its bytes";
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), page.data()));
}

TEST(EvMemPacketView, AStringSentWithoutItsNulIsEndedInACopyOfTheBytes) {
  EvMemPacket p(16, 8);
  p.BeginWrite();
  ASSERT_TRUE(p.WriteString("abc"));
  Bytes saved = Saved(p);
  saved[2 + 2 + 3] = 'd';  // the NUL replaced
  ReadOnlyPage page(saved);
  EvMemPacket loaded(saved.data(), static_cast<int>(saved.size()));
  EvMemPacket view(EvMemPacket::VIEW, page.data(), static_cast<int>(saved.size()));
  const char* fromLoaded = nullptr;
  const char* fromView = nullptr;
  ASSERT_TRUE(loaded.ReadString(&fromLoaded));
  ASSERT_TRUE(view.ReadString(&fromView));
  EXPECT_STREQ(fromView, fromLoaded);
  EXPECT_STREQ(fromView, "abc");
  EXPECT_FALSE(view.IsView()) << "it holds its own copy now";
  EXPECT_EQ(view.GetBytePosition(), loaded.GetBytePosition());
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), page.data()));
}

namespace {

// Room for a saved form at the end of a page followed by one that may not be
// touched: a store past the room faults instead of passing unseen.
class GuardedRoom {
 public:
  explicit GuardedRoom(size_t room) {
    m_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_size = (room + m_page - 1) / m_page * m_page + m_page;
    m_base = static_cast<uint8_t*>(mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(m_base, MAP_FAILED);
    EXPECT_EQ(mprotect(m_base + m_size - m_page, m_page, PROT_NONE), 0);
    m_data = m_base + m_size - m_page - room;
    memset(m_base, 0xEE, m_size - m_page);
  }
  ~GuardedRoom() { munmap(m_base, m_size); }
  uint8_t* data() const { return m_data; }
  // The bytes just before the room, left alone by every write.
  bool LeadUntouched() const {
    return std::all_of(m_base, m_data, [](uint8_t b) { return b == 0xEE; });
  }

 private:
  size_t m_page = 0, m_size = 0;
  uint8_t* m_base = nullptr;
  uint8_t* m_data = nullptr;
};

// The same record into any packet: a byte run, a record, a string, a block
// and bits, so both parts are used.
void WriteSampleRecord(EvMemPacket& p, int runBytes, int bitCount) {
  std::vector<uint8_t> run(static_cast<size_t>(runBytes));
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i * 7 + 1);
  uint16_t a = 0x1234;
  uint32_t b = 0xCAFEF00Du;
  p.SerializeRecord(a, b);
  p.WriteString("saved");
  p.WriteBlock(run.data(), runBytes);
  for (int i = 0; i < bitCount; ++i) {
    uint32_t bit = (i * 5 + 3) % 3 == 0 ? 1u : 0u;
    p.SerializeBits(&bit, 1);
  }
}

}  // namespace

TEST(EvMemPacketIntoSaved, WritesTheFormSaveToBufferWritesWhereItIsToStay) {
  struct Case {
    const char* what;
    int runBytes, bits;
  } cases[] = {
      {"a few bytes, no bits", 3, 0},
      {"bytes and a few bits", 40, 13},
      {"bits on a byte's end", 100, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EvMemPacket plain(4096, 256);
    plain.BeginWrite();
    WriteSampleRecord(plain, c.runBytes, c.bits);
    ASSERT_FALSE(plain.IsError());
    const Bytes want = Saved(plain);
    // Room for exactly this form: the written bytes and bits fill it.
    const int bitRoom = c.bits;
    const int room = static_cast<int>(want.size()) - ((c.bits + 7) / 8) + (bitRoom + 7) / 8;
    GuardedRoom memory(static_cast<size_t>(room));
    EvMemPacket into(EvMemPacket::INTO_SAVED, memory.data(), room, bitRoom);
    EXPECT_EQ(into.GetByteBuffer(), memory.data() + 2) << "the bytes go where the form keeps them";
    EXPECT_EQ(into.GetByteCapacity(), room - 4 - (bitRoom + 7) / 8);
    EXPECT_EQ(into.GetBitCapacity(), bitRoom);
    into.BeginWrite();
    WriteSampleRecord(into, c.runBytes, c.bits);
    ASSERT_FALSE(into.IsError());
    const int size = into.FinishSaved();
    ASSERT_EQ(size, static_cast<int>(want.size()));
    EXPECT_EQ(Bytes(memory.data(), memory.data() + size), want);
    EXPECT_TRUE(memory.LeadUntouched());
    // It reads back as a saved form.
    EvMemPacket back(memory.data(), size);
    EXPECT_FALSE(back.IsError());
    EXPECT_EQ(Saved(back), want);
  }
}

TEST(EvMemPacketIntoSaved, ItsRoomNeverGrowsAndAWriteThatDoesNotFitIsRefused) {
  GuardedRoom memory(64);
  EvMemPacket into(EvMemPacket::INTO_SAVED, memory.data(), 64, 16);
  ASSERT_EQ(into.GetByteCapacity(), 64 - 4 - 2);
  struct Case {
    const char* what;
    bool (*act)(EvMemPacket&);
  } cases[] = {
      {"bytes past the room", [](EvMemPacket& p) {
         uint8_t run[59] = {};
         return p.WriteBytes(run, sizeof run);
       }},
      {"bits past the room", [](EvMemPacket& p) {
         uint32_t bits = 0x1FFFF;
         return p.SerializeBits(&bits, 17);
       }},
      {"a larger byte part", [](EvMemPacket& p) { return p.Reserve(59, 16); }},
      {"a larger bit part", [](EvMemPacket& p) { return p.Reserve(8, 17); }},
      {"more bits copied in than it holds", [](EvMemPacket& p) {
         EvMemPacket other(16, 64);
         other.BeginWrite();
         uint32_t bits = 0xFFFFFFFFu;
         other.SerializeBits(&bits, 32);
         return p.CopyBitsFrom(other);
       }},
      {"a load larger than the room", [](EvMemPacket& p) {
         uint8_t bytes[59] = {};
         return p.LoadRaw(bytes, sizeof bytes, nullptr, 0);
       }},
  };
  for (const Case& c : cases) {
    into.BeginWrite();
    EXPECT_FALSE(c.act(into)) << c.what;
    EXPECT_EQ(into.GetByteCapacity(), 58) << c.what;
    EXPECT_EQ(into.GetBitCapacity(), 16) << c.what;
    EXPECT_EQ(into.GetByteBuffer(), memory.data() + 2) << c.what;
  }
  // What fits still goes in, and a smaller reserve is kept as it was.
  into.BeginWrite();
  EXPECT_TRUE(into.Reserve(10, 8));
  uint8_t run[58];
  memset(run, 0x5C, sizeof run);
  EXPECT_TRUE(into.WriteBytes(run, sizeof run));
  uint32_t bits = 0xFFFF;
  EXPECT_TRUE(into.SerializeBits(&bits, 16));
  ASSERT_EQ(into.FinishSaved(), 64);
  EvMemPacket back(memory.data(), 64);
  EXPECT_FALSE(back.IsError());
  EXPECT_EQ(back.GetByteLimit(), 58);
  EXPECT_EQ(back.GetBitLimit(), 16);
  EXPECT_TRUE(memory.LeadUntouched());
}

TEST(EvMemPacketIntoSaved, RoomThatCannotHoldAFormGivesAPacketWithNone) {
  uint8_t memory[64];
  struct Case {
    const char* what;
    void* saved;
    int size, bits;
  } cases[] = {
      {"no memory", nullptr, 64, 8},
      {"too small for the counts", memory, 3, 0},
      {"too small for the bits", memory, 6, 32},
      {"negative bits", memory, 64, -1},
      {"more bits than a packet holds", memory, 64, EvMemPacket::MAX_BITS + 1},
  };
  for (const Case& c : cases) {
    memset(memory, 0xAB, sizeof memory);
    EvMemPacket into(EvMemPacket::INTO_SAVED, c.saved, c.size, c.bits);
    EXPECT_EQ(into.GetByteCapacity(), 0) << c.what;
    EXPECT_EQ(into.GetBitCapacity(), 0) << c.what;
    into.BeginWrite();
    EXPECT_FALSE(into.WriteByte(1)) << c.what;
    EXPECT_EQ(into.FinishSaved(), 0) << c.what;
    EXPECT_TRUE(std::all_of(memory, memory + sizeof memory, [](uint8_t b) { return b == 0xAB; })) << c.what;
  }
  // A packet of its own has no form to finish.
  EvMemPacket own(16, 8);
  own.BeginWrite();
  own.WriteByte(3);
  EXPECT_EQ(own.FinishSaved(), 0);
  // Room for the counts alone holds an empty form, and the byte part of a
  // room over the largest byte count stops there.
  EvMemPacket empty(EvMemPacket::INTO_SAVED, memory, 4, 0);
  empty.BeginWrite();
  ASSERT_EQ(empty.FinishSaved(), 4);
  EXPECT_EQ(Bytes(memory, memory + 4), Bytes({0, 0, 0, 0}));
  std::vector<uint8_t> large(EvMemPacket::MAX_BYTES + 100);
  EvMemPacket wide(EvMemPacket::INTO_SAVED, large.data(), static_cast<int>(large.size()), 8);
  EXPECT_EQ(wide.GetByteCapacity(), EvMemPacket::MAX_BYTES);
}
