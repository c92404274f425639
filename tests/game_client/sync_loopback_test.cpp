// Game entry end to end with the loopback server on 127.0.0.1 and the sync
// system in the client's [game system]: the server's 1103 carries the
// player's record after the event-set data, the client makes the player
// from it (in the world, current, "SetUser" raised), and the player's own
// move reaches the server as "user_move_to" with his target and serial; the
// server's sync command and event reach him, and a creature the client does
// not know is asked for with the sync system's command 101.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "loopback_client_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_sync/sync_events.h"
#include "support/loopback/loopback_user.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"

namespace {

using clienttest::Put;

int g_setUser = 0;
void OnSetUser(uintptr_t user, uintptr_t) { g_setUser += user != 0; }

class SyncLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void SetUp() override {
    LoopbackClientTest::SetUp();
    g_setUser = 0;
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string Received() const {
    std::string text;
    for (const LoopbackReceived& r : server.GetReceived())
      text += "[" + std::to_string(r.message) + " " + r.systemName + " " + std::to_string(r.command) + "]";
    return text;
  }
  int MovesReceived() const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      n += r.event.def && r.event.def->name == "user_move_to";
    return n;
  }
};

TEST_F(SyncLoopbackTest, EntryMakesThePlayerFromTheServersRecordAndHisMoveIsReported) {
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  Put("client_game.ini",
      "[game system]\nloginsession = \"CGsLoginSessionClt\"\nskill = \"CGsSkillCltTest\"\n"
      "sync = \"CGameSystemSyncClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  // The process numbers its systems on from the earlier tests' ones, and a
  // header carries one byte of the id: the system takes a small one of its own.
  const CGameSystemImp* login = CGameSystemMgr::GetCurrent()->FindByName("loginsession");
  const CGameSystemImp* skill = CGameSystemMgr::GetCurrent()->FindByName("skill");
  uint32_t syncId = 1;
  while ((login && login->GetSystemId() == syncId) || (skill && skill->GetSystemId() == syncId)) ++syncId;
  GetGsSyncClt()->SetSystemId(syncId);
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  // The definitions of the role's skills and buff (the sample's ids); one
  // skill of the record is left undefined, so the client refuses it.
  CTestResTable<CSkillClass>* skillTable = new CTestResTable<CSkillClass>();
  for (int id : {1, 18, 20}) skillTable->Add(id).ID = id;
  CTestResTable<CBuffClass>* buffTable = new CTestResTable<CBuffClass>();
  buffTable->Add(7).ID = 7;
  buffTable->Add(7).m_BuffMaxLevel = 5;
  GetGsSkill()->SetSkillTable(skillTable);
  GetGsSkill()->SetBuffTable(buffTable);
  CreateNetPacket();
  GetEventBroadcast()->SubscribeFunction(&g_evSetUser, OnSetUser);
  ASSERT_TRUE(FindLoginStages());
  ASSERT_TRUE(SubmitLogin());
  ASSERT_TRUE(Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); })) << All();
  ASSERT_TRUE(select->SelectServer(0)) << All();
  ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
  ASSERT_NE(select->GetSelectedRoleInfo(), nullptr);
  const LoopbackAccount* account = server.GetData().FindAccount("loopback");
  ASSERT_NE(account, nullptr);
  ASSERT_FALSE(account->roles.empty());
  const LoopbackRole& role = account->roles.front();

  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return Current("gs_game") && GetUser() != nullptr; })) << All();
  CGameUser* user = GetUser();
  EXPECT_EQ(g_setUser, 1);
  EXPECT_EQ(user->m_dbid, role.dbid);
  EXPECT_EQ(user->GetData().m_name, role.name);
  EXPECT_EQ(static_cast<uint32_t>(user->GetObjectId()), LoopbackUserObjectId(role));
  EXPECT_EQ(GetGameWorld()->FindUser(LoopbackUserObjectId(role)), user);
  EXPECT_TRUE(user->IsInWorld());
  EXPECT_FLOAT_EQ(user->m_position.x, kLoopbackBornX);
  EXPECT_FALSE(LoggedPart("ERRO user_enter_game")) << All();
  // The record's skills and buff, as the role's data lists them.
  CSkillContainer* skills = user->GetSkills();
  ASSERT_NE(skills->FindSkill(18), nullptr) << All();
  EXPECT_EQ(skills->FindSkill(18)->GetLevel(), 2);
  EXPECT_NE(skills->FindSkill(1), nullptr);
  EXPECT_NE(skills->FindSkill(20), nullptr);
  EXPECT_EQ(skills->FindSkill(21), nullptr) << "no definition on this client";
  EXPECT_TRUE(LoggedPart("skill 21 has no definition")) << All();
  ASSERT_NE(skills->FindBuff(7), nullptr) << All();
  EXPECT_EQ(skills->FindBuff(7)->m_level, 2);
  EXPECT_EQ(skills->FindBuff(7)->GetClass(), buffTable->Find(7));

  // The player walks: the server hears of it.
  user->GetObjectAction()->SetMoveTo(kLoopbackBornX + 50, kLoopbackBornY, 21);
  user->GetObjectAction()->Tick(0);
  ASSERT_TRUE(Pump([&] { return MovesReceived() == 1; })) << All();
  for (const LoopbackReceived& r : server.GetReceived()) {
    if (!r.event.def || r.event.def->name != "user_move_to") continue;
    EXPECT_EQ(r.account, "loopback");
    ASSERT_EQ(r.event.args.size(), 5u);
    EXPECT_FLOAT_EQ(r.event.args[0].v[0], kLoopbackBornX + 50);
    EXPECT_EQ(r.event.args[2].number, 21);
    EXPECT_FLOAT_EQ(r.event.args[3].v[0], kLoopbackBornX);
  }

  // The server's sync messages reach the player: a command of the "sync"
  // system scales him, an event puts him in battle.
  const uint32_t id = LoopbackUserObjectId(role);
  const float scale = 1.5f;
  std::string body(8, '\0');
  memcpy(&body[0], &id, 4);
  memcpy(&body[4], &scale, 4);
  ASSERT_TRUE(server.SendSystemCommand("loopback", "sync", 123, body));
  ASSERT_TRUE(Pump([&] { return user->m_scale == 1.5f; })) << All();
  ASSERT_TRUE(server.SendEvent("loopback", "sev_cre_enter_battle", {LoopbackArg::Int('d', id)}));
  ASSERT_TRUE(Pump([&] { return user->m_bInBattle == 1; })) << All();

  // A creature the client does not know is asked for with command 101.
  GetEventBroadcast()->BroadcastEvent1(&g_evCevCreNotFind, EvArg('d', 4242));
  auto asked = [&] {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.message == 1 && r.systemName == "sync" && r.command == 101) return true;
    return false;
  };
  ASSERT_TRUE(Pump(asked)) << All() << Received();
  for (const LoopbackReceived& r : server.GetReceived()) {
    if (r.message != 1 || r.command != 101) continue;
    uint32_t asks = 0;
    ASSERT_EQ(r.body.size(), 4u);
    memcpy(&asks, r.body.data(), 4);
    EXPECT_EQ(asks, 4242u);
  }
}

}  // namespace
