// Target descriptors and the item-experience session written and read back.
#include <cstring>
#include <limits>
#include <string>

#include "base/data/ev_dict.h"
#include "cre_test_support.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_item/item_test_system.h"

namespace {

using namespace cretest;

class TargetInfoTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    SetGameWorld(world);
  }
};

TEST_F(TargetInfoTest, DescriptorsWriteTheirKindByteAndTheirFields) {
  CGameCreature* c = NewCreature(10, 10);
  struct Case {
    const char* what;
    STargetInfo info;
    std::string bytes;
    bool readsBack;
  } cases[] = {
      {"point", {TARGET_POINT, nullptr, 120.5f, 80.0f, 0.0f, 0},
       Bytes().u8(2).f32(120.5f).f32(80).f32(0).str(), true},
      {"value", {TARGET_VALUE, nullptr, 0, 0, 0, 77}, Bytes().u8(13).u32(77).str(), true},
      {"creature", {5, c, 0, 0, 0, 0}, Bytes().u8(5).u32(static_cast<uint32_t>(c->GetObjectId())).str(), true},
      {"null creature", {5, nullptr, 0, 0, 0, 0}, Bytes().u8(5).u32(0).str(), false},
      {"unknown object", {11, nullptr, 0, 0, 0, 0}, Bytes().u8(11).u32(0).str(), true},
      {"none", {0, nullptr, 0, 0, 0, 0}, Bytes().u8(0).str(), true},
      {"kind 200", {200, nullptr, 0, 0, 0, 0}, Bytes().u8(200).str(), true},
  };
  for (Case& k : cases) {
    ev_base::EvMemPacket p(256, 8);
    p.BeginWrite();
    ASSERT_TRUE(k.info.Serialize(p)) << k.what;
    EXPECT_EQ(WrittenBytes(p), k.bytes) << k.what;
    ev_base::EvMemPacket r(256, 8);
    LoadForRead(r, k.bytes);
    STargetInfo back;
    EXPECT_EQ(back.Serialize(r), k.readsBack) << k.what;
    if (!k.readsBack) continue;
    EXPECT_EQ(back.kind, k.info.kind) << k.what;
    EXPECT_EQ(back.object, k.info.object) << k.what;
    EXPECT_EQ(back.value, k.info.value) << k.what;
    EXPECT_EQ(back.x, k.info.x) << k.what;
  }
}

TEST_F(TargetInfoTest, AShortPacketFailsTheRead) {
  ev_base::EvMemPacket r(256, 8);
  LoadForRead(r, Bytes().u8(2).f32(1).str());
  STargetInfo back;
  EXPECT_FALSE(back.Serialize(r));
  STargetInfo none;
  none.kind = 3;
  EXPECT_FALSE(none.IsValid());
  none.kind = 12;
  EXPECT_TRUE(none.IsValid());
}

TEST_F(TargetInfoTest, TheSessionRecordKeepsItsFieldsThroughBothForms) {
  SItemExpSession s;
  s.dbid = 0x1122334455LL;
  s.name = "sess";
  s.fX = 10.75f;
  s.fY = -3.5f;
  s.startTime = 99;
  s.itemResId = 4000;
  s.itemMaxCount = 65535;
  s.sfResId = 7;
  s.secPerUse = 30;
  s.expPerItem = 12;
  ev_base::EvDict d;
  ASSERT_TRUE(s.Save(&d));
  SItemExpSession back;
  ASSERT_TRUE(back.Load(&d));
  EXPECT_EQ(back.dbid, s.dbid);
  EXPECT_EQ(back.name, "sess");
  EXPECT_FLOAT_EQ(back.fX, 10.0f) << "kept as an integer in the dictionary";
  EXPECT_FLOAT_EQ(back.fY, -3.0f);
  EXPECT_EQ(back.itemMaxCount, 65535);
  EXPECT_FALSE(back.Load(nullptr));
  EXPECT_FALSE(s.Save(nullptr));
  ev_base::EvMemPacket p(256, 8);
  p.BeginWrite();
  ASSERT_TRUE(s.Serialize(p));
  EXPECT_EQ(WrittenBytes(p), Bytes().u64(0x1122334455ull).text("sess").f32(10.75f).f32(-3.5f).u32(99)
                                 .u32(4000).u16(65535).u16(7).u16(30).u32(12).str());
  ev_base::EvMemPacket r(256, 8);
  LoadForRead(r, WrittenBytes(p));
  SItemExpSession again;
  ASSERT_TRUE(again.Serialize(r));
  EXPECT_FLOAT_EQ(again.fX, 10.75f);
}

// A stored float no integer holds (a record from elsewhere) reads 0; one
// that fits is truncated as before.
TEST_F(TargetInfoTest, ASessionFloatWithNoIntegerReadsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float stored;
    int64_t dbid;
    int32_t start;
  } cases[] = {{12.9f, 12, 12}, {-7.5f, -7, -7}, {1e30f, 0, 0}, {-3.19e38f, 0, 0}, {3e9f, 3000000000LL, 0},
               {nan, 0, 0}, {inf, 0, 0}, {-inf, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    ev_base::EvDict d;
    for (const char* key : {"dbid", "startTime"}) {
      ev_base::EvDictValue* v = d.GetOrAdd(key);
      v->m_iType = ev_base::EVDICT_FLOAT;
      v->m_data.f = c.stored;
    }
    SItemExpSession back;
    ASSERT_TRUE(back.Load(&d));
    EXPECT_EQ(back.dbid, c.dbid);
    EXPECT_EQ(back.startTime, c.start);
  }
}

TEST_F(TargetInfoTest, AnItemExpressionBelowOneGivesZero) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  CGameCreature* c = NewCreature(10, 10);
  CItemClass& item = items.AddClass(5);
  item.m_OtherParam = "2 - 5";
  EXPECT_EQ(EvalItemExpr(5, c), 0);
  item.m_OtherParam = "3 * 4";
  EXPECT_EQ(EvalItemExpr(5, c), 12);
  EXPECT_EQ(EvalItemExpr(5, nullptr), 0);
  EXPECT_EQ(EvalItemExpr(6, c), 0);
  item.m_OtherParam = "((";
  EXPECT_EQ(EvalItemExpr(5, c), 0);
  // The text reaches the game's functions, with the creature as self and
  // as target.
  c->GetData().m_level = 7;
  item.m_OtherParam = "GetLev * 10 + selfGetLev";
  EXPECT_EQ(EvalItemExpr(5, c), 77);
  item.m_OtherParam = "NoSuchFunction(1)";
  EXPECT_EQ(EvalItemExpr(5, c), 0);
}

}  // namespace
