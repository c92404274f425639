// The GM observer's record and its text: sections read in order with the
// containers cleared first, cool-downs turned into expiry times, records cut
// short refused, learned skills and buffs kept when the client knows them;
// the drawing pass's positions,
// columns and alternating colours, the switches, and the lines whose form
// depends on the values.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "client_test_support.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/packet_bytes.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/gs_misc/observe_data.h"
#include "ui/ui_gm_cmd.h"
#include "ui_test_support.h"

namespace observe_record_test {

using gstest::Bytes;

namespace {

uint32_t g_now = 0;
uint32_t TestNow() { return g_now; }

class ObserveRecordTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartBase()) << All();
    g_now = 10000;
    SObserveData::SetClock(&TestNow);
    record = SObserveData();
    fonts.LoadFont("normal", "", 12, 12, "", 1);
    fonts.SetDefaultFont("normal");
    font = static_cast<uitest::TestFont*>(fonts.GetDefaultFont());
  }
  void TearDown() override {
    SObserveData::SetClock(nullptr);
    ClientTest::TearDown();
  }
  bool Read(const std::string& bytes, uint32_t mask) {
    ev_base::EvMemPacket packet;
    gstest::LoadForRead(packet, bytes);
    return record.Serialize(packet, mask);
  }
  void Draw(std::initializer_list<CUiGmCmd::Switch> on, const ui::SUiRect& window = ui::SUiRect(100, 50, 1099, 849)) {
    bool sections[CUiGmCmd::OB_COUNT] = {};
    for (CUiGmCmd::Switch s : on) sections[s] = true;
    font->drawn.clear();
    font->rects.clear();
    font->colours.clear();
    font->flushes = 0;
    CUiGmCmd::DrawObserve(record, window, sections, &fonts);
  }
  bool Drawn(const std::string& line) const {
    return std::find(font->drawn.begin(), font->drawn.end(), line) != font->drawn.end();
  }
  int Index(const std::string& line) const {
    const auto it = std::find(font->drawn.begin(), font->drawn.end(), line);
    return it == font->drawn.end() ? -1 : static_cast<int>(it - font->drawn.begin());
  }

  SObserveData record;
  uitest::TestFontManager fonts;
  uitest::TestFont* font = nullptr;
};

TEST_F(ObserveRecordTest, SectionsAreReadInOrderAfterTheContainersAreCleared) {
  record.enemyList.push_back({1, 1, 2});
  record.itemCooldowns[5] = 1;
  record.hateList.push_back({3, 4});
  record.skillModifiers[6] = SObserveSkillModifier();
  // Item cool-downs, then AI: 1500 ms left becomes an expiry 1500 ms on.
  const std::string bytes = Bytes().u16(2).u32(900).u32(1500).u32(901).u32(0).u32(7).u32(8).u16(1).u32(7).u32(55)
                                .u16(1).u32(9).f32(0.25f).u16(2).u32(10).u32(11).str();
  ASSERT_TRUE(Read(bytes, SObserveData::SEC_ITEM | SObserveData::SEC_NPC));
  EXPECT_TRUE(record.enemyList.empty());
  EXPECT_TRUE(record.skillModifiers.empty());
  ASSERT_EQ(record.itemCooldowns.size(), 2u);
  EXPECT_EQ(record.itemCooldowns.at(900), 11500u);
  EXPECT_EQ(record.itemCooldowns.at(901), 10000u);
  EXPECT_EQ(record.currentTarget, 7u);
  EXPECT_EQ(record.boss, 8u);
  ASSERT_EQ(record.hateList.size(), 1u);
  EXPECT_EQ(record.hateList[0].second, 55u);
  ASSERT_EQ(record.healList.size(), 1u);
  EXPECT_FLOAT_EQ(record.healList[0].second, 0.25f);
  EXPECT_EQ(record.underlings, (std::vector<uint32_t>{10, 11}));
}

