// The drop client over the sample world layout: right clicks and cursors on
// creatures, the corpse's contents filling its bag and the loot window (its
// pages, money texts, entries without an item), looting one or all, the last
// entry closing the window, captain refusals, the roll windows' time bars,
// answers and the eleventh roll, and hostile server input.
#include "gs_npc/gs_npc_drop_clt.h"

#include <cstring>
#include <memory>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "game_cursor.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_popupmenu.h"
#include "ui/ui_layer_world.h"
#include "gs_npc/ui_loot_body.h"
#include "ui/widgets/evui_progressbar.h"

class CDropTestNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CDropTestNpc)

 public:
  enum { CLASS_ID = 1971 };
  int32_t GetInteractFlags(int32_t) override { return m_flags; }
  int32_t m_flags = 0;
};
EV_OBJECT_IMPLEMENT(CDropTestNpc, CGameNpc, CDropTestNpc::CLASS_ID, nullptr)

namespace drop_clt_test {

namespace {

const int32_t kNpcRow = 881;
bool s_shift = false;
bool TestShift() { return s_shift; }
int64_t s_now = 0;
int64_t TestClock() { return s_now; }

uint32_t U32(const std::vector<uint8_t>& body, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= body.size()) std::memcpy(&v, &body[at], 4);
  return v;
}

class DropCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
    MakeLocalUser();
    user->m_position = EvVector3(0, 0, 0);
    npcRows = new CTestResTable<SNpc>();
    SNpc& row = npcRows->Add(kNpcRow);
    row.ID = kNpcRow;
    row.Name = "Wolf";
    SetNpcTable(npcRows);
    GetLanDictionary()->Add("MSG_LIFESKILL_ERR", "not learned: %s");
    ASSERT_EQ(GetGameCursor()->Init(nullptr), 1);
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
    drop.reset(new CGsNpcDropClt());
    drop->m_pRemoteSender = &sender;
    SetGsNpcDropClt(drop.get());
    ASSERT_TRUE(drop->Init(nullptr)) << All();
    s_shift = false;
    CGsNpcDropClt::SetShiftFunction(&TestShift);
    CUiRollItem::SetClock(&TestClock);
    s_now = 1000;
    sender.sent.clear();
    CallLog().clear();
  }
  void TearDown() override {
    CGsNpcDropClt::SetShiftFunction(nullptr);
    CUiRollItem::SetClock(nullptr);
    for (CDropTestNpc* npc : npcs) GetGameWorld()->DestroyObject(npc, true);
    npcs.clear();
    drop->m_pRemoteSender = nullptr;
    drop.reset();
    SetGsNpcDropClt(nullptr);
    SetNpcTable(nullptr);
    itemclt::ItemClientTest::TearDown();
  }

  CDropTestNpc* NewNpc(float x, float y, int32_t flags, bool dead, bool bag) {
    auto* npc = static_cast<CDropTestNpc*>(GetGameWorld()->CreateObject(CDropTestNpc::CLASS_ID, 0, kNpcRow, 0));
    EXPECT_NE(npc, nullptr);
    if (!npc) return nullptr;
    npc->m_position = EvVector3(x, y, 0);
    npc->m_flags = flags;
    npc->m_bDead = dead ? 1 : 0;
    if (bag) npc->m_pLoot = new SLootBody();
    npcs.push_back(npc);
    return npc;
  }
  // A money or item record with the given id.
  static SDropItem* Money(int32_t id, int32_t amount) {
    SDropItem* r = new SDropItem();
    r->m_id = id;
    r->m_kind = DROP_KIND_MONEY;
    r->m_amount = amount;
    return r;
  }
  SDropItem* Item(int32_t id, uint16_t itemId, int count = 1) {
    SDropItem* r = new SDropItem();
    r->m_id = id;
    r->m_kind = DROP_KIND_ITEM;
    r->m_pItem = NewItem(itemId, count);
    return r;
  }
  // The count byte and the records in their network form, ready to read.
  static void Records(ev_base::EvMemPacket& out, int8_t count, std::vector<SDropItem*> records) {
    ev_base::EvMemPacket w(8192, 512);
    w.BeginWrite();
    w.SerializeValue(count);
    for (SDropItem* r : records) {
      r->Serialize(w);
      delete r;
    }
    ASSERT_TRUE(out.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
    out.BeginRead();
  }
  // One record for a roll, ready to read.
  static void RollRecord(ev_base::EvMemPacket& out, SDropItem* r) {
    ev_base::EvMemPacket w(8192, 512);
    w.BeginWrite();
    r->Serialize(w);
    delete r;
    ASSERT_TRUE(out.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
    out.BeginRead();
  }
  void View(CDropTestNpc* npc, std::vector<SDropItem*> records) {
    ev_base::EvMemPacket p(8192, 512);
    Records(p, static_cast<int8_t>(records.size()), records);
    drop->Event_ViewDropItem(static_cast<uint32_t>(npc->GetObjectId()), &p);
  }
  // The requests of that name: their first and second 32-bit arguments.
  std::vector<std::pair<uint32_t, uint32_t>> Sent(const std::string& name) const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& s : sender.sent)
      if (s.name == name) out.push_back({U32(s.body, 0), U32(s.body, 4)});
    return out;
  }
  CUiLootBody* Loot() { return drop->GetLootBody(); }
  bool LoggedPart(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  bool Shown(ui::EvUiWidget* w) { return w && w->getVisible(); }
  std::vector<bool> ShownItems() {
    std::vector<bool> out;
    for (int k = 0; k < 4; ++k) out.push_back(Shown(Loot()->GetItemButton(k)));
    return out;
  }
  void Tick() { drop->OnTimer(CGsNpcDropClt::TIMER_LOOT); }

  std::unique_ptr<CGsNpcDropClt> drop;
  std::vector<CDropTestNpc*> npcs;
  CTestResTable<SNpc>* npcRows = nullptr;
};

