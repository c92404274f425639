#include "shared/misc/gs_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "base/data/ev_dict.h"
#include "shared/misc/bin_blob.h"
#include "shared/shared_test_support.h"

namespace {

// ---- scale byte --------------------------------------------------------------------

struct ScaleCase {
  const char* name;
  float factor;
  int code;
};

class ScaleByteTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleByteTest, EncodesByTheLinearRuleOnEachSideOfOne) {
  EXPECT_EQ(EncodeScaleByte(GetParam().factor), GetParam().code);
}

// Codes worked by hand: 2.0 -> 128 + trunc(1/9*127) = 128 + 14; 0.5 -> 128 -
// trunc(0.5/0.9*127) = 128 - 70; 5.5 -> 128 + trunc(4.5/9*127) = 128 + 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleByteTest,
    ::testing::Values(ScaleCase{"One", 1.0f, 128}, ScaleCase{"Ten", 10.0f, 255},
                      ScaleCase{"AboveTen", 40.0f, 255}, ScaleCase{"PointOne", 0.1f, 1},
                      ScaleCase{"BelowPointOne", 0.01f, 1}, ScaleCase{"Negative", -3.0f, 1},
                      ScaleCase{"Two", 2.0f, 142}, ScaleCase{"Half", 0.5f, 58},
                      ScaleCase{"FiveAndAHalf", 5.5f, 191}),
    [](const ::testing::TestParamInfo<ScaleCase>& i) { return std::string(i.param.name); });

TEST(ScaleByte, DecodesPointOneOneAndTen) {
  EXPECT_EQ(DecodeScaleByte(128), 1.0f);
  EXPECT_EQ(DecodeScaleByte(255), 10.0f);
  EXPECT_EQ(DecodeScaleByte(1), static_cast<float>(1.0 - kScaleLowSpan));
  EXPECT_FLOAT_EQ(DecodeScaleByte(1), 0.1f);
  EXPECT_FLOAT_EQ(DecodeScaleByte(142), static_cast<float>(14 * 9.0 / 127 + 1));
  EXPECT_NEAR(DecodeScaleByte(142), 1.992, 0.001);
  EXPECT_EQ(DecodeScaleByte(EncodeScaleByte(1.0f)), 1.0f);
}

TEST(ScaleByte, EveryCodeDecodesNearTheFactorThatMadeIt) {
  for (int code = 1; code <= 255; ++code) {
    const float factor = DecodeScaleByte(static_cast<uint8_t>(code));
    EXPECT_GE(factor, 0.0999f);
    EXPECT_LE(factor, 10.0f);
    const int again = EncodeScaleByte(factor);
    EXPECT_LE(std::abs(again - code), 1) << code;
  }
}

// ---- probability -------------------------------------------------------------------

class ProbTest : public gstest::SharedTest {};

// The draws come from the C library's generator, the one the program seeds
// with the time at start; the engine's own generator plays no part.
TEST_F(ProbTest, ComparesTheProbabilityWithTwoDrawsModuloAMillion) {
  for (uint32_t seed = 1; seed < 300; ++seed) {
    srand(seed * 7919u);
    const uint32_t a = static_cast<uint32_t>(rand());
    const uint32_t b = static_cast<uint32_t>(rand());
    const uint32_t r = (a * 65536u + b) % 1000000u;
    for (double p : {0.000001, 0.25, 0.5, 0.999999}) {
      srand(seed * 7919u);
      // Whatever the engine generator's state, the answer stays.
      EvSRand(seed);
      EXPECT_EQ(GetProb(p), p * 1000000.0 > static_cast<double>(r)) << seed << " " << p;
    }
  }
}

TEST_F(ProbTest, TwoSeedsGiveTwoSequences) {
  std::string first, second;
  srand(1);
  for (int i = 0; i < 64; ++i) first += GetProb(0.5) ? '1' : '0';
  srand(2);
  for (int i = 0; i < 64; ++i) second += GetProb(0.5) ? '1' : '0';
  EXPECT_NE(first, second);
  srand(1);
  std::string again;
  for (int i = 0; i < 64; ++i) again += GetProb(0.5) ? '1' : '0';
  EXPECT_EQ(again, first);
}

TEST_F(ProbTest, TinyIsNeverAndOneIsAlwaysWithoutDrawingForTiny) {
  srand(12345);
  for (int i = 0; i < 200; ++i) {
    EXPECT_FALSE(GetProb(0.0000009));
    EXPECT_FALSE(GetProb(-1.0));
  }
  // Nothing was drawn: the generator still gives its first value.
  const int next = rand();
  srand(12345);
  EXPECT_EQ(rand(), next);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(GetProb(1.0));
}

