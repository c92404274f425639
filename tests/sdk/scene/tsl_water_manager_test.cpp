// The water kinds: ids 1 to 19, scrolling by each kind's speeds, and the
// packed list the scene file carries, written in id order and read back;
// lists with ids out of range or cut short fail with a line, keeping what
// was read before.
#include <cstring>
#include <string>

#include "base/data/ev_archive.h"
#include "scene/tsl_water_manager.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class WaterTest : public SceneTest {
 protected:
  TslWaterManager m_mgr;
};

std::string Thrown(TslWaterManager& mgr, int id) {
  try {
    mgr.GetWater(static_cast<uint8_t>(id));
  } catch (const char* text) {
    return text;
  }
  return "";
}

TEST_F(WaterTest, IdsOneToNineteenAreValidAndOthersAssert) {
  EXPECT_EQ(TslWaterManager::GetMaxWater(), 20);
  for (int id : {1, 19}) EXPECT_EQ(Thrown(m_mgr, id), "") << id;
  for (int id : {0, 20, 255}) EXPECT_NE(Thrown(m_mgr, id).find("Assert: byID>0 && byID<MAX_WATER"), std::string::npos) << id;
  // A fresh slot is free and holds the new-record values.
  const TslWaterTexture* w = m_mgr.GetWater(19);
  EXPECT_EQ(w->m_id, 0u);
  EXPECT_FALSE(m_mgr.IsInUse(19));
  EXPECT_EQ(w->m_file, "water\\water01.bmp");
  EXPECT_EQ(w->m_alpha, 128);
  EXPECT_FLOAT_EQ(w->m_transform[0], 0.02f);
  EXPECT_FLOAT_EQ(w->m_transform[4], 0.02f);
  EXPECT_EQ(TslWaterManager::GetSpeed(w, 0), 0.0f);
}

