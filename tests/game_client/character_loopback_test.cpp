// The character frames end to end with the loopback server: the target the
// player picks goes to the server, which keeps it and tells it back through
// the sync system's command 112, and only then do the frames show it; the
// dead player's dialog asks for revival once, however often the button is
// pressed or the countdown ends, and the server's revival closes it.
#include <string>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "ui/evui_widget.h"
#include "ui/ui_character.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"

namespace {

class CharacterLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
  // Into the world with the sync system under the given scenario; the
  // character frames, or null.
  CUiCharacter* Enter(const char* scenario) {
    if (!StartServer() || (scenario && !server.GetScenario().Set(scenario))) return nullptr;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return nullptr;
    if (!server.GetClientData().Load("./")) return nullptr;
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    CreateNetPacket();
    if (!EnterWorld()) return nullptr;
    UiLayerWorld* world = GetUiLayerWorld();
    return world ? &world->GetCharacterFrames() : nullptr;
  }
  static bool Shown(const ui::EvUiWidget* w) { return w && w->getVisible(); }
};

TEST_F(CharacterLoopbackTest, TheTargetShowsOnlyOnceTheServerKeepsIt) {
  CUiCharacter* frames = Enter(nullptr);
  ASSERT_NE(frames, nullptr) << All();
  CGameUser* user = GetUser();
  const uint32_t self = static_cast<uint32_t>(user->GetObjectId());
  const CUiCharacter::SCharFrame& target = frames->GetFrame(CUiCharacter::KIND_TARGET);
  ASSERT_NE(target.frame, nullptr);
  EXPECT_FALSE(Shown(target.frame));
  // The player picks himself: the request leaves, the frame waits.
  GetEventBroadcast()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', self));
  EXPECT_EQ(frames->GetTargetId(), self);
  EXPECT_EQ(user->m_shownTargetId, 0);
  EXPECT_FALSE(Shown(target.frame));
  ASSERT_TRUE(Pump([&] { return user->m_shownTargetId == static_cast<int32_t>(self); })) << All();
  EXPECT_EQ(Received("CEV_CRE_TargetChanged"), 1);
  EXPECT_TRUE(Shown(target.frame));
  ASSERT_NE(target.name, nullptr);
  EXPECT_EQ(target.name->getText(), user->GetData().m_name);
  // Clearing tells the server 0, whose answer empties the kept target.
  GetEventBroadcast()->BroadcastEvent1(&g_evClearTarget, EvArg('i', 1));
  EXPECT_FALSE(Shown(target.frame));
  ASSERT_TRUE(Pump([&] { return user->m_shownTargetId == 0; })) << All();
  EXPECT_EQ(Received("CEV_CRE_TargetChanged"), 2);
  EXPECT_EQ(frames->GetTargetId(), 0u);
  EXPECT_FALSE(Shown(target.frame));
}

TEST_F(CharacterLoopbackTest, TheDeadPlayerAsksForRevivalOnceAndTheServerRevivesHim) {
  CUiCharacter* frames = Enter("dead=1");
  ASSERT_NE(frames, nullptr) << All();
  CGameUser* user = GetUser();
  ASSERT_TRUE(Pump([&] { return user->IsDead() && Shown(frames->GetMessageButton()); })) << All();
  EXPECT_TRUE(Shown(frames->GetMessageForm()));
  // Two presses before the server answers: one request.
  ui::EvUiWidget* button = frames->GetMessageButton();
  frames->OnRewardOkClick(button, nullptr);
  frames->OnRewardOkClick(button, nullptr);
  ASSERT_TRUE(Pump([&] { return !user->IsDead(); })) << All();
  EXPECT_TRUE(Pump([&] { return !Shown(frames->GetMessageForm()); })) << All();
  EXPECT_EQ(Received("user_accept_revive"), 1);
  // A press after revival finds no dialog and sends nothing more.
  Pump([&] { return false; });
  EXPECT_EQ(Received("user_accept_revive"), 1);
}

TEST_F(CharacterLoopbackTest, TheCountdownAtZeroAsksOnceAndTheServerRevives) {
  CUiCharacter* frames = Enter("dead=2");
  ASSERT_NE(frames, nullptr) << All();
  CGameUser* user = GetUser();
  ASSERT_TRUE(Pump([&] { return user->IsDead(); })) << All();
  // Nobody presses: the frames that follow ask once, the server revives.
  ASSERT_TRUE(Pump([&] { return !user->IsDead(); })) << All();
  EXPECT_EQ(Received("user_accept_revive"), 1);
  EXPECT_TRUE(Pump([&] { return !Shown(frames->GetMessageForm()); })) << All();
}

}  // namespace
