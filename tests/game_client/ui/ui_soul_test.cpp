// The soul-stone dialogs: making a stone (the type buttons, the nimbus
// need, the five-second bar and the cancel limit at 80%), composing four
// stones (slots, locks, the cost, three stones sending nothing) and taking
// gems off an item; every refusal shows the bags' text and sends nothing;
// short or unknown server events leave the dialogs alone.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/item_operator_clt.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_soul.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_progressbar.h"

namespace itemclt {
namespace {

// Stones: two of type 1 at item level 25 (stone level 2), one of type 2 at
// level 25, one of type 1 at level 35.
enum { STONE_A = 810, STONE_B = 811, STONE_HIGH = 812 };

uint32_t s_soulNow = 1000;
uint32_t SoulClock() { return s_soulNow; }

class SoulDialogTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\n"
                    "MSG_SSTONE_1,Attack\nMSG_SSTONE_2,Guard\nMSG_SSTONE_3,Aid\nMSG_ITEM_LEVEL_IS, (lv %d)\n"
                    "MSG_SOUL_SUCCESS,Made\nMSG_SOUL_FAIL,Failed\nMSG_SOUL_MAKESTONE_ERR2,Too little nimbus\n"
                    "MSG_STONECOMPOSE_ERR1,Four equal stones\nMSG_GOLD_NOTENOUGH,Too poor\n"
                    "MSG_GEMMYPICKOFF_1,No gems\nMSG_USE_ERROR_OTHER,Busy\nMSG_RIDE_OPERROR,Riding\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    saved = CUiSoul::s_pfnClock;
    CUiSoul::s_pfnClock = &SoulClock;
    s_soulNow = 1000;
    UiLayerWorld* world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr);
    soul = world->GetSoulPanel();
    compose = world->GetSoulStoneCompose();
    pickOff = world->GetGemPickOff();
    inventory = items->GetUiItem();
    ASSERT_TRUE(soul && compose && pickOff && inventory);
    ASSERT_NE(soul->GetForm(), nullptr) << "the sample layout binds the soul dialog";
    ASSERT_NE(compose->GetForm(), nullptr);
    ASSERT_NE(pickOff->GetForm(), nullptr);
    // Need = level x 10 x the type's rate; pick-off costs 100 per level.
    auto* mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
    script = mgr->CreateScript();
    ASSERT_TRUE(script->DoString("function GetMakeSoulStoneNeed_Base(l) return l * 10 end\n"
                                 "function GetSoulStonePickOffNeedMoney(l) return l * 100 end\n"))
        << script->GetError();
    items->m_pSoulScript = script;
    for (int kind = 1; kind <= 3; ++kind) {
      SSoulStoneType& t = items->m_SoulStoneTypes[kind];
      t.type = kind;
      t.needSoulRate = kind;
      t.composeNeedMoney = {0, 0, 500 * kind, 0};
    }
    items->m_SoulStone_OpenLev = 9;
    items->m_Soul_MakeStone_MinLevel = 10;
    struct {
      uint16_t id;
      int kind, level;
    } stones[] = {{STONE_A, 1, 25}, {STONE_B, 2, 25}, {STONE_HIGH, 1, 35}};
    for (const auto& s : stones) {
      CItemClass& c = classes->Add(s.id);
      c.m_ID = s.id;
      c.m_Type = CUiSoulStoneCompose::STONE_TYPE;
      c.m_WeaponType = s.kind;
      c.m_MinLevel = s.level;
      c.m_Party = ITEM_PARTY_ANY;
      c.m_Name = "Stone";
    }
    CallLog().clear();
  }
  void TearDown() override {
    CUiSoul::s_pfnClock = saved;
    if (items) items->m_pSoulScript = nullptr;
    if (script) static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"))->DestroyScript(script);
    ItemClientTest::TearDown();
  }
  void DropOn(ui::EvUiWidget* slot, int bag, int row, int column) {
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(inventory->GetSlotButton(bag, row, column));
    slot->m_OnDragInList.Fire(slot, &drag);
  }
  void Click(ui::EvUiWidget* widget) {
    ui::SUiEvent click(0);
    click.Arg1 = ui::UIMB_LEFT;
    widget->OnClick(&click);
  }
  bool Locked(int bag, int row, int column) const { return items->GetItemOperator()->IsGridLocked(bag, row, column); }
  std::vector<std::string> Notices() const { return Calls("chat sysmsg"); }
  int32_t SentInt(size_t i, size_t at = 0) const {
    int32_t v = 0;
    if (i < sender.sent.size() && sender.sent[i].body.size() >= at + 4) memcpy(&v, &sender.sent[i].body[at], 4);
    return v;
  }

  CUiSoul* soul = nullptr;
  CUiSoulStoneCompose* compose = nullptr;
  CUiGemmyPickOff* pickOff = nullptr;
  CUiItem* inventory = nullptr;
  EvLuaBase* script = nullptr;
  uint32_t (*saved)() = nullptr;
};

}  // namespace

