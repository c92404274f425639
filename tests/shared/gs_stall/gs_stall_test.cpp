// The stall system's shared half: the settings script and its read rules,
// the stall rule's order, and the two records with their refusals that
// leave them empty.
#include "shared/gs_stall/gs_stall.h"

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "../gs_npc/npc_test_support.h"

namespace {

class StallTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage("msg_stall15,need level %d\nmsg_stall17,you are dead\nMSG_RIDE_OPERROR,get off first\n");
    ASSERT_TRUE(StartLocalize());
    // The category keeps its lines to itself: watch it too.
    if (ev_base::EvLog* log = GetStallLog()) {
      log->RemoveOutput("capture");
      log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
          new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
    }
  }
  void TearDown() override {
    stall.Exit();
    npctest::NpcTest::TearDown();
  }
  // The saved form of a packet written by the test.
  static std::string Saved(ev_base::EvMemPacket& p) {
    std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
    int size = static_cast<int>(s.size());
    EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
    s.resize(static_cast<size_t>(size));
    return s;
  }

  CGSStall stall;
};

TEST_F(StallTest, TheSettingsComeFromTheLanguageDirectoryFirst) {
  Put("local/common/config/stall.lua", "MinStallLevel = 99\n");
  Put("local/chs/config/stall.lua",
      "OpenFlag = 1\nMinStallLevel = 3.9\nMaxSloganTextSize = 64\nMaxStallTalkPageItemSize = 200\n"
      "MaxStallTalkPageItemCount = 16\nMinStallInterval = 'forty'\nSloganColorUnviewed = 0xFF00FF00\n"
      "SloganColorViewed = 0x80808080\nStallArea = { 4, 2, 4, x = 7 }\n");
  ASSERT_TRUE(stall.Init(nullptr)) << All();
  EXPECT_EQ(stall.m_nOpenFlag, 1);
  EXPECT_EQ(stall.m_nMinStallLevel, 3) << "3.9 cut toward zero";
  EXPECT_EQ(stall.m_nMaxSloganTextSize, 64);
  EXPECT_EQ(stall.m_nMaxStallTalkPageItemSize, 200);
  EXPECT_EQ(stall.m_nMaxStallTalkPageItemCount, 16);
  EXPECT_EQ(stall.m_nMinStallInterval, 0) << "a text reads as 0";
  EXPECT_EQ(stall.m_dwSloganColorUnviewed, 0xFF00FF00u) << "a colour above 0x7FFFFFFF arrives whole";
  EXPECT_EQ(stall.m_dwSloganColorViewed, 0x80808080u);
  EXPECT_EQ(stall.m_stallAreas, (std::set<int32_t>{2, 4, 7}));
  stall.Exit();
  EXPECT_TRUE(stall.m_stallAreas.empty());
}

TEST_F(StallTest, AScriptWithoutAKeyReadsItAsZeroAndABrokenOneStopsTheStart) {
  Put("local/common/config/stall.lua", "OpenFlag = 1\n");
  CGSStall fresh;
  EXPECT_EQ(fresh.m_nMinStallLevel, 10) << "the built-in value before Init";
  ASSERT_TRUE(fresh.Init(nullptr)) << All();
  EXPECT_EQ(fresh.m_nMinStallLevel, 0) << "after a run every missing key reads as 0";
  EXPECT_EQ(fresh.m_nMaxStallTalkPageItemSize, 0);
  fresh.Exit();
  Put("local/common/config/stall.lua", "OpenFlag = = 1\n");
  lines.clear();
  EXPECT_FALSE(stall.Init(nullptr));
  EXPECT_TRUE(LoggedPart("ERRO LOG_PROCESS_ERROR(bRet && \"Can not load the stall.lua script\") at line ")) << All();
  EXPECT_TRUE(LoggedPart(" in CGSStall::Init.\n")) << All();
}

