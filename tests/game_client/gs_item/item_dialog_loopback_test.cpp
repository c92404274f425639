// The item dialogs end to end with the loopback server: the server opens
// the smithing dialog, the player drops the sword and a stone and starts,
// the server hears the request and answers with the outcome; a compose
// series runs on the server's list, begin and end events; the practice
// dialog opens from its script toggle and follows the server's practice.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "game_client/present/present_action_test_support.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_compose_ui.h"
#include "ui/widgets/evui_listbox.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "item_client_fixture.h"
#include "script/game_script_reg_mgr_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_widget.h"

namespace {

std::string Sample(const char* name) {
  std::ifstream in(std::string(EV_CLIENT_DIR) + "/local/common/item/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ItemDialogLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    g_nForbidTradeInterval = savedInterval;
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
  // Into the world with the sample bags: a sword (1001) at 0,0,0 and five
  // of 2001 at 0,0,1, which this test makes smithing stones; with samples,
  // the sample client's item tables and the item dialogs' sample items.
  CGsItemClt* Enter(bool samples = false) {
    if (!StartServer() || !server.GetScenario().Set(samples ? "itemdlg=1" : "items=1")) return nullptr;
    if (samples)
      for (const char* name : {"item_smithing.csv", "data_itemsmith.csv"})
        clienttest::Put(std::string("local/common/item/") + name, Sample(name));
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                    "sync = \"CGameSystemSyncClt\"\nskill = \"CGsSkillCltTest\"\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return nullptr;
    CGsItemClt* items = GetGsItemClt();
    if (!items) return nullptr;
    if (samples) {
      // The sample client's own tables, read by their readers.
      auto* sample = new CGameResTableItem();
      items->SetItemTable(sample);
      items->m_ItemMaxSmithingLevel = 12;
      if (!sample->Load((std::string(EV_CLIENT_DIR) + "/local/common/item/items.csv").c_str(), false, nullptr,
                        nullptr) ||
          !items->UseSmithingTable()->LoadResource(items->m_ItemMaxSmithingLevel))
        return nullptr;
      return EnterWorldWith(items, [&](CGameUser* user) { return user->GetBag()->GetItem(0, 2, 4) != nullptr; });
    }
    auto* classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    for (uint16_t id : {1001, 1101, 1102, 2001}) {
      CItemClass& c = classes->Add(id);
      c.m_ID = id;
      c.m_Type = id == 1001 ? 1 : id == 1101 ? 4 : id == 1102 ? 5 : 40;
      c.m_UseType = id == 2001 ? 0 : 1;
      c.m_bCountable = id == 2001;
      c.m_MaxCount = id == 2001 ? 20 : 0;
      c.m_Party = ITEM_PARTY_ANY;
      c.m_bCanSmithing = id == 1001;
      c.m_MinLevel = 20;
      c.m_MaxLevel = 99;
      c.m_Name = "T" + std::to_string(id);
      if (id == 2001) c.m_OtherParam = "1";
    }
    auto* table = new CTestResTable<SItemSmithing>();
    items->UseSmithingTable()->SetTable(table);
    items->m_ItemMaxSmithingLevel = 12;
    SItemSmithing& row = table->Add(1);
    row.ID = 1;
    row.Rate = 60;
    row.Gem_Trump = 40;
    row.Fare_Trump = 100;
    return EnterWorldWith(items, [&](CGameUser* user) { return user->GetBag()->GetItem(0, 0, 1) != nullptr; });
  }
  // Into the world; the server's bags have arrived when the test says so.
  template <class Arrived>
  CGsItemClt* EnterWorldWith(CGsItemClt* items, Arrived arrived) {
    if (!server.GetClientData().Load("./")) return nullptr;
    server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    CreateNetPacket();
    if (!EnterWorld()) return nullptr;
    CGameUser* user = GetUser();
    if (!Pump([&] { return arrived(user); })) return nullptr;
    user->SetMoney(100000);
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    savedInterval = g_nForbidTradeInterval;
    g_nForbidTradeInterval = 0;
    return items;
  }
  ui::SUiEvent Drag(CGsItemClt* items, int bag, int row, int column) {
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(items->GetUiItem()->GetSlotButton(bag, row, column));
    return drag;
  }
  int32_t savedInterval = 10;
};

}  // namespace

TEST_F(ItemDialogLoopbackTest, TheServerOpensTheSmithingDialogHearsTheRequestAndEndsIt) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CUiItemSmithing* dialog = items->GetUiItemSmithing();
  ASSERT_FALSE(dialog->IsShown());
  ASSERT_TRUE(server.SendEvent("loopback", "sev_item_smithing_show", {LoopbackArg::Int('d', 7)}, "item"));
  ASSERT_TRUE(Pump([&] { return dialog->IsShown(); })) << All();
  EXPECT_TRUE(items->GetUiItem()->IsShown()) << "the bags open beside it";
  ui::SUiEvent drag = Drag(items, 0, 0, 0);
  dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  drag = Drag(items, 0, 0, 1);
  dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  CGameUser* user = GetUser();
  ASSERT_EQ(dialog->m_TargetSerial, user->GetBag()->GetItem(0, 0, 0)->m_Serial);
  ASSERT_EQ(dialog->m_StoneSerial, user->GetBag()->GetItem(0, 0, 1)->m_Serial);
  EXPECT_EQ(dialog->W(CUiItemSmithing::WID_RATE)->getText(), "60%");
  dialog->StartSmithing();
  ASSERT_TRUE(Pump([&] { return Received("cev_item_smithing") == 1; })) << All();
  EXPECT_NE(dialog->m_StartTime, 0u);
  ASSERT_TRUE(server.SendEvent("loopback", "sev_item_smithing_result", {LoopbackArg::Int('b', 1)}, "item"));
  ASSERT_TRUE(Pump([&] { return dialog->m_StartTime == 0; })) << All();
  EXPECT_TRUE(dialog->W(CUiItemSmithing::WID_OK)->getEnable());
}