TEST_F(ObserveRecordTest, AWrittenRecordReadsBackWithItsCooldownsStillRunning) {
  SObserveData out;
  out.name = "Wolf";
  out.level = 33;
  out.maxHp = {400, 50, 90};
  out.deltaDmg[4] = 12;
  out.resist[15] = 0.5f;
  out.triggerActive[9] = 1;
  out.triggerValue[9] = 44;
  out.enemyList.push_back({77, 1, 300});
  out.skillModifiers[3].cd = 3000;
  out.skillCooldowns[3] = g_now + 1500;
  out.composings = {12, 13};
  out.itemCooldowns[900] = g_now - 5;  // passed: written as 0
  out.healList.push_back({9, 0.5f});
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  const uint32_t all = SObserveData::SEC_ATTRIB | SObserveData::SEC_SKILL | SObserveData::SEC_ITEM | SObserveData::SEC_NPC;
  ASSERT_TRUE(out.Serialize(packet, all));
  g_now += 1000;
  ev_base::EvMemPacket in;
  ASSERT_TRUE(in.LoadForRead(packet.GetByteBuffer(), packet.GetBytePosition(), nullptr, 0));
  ASSERT_TRUE(record.Serialize(in, all));
  EXPECT_EQ(in.GetBytePosition(), packet.GetBytePosition());
  EXPECT_EQ(record.name, "Wolf");
  EXPECT_EQ(record.level, 33);
  EXPECT_EQ(record.maxHp.percent, 90);
  EXPECT_EQ(record.deltaDmg[4], 12);
  EXPECT_FLOAT_EQ(record.resist[15], 0.5f);
  EXPECT_EQ(record.triggerValue[9], 44u);
  ASSERT_EQ(record.enemyList.size(), 1u);
  EXPECT_EQ(record.enemyList[0].damage, 300u);
  EXPECT_EQ(record.skillModifiers.at(3).cd, 3000);
  EXPECT_EQ(record.skillCooldowns.at(3), g_now + 1500);
  EXPECT_EQ(record.composings, (std::vector<uint32_t>{12, 13}));
  EXPECT_EQ(record.itemCooldowns.at(900), g_now);
  ASSERT_EQ(record.healList.size(), 1u);
}

TEST_F(ObserveRecordTest, ShortRecordsAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t mask;
    bool line;
  };
  const Case cases[] = {
      {"AI cut in its hate list", Bytes().u32(7).u32(8).u16(3).u32(1).str(), SObserveData::SEC_NPC, false},
      {"creature state cut after the name", Bytes().u32(7).text("Wolf").str(), SObserveData::SEC_ATTRIB, false},
      {"a learned skill cut after its version", Bytes().u16(1).u8(1).str(), SObserveData::SEC_SKILL, false},
      {"a buff count with no buff", Bytes().u16(0).u16(2).str(), SObserveData::SEC_SKILL, false},
      {"no bytes at all", "", SObserveData::SEC_ITEM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    EXPECT_FALSE(Read(c.bytes, c.mask));
    EXPECT_EQ(All().find("[SObserveData]") != std::string::npos, c.line) << All();
  }
  // An empty mask reads nothing and succeeds.
  EXPECT_TRUE(Read("", 0));
}

TEST_F(ObserveRecordTest, NothingIsDrawnWithoutSectionsOrWithTaskAlone) {
  Draw({});
  EXPECT_TRUE(font->drawn.empty());
  EXPECT_EQ(font->flushes, 1);
  Draw({CUiGmCmd::OB_TASK, CUiGmCmd::OB_HISTORY});
  EXPECT_TRUE(font->drawn.empty());
}

TEST_F(ObserveRecordTest, TheHealCriticalLineTakesThePlayersOwnRateAtTheObservedLevel) {
  std::unique_ptr<CGameWorld> own;
  if (!GetGameWorld()) {
    own.reset(new CGameWorld());
    ASSERT_TRUE(own->Init(nullptr));
    own->SetClient(true);
  }
  CGameUser* user = GetGameWorld()->CreateUser();
  ASSERT_NE(user, nullptr);
  // At level 15 the base critical value is trunc((400 div 30 + 20) * 1.2 + 40) = 79 and
  // its rate 20 * 0.00125 + 0.1 = 0.125: a value of 316 is a rate of one half.
  user->GetData().m_level = 50;
  user->GetData().m_cHit = {316, 0, 100};
  user->GetData().m_cHitRateAll = 0.0f;
  record = SObserveData();
  record.level = 15;
  record.healChitRate = 0.25f;
  Draw({CUiGmCmd::OB_ATTRIB});
  EXPECT_TRUE(Drawn("heal_chitrate  25% = 0%*0.3 + 25%")) << "no local player";
  SetUser(user);
  Draw({CUiGmCmd::OB_ATTRIB});
  EXPECT_TRUE(Drawn("heal_chitrate  40% = 50%*0.3 + 25%")) << (font->drawn.size() > 40 ? font->drawn[40] : "");
  // The player's flat bonus is part of the rate.
  user->GetData().m_cHitRateAll = 0.1f;
  Draw({CUiGmCmd::OB_ATTRIB});
  EXPECT_TRUE(Drawn("heal_chitrate  43% = 60%*0.3 + 25%"));
  SetUser(nullptr);
  GetGameWorld()->DestroyObject(user, true);
}