TEST_F(SoulDialogTest, TheMakeDialogShowsTheTypesAndTheNeedAndRefusesWithTheBagsText) {
  user->GetData().m_nimbus = 300;
  items->Event_SoulMakeStoneShow(7);
  ASSERT_TRUE(soul->IsVisible());
  EXPECT_EQ(soul->GetSelectedType(), 1);
  // Level 20 gives stone level 1; type n needs 200 x n.
  EXPECT_EQ(soul->GetStoneType(2)->getText(), "Guard (lv 1)");
  EXPECT_EQ(soul->GetSoulCount()->getText(), "300");
  EXPECT_EQ(soul->GetSoulNeed()->getText(), "200");
  EXPECT_EQ(soul->GetSoulNeed()->GetTextColor(), static_cast<uint32_t>(CUiSoul::COLOUR_ENOUGH));
  EXPECT_TRUE(soul->GetOkButton()->getEnable());
  Click(soul->GetStoneType(2));
  EXPECT_EQ(soul->GetSelectedType(), 2);
  EXPECT_FALSE(soul->GetStoneType(1)->GetChecked());
  EXPECT_EQ(soul->GetSoulNeed()->getText(), "400");
  EXPECT_EQ(soul->GetSoulNeed()->GetTextColor(), static_cast<uint32_t>(CUiSoul::COLOUR_SHORT));
  soul->Refresh();
  EXPECT_FALSE(soul->GetOkButton()->getEnable());
  soul->OnMake();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Too little nimbus"});
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(soul->m_startTime, 0u);
}

TEST_F(SoulDialogTest, AMakingFillsTheBarKeepsTheTypeAndEndsWithTheResult) {
  user->GetData().m_nimbus = 1000;
  soul->Show();
  Click(soul->GetStoneType(3));
  soul->OnMake();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_soul_makestone"});
  EXPECT_EQ(SentInt(0), 3);
  EXPECT_EQ(soul->m_startTime, 1000u);
  EXPECT_FALSE(soul->GetOkButton()->getEnable());
  // A type clicked while the stone is being made stays as it was.
  Click(soul->GetStoneType(1));
  EXPECT_FALSE(soul->GetStoneType(1)->GetChecked());
  EXPECT_EQ(soul->GetSelectedType(), 3);
  s_soulNow += 2500;
  soul->Update(16);
  EXPECT_TRUE(soul->GetProgress()->getVisible());
  EXPECT_DOUBLE_EQ(soul->GetProgress()->GetValue(), 0.5);
  // The timer's refresh leaves the bar of a making alone.
  soul->OnTimer(CUiSoul::TIMER_REFRESH);
  EXPECT_TRUE(soul->GetProgress()->getVisible());
  items->Event_SoulMakeStoneResult(true, 0);
  EXPECT_EQ(soul->m_startTime, 0u);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 18 Made"});
  EXPECT_FALSE(soul->GetProgress()->getVisible());
  EXPECT_TRUE(soul->GetOkButton()->getEnable());
}