TEST_F(DropCltTest, StartsHiddenOnPageOneAndAnswersToItsName) {
  ASSERT_NE(Loot(), nullptr);
  ASSERT_NE(Loot()->GetForm(), nullptr);
  EXPECT_FALSE(Loot()->IsVisible());
  EXPECT_EQ(Loot()->GetPage(), 1);
  EXPECT_EQ(Loot()->GetBody(), 0u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NE(Loot()->GetItemButton(k), nullptr);
    EXPECT_NE(Loot()->GetNameBox(k), nullptr);
  }
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(world->GetEscapeWindows().count(Loot()->GetForm()));
  EXPECT_TRUE(world->GetNpcDialog().GetWindowList().Contains(Loot()->GetForm()));
  for (int i = 0; i < CUiRollItem::SLOTS; ++i) {
    EXPECT_NE(drop->GetRollItem()->GetSlot(i).form, nullptr) << i;
    EXPECT_NE(drop->GetRollItem()->GetSlot(i).bar, nullptr) << i;
    EXPECT_TRUE(world->GetEscapeWindows().count(drop->GetRollItem()->GetSlot(i).form)) << i;
  }
  EXPECT_TRUE(sender.sent.empty()) << "a hide without a body tells the server nothing";
}

TEST_F(DropCltTest, RightClickOpensACorpseFromOneHundredUnitsAndWalksFromFurther) {
  struct {
    float x;
    int32_t cursor;
    int32_t mouseKind;
    bool sends, walks;
  } cases[] = {{100.0f, game_cursor_normal, 4, true, false},
               {100.1f, game_cursor_normal, 4, false, true},
               {50.0f, game_cursor_aoe, 4, false, false},
               {50.0f, game_cursor_cannotaoe, 4, false, false},
               {50.0f, game_cursor_normal, 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    CDropTestNpc* corpse = NewNpc(c.x, 0, 0x2, true, true);
    user->GetObjectAi()->Clear();
    sender.sent.clear();
    GetGameCursor()->SetCursor(static_cast<uint32_t>(c.cursor), nullptr, 0);
    drop->OnMouse(c.mouseKind, 1, corpse);
    const auto views = Sent("EV_C2S_ViewDropItem");
    EXPECT_EQ(views.size(), c.sends ? 1u : 0u);
    if (c.sends && !views.empty()) {
      EXPECT_EQ(views[0].first, static_cast<uint32_t>(corpse->GetObjectId()));
    }
    EXPECT_EQ(user->GetObjectAi()->GetCommandCount(), c.walks ? 1 : 0);
    if (c.walks && user->GetObjectAi()->GetCommandCount() == 1) {
      const auto* walk = static_cast<const SACMoveTo_XX*>(user->GetObjectAi()->GetCommands().front());
      EXPECT_EQ(walk->kind, AI_MoveTo_XX);
      EXPECT_EQ(walk->targetId, corpse->GetObjectId());
      EXPECT_EQ(walk->act, 0);
    }
  }
  user->GetObjectAi()->Clear();
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
  // The player itself and a missing creature: nothing, a line for the latter.
  sender.sent.clear();
  drop->OnMouse(4, 1, user);
  drop->OnMouse(4, 1, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(LoggedPart("CGsNpcDropClt::OnMouse: no creature")) << All();
}

TEST_F(DropCltTest, AnUnlearnedGatheringTradeSaysSoAndABoxNeedsItsSkill) {
  SNpc row;
  row.ResourceType = 1;
  CDropTestNpc* plant = NewNpc(10, 0, 0x8, false, false);
  SNpc* original = plant->m_pNpc;
  plant->m_pNpc = &row;
  // Without the skill's definition nothing is said.
  drop->OnMouse(4, 1, plant);
  EXPECT_TRUE(Calls("chat sysmsg").empty());
  auto* table = new CTestResTable<CSkillClass>();
  GetGsSkillClt()->SetSkillTable(table);
  CSkillClass& herbs = table->Add(11);
  herbs.ID = 11;
  herbs.Name = "Herbalism";
  drop->OnMouse(4, 1, plant);
  std::string expected = LanFind("MSG_LIFESKILL_ERR");
  const size_t at = expected.find("%s");
  if (at != std::string::npos) expected.replace(at, 2, "Herbalism");
  EXPECT_EQ(Calls("chat sysmsg"), std::vector<std::string>{"chat sysmsg 7 17 " + expected});
  EXPECT_NE(expected.find("Herbalism"), std::string::npos);
  row.ResourceType = 9;
  drop->OnMouse(4, 1, plant);
  CDropTestNpc* box = NewNpc(10, 0, 0x4, false, false);
  drop->OnMouse(4, 1, box);
  EXPECT_TRUE(sender.sent.empty());
  plant->m_pNpc = original;
}

TEST_F(DropCltTest, TheCursorOverACreatureFollowsItsInteraction) {
  SNpc row;
  struct {
    int32_t flags, type, before, after;
  } cases[] = {{0x2, 0, game_cursor_normal, game_cursor_loot},      {0x8, 2, game_cursor_normal, game_cursor_box},
               {0x8, 3, game_cursor_cannotmove, game_cursor_plant}, {0x8, 4, game_cursor_normal, game_cursor_mine},
               {0x8, 7, game_cursor_normal, game_cursor_normal},    {0x4, 0, game_cursor_normal, game_cursor_box},
               {0x2, 0, game_cursor_attack, game_cursor_attack},    {0x0, 0, game_cursor_normal, game_cursor_normal}};
  CDropTestNpc* npc = NewNpc(10, 0, 0, false, false);
  SNpc* original = npc->m_pNpc;
  npc->m_pNpc = &row;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags * 100 + c.type);
    npc->m_flags = c.flags;
    row.Type = c.type;
    GetGameCursor()->SetCursor(static_cast<uint32_t>(c.before), nullptr, 0);
    drop->OnMouseOnCre(npc);
    EXPECT_EQ(GetGameCursor()->GetCurrentKind(), c.after);
    drop->OnMouseLeaveCre(npc);
    const bool reset = c.after == game_cursor_loot || c.after == game_cursor_box || c.after == game_cursor_plant ||
                       c.after == game_cursor_mine;
    EXPECT_EQ(GetGameCursor()->GetCurrentKind(), reset ? game_cursor_normal : c.after);
  }
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
  drop->OnMouseOnCre(user);
  EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_normal);
  npc->m_pNpc = original;
}

