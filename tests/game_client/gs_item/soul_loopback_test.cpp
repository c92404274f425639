// The soul-stone dialog end to end with the loopback server: the server
// opens it right after game entry, hears the make request and answers with
// a made stone; a making cancelled early sends the stop, which the server
// answers with none.
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_item/gs_item_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "item_client_fixture.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "support/call_log.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_soul.h"

namespace {

uint32_t s_now = 1000;
uint32_t Clock() { return s_now; }

class SoulLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    CUiSoul::s_pfnClock = saved;
    if (CGsItemClt* items = GetGsItemClt()) items->m_pSoulScript = nullptr;
    if (script) static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"))->DestroyScript(script);
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
  // Into the world with the soul share: the nimbus rule of the test (level
  // x 10 for each type), three stone types and nimbus enough.
  CGsItemClt* Enter() {
    if (!StartServer() || !server.GetScenario().Set("items=1") || !server.GetScenario().Set("soul=1"))
      return nullptr;
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nMSG_SOUL_SUCCESS,Made\nMSG_SOUL_FAIL,Not made\n");
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                    "sync = \"CGameSystemSyncClt\"\nskill = \"CGsSkillCltTest\"\nchat = \"CChatNoticeLogClt\"\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return nullptr;
    CGsItemClt* items = GetGsItemClt();
    if (!items) return nullptr;
    items->SetItemTable(new CTestResTable<CItemClass>());
    auto* mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    if (!mgr) return nullptr;
    script = mgr->CreateScript();
    if (!script->DoString("function GetMakeSoulStoneNeed_Base(l) return l * 10 end\n")) return nullptr;
    items->m_pSoulScript = script;
    for (int kind = 1; kind <= 3; ++kind) {
      items->m_SoulStoneTypes[kind].type = kind;
      items->m_SoulStoneTypes[kind].needSoulRate = 1;
    }
    saved = CUiSoul::s_pfnClock;
    CUiSoul::s_pfnClock = &Clock;
    if (!server.GetClientData().Load("./")) return nullptr;
    server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    CreateNetPacket();
    if (!EnterWorld()) return nullptr;
    return items;
  }
  EvLuaBase* script = nullptr;
  uint32_t (*saved)() = nullptr;
};

}  // namespace

TEST_F(SoulLoopbackTest, TheServerOpensTheDialogAndAnswersTheMakeAndTheStop) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CUiSoul* soul = GetUiLayerWorld()->GetSoulPanel();
  ASSERT_NE(soul, nullptr);
  ASSERT_TRUE(Pump([&] { return soul->IsVisible(); })) << All();
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  user->GetData().m_nimbus = 100000;
  soul->SelectType(2);
  soul->OnMake();
  ASSERT_NE(soul->m_startTime, 0u) << All();
  ASSERT_TRUE(Pump([&] { return soul->m_startTime == 0; })) << All();
  EXPECT_EQ(Received("cev_soul_makestone"), 1);
  EXPECT_EQ(Calls("chat sysmsg 7 18"), std::vector<std::string>{"chat sysmsg 7 18 Made"}) << All();

  // Cancelled at 40%: the stop goes out behind the make; the server answers
  // both, the stop with nothing made.
  soul->OnMake();
  s_now += 2000;
  soul->OnCancel();
  EXPECT_FALSE(soul->IsVisible());
  ASSERT_TRUE(Pump([&] { return Calls("chat sysmsg 7 18").size() == 3; })) << All();
  EXPECT_EQ(Received("cev_soul_stop_makestone"), 1);
  EXPECT_EQ(Calls("chat sysmsg 7 18").back(), "chat sysmsg 7 18 Not made");
  EXPECT_EQ(soul->m_startTime, 0u);
}
