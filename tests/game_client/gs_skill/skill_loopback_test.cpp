// A skill cast end to end with the loopback server: Alt held and the heal's
// action-bar slot pressed, the operator aims it at the player, the AI
// releases it, the cast bar's stage handler sends the use request with the
// target and the action serial, the bar shows the pre-action while the
// server runs the stages, the damage list (command 114) gives back life and
// the use's end hides the bar. A refused use shows the failed state.
#include <evplat/win32/user.h>

#include <string>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "game_client/present/present_creature_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_expression.h"
#include "base/core/ev_mem_packet.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "ui/evui_interfaces.h"
#include "ui/ui_shortcut.h"

namespace {

// The keyboard state as the message loop leaves it.
void SetKey(int vk, bool down) {
  PostMessageW(nullptr, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

const int kHeal = 21;
const uint32_t kHealPreMs = 400;

class SkillLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    SetKey(VK_MENU, false);
    GetUiShortcut()->ClearAll();
    if (CGameUser* u = GetUser())
      if (u->GetScene() == &scene) u->LeaveScene();
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  const LoopbackReceived* Request(const char* event) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) return &r;
    return nullptr;
  }
  // Into the world with the client's skill system on the test's table: the
  // role's skills of the accounts file, the heal a pre-action of
  // kHealPreMs on oneself, the same times on the server's side.
  void Enter(const char* scenario) {
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(server.GetScenario().Set("skills=1"));
    if (scenario) {
      ASSERT_TRUE(server.GetScenario().Set(scenario));
    }
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nskill = \"CGsSkillCltTest\"\n"
                    "sync = \"CGameSystemSyncClt\"\n");
    CGetGateList::SetClock(&StillClock);
    ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
    system = FindGsSkillClt();
    ASSERT_NE(system, nullptr) << All();
    system->Connect();  // the test system's Init reads no files and subscribes nothing
    auto* table = new CTestResTable<CSkillClass>();
    system->SetSkillTable(table);
    for (int id : {1, 18, 20, kHeal}) {
      CSkillClass& c = table->Add(id);
      c.ID = id;
      c.SkillType = 2;
      c.SkillMaxLevel = 5;
      c.IsPassive = false;
      c.Name = id == kHeal ? "Heal" : "Strike";
      c.Icon = id == kHeal ? "skill_heal" : "skill_strike";
      c.Release.HasLaunch = true;
      c.Release.TargetType = 1;
      c.Release.MaxTargetRange = GetGameExpression()->Compile("25");
      c.Release.PresentParams.emplace_back().ID = id;  // the stages are shown
    }
    CSkillClass& heal = table->Add(kHeal);
    heal.Release.HasPreAction = true;
    heal.Release.PreTime = GetGameExpression()->Compile(std::to_string(kHealPreMs).c_str());
    heal.Release.Benefit = 1;
    ASSERT_TRUE(server.GetClientData().Load("./")) << All();
    server.GetClientData().SetSystemId("skill", static_cast<int>(system->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    LoopbackSkillRow row;
    row.releaseType = 2;
    row.preTimeMs = static_cast<int>(kHealPreMs);
    row.benefit = 1;
    server.GetClientData().SetSkill(kHeal, row);
    CreateNetPacket();
    ASSERT_TRUE(EnterWorld()) << All();
    user = GetUser();
    ASSERT_NE(user->GetSkills(), nullptr);
    ASSERT_NE(user->GetSkills()->FindSkill(kHeal), nullptr) << All();
    user->GetData().m_hp = 40;
    // The damage list reaches creatures of the player's scene: a plain
    // one of the test's, no scene system being in the client.
    if (!user->GetScene()) {
      scene.SetWalkGrid(&grid);
      user->EnterScene(&scene, user->m_position.x, user->m_position.y, 0);
    }
  }
  // Alt held, the heal's slot (main bar, fifth button) pressed.
  void CastHealFromTheBar() {
    CUiShortcut* bar = GetUiShortcut();
    bar->ClearAll();
    ASSERT_EQ(bar->SetSkillShortcut(kHeal, 1, 4), 1);
    SetKey(VK_MENU, true);
    bar->Event_MainShortcut(1, 5);
    SetKey(VK_MENU, false);
  }

  CGsSkillClt* system = nullptr;
  CGameUser* user = nullptr;
  CWalkGrid grid{40, 40};
  CGameScene scene;
};

TEST_F(SkillLoopbackTest, AltAndTheHealsSlotCastOnOneselfTheBarShowsAndHidesAndLifeFollowsTheDamageList) {
  Enter(nullptr);
  CastHealFromTheBar();
  // The slot shows the heal's icon from its definition.
  ui::IUiImage* icon = GetUiShortcut()->GetMainSlot(0, 4)->pNormalImage;
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon->m_strFileName.find("skill_heal"), std::string::npos) << icon->m_strFileName;
  ASSERT_TRUE(Pump([&] { return Request("cev_use_a_skill") != nullptr; })) << All();