TEST_F(DropCltTest, PagesHoldFourEntriesAndTheNextButtonOnlyShowsWhenThereIsMore) {
  struct {
    int entries;
    bool next;
  } cases[] = {{4, false}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
    std::vector<SDropItem*> records;
    for (int i = 0; i < c.entries; ++i) records.push_back(Item(100 + i, itemclt::SWORD));
    View(corpse, records);
    ASSERT_TRUE(Loot()->IsVisible());
    EXPECT_EQ(Loot()->GetBody(), static_cast<uint32_t>(corpse->GetObjectId()));
    EXPECT_EQ(GetUiLayerWorld()->GetNpcDialog().GetCurrentNpc(), static_cast<uint32_t>(corpse->GetObjectId()));
    EXPECT_EQ(corpse->GetLoot()->m_itemCount, c.entries);
    EXPECT_EQ(ShownItems(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(Shown(Loot()->GetNext()), c.next);
    EXPECT_FALSE(Shown(Loot()->GetPrevious()));
    if (c.next) {
      Loot()->OnNext(Loot()->GetNext(), nullptr);
      EXPECT_EQ(Loot()->GetPage(), 2);
      EXPECT_EQ(ShownItems(), (std::vector<bool>{true, false, false, false}));
      EXPECT_TRUE(Shown(Loot()->GetPrevious()));
      EXPECT_FALSE(Shown(Loot()->GetNext()));
      // The fifth entry sits in the first place of page two.
      sender.sent.clear();
      Loot()->OnItemClick(Loot()->GetNameBox(0), nullptr);
      EXPECT_EQ(Sent("EV_C2S_LootBody_One"),
                (std::vector<std::pair<uint32_t, uint32_t>>{{static_cast<uint32_t>(corpse->GetObjectId()), 104u}}));
      Loot()->OnPrevious(Loot()->GetPrevious(), nullptr);
      EXPECT_EQ(Loot()->GetPage(), 1);
    }
    sender.sent.clear();
    Loot()->Hide();
    EXPECT_EQ(Sent("EV_C2S_CancelViewDropItem"),
              (std::vector<std::pair<uint32_t, uint32_t>>{{static_cast<uint32_t>(corpse->GetObjectId()), 0u}}));
    EXPECT_EQ(Loot()->GetBody(), 0u);
    EXPECT_EQ(Loot()->GetPage(), 1);
    EXPECT_TRUE(Loot()->GetEntries().empty());
    EXPECT_EQ(GetUiLayerWorld()->GetNpcDialog().GetCurrentNpc(), 0u);
  }
}

TEST_F(DropCltTest, MoneyEntriesNameTheirCoinsFromTheLargest) {
  struct {
    int32_t amount;
    std::string name;
  } cases[] = {
      {12345, std::string("1") + LanFind("msg_mail_const_gold") + "23" + LanFind("msg_mail_const_silver") + "45" +
                  LanFind("msg_mail_const_bronze")},
      {345, std::string("3") + LanFind("msg_mail_const_silver") + "45" + LanFind("msg_mail_const_bronze")},
      {5, std::string("5") + LanFind("msg_mail_const_bronze")},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
    View(corpse, {Money(7, c.amount)});
    ASSERT_TRUE(Loot()->IsVisible());
    EXPECT_TRUE(Shown(Loot()->GetItemButton(0)));
    EXPECT_TRUE(Shown(Loot()->GetNameBox(0)));
    EXPECT_EQ(Loot()->GetNameBox(0)->getText(), c.name);
    Loot()->Hide();
  }
}

TEST_F(DropCltTest, AnEntryWithoutItsItemIsLoggedAndLeftOffThePage) {
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  SDropItem* broken = new SDropItem();
  broken->m_id = 1;
  broken->m_kind = DROP_KIND_ITEM;
  corpse->GetLoot()->AddItem(broken);
  corpse->GetLoot()->AddItem(Item(2, itemclt::SWORD));
  corpse->GetLoot()->AddItem(Item(3, itemclt::POTION, 7));
  Loot()->SetBody(static_cast<uint32_t>(corpse->GetObjectId()));
  Loot()->SetEntries(corpse->GetLoot());
  Loot()->Show();
  EXPECT_TRUE(LoggedPart("CUiLootBody::OnPreShow: it->item->pItem 1")) << All();
  // The entry's place (the first) stays hidden; the next two keep theirs.
  EXPECT_EQ(ShownItems(), (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(Loot()->GetItemButton(1)->TestFlag(ui::UIFLAG_HINT, false));
  // Clicking the hidden place asks for nothing.
  Loot()->OnItemClick(Loot()->GetItemButton(0), nullptr);
  EXPECT_TRUE(Sent("EV_C2S_LootBody_One").empty());
  Loot()->Hide();
}

TEST_F(DropCltTest, ATakenEntryIsMarkedAndTheLastOneClosesTheWindow) {
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  const uint32_t id = static_cast<uint32_t>(corpse->GetObjectId());
  View(corpse, {Money(1, 50), Item(2, itemclt::SWORD)});
  ASSERT_EQ(corpse->GetLoot()->m_itemCount, 2);
  // Hidden, the window ignores the server's word entirely.
  Loot()->GetForm()->Hide();
  sender.sent.clear();
  drop->Event_LootBodyOne(id, 1);
  EXPECT_EQ(corpse->GetLoot()->m_itemCount, 2);
  View(corpse, {Money(1, 50), Item(2, itemclt::SWORD)});
  drop->Event_LootBodyOne(id, 1);
  EXPECT_EQ(corpse->GetLoot()->m_itemCount, 1);
  EXPECT_TRUE(Loot()->IsVisible());
  EXPECT_TRUE(Loot()->GetEntries().front().looted);
  // A looted entry keeps its place, shown and empty, and is not asked for again.
  EXPECT_TRUE(Shown(Loot()->GetItemButton(0)));
  EXPECT_EQ(Loot()->GetNameBox(0)->getText(), "");
  Loot()->OnItemClick(Loot()->GetItemButton(0), nullptr);
  EXPECT_TRUE(Sent("EV_C2S_LootBody_One").empty());
  drop->Event_LootBodyOne(id, 2);
  EXPECT_EQ(corpse->GetLoot()->m_itemCount, 0);
  EXPECT_FALSE(Loot()->IsVisible());
  EXPECT_EQ(Sent("EV_C2S_CancelViewDropItem"), (std::vector<std::pair<uint32_t, uint32_t>>{{id, 0u}}));
}

TEST_F(DropCltTest, ShiftLootsOneEntryATickInOrderAndPagesAlong) {
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  const uint32_t id = static_cast<uint32_t>(corpse->GetObjectId());
  s_shift = true;
  drop->OnMouse(4, 1, corpse);
  EXPECT_TRUE(Loot()->GetLootAll());
  ASSERT_EQ(Sent("EV_C2S_ViewDropItem").size(), 1u);
  View(corpse, {Item(11, itemclt::SWORD), Item(12, itemclt::SWORD), Money(13, 9), Item(14, itemclt::HELM),
                Item(15, itemclt::SWORD)});
  sender.sent.clear();
  std::vector<uint32_t> asked;
  std::vector<int> pages;
  for (int tick = 0; tick < 7; ++tick) {
    const size_t before = Sent("EV_C2S_LootBody_One").size();
    Tick();
    const auto now = Sent("EV_C2S_LootBody_One");
    EXPECT_LE(now.size(), before + 1) << "one request a tick";
    if (now.size() > before) asked.push_back(now.back().second);
    pages.push_back(Loot()->GetPage());
  }
  EXPECT_EQ(asked, (std::vector<uint32_t>{11, 12, 13, 14, 15}));
  EXPECT_EQ(pages, (std::vector<int>{1, 1, 1, 2, 2, 2, 2}));
  EXPECT_FALSE(Loot()->GetLootAll());
  EXPECT_EQ(Loot()->GetLootAllProgress(), 0);
  for (const auto& s : Sent("EV_C2S_LootBody_One")) EXPECT_EQ(s.first, id);
}

TEST_F(DropCltTest, TheTimerClosesTheWindowWhenTheCorpseIsGoneOrEmptied) {
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  const uint32_t id = static_cast<uint32_t>(corpse->GetObjectId());
  View(corpse, {Money(1, 5)});
  Tick();
  EXPECT_TRUE(Loot()->IsVisible());
  corpse->GetLoot()->m_itemCount = 0;
  Tick();
  EXPECT_FALSE(Loot()->IsVisible());
  corpse->GetLoot()->m_itemCount = 1;
  View(corpse, {Money(1, 5)});
  GetGameWorld()->DestroyObject(corpse, true);
  npcs.clear();
  sender.sent.clear();
  Tick();
  EXPECT_FALSE(Loot()->IsVisible());
  EXPECT_TRUE(Loot()->GetEntries().empty());
  EXPECT_EQ(Sent("EV_C2S_CancelViewDropItem"), (std::vector<std::pair<uint32_t, uint32_t>>{{id, 0u}}));
}

TEST_F(DropCltTest, BadServerInputChangesNothing) {
  CDropTestNpc* living = NewNpc(10, 0, 0x2, false, true);
  CDropTestNpc* bare = NewNpc(10, 0, 0x2, true, false);
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  // A living NPC, one without a bag and an unknown id.
  View(living, {Money(1, 5)});
  View(bare, {Money(1, 5)});
  ev_base::EvMemPacket p(256, 16);
  Records(p, 1, {Money(1, 5)});
  drop->Event_ViewDropItem(987654, &p);
  drop->Event_ViewDropItem(static_cast<uint32_t>(corpse->GetObjectId()), nullptr);
  EXPECT_FALSE(Loot()->IsVisible());
  EXPECT_EQ(living->GetLoot()->m_itemCount, 0);
  // Repeated ids: the first is kept, the repeat logged.
  View(corpse, {Money(4, 5), Money(4, 6), Money(5, 7)});
  EXPECT_EQ(corpse->GetLoot()->m_itemCount, 2);
  EXPECT_TRUE(LoggedPart("Drop Item Add Error: Id Repeated [4]")) << All();
  EXPECT_EQ(Loot()->GetEntries().size(), 2u);
  // Counts of 0 or less: an emptied bag.
  for (int8_t count : {int8_t(0), int8_t(-3)}) {
    ev_base::EvMemPacket q(256, 16);
    Records(q, count, {});
    drop->Event_ViewDropItem(static_cast<uint32_t>(corpse->GetObjectId()), &q);
    EXPECT_EQ(corpse->GetLoot()->m_itemCount, 0);
    EXPECT_TRUE(Loot()->GetEntries().empty());
  }
  // An item of an unknown template: logged, the records before it kept.
  SDropItem* unknown = Item(9, itemclt::SWORD);
  unknown->m_pItem->m_ItemId = 4242;
  ev_base::EvMemPacket u(8192, 512);
  Records(u, 2, {Money(8, 5), unknown});
  drop->Event_ViewDropItem(static_cast<uint32_t>(corpse->GetObjectId()), &u);
  EXPECT_EQ(corpse->GetLoot()->m_itemCount, 1);
  EXPECT_TRUE(LoggedPart("CGsNpcDropClt::Event_ViewDropItem: record 1 does not read")) << All();
  // A taken entry for a gone corpse and a nimbus for nobody.
  drop->Event_LootBodyOne(987654, 8);
  EXPECT_EQ(corpse->GetLoot()->m_itemCount, 1);
  drop->Event_GetNimbus(987654, &u);
  drop->Event_Roll(3, nullptr);
  ev_base::EvMemPacket junk(16, 4);
  junk.BeginWrite();
  junk.BeginRead();
  drop->Event_Roll(3, &junk);
  EXPECT_TRUE(LoggedPart("CGsNpcDropClt::Event_Roll: the record of roll 3 does not read")) << All();
  for (int i = 0; i < CUiRollItem::SLOTS; ++i) EXPECT_EQ(drop->GetRollItem()->GetSlot(i).record, nullptr);
  Loot()->Hide();
}

TEST_F(DropCltTest, ACaptainMenuNeedsATeamTheCaptainAndAnAssignableItem) {
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  View(corpse, {Money(1, 5), Item(2, itemclt::SWORD)});
  // Not in a team: no menu for money or an item.
  for (int k : {0, 1, 2, 3, -1, 4}) Loot()->OpenCaptainMenu(k);
  EXPECT_EQ(Loot()->GetAssignPlace(), 0);
  // Choosing with the remembered place gone asks nothing of the server.
  Loot()->Hide();
  Loot()->ChooseMember("Someone");
  EXPECT_TRUE(Sent("EV_C2S_CaptainAssign").empty());
}

TEST_F(DropCltTest, TheCaptainPicksAMemberForAnAssignableItemAndConfirmsIt) {
  // The world finds users by their role id from entering it.
  GetGameWorld()->RemoveUser(user);
  user->m_dbid = 11;
  GetGameWorld()->AddUser(user);
  CGameUser* other = GetGameWorld()->CreateUser();
  other->m_dbid = 12;
  other->GetData().m_name = "B";
  other->OnEnterWorld();
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  const uint32_t body = static_cast<uint32_t>(corpse->GetObjectId());
  SDropItem* locked = Item(2, itemclt::SWORD);
  locked->m_bLocked = true;
  View(corpse, {Money(1, 50), locked, Item(3, itemclt::SWORD)});
  corpse->GetLoot()->m_owners = {{11, user->GetObjectId()}, {12, other->GetObjectId()}};
  const int colour = corpse->GetLoot()->m_items[2]->m_pItem->GetColor();
  ui::EvUiPopupMenu* menu = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
  ASSERT_NE(menu, nullptr);
  {
    ResetTeamSystemSlot();
    teamtest::ScopedTeamSystem systems;
    ASSERT_TRUE(systems.ok);
    // A member who is not the captain gets no menu.
    std::unique_ptr<CTeam> led(new CTeam(CTeamMbr::CTeamMbr_FromCreature(other)));
    led->AddMember(CTeamMbr::CTeamMbr_FromCreature(user));
    menu->Clear();
    Loot()->OpenCaptainMenu(2);
    EXPECT_EQ(menu->GetItemCount(), 0);
    led.reset();
    std::unique_ptr<CTeam> team(new CTeam(CTeamMbr::CTeamMbr_FromCreature(user)));
    team->AddMember(CTeamMbr::CTeamMbr_FromCreature(other));
    // Money and a locked item: no menu.
    for (int k : {0, 1}) {
      menu->Clear();
      Loot()->OpenCaptainMenu(k);
      EXPECT_EQ(menu->GetItemCount(), 0) << k;
    }
    // Below the pick level: no menu.
    corpse->GetLoot()->m_pickLevel = static_cast<int16_t>(colour + 1);
    menu->Clear();
    Loot()->OpenCaptainMenu(2);
    EXPECT_EQ(menu->GetItemCount(), 0);
    corpse->GetLoot()->m_pickLevel = static_cast<int16_t>(colour);
    CTeamBase* group = nullptr;
    ASSERT_NE(GetCreatureTeam(user, &group), 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetMasterRecord().m_roleId, 11u);
    Loot()->OpenCaptainMenu(2);
    ASSERT_EQ(menu->GetItemCount(), 2);
    EXPECT_EQ(menu->GetItemText(0), "Me");
    EXPECT_EQ(menu->GetItemText(1), "B");
    EXPECT_EQ(Loot()->GetAssignPlace(), 2);
  }
  Loot()->ChooseMember("B");
  EXPECT_EQ(Loot()->GetAssignMember(), "B");
  EXPECT_TRUE(Sent("EV_C2S_CaptainAssign").empty()) << "nothing before OK";
  Loot()->OnAssignConfirm(nullptr, nullptr);
  ASSERT_EQ(Sent("EV_C2S_CaptainAssign"), (std::vector<std::pair<uint32_t, uint32_t>>{{body, 3u}}));
  Loot()->Hide();
  ResetTeamSystemSlot();
  GetGameWorld()->DestroyObject(other, true);
}

TEST_F(DropCltTest, AWindowLetGoWhileItsCaptainMenuIsUpIsNoLongerCalledByIt) {
  GetGameWorld()->RemoveUser(user);
  user->m_dbid = 11;
  GetGameWorld()->AddUser(user);
  CGameUser* other = GetGameWorld()->CreateUser();
  other->m_dbid = 12;
  other->GetData().m_name = "B";
  other->OnEnterWorld();
  CDropTestNpc* corpse = NewNpc(10, 0, 0x2, true, true);
  View(corpse, {Item(3, itemclt::SWORD)});
  corpse->GetLoot()->m_owners = {{11, user->GetObjectId()}, {12, other->GetObjectId()}};
  ui::EvUiPopupMenu* menu = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
  ASSERT_NE(menu, nullptr);
  menu->Clear();
  {
    ResetTeamSystemSlot();
    teamtest::ScopedTeamSystem systems;
    ASSERT_TRUE(systems.ok);
    std::unique_ptr<CTeam> team(new CTeam(CTeamMbr::CTeamMbr_FromCreature(user)));
    team->AddMember(CTeamMbr::CTeamMbr_FromCreature(other));
    Loot()->OpenCaptainMenu(0);
    ASSERT_EQ(menu->GetItemCount(), 2);
    EXPECT_TRUE(menu->OnMenuSelect.Contains(ui::UiHandler(&CUiLootBody::OnMenuSelect, Loot())));
  }
  // The menu is still up when the window lets its widgets go.
  Loot()->Uninit();
  EXPECT_FALSE(menu->OnMenuSelect.Contains(ui::UiHandler(&CUiLootBody::OnMenuSelect, Loot())));
  EXPECT_EQ(menu->OnMenuSelect.GetCount(), 0);
  menu->Clear();
  ResetTeamSystemSlot();
  GetGameWorld()->DestroyObject(other, true);
}

// ---- the roll windows ----

TEST_F(DropCltTest, ARollBarShrinksOverItsTimeAndPassesWhenTimeIsUp) {
  SDropItem* r = Item(21, itemclt::SWORD);
  r->m_value1 = 77;
  ev_base::EvMemPacket p(8192, 512);
  RollRecord(p, r);
  s_now = 5000;
  CUiRollItem::SetClock(&TestClock);
  // The arrival is stamped with the calendar clock, here the test's at T.
  drop->Event_Roll(9, &p);
  const CUiRollItem::SSlot& slot = drop->GetRollItem()->GetSlot(0);
  ASSERT_NE(slot.record, nullptr);
  EXPECT_EQ(slot.number, 9);
  EXPECT_EQ(slot.record->m_rollTime, 60);
  EXPECT_TRUE(slot.form->getVisible());
  struct {
    int64_t at;
    double bar;
    bool open;
  } steps[] = {{5000, 1.0, true}, {5030, 0.5, true}, {5060, 0.0, true}, {5061, 0.0, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    drop->GetRollItem()->TickAt(s.at);
    EXPECT_EQ(slot.form->getVisible(), s.open);
    if (s.open) {
      EXPECT_DOUBLE_EQ(slot.bar->GetValue(), s.bar);
    }
  }
  EXPECT_EQ(Sent("EV_C2S_UserCancelRoll"), (std::vector<std::pair<uint32_t, uint32_t>>{{77u, 21u}}));
  EXPECT_TRUE(Sent("EV_C2S_UserRoll").empty());
  EXPECT_EQ(slot.record, nullptr);
  EXPECT_EQ(slot.number, 0);
}

TEST_F(DropCltTest, ARollWithoutTimeEndsAtOnceInsteadOfDividingByIt) {
  SDropItem* r = Item(22, itemclt::SWORD);
  r->m_value1 = 5;
  r->m_rollTime = 0;
  r->m_rollStart = static_cast<int32_t>(s_now);
  drop->GetRollItem()->AddRoll(1, r);
  drop->GetRollItem()->Tick();
  EXPECT_FALSE(drop->GetRollItem()->GetSlot(0).form->getVisible());
  EXPECT_EQ(Sent("EV_C2S_UserCancelRoll"), (std::vector<std::pair<uint32_t, uint32_t>>{{5u, 22u}}));
}

TEST_F(DropCltTest, TheRollButtonAnswersOnceAndAnEleventhRollReplacesTheFirstUnanswered) {
  CUiRollItem* rolls = drop->GetRollItem();
  for (int i = 0; i < 11; ++i) {
    SDropItem* r = Item(300 + i, itemclt::SWORD);
    r->m_value1 = 1;
    r->m_rollStart = static_cast<int32_t>(s_now);
    rolls->AddRoll(i + 1, r);
  }
  for (int i = 0; i < CUiRollItem::SLOTS; ++i) EXPECT_TRUE(rolls->GetSlot(i).form->getVisible()) << i;
  EXPECT_EQ(rolls->GetSlot(0).record->m_id, 310);
  EXPECT_EQ(rolls->GetSlot(0).number, 11);
  EXPECT_TRUE(sender.sent.empty()) << "the replaced roll gets no answer";
  rolls->OnRoll(rolls->GetSlot(3).roll, nullptr);
  EXPECT_EQ(Sent("EV_C2S_UserRoll"), (std::vector<std::pair<uint32_t, uint32_t>>{{1u, 303u}}));
  EXPECT_FALSE(rolls->GetSlot(3).form->getVisible());
  rolls->OnRoll(rolls->GetSlot(3).roll, nullptr);
  EXPECT_EQ(Sent("EV_C2S_UserRoll").size(), 1u);
  // The freed window takes the next roll.
  SDropItem* next = Item(400, itemclt::SWORD);
  next->m_rollStart = static_cast<int32_t>(s_now);
  rolls->AddRoll(12, next);
  EXPECT_EQ(rolls->GetSlot(3).record->m_id, 400);
  rolls->OnPass(rolls->GetSlot(4).pass, nullptr);
  EXPECT_EQ(Sent("EV_C2S_UserCancelRoll"), (std::vector<std::pair<uint32_t, uint32_t>>{{1u, 304u}}));
}

}  // namespace

}  // namespace drop_clt_test