TEST_F(ObserveRecordTest, LinesStepDownInAlternatingColoursAndWrapIntoColumns) {
  record.name = "Wolf";
  Draw({CUiGmCmd::OB_ATTRIB});
  // 51 lines, 16 resistances and 10 triggers: no enemies.
  ASSERT_EQ(font->drawn.size(), 77u);
  EXPECT_EQ(font->rects[0].left, 104);
  EXPECT_EQ(font->rects[0].top, 90);
  EXPECT_EQ(font->rects[0].right, 704);
  EXPECT_EQ(font->rects[0].bottom, 110);
  EXPECT_EQ(font->colours[0], 0xFF0672B9u);
  EXPECT_EQ(font->rects[1].top, 105);
  EXPECT_EQ(font->colours[1], 0xFF399F09u);
  EXPECT_EQ(font->colours[2], 0xFF0672B9u);
  // 10 more pixels between line 21 and line 22.
  EXPECT_EQ(font->rects[21].top - font->rects[20].top, 25);
  EXPECT_EQ(font->rects[22].top - font->rects[21].top, 15);

  // A window of 200 rows: the bottom limit is top + 199 - 14.
  Draw({CUiGmCmd::OB_ATTRIB}, ui::SUiRect(0, 0, 1999, 199));
  const int32_t limit = 199 - 14;
  int wrapped = -1;
  for (size_t i = 1; i < font->rects.size(); ++i)
    if (font->rects[i].left != font->rects[i - 1].left) {
      wrapped = static_cast<int>(i);
      break;
    }
  ASSERT_GT(wrapped, 0);
  EXPECT_EQ(font->rects[size_t(wrapped)].left, 4 + 500);
  EXPECT_EQ(font->rects[size_t(wrapped)].top, 40);
  // The last line of the first column is the one whose advance reached it.
  EXPECT_LT(font->rects[size_t(wrapped - 1)].top, limit);
  EXPECT_GE(font->rects[size_t(wrapped - 1)].top + 15, limit);
}

TEST_F(ObserveRecordTest, ValueDependentLinesTakeTheirForms) {
  struct Case {
    const char* what;
    void (*set)(SObserveData&);
    const char* line;
  };
  const Case cases[] = {
      {"run cool-down 0 shows 1", [](SObserveData& d) { d.inBattle = 5; }, "bBattle=1   bDead=0   bRunCd=1"},
      {"run cool-down set shows 0", [](SObserveData& d) { d.runCd = 1, d.dead = 1; }, "bBattle=0   bDead=1   bRunCd=0"},
      {"rate exactly 1", [](SObserveData& d) { d.expRate = 1.0f, d.exp = 50; }, "Exp    50"},
      {"rate 1.5", [](SObserveData& d) { d.expRate = 1.5f, d.exp = 50; }, "Exp    (150%) 50"},
      {"scaled HP", [](SObserveData& d) { d.hp = 10, d.maxHp = {400, 50, 90}; }, "HP     10/405 [(400+50)*90%]"},
      {"grid position", [](SObserveData& d) { d.sceneId = 3, d.posX = 2550, d.posY = 39.9f, d.posZ = -7.8f; },
       "sceneId  3   pos 127,1,-7"},
      {"reach-min", [](SObserveData& d) { d.dpsBase = 10, d.dpsMin = 5, d.dpsMax = 9, d.reachMin = 1; },
       "dps  15 - 19 (base = 10 min = 5 max = 9 ReachMin)"},
      {"trigger on", [](SObserveData& d) { d.triggerActive[3] = 1, d.triggerValue[3] = 8; }, "Trigger03    8"},
      {"trigger off", [](SObserveData& d) { d.triggerValue[4] = 8; }, "Trigger04 "},
      {"resistance", [](SObserveData& d) { d.resist[2] = 0.126f; }, "Resist02    13%"},
      {"enemy", [](SObserveData& d) { d.enemyList.push_back({42, 0, 7}); }, "   42  (monster)  dmg = 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record = SObserveData();
    record.expRate = record.nimbusRate = record.moneyRate = 1.0f;
    c.set(record);
    Draw({CUiGmCmd::OB_ATTRIB});
    EXPECT_TRUE(Drawn(c.line)) << font->drawn[1] << " | " << font->drawn[10];
  }
}

TEST_F(ObserveRecordTest, SkillItemAndAiSectionsListKnownLiveEntries) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddSkill(3).Name = "Bite";
  items.AddClass(900, 1).m_Name = "Potion";
  items.AddClass(950, 1).m_Name = "Sword";
  SItemCompose& recipe = items.AddRecipe(12);
  recipe.Name = "Forge";
  recipe.Product = 950;
  record.skillModifiers[3].cd = 3000;
  record.skillModifiers[3].chitRate = 0.25f;
  record.skillModifiers[4].cd = 1;   // unknown skill
  record.skillCooldowns[3] = g_now;  // passed
  record.composings = {12, 99};
  record.itemCooldowns[900] = g_now + 2999;
  record.itemCooldowns[901] = g_now + 5000;  // unknown item
  record.currentTarget = 7;
  record.healList.push_back({9, 0.25f});
  Draw({CUiGmCmd::OB_SKILL, CUiGmCmd::OB_ITEM, CUiGmCmd::OB_NPC});
  const std::vector<std::string> expected = {"SkillUltra:",   "   Bite(3)  cd=3000 chitRate=25",
                                             "SkillCooldown:", "Composings:",
                                             "   Forge(12) product=Sword",
                                             "ItemCooldown:", "   Potion(900) cdLeft=2s",
                                             "currTar 7",     "boss 0",
                                             "HealList:",     "   9  rate = 0.25"};
  EXPECT_EQ(font->drawn, expected);
  items.Stop();
}