TEST_F(StallTest, TheBannerIsWrittenOnceToItsOwnCategory) {
  ev_base::EvLog* root = EvGetBase()->GetRootLog();
  ASSERT_TRUE(root->HasChild("gs_stall"));
  EXPECT_FALSE(GetStallLog()->GetToParent());
}

// A creature of the level, dead or riding as the case says.
struct SCreatureCase {
  const char* what;
  int level;
  bool dead, riding, flying, ok;
  const char* answer;
};

TEST_F(StallTest, TheStallRuleTakesDeathThenLevelThenRiding) {
  stall.m_nMinStallLevel = 10;
  const SCreatureCase cases[] = {
      {"dead and below the level", 5, true, false, false, false, "you are dead"},
      {"riding and below the level", 5, false, true, false, false, "need level 10"},
      {"exactly the level", 10, false, false, false, true, "no_error"},
      {"riding", 12, false, true, false, false, "get off first"},
      {"on an air route", 12, false, false, true, false, "get off first"},
  };
  for (const SCreatureCase& c : cases) {
    CGameCreature creature;
    creature.GetData().m_level = static_cast<int16_t>(c.level);
    creature.m_bDead = c.dead ? 1 : 0;
    creature.m_rideItemSerial = c.riding ? 9 : 0;
    creature.m_airRouteId = c.flying ? 3 : 0;
    EXPECT_EQ(stall.CanStall(&creature), c.ok) << c.what;
    EXPECT_EQ(stall.GetLastAnswer(), c.answer) << c.what;
  }
  lines.clear();
  EXPECT_FALSE(stall.CanStall(nullptr));
  EXPECT_EQ(stall.GetLastAnswer(), "unknown_error");
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(pGameCre) at line 320 in CGSStall::CanStall.\n")) << All();
}

class StallRecordTest : public StallTest {
 protected:
  void SetUp() override {
    StallTest::SetUp();
    ASSERT_TRUE(items.Start());
    items.AddClass(SWORD).m_bCanTrade = true;
    items.AddClass(BOUND).m_bCanTrade = false;
  }
  void TearDown() override {
    if (user) items.world->DestroyObject(user, true);
    items.Stop();
    StallTest::TearDown();
  }
  enum { SWORD = 31, BOUND = 32 };
  SItemTestSystem items;
  CGameUser* user = nullptr;
};

TEST_F(StallRecordTest, WritingLeavesOutItemsNoLongerHeldOrTradeable) {
  user = items.world->CreateUser();
  ASSERT_NE(user, nullptr);
  user->OnEnterWorld();
  CItemContainer* bags = user->GetBag();
  ASSERT_NE(bags, nullptr);
  bags->DestroyBags();
  bags->AddBag(new CItemBag(2, 2));
  CItemInstance* sword = items.system->CreateItem(SWORD, 0, 0, 0);
  CItemInstance* bound = items.system->CreateItem(BOUND, 0, 0, 0);
  const uint32_t swordSerial = sword->m_Serial, boundSerial = bound->m_Serial;
  ASSERT_TRUE(bags->PutItemAt(sword, 0, 0, 0, 0));
  ASSERT_TRUE(bags->PutItemAt(bound, 0, 0, 1, 0));
  SStall out;
  out.holder = static_cast<uint32_t>(user->GetObjectId());
  out.items[1] = {1, swordSerial, 500, nullptr};
  out.items[2] = {2, 999999, 10, nullptr};  // sold already
  out.items[3] = {3, boundSerial, 20, nullptr};
  ev_base::EvMemPacket packet(4096, 256);
  packet.BeginWrite();
  ASSERT_TRUE(out.Serialize(&packet)) << All();
  ev_base::EvMemPacket in(Saved(packet).data(), static_cast<int>(Saved(packet).size()));
  SStall back;
  ASSERT_TRUE(back.Serialize(&in)) << All();
  EXPECT_EQ(back.holder, out.holder);
  ASSERT_EQ(back.items.size(), 1u) << "one item written of three";
  const SStallItem& item = back.items.begin()->second;
  EXPECT_EQ(item.id, 1);
  EXPECT_EQ(item.serial, swordSerial);
  EXPECT_EQ(item.price, 500);
  ASSERT_NE(item.pItemIns, nullptr);
  EXPECT_EQ(item.pItemIns->m_ItemId, SWORD);

  SStall nobody;
  nobody.holder = 424242;
  packet.BeginWrite();
  lines.clear();
  EXPECT_FALSE(nobody.Serialize(&packet));
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pUser) at line ")) << All();
}

