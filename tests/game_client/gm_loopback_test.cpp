// The game master's share end to end with the loopback server: at game entry
// the server shows the GM command window and says it is the first entry
// (the help puts its prompt up); "SeeData" asks to observe (1122), the
// server's record (1127) opens the observer, which draws it as text, hiding
// the observer stops it (1123), and the GM help form's request reaches the
// server as "minimap_gmhelp".
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "loopback_client_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "support/loopback/loopback_observe.h"
#include "ui/evui_desktop.h"
#include "ui_test_support.h"
#include "ui/evui_widget.h"
#include "ui/ui_gm_cmd.h"
#include "ui/ui_help.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_map.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"

namespace {

class GmLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  const LoopbackReceived* Find(int message, const char* event = nullptr) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.message == message || (event && r.event.def && r.event.def->name == event)) return &r;
    return nullptr;
  }
};

TEST_F(GmLoopbackTest, TheServerShowsTheGmWindowAndHearsTheGmRequests) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("gm=1"));
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  // The misc client answers the server's word that shows the GM window.
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                  "misc = \"CGameSystemMiscClt\"\n");
  clienttest::Put("local/chs/language/static_talk.csv", "ID,Content\n");
  clienttest::Put("local/common/misc/default_bar.csv", "ID,Class,Bar\n");
  // The role's settings put the help's prompts on.
  clienttest::Put("local/chs/config/client_user.ini", "[interface.basic.help]\nShowHelpPrompt = 1\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  // The process numbers its systems on from the earlier tests' ones.
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();

  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  CUiGmCmd* panel = world->GetGmPanel();
  ASSERT_NE(panel, nullptr);
  CUiHelp& help = world->GetSystemMenu().GetHelp();
  ASSERT_TRUE(Pump([&] { return panel->IsShown() && !help.GetPrompt().strFile.empty(); })) << All();
  EXPECT_EQ(help.GetPrompt().strFile, "first_enter.xml");
  EXPECT_TRUE(help.GetHelpIcon()->getVisible());

  // "SeeData" on a creature, then the observer closed.
  SPopmenuObject object;
  object.dwObjId = 0x00C0FFEEu;
  panel->OnPopmeu_SeeData(&object, CUIPopmenu::mode_select, "");
  ASSERT_TRUE(Pump([&] { return UiWorldIsObserveVisible(); })) << All();
  auto* font = static_cast<uitest::TestFont*>(ui::EvUiGetDesktop().GetFontManager()->GetDefaultFont());
  ASSERT_NE(font, nullptr);
  font->drawn.clear();
  font->rects.clear();
  panel->OnObserverDraw(panel->GetObserverForm(), nullptr);
  // Attrib, Npc and History are on: the record's first line at the window's
  // corner, its AI lines after the creature's.
  ASSERT_FALSE(font->drawn.empty());
  const ui::SUiRect window = panel->GetObserverForm()->GetRect();
  const std::string head = std::string(kLoopbackObserveName) + "(id=" + std::to_string(0x00C0FFEE) + ")   ";
  EXPECT_EQ(font->drawn[0].substr(0, head.size()), head);
  EXPECT_EQ(font->rects[0].left, window.left + 4);
  EXPECT_EQ(font->rects[0].top, window.top + 40);
  const auto has = [&](const std::string& line) {
    return std::find(font->drawn.begin(), font->drawn.end(), line) != font->drawn.end();
  };
  EXPECT_TRUE(has("HP     " + std::to_string(LOOPBACK_OBSERVE_HP) + "/450 [(400+50)*100%]"));
  EXPECT_TRUE(has("Exp    (150%) 1234"));
  EXPECT_TRUE(has("   " + std::to_string(LOOPBACK_OBSERVE_TARGET) + "  (user)  dmg = 300"));
  EXPECT_TRUE(has("currTar " + std::to_string(LOOPBACK_OBSERVE_TARGET)));
  EXPECT_TRUE(has("boss " + std::to_string(LOOPBACK_OBSERVE_BOSS)));
  EXPECT_TRUE(has("   " + std::to_string(LOOPBACK_OBSERVE_TARGET) + "  hate = 900"));
  panel->GetObserverForm()->Hide();
  // A question for the game masters.
  CUiGmhelp& gmhelp = world->GetMapPanel().GetGmhelp();
  gmhelp.Show();
  gmhelp.GetOtherOption()->SetChecked(true);
  gmhelp.GetProblemEdit()->SetTextString("lost my horse");
  clienttest::ClickUiWidget("layWorld.frmGmHelp.btnSaveMoney");
  ASSERT_TRUE(Pump([&] { return Find(1122) && Find(1123) && Find(-1, "minimap_gmhelp"); })) << All();
  EXPECT_EQ(static_cast<uint32_t>(Find(1122)->command), 0x00C0FFEEu);
  const LoopbackReceived* request = Find(-1, "minimap_gmhelp");
  ASSERT_GE(request->event.args.size(), 2u);
  EXPECT_EQ(request->event.args[0].number, 2);
  EXPECT_EQ(request->event.args[1].text, "lost my horse");
}

}  // namespace