TEST_F(ItemDialogLoopbackTest, AComposeSeriesRunsOnTheServersBeginAndEndEvents) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  auto* recipes = new CTestResTable<SItemCompose>();
  items->UseComposeTable()->SetTable(recipes);
  SItemCompose& recipe = recipes->Add(31);
  recipe.ID = 31;
  recipe.Product = 1001;
  recipe.NeedSkill = 3;
  recipe.Materials = {2001};
  recipe.MaterialNums = {2};
  presenttest::TestSkillTable()->Add(3).ID = 3;
  auto* skill = new CSkillInstance();
  skill->SetResId(3);
  skill->SetLevel(1);
  CGameUser* user = GetUser();
  ASSERT_EQ(user->GetSkills()->AddSkill(skill), skill);
  ev_base::EvMemPacket list;
  list.BeginWrite();
  const uint16_t one = 1, id = 31, none = 0;
  list.WriteBytes(&one, 2);
  list.WriteBytes(&id, 2);
  list.WriteBytes(&none, 2);
  std::string saved(static_cast<size_t>(list.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(list.SaveToBuffer(&saved[0], &size));
  saved.resize(static_cast<size_t>(size));
  CUiItemCompose* dialog = items->GetUiItemCompose();
  ASSERT_TRUE(server.SendEvent("loopback", "sev_item_compose_list",
                               {LoopbackArg::Int('d', 3), LoopbackArg::Packet(saved)}, "item"));
  ASSERT_TRUE(Pump([&] { return dialog->IsShown(); })) << All();
  ASSERT_EQ(dialog->m_Recipes.size(), 1u);
  EXPECT_EQ(dialog->GetMaxComposeCount(), 2) << "five stones, two a compose";
  dialog->OnMakeAllClick(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] { return Received("cev_item_compose") == 1; })) << All();
  for (int step = 1; step <= 2; ++step) {
    ASSERT_TRUE(server.SendEvent("loopback", "sev_item_compose_begin", {LoopbackArg::Int('w', 31)}, "item"));
    ASSERT_TRUE(Pump([&] { return dialog->m_wComposingRecipe == 31; })) << step;
    ASSERT_TRUE(server.SendEvent(
        "loopback", "sev_item_compose_end",
        {LoopbackArg::Int('w', 31), LoopbackArg::Int('i', 1), LoopbackArg::Int('d', 0)}, "item"));
    ASSERT_TRUE(Pump([&] { return dialog->m_wComposingRecipe == 0; })) << step;
  }
  EXPECT_EQ(dialog->m_nRepeatCount, 0);
  EXPECT_EQ(Received("cev_item_compose"), 2) << "the first end asked for the second, the second ended the series";
}