TEST_F(WaterTest, UpdateScrollsKindsInUseBySpeedTimesElapsed) {
  TslWaterTexture* a = m_mgr.UseWater(2);
  TslWaterTexture* idle = m_mgr.GetWater(5);  // not in use
  TslWaterManager::SetSpeed(a, 0.001f, -0.0005f);
  TslWaterManager::SetSpeed(idle, 1.0f, 1.0f);
  m_mgr.Update(0);
  EXPECT_EQ(a->m_transform[6], 0.0f);
  m_mgr.Update(1000);
  EXPECT_FLOAT_EQ(a->m_transform[6], 1.0f);
  EXPECT_FLOAT_EQ(a->m_transform[7], -0.5f);
  EXPECT_EQ(idle->m_transform[6], 0.0f);
  // The texture matrix takes the transform's rows; the offsets are row 2.
  const EvMatrix4& m = m_mgr.GetSlot(2).texMatrix;
  EXPECT_FLOAT_EQ(m.Get(0, 0), 0.02f);
  EXPECT_FLOAT_EQ(m.Get(1, 1), 0.02f);
  EXPECT_FLOAT_EQ(m.Get(2, 0), 1.0f);
  EXPECT_FLOAT_EQ(m.Get(2, 1), -0.5f);
  EXPECT_FLOAT_EQ(m.Get(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(m.Get(3, 3), 1.0f);
  EXPECT_FLOAT_EQ(m.Get(0, 3), 0.0f);
}

// Bytes of one record body at version 5.
size_t BodySize(const TslWaterTexture* w) {
  return 4 + w->m_name.size() + 4 + w->m_file.size() + 4 + w->m_file2.size() + 16 + 4 + 36 + 1 + 8;
}

TEST_F(WaterTest, TheListIsWrittenInIdOrderAndReadsBack) {
  TslWaterTexture* b = m_mgr.UseWater(7);
  b->m_name = "river";
  b->m_file2 = "water\\foam.bmp";
  TslWaterManager::SetSpeed(b, 0.25f, 0.5f);
  TslWaterTexture* a = m_mgr.UseWater(3);
  a->m_name = "lake";
  a->m_alpha = 200;
  ev_base::EvMemoryArchive out;
  out.BeginWrite(256);
  ASSERT_TRUE(m_mgr.Serialize(out));
  const uint8_t* p = static_cast<const uint8_t*>(out.GetBuffer());
  ASSERT_EQ(size_t(out.GetSize()), 1 + 4 + 1 + BodySize(a) + 1 + BodySize(b));
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(p[1] | p[2] << 8 | p[3] << 16 | p[4] << 24, 2);
  EXPECT_EQ(p[5], 3);
  EXPECT_EQ(p[6 + BodySize(a)], 7);

  TslWaterManager back;
  back.UseWater(12)->m_name = "kept";  // not named in the list
  ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  ASSERT_TRUE(back.Serialize(in));
  EXPECT_TRUE(back.IsInUse(3));
  EXPECT_TRUE(back.IsInUse(7));
  EXPECT_TRUE(back.IsInUse(12));
  EXPECT_EQ(back.GetWater(3)->m_name, "lake");
  EXPECT_EQ(back.GetWater(3)->m_alpha, 200);
  EXPECT_EQ(back.GetWater(7)->m_file2, "water\\foam.bmp");
  EXPECT_FLOAT_EQ(TslWaterManager::GetSpeed(back.GetWater(7), 0), 0.25f);
  EXPECT_FLOAT_EQ(TslWaterManager::GetSpeed(back.GetWater(7), 1), 0.5f);
  EXPECT_EQ(back.GetWater(12)->m_name, "kept");
}

TEST_F(WaterTest, AnOlderListVersionReadsOnlyTheFieldsItHad) {
  // Version 1: no 8-bit value, no speeds.
  Bytes b = {1};
  PutU32(b, 1);
  b.push_back(4);
  for (const char* s : {"old", "water\\a.bmp", ""}) {
    PutU32(b, uint32_t(std::strlen(s)));
    b.insert(b.end(), s, s + std::strlen(s));
  }
  b.resize(b.size() + 16 + 4 + 36, 0);
  ev_base::EvMemoryArchive in(b.data(), int(b.size()));
  ASSERT_TRUE(m_mgr.Serialize(in));
  EXPECT_EQ(m_mgr.GetWater(4)->m_name, "old");
  EXPECT_EQ(m_mgr.GetWater(4)->m_alpha, 128);
}

struct BadList {
  const char* name;
  int id;        // id byte of the second record
  size_t cut;    // bytes cut off the end
  const char* line;
};

class WaterBadListTest : public WaterTest, public ::testing::WithParamInterface<BadList> {};

TEST_P(WaterBadListTest, FailsWithALineAndKeepsTheRecordsBefore) {
  const BadList& c = GetParam();
  TslWaterManager src;
  src.UseWater(2)->m_name = "first";
  src.UseWater(9)->m_name = "second";
  ev_base::EvMemoryArchive out;
  out.BeginWrite(256);
  ASSERT_TRUE(src.Serialize(out));
  Bytes b(static_cast<const uint8_t*>(out.GetBuffer()), static_cast<const uint8_t*>(out.GetBuffer()) + out.GetSize());
  b[6 + BodySize(src.GetWater(2))] = uint8_t(c.id);
  b.resize(b.size() - c.cut);
  ev_base::EvMemoryArchive in(b.data(), int(b.size()));
  EXPECT_FALSE(m_mgr.Serialize(in));
  EXPECT_TRUE(Logged(c.line));
  EXPECT_EQ(m_mgr.GetWater(2)->m_name, "first");
  for (int id = 3; id < 20; ++id) EXPECT_FALSE(m_mgr.IsInUse(uint8_t(id))) << id;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaterBadListTest,
    ::testing::Values(BadList{"idZero", 0, 0, "water id 0 is out of range"},
                      BadList{"idTwenty", 20, 0, "water id 20 is out of range"},
                      BadList{"id255", 255, 0, "water id 255 is out of range"},
                      BadList{"cutInSecondBody", 9, 5, "the water list is cut short"},
                      BadList{"cutEarlyInSecondBody", 9, 30 + 8 + 36 + 1 + 8 + 4, "the water list is cut short"}),
    [](const ::testing::TestParamInfo<BadList>& i) { return std::string(i.param.name); });

TEST_F(WaterTest, AWildCountEndsAtTheArchivesEnd) {
  Bytes b = {5};
  PutU32(b, 0xFFFFFFFFu);
  ev_base::EvMemoryArchive in(b.data(), int(b.size()));
  EXPECT_FALSE(m_mgr.Serialize(in));
  EXPECT_TRUE(Logged("the water list is cut short")) << ::testing::PrintToString(m_lines);
}

}  // namespace
