#include "actor/ev_keyframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/data/ev_archive.h"

namespace {

template <class T>
void Add(keyframe<T>& track, uint32_t time, const T& value) {
  track.m_keys.push_back({time, value});
}

SEmitterKey Emitter(bool emit, float rate) {
  SEmitterKey k;
  k.m_bEmit = emit;
  k.m_fRate = rate;
  return k;
}

TEST(KeyframeTest, TracksOfFewerThanTwoKeysGiveNoValue) {
  keyframe<SEmitterKey> empty;
  SEmitterKey out = Emitter(false, -1);
  EXPECT_FALSE(empty.Sample(0, out));
  EXPECT_EQ(empty.FirstKeyTime(), 0u);
  EXPECT_EQ(empty.LastKeyTime(), 0u);
  keyframe<SEmitterKey> one;
  Add(one, 12, Emitter(true, 3));
  EXPECT_FALSE(one.Sample(12, out));
  EXPECT_EQ(out.m_fRate, -1.0f);  // left untouched
  EXPECT_EQ(one.FirstKeyTime(), 12u);
  EXPECT_EQ(one.LastKeyTime(), 12u);
}

TEST(KeyframeTest, EmitterRatesMoveLinearlyAndTheEmitFlagStepsFromTheEarlierKey) {
  keyframe<SEmitterKey> track;
  Add(track, 10, Emitter(true, 4));
  Add(track, 20, Emitter(false, 8));
  const struct {
    uint32_t time;
    bool found;
    float rate;
    bool emit;
  } cases[] = {{9, false, 0, false}, {10, true, 4, true}, {15, true, 6, true},
               {17, true, 4 + 0.7f * 4, true}, {20, true, 8, true}, {21, false, 0, false}};
  for (const auto& c : cases) {
    SEmitterKey out = Emitter(false, -1);
    EXPECT_EQ(track.Sample(c.time, out), c.found) << c.time;
    if (!c.found) {
      EXPECT_EQ(out.m_fRate, -1.0f) << c.time;
      continue;
    }
    EXPECT_FLOAT_EQ(out.m_fRate, c.rate) << c.time;
    EXPECT_EQ(out.m_bEmit, c.emit) << c.time;
  }
}

TEST(KeyframeTest, FlagKeysStepAtEachKey) {
  keyframe<SBlurKey> blur;
  keyframe<SDynRibbonKey> ribbon;
  const bool flags[3] = {true, false, true};
  for (int i = 0; i < 3; ++i) {
    SBlurKey b;
    b.m_bActive = flags[i];
    Add(blur, 10u * i, b);
    SDynRibbonKey r;
    r.m_bActive = flags[i];
    Add(ribbon, 10u * i, r);
  }
  const struct {
    uint32_t time;
    bool found, value;
  } cases[] = {{5, true, true}, {10, true, true}, {11, true, false}, {20, true, false}, {21, false, false}};
  for (const auto& c : cases) {
    SBlurKey b;
    SDynRibbonKey r;
    EXPECT_EQ(blur.Sample(c.time, b), c.found) << c.time;
    EXPECT_EQ(ribbon.Sample(c.time, r), c.found) << c.time;
    if (c.found) {
      EXPECT_EQ(b.m_bActive, c.value) << c.time;
      EXPECT_EQ(r.m_bActive, c.value) << c.time;
    }
  }
}

TEST(KeyframeTest, TwoKeysOnOneFrameSampleAsTheEarlierAndLookUpAsTheFirst) {
  keyframe<SEmitterKey> track;
  Add(track, 5, Emitter(true, 1));
  Add(track, 5, Emitter(false, 9));
  SEmitterKey out;
  ASSERT_TRUE(track.Sample(5, out));
  EXPECT_EQ(out.m_fRate, 1.0f);
  ASSERT_NE(track.FindKeyAt(5), nullptr);
  EXPECT_EQ(track.FindKeyAt(5)->m_fRate, 1.0f);
  EXPECT_EQ(track.FindKeyAt(6), nullptr);
}

TEST(KeyframeTest, ATrackWrittenAndReadBackIsTheSame) {
  keyframe<SEmitterKey> track;
  track.m_word1 = 0xA1B2C3D4u;
  track.m_word2 = 7;
  Add(track, 0, Emitter(true, 2.5f));
  Add(track, 30, Emitter(false, 0.25f));
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ASSERT_TRUE(track.Serialize(ar));
  // Two words, a count, two entries of 11 bytes and the end byte.
  EXPECT_EQ(ar.GetSize(), 4 + 4 + 4 + 2 * 11 + 1);
  ev_base::EvMemoryArchive in(ar.GetBuffer(), ar.GetSize());
  keyframe<SEmitterKey> back;
  ASSERT_TRUE(back.Serialize(in));
  EXPECT_EQ(back.m_word1, 0xA1B2C3D4u);
  EXPECT_EQ(back.m_word2, 7u);
  ASSERT_EQ(back.KeyCount(), 2u);
  EXPECT_EQ(back.m_keys[1].m_time, 30u);
  EXPECT_FALSE(back.m_keys[1].m_value.m_bEmit);
  EXPECT_EQ(back.m_keys[1].m_value.m_fRate, 0.25f);

  keyframe<SBlurKey> blur;
  SBlurKey b;
  Add(blur, 3, b);
  ev_base::EvMemoryArchive small;
  small.BeginWrite(32);
  ASSERT_TRUE(blur.Serialize(small));
  EXPECT_EQ(small.GetSize(), 4 + 4 + 4 + 7 + 1);
}

TEST(KeyframeTest, ShortOrOverlongTracksFailToRead) {
  keyframe<SEmitterKey> track;
  Add(track, 0, Emitter(true, 1));
  Add(track, 9, Emitter(true, 2));
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ASSERT_TRUE(track.Serialize(ar));
  for (int size = 0; size < ar.GetSize(); ++size) {
    ev_base::EvMemoryArchive in(ar.GetBuffer(), size);
    keyframe<SEmitterKey> back;
    EXPECT_FALSE(back.Serialize(in)) << size;
  }
  // A count of a billion entries in a file of 30 bytes reserves nothing.
  std::vector<uint8_t> bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
  const uint32_t huge = 1000000000u;
  std::memcpy(&bytes[8], &huge, 4);
  ev_base::EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
  keyframe<SEmitterKey> back;
  EXPECT_FALSE(back.Serialize(in));
}

}  // namespace