// ---- expression values and addresses -------------------------------------------------

TEST(ExprValueFloat, ReadsBooleansIntegersAndFloatsOnly) {
  ExprValue v{};
  v.m_iTag = 1;
  v.m_b = 1;
  EXPECT_EQ(ExprValue_GetFloat(v), 1.0f);
  v.m_b = 0;
  EXPECT_EQ(ExprValue_GetFloat(v), 0.0f);
  v.m_iTag = 3;
  v.m_i = -12;
  EXPECT_EQ(ExprValue_GetFloat(v), -12.0f);
  v.m_iTag = 4;
  v.m_f = 2.5f;
  EXPECT_EQ(ExprValue_GetFloat(v), 2.5f);
  v.m_iTag = 2;
  v.m_c = 'A';
  EXPECT_EQ(ExprValue_GetFloat(v), 0.0f);
  v.m_iTag = 5;
  v.m_pText = nullptr;
  EXPECT_EQ(ExprValue_GetFloat(v), 0.0f);
}

struct IpCase {
  const char* text;
  uint32_t value;
};

class TextToIpTest : public ::testing::TestWithParam<IpCase> {};

TEST_P(TextToIpTest, TakesTheLowByteOfExactlyFourParts) {
  EXPECT_EQ(TextToIp(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToIpTest,
                         ::testing::Values(IpCase{"1.2.3.4", 0x01020304u},
                                           IpCase{"127.0.0.1", 0x7F000001u},
                                           IpCase{"300.2.3.4", (44u << 24) | 0x020304u},
                                           IpCase{"1.2.3", 0u}, IpCase{"1.2.3.4.5", 0u},
                                           IpCase{"", 0u}, IpCase{"a.b.c.d", 0u},
                                           IpCase{"255.255.255.255", 0xFFFFFFFFu}));

TEST(IpToText, WritesTheMostSignificantByteFirst) {
  char buffer[16];
  IpToText(0x01020304u, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "1.2.3.4");
  IpToText(0xFFFFFFFFu, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "255.255.255.255");
  EXPECT_EQ(TextToIp(buffer), 0xFFFFFFFFu);
  char small[4];
  IpToText(0x01020304u, small, sizeof small);  // cut, still terminated
  EXPECT_STREQ(small, "1.2");
  EXPECT_EQ(TextToIp(nullptr), 0u);
}

// ---- double-byte search ----------------------------------------------------------------

struct FindCase {
  const char* name;
  std::string text;
  std::string needle;
  int start;
  int expected;
};

class StrFindMbcsTest : public gstest::SharedTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(StrFindMbcsTest, NeverMatchesOnATrailByte) {
  const FindCase& c = GetParam();
  EXPECT_EQ(StrFindMbcs(c.text.c_str(), c.needle.c_str(), c.start), c.expected);
  EXPECT_EQ(StrFindMbcs(c.text.c_str(), c.needle, c.start), c.expected);
}

// 0xB0 0x41 is one GBK character whose trail byte is 'A'; 0x81 0x40 one whose
// trail byte is '@'.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrFindMbcsTest,
    ::testing::Values(FindCase{"Plain", "hello", "ll", 0, 2},
                      FindCase{"TrailByteSkipped", "\xB0" "A" "A", "A", 0, 2},
                      FindCase{"OnlyTrailBytes", "\xB0" "A" "\xB0" "A", "A", 0, -1},
                      FindCase{"AtSign", "x\x81@@", "@", 0, 3},
                      FindCase{"WholeCharacter", "a\xB0" "A" "b", "\xB0" "A", 0, 1},
                      FindCase{"FromStart", "ab" "ab", "ab", 1, 2},
                      FindCase{"LeadByteAtTheEnd", "ab\xB0", "b", 0, 1},
                      FindCase{"Missing", "abc", "z", 0, -1},
                      FindCase{"StartPastTheEnd", "abc", "a", 9, -1},
                      FindCase{"NegativeStart", "abc", "a", -1, -1}),
    [](const ::testing::TestParamInfo<FindCase>& i) { return std::string(i.param.name); });

// ---- byte blobs --------------------------------------------------------------------------

// What EvMemPacket::SaveToBuffer writes for the packet.
std::string SavedForm(const ev_base::EvMemPacket& packet) {
  std::string saved(static_cast<size_t>(packet.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  EXPECT_TRUE(packet.SaveToBuffer(&saved[0], &size));
  saved.resize(static_cast<size_t>(size));
  return saved;
}

TEST(BinBlob, TakesThePacketsSavedFormGrowingOnlyWhenNeeded) {
  ev_base::EvMemPacket packet(64, 8);
  packet.BeginWrite();
  packet.WriteBytes("abcdef", 6);
  SBinBlob blob;
  ASSERT_TRUE(blob.AssignFromPacket(packet));
  const std::string first_form = SavedForm(packet);
  ASSERT_EQ(blob.m_iSize, static_cast<int32_t>(first_form.size()));
  EXPECT_EQ(blob.m_iCapacity, blob.m_iSize);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(blob.m_pData), first_form.size()), first_form);
  uint8_t* first = blob.m_pData;
  const int32_t capacity = blob.m_iCapacity;
  packet.BeginWrite();
  packet.WriteBytes("xy", 2);
  ASSERT_TRUE(blob.AssignFromPacket(packet));
  const std::string second_form = SavedForm(packet);
  EXPECT_EQ(blob.m_pData, first);  // kept: it is large enough
  EXPECT_EQ(blob.m_iSize, static_cast<int32_t>(second_form.size()));
  EXPECT_EQ(blob.m_iCapacity, capacity);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(blob.m_pData), second_form.size()), second_form);
}