TEST_F(SoulDialogTest, CancellingStopsTheMakingUpTo80PercentAndNotAfter) {
  struct {
    uint32_t elapsed;
    bool stopped;
  } cases[] = {{0, true}, {4000, true}, {4050, false}, {4999, false}};
  user->GetData().m_nimbus = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    sender.sent.clear();
    soul->m_startTime = 0;
    soul->Show();
    soul->OnMake();
    ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_soul_makestone"});
    s_soulNow += c.elapsed;
    clienttest::ClickUiWidget("layWorld.frmSoul.btCancel");
    EXPECT_EQ(soul->IsVisible(), !c.stopped);
    EXPECT_EQ(SentNames().size(), c.stopped ? 2u : 1u);
    if (c.stopped) {
      EXPECT_EQ(SentNames().back(), "cev_soul_stop_makestone");
    }
    // The making lasts until the server's answer.
    EXPECT_NE(soul->m_startTime, 0u);
  }
  // Without a making, cancel only hides.
  soul->m_startTime = 0;
  sender.sent.clear();
  soul->Show();
  soul->OnCancel();
  EXPECT_FALSE(soul->IsVisible());
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(SoulDialogTest, ComposeSlotsTakeOnlyStonesLockThemAndThreeStonesSendNothing) {
  user->SetMoney(10000);
  ASSERT_TRUE(Give(STONE_A, 0, 0, 0) && Give(STONE_A, 0, 0, 1) && Give(STONE_A, 0, 0, 2) &&
              Give(STONE_A, 0, 0, 3) && Give(SWORD, 0, 0, 4) && Give(STONE_A, 0, 0, 5));
  items->Event_SoulStoneComposeShow(0);
  ASSERT_TRUE(compose->IsVisible());
  EXPECT_TRUE(inventory->IsVisible()) << "the bags open beside it";
  DropOn(compose->GetStoneButton(0), 0, 0, 4);
  EXPECT_EQ(compose->m_stones[0], 0u) << "a sword is not a stone";
  DropOn(compose->GetStoneButton(0), 0, 0, 5);
  DropOn(compose->GetStoneButton(0), 0, 0, 0);
  EXPECT_FALSE(Locked(0, 0, 5)) << "the replaced stone is free again";
  EXPECT_TRUE(Locked(0, 0, 0));
  DropOn(compose->GetStoneButton(1), 0, 0, 1);
  DropOn(compose->GetStoneButton(2), 0, 0, 2);
  EXPECT_EQ(compose->GetNeedMoney()->getText(), "");
  compose->OnCompose();
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(Notices().empty());
  DropOn(compose->GetStoneButton(3), 0, 0, 3);
  // Stone level 2 of type 1 costs 500: five silver.
  EXPECT_NE(compose->GetNeedMoney()->getText(), "");
  EXPECT_TRUE(compose->GetStoneButton(3)->TestFlag(0x200, false));
  compose->OnCompose();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_soul_stonecompose"});
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint32_t>(SentInt(0, i * 4)), compose->m_stones[i]) << i;
  // The server took the stones: the result's refresh shows empty slots.
  for (int column = 0; column < 4; ++column) user->GetBag()->RemoveItemAt(0, 0, column, true, 0);
  items->Event_SoulStoneComposeResult(0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(compose->GetStoneButton(i)->TestFlag(0x200, false)) << i;
  EXPECT_EQ(compose->GetNeedMoney()->getText(), "");
}

TEST_F(SoulDialogTest, ComposeRefusalsShowTheTextAndClosingFreesEveryStone) {
  user->SetMoney(100);
  ASSERT_TRUE(Give(STONE_A, 0, 0, 0) && Give(STONE_A, 0, 0, 1) && Give(STONE_A, 0, 0, 2) &&
              Give(STONE_B, 0, 0, 3));
  compose->Show();
  for (int i = 0; i < 4; ++i) DropOn(compose->GetStoneButton(i), 0, 0, i);
  // Equal levels of two types still show stone 1's cost; the check refuses.
  EXPECT_NE(compose->GetNeedMoney()->getText(), "");
  compose->OnCompose();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Four equal stones"});
  EXPECT_TRUE(sender.sent.empty());
  compose->Hide();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(compose->m_stones[i], 0u) << i;
    EXPECT_FALSE(Locked(0, 0, i)) << i;
  }
}

