// The battle and misc share end to end with the loopback server ("battle=1"):
// at game entry the second account's role invites the player to a duel and
// the answer given in the invitation box reaches the server as
// "cev_duel_response", and the accepted duel's "sev_duel_begin" and
// "sev_duel_end" pair and part the duellers; "sev_pkmode_changed" sets the player's PK mode and a
// PK-mode request is answered; "s2c_user_born" lays the class's default bar
// out (its twelfth entry on page 2); the sample NPC's static talk is said as
// speech over it.
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_battle/gs_battle_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_misc/gs_misc_clt.h"
#include "gs_npc/gs_npc_clt.h"
#include "gs_scene/gs_scene_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "loopback_client_support.h"
#include "scene/tslb_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_battle/battle_events.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/gs_skill/skill_container.h"
#include "support/loopback/loopback_battle.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_shortcut.h"

namespace {

using clienttest::Put;

void* OpenDoc(const char*, bool, bool) { return new TslScene(); }
void CloseDoc(void* doc) { delete static_cast<TslScene*>(doc); }

struct SSpeech {
  uint32_t id;
  std::string text;
};
std::vector<SSpeech> g_speech;

// The local duel events as the battle system raised them: the two duellers
// and whether each was paired with the other round their midpoint at the
// start; the result and the two at the end.
class DuelListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(DuelListener)

 public:
  void OnBegin(CGameCreature* first, CGameCreature* second) {
    ++begins;
    a = first;
    b = second;
    if (!first || !second) return;
    const float cx = (first->m_position.x + second->m_position.x) * 0.5f;
    const float cy = (first->m_position.y + second->m_position.y) * 0.5f;
    centred = first->m_pDuelOpponent == second && second->m_pDuelOpponent == first;
    for (const CGameCreature* c : {first, second})
      centred = centred && c->m_duelCentre[0] == cx && c->m_duelCentre[1] == cy &&
                c->m_duelCentre[2] == first->m_position.z;
  }
  void OnEnd(int32_t value, CGameCreature* first, CGameCreature* second) {
    ++ends;
    result = value;
    endA = first;
    endB = second;
  }
  const CGameCreature* a = nullptr;
  const CGameCreature* b = nullptr;
  const CGameCreature* endA = nullptr;
  const CGameCreature* endB = nullptr;
  bool centred = false;
  int32_t result = -1;
  int begins = 0;
  int ends = 0;
};
EV_OBJECT_IMPLEMENT(DuelListener, ev_base::EvObject, 0, nullptr)

class BattleMiscLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void SetUp() override {
    LoopbackClientTest::SetUp();
    g_speech.clear();
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
    CGameScene::SetDocLoader(nullptr, nullptr);
    // The systems' Init set process-wide rules: the next tests get the defaults.
    GetBattleSettings() = SBattleSettings();
    SetDeBuffWeakTime(GetBattleSettings().deBuffWeakTime);
    GetGameSwitches() = SGameSwitches();
    GetNameCheck()->Reset();
  }
  const LoopbackReceived* Find(const char* event) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) return &r;
    return nullptr;
  }
};