// The server raises the life skill while its compose dialog is open: the
// dialog is rebuilt for the new level, so the recipe's row turns from the
// colour of a new recipe to that of a trivial one.
TEST_F(ItemDialogLoopbackTest, ARaisedLifeSkillRecoloursItsOpenComposeDialog) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CGsSkillClt* skills = FindGsSkillClt();
  ASSERT_NE(skills, nullptr);
  server.GetClientData().SetSystemId("skill", static_cast<int>(skills->GetSystemId()));
  auto* recipes = new CTestResTable<SItemCompose>();
  items->UseComposeTable()->SetTable(recipes);
  SItemCompose& recipe = recipes->Add(31);
  recipe.ID = 31;
  recipe.Product = 1001;
  recipe.NeedSkill = 3;
  recipe.NeedSkillLev = 0;
  recipe.Materials = {2001};
  recipe.MaterialNums = {2};
  CSkillClass& lifeSkill = presenttest::TestSkillTable()->Add(3);
  lifeSkill.ID = 3;
  lifeSkill.SkillType = 4;
  auto* skill = new CSkillInstance();
  skill->SetResId(3);
  skill->SetLevel(1);
  CGameUser* user = GetUser();
  ASSERT_EQ(user->GetSkills()->AddSkill(skill), skill);
  ev_base::EvMemPacket list;
  list.BeginWrite();
  const uint16_t one = 1, id = 31, none = 0;
  list.WriteBytes(&one, 2);
  list.WriteBytes(&id, 2);
  list.WriteBytes(&none, 2);
  std::string saved(static_cast<size_t>(list.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(list.SaveToBuffer(&saved[0], &size));
  saved.resize(static_cast<size_t>(size));
  CUiItemCompose* dialog = items->GetUiItemCompose();
  ASSERT_TRUE(server.SendEvent("loopback", "sev_item_compose_list",
                               {LoopbackArg::Int('d', 3), LoopbackArg::Packet(saved)}, "item"));
  ASSERT_TRUE(Pump([&] { return dialog->IsShown(); })) << All();
  auto* rows = dynamic_cast<ui::EvUiListBox*>(dialog->W(CUiItemCompose::CW_LIST));
  ASSERT_NE(rows, nullptr);
  ASSERT_NE(rows->GetRow(0), nullptr);
  EXPECT_EQ(rows->GetRow(0)->TextColor, CUiItemCompose::ROW_NEW);

  // The update's sync form: a level follows (flag bit 0), then the id and it.
  CSkillInstance raised;
  raised.SetResId(3);
  raised.SetLevel(25);
  ev_base::EvMemPacket form;
  form.BeginWrite();
  ASSERT_TRUE(raised.SerializeSync(form));
  std::string update(static_cast<size_t>(form.GetSaveSize()), '\0');
  size = static_cast<int>(update.size());
  ASSERT_TRUE(form.SaveToBuffer(&update[0], &size));
  update.resize(static_cast<size_t>(size));
  ASSERT_TRUE(server.SendEvent("loopback", "sev_skill_update",
                               {LoopbackArg::Int('d', 3), LoopbackArg::Packet(update)}, "skill"));
  ASSERT_TRUE(Pump([&] { return skill->GetLevel() == 25; })) << All();
  ASSERT_NE(rows->GetRow(0), nullptr);
  EXPECT_EQ(rows->GetRow(0)->TextColor, CUiItemCompose::ROW_TRIVIAL);
}

TEST_F(ItemDialogLoopbackTest, ThePracticeDialogOpensFromItsToggleAndFollowsTheServer) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CUiSFPractice* dialog = items->GetUiSFPractice();
  ToggleSFPracticeUi();
  ASSERT_TRUE(dialog->IsShown());
  ASSERT_TRUE(server.SendEvent("loopback", "sev_sf_practice_begin", {}, "item"));
  ASSERT_TRUE(Pump([&] { return !dialog->IsShown() && dialog->m_StartTime != 0; })) << All();
  ASSERT_TRUE(server.SendEvent("loopback", "sev_sf_practice_end", {LoopbackArg::Int('b', 1)}, "item"));
  ASSERT_TRUE(Pump([&] { return dialog->m_StartTime == 0; })) << All();
  EXPECT_NE(dialog->m_LastSuccessTime, 0u);
}