TEST(BinBlob, IsStoredInADictionaryAsAByteBuffer) {
  ev_base::EvMemPacket packet(64, 8);
  packet.BeginWrite();
  packet.WriteBytes("\x01\x00\x02", 3);
  SBinBlob blob;
  ASSERT_TRUE(blob.AssignFromPacket(packet));
  ev_base::EvDict dict;
  dict.GetOrAdd("skill")->AllocString("old text");
  SetObjectValue(dict, "skill", blob);
  const ev_base::EvDictValue* value = dict.Find("skill");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->m_iType, ev_base::EVDICT_BUFFER);
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(value->GetBuffer(&data, &size));
  EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), SavedForm(packet));
  ev_base::EvDictValue direct;
  SetObjectValue(direct, blob);
  EXPECT_EQ(direct.m_iType, ev_base::EVDICT_BUFFER);
}

// The savers keep packets whose presence flags live in the bit part: a blob
// stored under a key loads back with its bytes and its bits.
TEST(BinBlob, APacketWithABitPartIsStoredAndLoadsBackWhole) {
  ev_base::EvMemPacket packet(64, 64);
  packet.BeginWrite();
  packet.WriteBytes("\x07\x00\x09", 3);
  uint32_t flags = 0x2D;  // 101101
  ASSERT_TRUE(packet.SerializeBits(&flags, 6));
  uint32_t one = 1;
  ASSERT_TRUE(packet.SerializeBits(&one, 1));
  SBinBlob blob;
  ASSERT_TRUE(blob.AssignFromPacket(packet));
  ev_base::EvDict dict;
  SetObjectValue(dict, "composings", blob);

  ev_base::EvMemPacket back(64, 64);
  ASSERT_EQ(StoredBlob(dict, "composings", back), STORED_BLOB_LOADED);
  char bytes[3] = {};
  ASSERT_TRUE(back.ReadBytes(bytes, 3));
  EXPECT_EQ(std::string(bytes, 3), std::string("\x07\x00\x09", 3));
  uint32_t flags_back = 0, one_back = 0;
  ASSERT_TRUE(back.SerializeBits(&flags_back, 6));
  ASSERT_TRUE(back.SerializeBits(&one_back, 1));
  EXPECT_EQ(flags_back, flags);
  EXPECT_EQ(one_back, 1u);
  EXPECT_FALSE(back.IsError());

  // StoreBlob, which the item, skill and guild savers use, stores the same.
  ev_base::EvDict stored;
  ASSERT_TRUE(StoreBlob(stored, "composings", packet));
  const void* a = nullptr;
  const void* b = nullptr;
  int na = 0, nb = 0;
  ASSERT_TRUE(dict.Find("composings")->GetBuffer(&a, &na));
  ASSERT_TRUE(stored.Find("composings")->GetBuffer(&b, &nb));
  EXPECT_EQ(std::string(static_cast<const char*>(a), static_cast<size_t>(na)),
            std::string(static_cast<const char*>(b), static_cast<size_t>(nb)));
}

}  // namespace
