#include "game_client/present/present_test_support.h"

#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/standin/cre_standins.h"
#include "standin/standin_calls.h"

namespace presenttest {

void PresentTest::SetUp() {
  ClientTest::SetUp();
  ASSERT_TRUE(StartClient()) << All();
  world = GetGameWorld();
  ASSERT_NE(world, nullptr);
  grid = new CWalkGrid(100, 100);
  scene = new CGameScene();
  scene->SetWalkGrid(grid);
  StandInCalls().clear();
  lines.clear();
}

void PresentTest::TearDown() {
  present.SetScene(nullptr);
  present.Shutdown();
  SetUser(nullptr);
  if (world) {
    world->CompletePendingDestructions();
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
  }
  delete scene;
  delete grid;
  ClientTest::TearDown();
}

CGameCreature* PresentTest::NewCreature(float x, float y) {
  CGameCreature* cre = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
  EXPECT_NE(cre, nullptr);
  cre->OnEnterWorld();
  cre->EnterScene(scene, x, y, 0);
  return cre;
}

CGameUser* PresentTest::NewUser(float x, float y) {
  CGameUser* user = world->CreateUser();
  EXPECT_NE(user, nullptr);
  user->OnEnterWorld();
  user->EnterScene(scene, x, y, 0);
  SetUser(user);
  return user;
}

CPresentCreature* PresentTest::Enter(CGameCreature* creature) {
  present.Event_CreatureEnterScene(creature, scene);
  return present.FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId()));
}

void PresentTest::GiveBody(CPresentCreature* creature) { creature->m_pGraph = reinterpret_cast<EV_ActorInstance*>(&body); }

std::vector<std::string> PresentTest::CallsOf(const std::vector<std::string>& prefixes) const {
  std::vector<std::string> out;
  for (const std::string& call : StandInCalls()) {
    for (const std::string& prefix : prefixes) {
      if (call.compare(0, prefix.size(), prefix) == 0) {
        out.push_back(call);
        break;
      }
    }
  }
  return out;
}

bool PresentTest::LoggedError(const std::string& expression, const std::string& method) const {
  const std::string text = "LOG_PROCESS_ERROR(" + expression + ") at line ";
  for (const std::string& line : lines) {
    if (line.rfind("ERRO " + text, 0) == 0 && line.find(" in " + method) != std::string::npos) return true;
  }
  return false;
}

}  // namespace presenttest
