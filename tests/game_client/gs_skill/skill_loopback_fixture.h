// The skill client against the loopback server's trainer share
// ("skillstudy=1") over the sample skill tables and their texts.
#pragma once

#include <string>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"

class SkillLoopbackFixture : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* name) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived()) n += r.event.def && r.event.def->name == name;
    return n;
  }
  // The server with the trainer share and a started client with the login,
  // skill and sync systems over the sample skill data.
  bool StartSkillClient() {
    if (!StartServer() || !server.GetScenario().Set("skillstudy=1")) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nskill = \"CGsSkillClt\"\n"
                    "sync = \"CGameSystemSyncClt\"\n");
    const std::string data = EV_CLIENT_DIR;
    for (const char* name : {"skills.csv", "buffs.csv", "skill_load.lua", "skill_present.lua", "skill_config.lua"})
      clienttest::Put(std::string("local/common/skill/") + name,
                      clienttest::Read(data + "/local/common/skill/" + name));
    for (const char* name : {"skills_desc.csv", "buffs_desc.csv", "message.csv"})
      clienttest::Put(std::string("local/chs/language/") + name,
                      clienttest::Read(data + "/local/chs/language/" + name));
    CGetGateList::SetClock(&StillClock);
    return StartClient() && g_pUiMain && CreTables_Load() && FindGsSkillClt();
  }
  // The server reads the client's data and learns the client's ids of the
  // skill and sync systems (the process numbers its systems on from the
  // earlier tests' ones).
  bool ShareSkillSystemIds() {
    CGsSkillClt* skills = FindGsSkillClt();
    if (!skills || !server.GetClientData().Load("./")) return false;
    server.GetClientData().SetSystemId("skill", static_cast<int>(skills->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    return true;
  }
};