// The sample items the server hands out with "itemdlg=1": the sample sword,
// its stone and a luck stone go into the smithing dialog; the server uses
// them up and raises the sword, and the dialog shows the new state.
TEST_F(ItemDialogLoopbackTest, TheSampleSwordIsSmithedWithTheSampleStonesTheServerHandsOut) {
  CGsItemClt* items = Enter(true);
  ASSERT_NE(items, nullptr) << All();
  CUiItemSmithing* dialog = items->GetUiItemSmithing();
  ASSERT_TRUE(server.SendEvent("loopback", "sev_item_smithing_show", {LoopbackArg::Int('d', 7)}, "item"));
  ASSERT_TRUE(Pump([&] { return dialog->IsShown(); })) << All();
  CGameUser* user = GetUser();
  CItemInstance* sword = user->GetBag()->GetItem(0, 0, 0);
  CItemInstance* stone = user->GetBag()->GetItem(0, 1, 0);
  CItemInstance* luck = user->GetBag()->GetItem(0, 1, 3);
  ASSERT_TRUE(sword && stone && luck);
  ASSERT_EQ(sword->m_ItemId, 1001);
  ASSERT_EQ(stone->m_ItemId, 7101);
  ASSERT_EQ(luck->m_ItemId, 7111);
  const uint32_t swordSerial = sword->m_Serial;
  for (int row : {0, 1}) {
    ui::SUiEvent drag = Drag(items, 0, row, 0);
    dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  }
  ui::SUiEvent drag = Drag(items, 0, 1, 3);
  dialog->OnLuckDragIn(dialog->W(CUiItemSmithing::WID_LUCK1), &drag);
  ASSERT_EQ(dialog->m_TargetSerial, swordSerial);
  ASSERT_EQ(dialog->m_StoneSerial, stone->m_Serial);
  ASSERT_EQ(dialog->m_LuckSerials[0], luck->m_Serial);
  dialog->StartSmithing();
  ASSERT_NE(dialog->m_StartTime, 0u) << All();
  ASSERT_TRUE(Pump([&] { return dialog->m_StartTime == 0; })) << All();
  EXPECT_EQ(Received("cev_item_smithing"), 1);
  CItemInstance* raised = user->GetBag()->GetItemBySerial(swordSerial);
  ASSERT_NE(raised, nullptr);
  EXPECT_EQ(raised->m_SmithLevel, 1);
  ASSERT_NE(user->GetBag()->GetItem(0, 1, 0), nullptr);
  EXPECT_EQ(user->GetBag()->GetItem(0, 1, 0)->m_Count, 4) << "one stone used";
  EXPECT_EQ(user->GetBag()->GetItem(0, 1, 3)->m_Count, 2) << "one luck stone used";
  EXPECT_EQ(dialog->m_TargetSerial, swordSerial) << "the target stays in its slot";
  EXPECT_TRUE(dialog->W(CUiItemSmithing::WID_OK)->getEnable());
}

// Requests that do not fit the server's copy of the bags are dropped: no
// answer comes, nothing changes; the option takes only 0 and 1.
TEST_F(ItemDialogLoopbackTest, ASmithingOfItemsTheServerDoesNotKnowIsDropped) {
  EXPECT_FALSE(server.GetScenario().Set("itemdlg=2"));
  CGsItemClt* items = Enter(true);
  ASSERT_NE(items, nullptr) << All();
  CGameUser* user = GetUser();
  CItemInstance* sword = user->GetBag()->GetItem(0, 0, 0);
  CItemInstance* stone = user->GetBag()->GetItem(0, 1, 0);
  ASSERT_TRUE(sword && stone);
  const struct {
    int32_t target, stone;
  } cases[] = {{424242, static_cast<int32_t>(stone->m_Serial)},
               {static_cast<int32_t>(sword->m_Serial), 424242},
               {0, 0}};
  for (const auto& c : cases) SendItemRequest(&g_evCevItemSmithing, {c.target, c.stone, 0, 0, 0, 0});
  ASSERT_TRUE(Pump([&] { return Received("cev_item_smithing") == 3; })) << All();
  // A known request after them is answered, so the three came first unanswered.
  CUiItemSmithing* dialog = items->GetUiItemSmithing();
  SendItemRequest(&g_evCevItemSmithing,
                  {static_cast<int32_t>(sword->m_Serial), static_cast<int32_t>(stone->m_Serial), 0, 0, 0, 0});
  ASSERT_TRUE(Pump([&] { return Received("cev_item_smithing") == 4 && dialog->m_StartTime == 0; })) << All();
  // The result comes last: by then the updates are in.
  ASSERT_TRUE(Pump([&] { return user->GetBag()->GetItem(0, 1, 0)->m_Count != 5; })) << All();
  EXPECT_EQ(user->GetBag()->GetItem(0, 0, 0)->m_SmithLevel, 1);
  EXPECT_EQ(user->GetBag()->GetItem(0, 1, 0)->m_Count, 4) << "one stone used, by the known request only";
  EXPECT_EQ(All().find("cev_item_smithing refused: no target") != std::string::npos, true);
  EXPECT_EQ(dialog->m_StartTime, 0u);
}