TEST_F(BattleMiscLoopbackTest, TheDuelIsAnsweredTheBarFilledAndTheNpcSpeaks) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("battle=1"));
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  Put("client_game.ini",
      "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
      "npc = \"CGsNpcClt\"\nbattle = \"CGsBattleClt\"\nmisc = \"CGameSystemMiscClt\"\nscene = \"CGsSceneClt\"\n");
  Put("local/common/scene/scenes.csv", "ID,Name,File\n4,yard,scene\\yard\\yard.scn\n");
  Put("local/common/scene/scene_config.lua",
      clienttest::Read(EV_CLIENT_DIR "/local/common/scene/scene_config.lua") + "WorldSceneId = 4\n");
  for (const char* table : {"local/chs/npc/item_drop_bag.csv", "local/chs/npc/item_drop_color.csv",
                            "local/chs/npc/world_drop.csv", "local/common/npc/npc.csv", "local/chs/npc/force.csv",
                            "local/chs/npc/small_pet.csv", "local/common/npc/pet.csv",
                            "local/common/battle/battle_config.lua", "local/common/battle/dead_punish.csv"})
    Put(table, clienttest::Read(std::string(EV_CLIENT_DIR "/") + table));
  Put("local/chs/language/static_talk.csv", "ID,Content\n1,Begone!\n");
  // The loopback role's class (0) gets twelve character actions, the four
  // in turn: the eleventh and twelfth (3 and 4) on page 2.
  std::string bar = "ID,Class,Bar\n1,0,";
  for (int n = 0; n < 12; ++n) bar += "misc " + std::to_string(n % 4 + 1) + ";";
  Put("local/common/misc/default_bar.csv", bar + "\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  GetEventBroadcast()->SubscribeFunction(&g_evChatPlainText, [](uintptr_t id, uintptr_t text) {
    g_speech.push_back({static_cast<uint32_t>(id), text ? reinterpret_cast<const char*>(text) : ""});
  });
  DuelListener duel;
  GetEventBroadcast()->Subscribe(&g_evCreDuelBegin, &duel, EV_HANDLER(&DuelListener::OnBegin));
  GetEventBroadcast()->Subscribe(&g_evCreDuelEnd, &duel, EV_HANDLER(&DuelListener::OnEnd));
  CGsBattleClt* battle = GetGsBattleClt();
  CGameSystemMiscClt* misc = GetGameSystemMiscClt();
  CGameSystemImp* npcs = CGameSystemMgr::GetCurrent()->FindByName("npc");
  ASSERT_TRUE(battle && misc && npcs && GetGsSceneClt()) << All();
  CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("scene", static_cast<int>(GetGsSceneClt()->GetSystemId()));
  server.GetClientData().SetSystemId("npc", static_cast<int>(npcs->GetSystemId()));
  server.GetClientData().SetSystemId("battle", static_cast<int>(battle->GetSystemId()));
  server.GetClientData().SetSystemId("misc", static_cast<int>(misc->GetSystemId()));
  // The bar is the process's: earlier tests may have filled it.
  ASSERT_NE(GetUiShortcut(), nullptr);
  GetUiShortcut()->ClearAll();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();

  // The invitation waits in its box; OK answers it.
  ASSERT_TRUE(Pump([&] { return battle->GetInviterId() == LOOPBACK_DUEL_RIVAL_OBJECT; })) << All();
  ASSERT_GT(g_pUiMain->GetMessageBoxCount(), 0);
  g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1)->ConfirmOk();
  ASSERT_TRUE(Pump([&] { return Find("cev_duel_response") != nullptr; })) << All();
  const LoopbackReceived* answer = Find("cev_duel_response");
  ASSERT_EQ(answer->event.args.size(), 2u);
  EXPECT_EQ(answer->event.args[0].number, LOOPBACK_DUEL_RIVAL_OBJECT);
  EXPECT_EQ(answer->event.args[1].number, 1);
  EXPECT_EQ(answer->systemName, "battle");

  // The accepted duel: "sev_duel_begin" pairs the player with the sample NPC
  // round the midpoint, "sev_duel_end" parts them again.
  ASSERT_TRUE(Pump([&] { return duel.ends > 0; })) << All();
  CGameCreature* rival = FindWorldCreature(LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  ASSERT_NE(rival, nullptr);
  const CGameCreature* me = GetUser();
  EXPECT_EQ(duel.begins, 1);
  EXPECT_EQ(duel.a, me);
  EXPECT_EQ(duel.b, rival);
  EXPECT_TRUE(duel.centred);
  EXPECT_EQ(duel.ends, 1);
  EXPECT_EQ(duel.result, LOOPBACK_DUEL_RESULT);
  EXPECT_EQ(duel.endA, me);
  EXPECT_EQ(duel.endB, rival);
  EXPECT_EQ(GetUser()->m_pDuelOpponent, nullptr);
  EXPECT_EQ(rival->m_pDuelOpponent, nullptr);
  EXPECT_EQ(GetDuelCountdown(), 0);

  // The PK mode the server set, then the next one asked for and answered.
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(Pump([&] { return user->m_pkMode == LOOPBACK_BATTLE_PK_MODE; })) << All();
  ASSERT_TRUE(battle->RequestNextPkMode());
  ASSERT_TRUE(Pump([&] { return user->m_pkMode == LOOPBACK_BATTLE_PK_MODE + 1; })) << All();
  ASSERT_NE(Find("cev_pkmode_change"), nullptr);

  // The default bar after the birth notice: the twelfth entry on page 2.
  CUiShortcut* shortcut = GetUiShortcut();
  ASSERT_NE(shortcut, nullptr);
  ASSERT_TRUE(Pump([&] { return shortcut->GetMainSlot(1, 1)->data.kind == 4; })) << All();
  EXPECT_EQ(shortcut->GetMainSlot(1, 1)->data.value, 4u);
  EXPECT_EQ(shortcut->GetMainSlot(1, 0)->data.value, 3u);
  EXPECT_EQ(shortcut->GetMainSlot(0, 0)->data.value, 1u);
  EXPECT_EQ(shortcut->GetMainSlot(1, 2)->data.kind, 0) << "nothing past the twelfth";

  // The NPC's static talk, said over the NPC.
  ASSERT_TRUE(Pump([&] { return !g_speech.empty(); })) << All();
  EXPECT_EQ(g_speech[0].id, LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  EXPECT_EQ(g_speech[0].text, "Begone!");
  EXPECT_EQ(All().find("is unknown"), std::string::npos) << All();
}

}  // namespace