TEST_F(ObserveRecordTest, LongCooldownsAndThoseReadAsTheCounterWrapsAreKept) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddSkill(3).Name = "Bite";
  items.AddClass(900, 1).m_Name = "Potion";
  const struct {
    uint32_t readAt, left, drawnAt;
    const char* skillLine;
    const char* itemLine;
  } cases[] = {
      // Past 2^32 from the reading.
      {10000, 0xFFFFF000u, 10000, "   Bite(3) cdLeft=4294963s", "   Potion(900) cdLeft=4294963s"},
      // Read just before the counter wraps, drawn just after.
      {0xFFFFFF00u, 3000, 0x100, "   Bite(3) cdLeft=2s", "   Potion(900) cdLeft=2s"},
  };
  const uint32_t mask = SObserveData::SEC_SKILL | SObserveData::SEC_ITEM;
  for (const auto& c : cases) {
    SObserveData::SetClock(&TestNow);
    g_now = c.readAt;
    // No skills, buffs or modifiers; one skill cool-down, no composings; one item cool-down.
    const std::string bytes =
        Bytes().u16(0).u16(0).u16(0).u16(1).u32(3).u32(c.left).u16(0).u16(1).u32(900).u32(c.left).str();
    ASSERT_TRUE(Read(bytes, mask));
    g_now = c.drawnAt;
    Draw({CUiGmCmd::OB_SKILL, CUiGmCmd::OB_ITEM});
    EXPECT_TRUE(Drawn(c.skillLine)) << c.readAt;
    EXPECT_TRUE(Drawn(c.itemLine)) << c.readAt;
    // Written again, what is left goes out.
    ev_base::EvMemPacket packet;
    packet.BeginWrite();
    ASSERT_TRUE(record.Serialize(packet, mask));
    const uint32_t left = c.left - static_cast<uint32_t>(c.drawnAt - c.readAt);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.GetByteBuffer()), packet.GetBytePosition()),
              Bytes().u16(0).u16(0).u16(0).u16(1).u32(3).u32(left).u16(0).u16(1).u32(900).u32(left).str());
  }
  items.Stop();
}