TEST_F(StallRecordTest, AReadThatDoesNotFitLeavesTheRecordEmpty) {
  CItemInstance* model = items.system->CreateItem(SWORD, 0, 0, 0);
  auto write = [&](std::initializer_list<int32_t> ids, int32_t count) {
    ev_base::EvMemPacket p(4096, 256);
    p.BeginWrite();
    uint32_t holder = 77;
    p.SerializeValue(holder);
    p.SerializeValue(count);
    for (int32_t id : ids) {
      uint32_t serial = 5;
      int32_t price = 9;
      p.SerializeValue(id);
      p.SerializeValue(serial);
      p.SerializeValue(price);
      EXPECT_TRUE(model->Serialize(p));
    }
    return Saved(p);
  };
  struct Case {
    const char* what;
    std::string saved;
    const char* line;
  } cases[] = {
      {"two items of one id", write({4, 4}, 2), "LOG_PROCESS_ERROR(pairRet.second) at line "},
      {"a count above the items", write({4}, 3), "LOG_PROCESS_ERROR("},
      {"a cut packet", write({4, 5}, 2).substr(0, 20), "LOG_PROCESS_ERROR("},
  };
  for (const Case& c : cases) {
    SStall record;
    record.items[8] = {8, 1, 1, items.system->CreateItem(SWORD, 0, 0, 0)};
    ev_base::EvMemPacket in(c.saved.data(), static_cast<int>(c.saved.size()));
    lines.clear();
    EXPECT_FALSE(record.Serialize(&in)) << c.what;
    EXPECT_TRUE(record.items.empty()) << c.what;
    EXPECT_TRUE(LoggedPart(c.line)) << c.what << ": " << All();
  }
  SStall good;
  const std::string saved = write({4, 6}, 2);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  ASSERT_TRUE(good.Serialize(&in));
  EXPECT_EQ(good.items.size(), 2u);
  EXPECT_FALSE(good.Serialize(nullptr));
  EXPECT_TRUE(good.items.empty());
  CGsItem::DeleteItem(model);
}

TEST_F(StallTest, TalkPagesWriteAtMostTheirCountAndRefuseALyingOne) {
  SStallTalkPage page;
  page.count = 2;
  page.items = {{"ann", "hello", 1}, {"bob", "price?", 2}, {"cid", "bye", 3}};
  ev_base::EvMemPacket out(4096, 256);
  out.BeginWrite();
  ASSERT_TRUE(page.Serialize(&out));
  const std::string saved = Saved(out);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SStallTalkPage back;
  ASSERT_TRUE(back.Serialize(&in));
  ASSERT_EQ(back.count, 2);
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items.front().first, "ann");
  EXPECT_EQ(back.items.back().second, "price?");
  EXPECT_EQ(back.items.back().value, 2u);

  // A count of five over two items.
  ev_base::EvMemPacket lie(4096, 256);
  lie.BeginWrite();
  int32_t five = 5;
  lie.SerializeValue(five);
  for (SStallTalkPageItem& item : page.items) ASSERT_TRUE(item.Serialize(&lie));
  const std::string lying = Saved(lie);
  ev_base::EvMemPacket lin(lying.data(), static_cast<int>(lying.size()));
  lines.clear();
  EXPECT_FALSE(back.Serialize(&lin));
  EXPECT_EQ(back.count, 0);
  EXPECT_TRUE(back.items.empty());
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(")) << All();
}

}  // namespace