TEST_F(SoulDialogTest, PickOffTakesGearShowsTheCostAndRefusesWithTheBagsText) {
  user->SetMoney(100000);
  classes->Add(SWORD).m_MinLevel = 30;
  ASSERT_TRUE(Give(SWORD, 0, 0, 0) && Give(POTION, 0, 0, 1));
  items->Event_SoulGemmyPickOffShow(0);
  ASSERT_TRUE(pickOff->IsVisible());
  pickOff->OnPickOff();
  EXPECT_TRUE(Notices().empty()) << "no item, nothing to say";
  DropOn(pickOff->GetItemButton(), 0, 0, 1);
  EXPECT_EQ(pickOff->m_item, 0u);
  DropOn(pickOff->GetItemButton(), 0, 0, 0);
  EXPECT_TRUE(Locked(0, 0, 0));
  EXPECT_NE(pickOff->GetNeedMoney()->getText(), "");
  struct {
    bool canUseItems;
    const char* notice;
  } cases[] = {{false, "chat sysmsg 7 17 Busy"}, {true, "chat sysmsg 7 17 No gems"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    CallLog().clear();
    user->ChangeSpecialState(SS_USE_ITEM, c.canUseItems, false);
    pickOff->OnPickOff();
    EXPECT_EQ(Notices(), std::vector<std::string>{c.notice});
    EXPECT_TRUE(sender.sent.empty());
  }
  items->Event_SoulGemmyPickOffResult();
  pickOff->OnItemDragNull(pickOff->GetItemButton(), nullptr);
  EXPECT_FALSE(Locked(0, 0, 0));
  EXPECT_EQ(pickOff->GetNeedMoney()->getText(), "");
}

TEST(SoulCostText, NothingForZeroOrTooMuchElseTheCoinsInARichText) {
  EXPECT_EQ(SoulCostRichText(0), "");
  EXPECT_EQ(SoulCostRichText(2000000000u), "");
  const std::string text = SoulCostRichText(12345);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText><Line><Items>", 0), 0u) << text;
  EXPECT_NE(text.find("</Items></Line></UiRichText>"), std::string::npos);
}

TEST_F(SoulDialogTest, ShortOrUnknownServerEventsAreLoggedAndChangeNothing) {
  soul->m_startTime = 5;
  struct {
    const char* what;
    uint16_t id;
    int bytes;  // of the arguments written
  } cases[] = {{"result without its number", g_evSevSoulMakeStoneResult.GetRemoteID(), 1},
               {"result without anything", g_evSevSoulMakeStoneResult.GetRemoteID(), 0},
               {"show cut", g_evSevSoulMakestoneShow.GetRemoteID(), 2},
               {"an id of no event", 0x7FF0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ev_base::EvMemPacket packet;
    packet.BeginWrite();
    packet.WriteBytes(&c.id, 2);
    const uint8_t zeros[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    if (c.bytes) packet.WriteBytes(zeros, c.bytes);
    ev_base::EvMemPacket in;
    ASSERT_TRUE(in.LoadRaw(packet.GetByteBuffer(), packet.GetBytePosition(), packet.GetBitBuffer(),
                           packet.GetBitPosition()));
    in.BeginRead();
    EXPECT_FALSE(sender.ReceiveEvent(&in, items));
    EXPECT_EQ(soul->m_startTime, 5u);
    EXPECT_FALSE(soul->IsVisible());
  }
  EXPECT_NE(All().find("ReadFromPacket"), std::string::npos) << All();
}

}  // namespace itemclt