TEST_F(ObserveRecordTest, LearnedSkillsAndBuffsReadBackAndThoseTheClientLacksAreLeftOut) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddSkill(3).Name = "Bite";
  CBuffClass& haste = items.AddBuff(20);
  haste.Name = "Haste";
  haste.m_BuffMaxLevel = 3;

  SObserveData out;
  CSkillInstance* bite = CGsSkill::CreateSkillInstance(3, 2);
  ASSERT_NE(bite, nullptr);
  bite->SetExp(40);
  out.skills.emplace_back(bite);
  // A skill of the server's that this client's table does not have.
  CSkillInstance* unknown = new CSkillInstance();
  unknown->SetResId(77);
  out.skills.emplace_back(unknown);
  CBuffInstance* buff = CGsSkill::CreateBuffInstance(20, 2, nullptr, 2, 5, 6);
  ASSERT_NE(buff, nullptr);
  out.buffs.emplace_back(buff);
  out.skillModifiers[3].cd = 3000;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  ASSERT_TRUE(out.Serialize(packet, SObserveData::SEC_SKILL));

  ev_base::EvMemPacket in;
  ASSERT_TRUE(in.LoadForRead(packet.GetByteBuffer(), packet.GetBytePosition(), nullptr, 0));
  ASSERT_TRUE(record.Serialize(in, SObserveData::SEC_SKILL)) << All();
  EXPECT_EQ(in.GetBytePosition(), packet.GetBytePosition());
  ASSERT_EQ(record.skills.size(), 1u);
  EXPECT_EQ(record.skills[0]->GetResId(), 3);
  EXPECT_EQ(record.skills[0]->GetLevel(), 2);
  EXPECT_EQ(record.skills[0]->GetExp(), 40);
  ASSERT_EQ(record.buffs.size(), 1u);
  EXPECT_EQ(record.buffs[0]->GetId(), 20);
  EXPECT_EQ(record.buffs[0]->m_level, 2);
  EXPECT_EQ(record.buffs[0]->GetParam(1), 6);
  EXPECT_NE(All().find("[SObserveData] 1 learned skill entries have no definition"), std::string::npos) << All();
  // The sections after the instances are still in place.
  EXPECT_EQ(record.skillModifiers.at(3).cd, 3000);

  Draw({CUiGmCmd::OB_SKILL});
  const std::vector<std::string> expected = {"Skills:", "   Bite(3) Lev=2 Exp=40", "Buffs:",
                                             "   Haste(20) Lev=2 Param1=5 Param2=6", "SkillUltra:",
                                             "   Bite(3)  cd=3000"};
  EXPECT_EQ(font->drawn, expected);
  // "Skills:" stands at the section's start; each later line one step down.
  ASSERT_EQ(font->rects.size(), expected.size());
  for (size_t i = 1; i < font->rects.size(); ++i) EXPECT_EQ(font->rects[i].top - font->rects[i - 1].top, 15) << i;

  // Reading an attributes-only record clears the instances first; the
  // skill system frees them before it stops.
  ev_base::EvMemPacket attributes;
  attributes.BeginWrite();
  ASSERT_TRUE(SObserveData().Serialize(attributes, SObserveData::SEC_ATTRIB));
  ev_base::EvMemPacket again;
  ASSERT_TRUE(again.LoadForRead(attributes.GetByteBuffer(), attributes.GetBytePosition(), nullptr, 0));
  ASSERT_TRUE(record.Serialize(again, SObserveData::SEC_ATTRIB));
  EXPECT_TRUE(record.skills.empty());
  EXPECT_TRUE(record.buffs.empty());
  // A packet claiming many unknown skills costs one line, not one each.
  SObserveData many;
  for (int i = 0; i < 100; ++i) {
    CSkillInstance* other = new CSkillInstance();
    other->SetResId(77);
    many.skills.emplace_back(other);
  }
  ev_base::EvMemPacket flood(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  flood.BeginWrite();
  ASSERT_TRUE(many.Serialize(flood, SObserveData::SEC_SKILL));
  ev_base::EvMemPacket floodIn(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  ASSERT_TRUE(floodIn.LoadForRead(flood.GetByteBuffer(), flood.GetBytePosition(), nullptr, 0));
  lines.clear();
  ASSERT_TRUE(record.Serialize(floodIn, SObserveData::SEC_SKILL));
  EXPECT_TRUE(record.skills.empty());
  size_t said = 0;
  for (const std::string& l : lines) said += l.find("[SObserveData]") != std::string::npos;
  EXPECT_EQ(said, 1u) << All();
  EXPECT_NE(All().find("[SObserveData] 100 learned skill entries have no definition"), std::string::npos);
  many.Clear();
  out.Clear();
  items.Stop();
}

}  // namespace

}  // namespace observe_record_test