  // The request: the heal, its target (the player) and the serial of the
  // pre-pose it began.
  const LoopbackReceived* request = Request("cev_use_a_skill");
  ASSERT_GE(request->event.args.size(), 5u);
  EXPECT_EQ(request->event.args[0].number, kHeal);
  ev_base::EvMemPacket target;
  ASSERT_TRUE(target.LoadFromBuffer(request->event.args[2].text.data(),
                                    static_cast<int>(request->event.args[2].text.size())));
  target.BeginRead();
  STargetInfo aimed;
  ASSERT_TRUE(aimed.Serialize(target));
  EXPECT_EQ(aimed.kind, 1);
  EXPECT_EQ(aimed.object, static_cast<CGameObject*>(user)) << "Alt casts the heal on oneself";
  EXPECT_GE(request->event.args[3].number, 1);
  EXPECT_LE(request->event.args[3].number, 126);
  // The pre-pose that the stage began plays the cast on the player.
  CAction* shown = user->GetObjectAction()->GetAction();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetKind(), ACT_PrePose);
  EXPECT_EQ(request->event.args[3].number, shown->GetSerial());
  EXPECT_EQ(static_cast<CActionPrePose*>(shown)->m_sourceId, kHeal);

  // The bar shows the pre-action while the server's stages run.
  CUiProgress* bar = system->GetCastBar();
  ASSERT_TRUE(Pump([&] { return bar->GetMode() == CUiProgress::MODE_PREACT; })) << All();
  EXPECT_TRUE(bar->IsShown());
  EXPECT_STREQ(bar->GetName(), "Heal");
  if (ui::EvUiWidget* frame = bar->GetFrame()) {
    EXPECT_TRUE(frame->TestFlag(ui::UIFLAG_SHOW, false));
  }
  EXPECT_EQ(user->GetData().m_hp, 40) << "no life before the damage list";

  // The server ends the pre-action, launches, lists the heal and ends the use.
  ASSERT_TRUE(Pump([&] { return user->GetData().m_hp == 40 + LOOPBACK_HEAL_AMOUNT; })) << All();
  ASSERT_TRUE(Pump([&] { return !bar->IsShown(); })) << All();
  EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_NONE);
  EXPECT_FALSE(bar->IsFailed());
  if (ui::EvUiWidget* frame = bar->GetFrame()) {
    EXPECT_FALSE(frame->TestFlag(ui::UIFLAG_SHOW, false));
  }
  EXPECT_EQ(system->m_nSkillInUse, 0);
  EXPECT_EQ(user->GetSkills()->GetSkillInUse(), 0);
}

TEST_F(SkillLoopbackTest, ARefusedUseShowsTheFailedStateAndGivesNoLife) {
  Enter("skillrefuse=1");
  CastHealFromTheBar();
  CUiProgress* bar = system->GetCastBar();
  ASSERT_TRUE(Pump([&] { return bar->IsFailed(); })) << All();
  EXPECT_FALSE(bar->IsShown());
  EXPECT_EQ(user->GetData().m_hp, 40);
  EXPECT_EQ(user->GetSkills()->GetSkillInUse(), 0) << "the refusal stops the local release";
}

}  // namespace
