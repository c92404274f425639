#include "game_client/present/present_test_support.h"

#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/game_creature.h"
#include "game_client/present/present_creature_test_support.h"
#include "game_client/present/present_scene_test_support.h"
#include "support/call_log.h"

EV_OBJECT_IMPLEMENT(CPresentTestNpc, CGameCreature, CPresentTestNpc::CLASS_ID, nullptr)


namespace presenttest {

void PutPosedActor(const std::string& path, const char* bone, bool walking, const std::vector<std::string>& poses) {
  const int frames = static_cast<int>(poses.size()) * 10;
  EV_Actor actor;
  actor.m_frameCount = frames;
  actor.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
  actor.m_bones.push_back(
      actortest::MakeBone(bone, "root", walking ? actortest::Walk(frames, 0.0f) : std::vector<EvMatrix43>()));
  for (int f = 0; f < frames; ++f) actor.m_frameBoxes.push_back({EvVector3(20, 20, 30), EvVector3(0, 0, 30)});
  for (size_t i = 0; i < poses.size(); ++i) {
    SPose pose;
    pose.m_name = poses[i];
    pose.m_first = static_cast<int>(i) * 10;
    pose.m_last = pose.m_first + 9;
    actor.m_poses.Set(poses[i].c_str(), pose);
  }
  actor.Build();
  const actortest::Bytes bytes = actortest::ActorFileBytes(actor);
  clienttest::Put(path, std::string(bytes.begin(), bytes.end()));
}

namespace {

// "<folder>body.koa": the three-bone actor of the scene tests with the poses
// "wait" and "walk" besides "effect".
void PutBodyActor(const std::string& folder) {
  PutPosedActor(folder + "body.koa", "body", true, {"effect", "wait", "walk"});
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->AddSearchPath(folder.c_str(), EV_DATA_ACTOR);
}

void OnPresentCreatureReleased(uintptr_t creature, uintptr_t) {
  PresentTest::Released().push_back(reinterpret_cast<const CPresentCreature*>(creature));
}
}  // namespace

std::vector<const CPresentCreature*>& PresentTest::Released() {
  static std::vector<const CPresentCreature*> s_released;
  return s_released;
}

std::vector<FloatMessage> Floated() {
  std::vector<FloatMessage> out;
  for (int32_t i = 0; i < GetDynamicNumber()->GetNodeCount(); ++i) out.push_back(GetDynamicNumber()->GetNode(i)->msg);
  return out;
}

void DropFloated() { GetDynamicNumber()->DropMessages(); }

void PresentTest::SetUp() {
  ClientTest::SetUp();
  // The pointer and the action bar reach the client's skill system.
  ASSERT_TRUE(started || StartBase()) << All();
  // With the chat sink, the fixture's notices reach a chat system that records them.
  for (const auto& file : m_moreFiles) clienttest::Put(file.first, file.second);
  clienttest::Put("client_game.ini",
                  std::string("[game system]\nlogin_session = \"CGsLoginSessionClt\"\nskill = \"CGsSkillCltTest\"\n") +
                      (m_withChatSink ? "chat = \"CChatSinkClt\"\n" : "") + m_moreSystems);
  ASSERT_TRUE(StartClient()) << All();
  world = GetGameWorld();
  ASSERT_NE(world, nullptr);
  grid = new CWalkGrid(100, 100);
  scene = new CGameScene();
  scene->SetWalkGrid(grid);
  PutBodyActor("m/");
  row.id = 1;
  row.visible = 1.0f;
  row.act = "body";
  PutTestActorRow(row.id);
  GetEventBroadcast()->SubscribeFunction(&g_evPresentCreatureLeaveScene, &OnPresentCreatureReleased);
  Released().clear();
  FloatInfoFlags() = 0x1FFF;
  DropFloated();
  CallLog().clear();
  lines.clear();
}

void PresentTest::TearDown() {
  DropFloated();
  FloatInfoFlags() = 0;
  present.SetScene(nullptr);
  present.Shutdown();
  if (sloped) {
    sloped->Close();
    delete sloped;
    sloped = nullptr;
  }
  SetUser(nullptr);
  if (world) {
    world->CompletePendingDestructions();
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
  }
  delete scene;
  delete grid;
  DropTestActorRows();
  ClientTest::TearDown();
}

CGameCreature* PresentTest::NewCreature(float x, float y) {
  CGameCreature* cre = static_cast<CGameCreature*>(world->CreateObject(CPresentTestNpc::CLASS_ID, 0, 0, 0));
  EXPECT_NE(cre, nullptr);
  cre->m_pModel = &row;
  cre->OnEnterWorld();
  cre->EnterScene(scene, x, y, 0);
  return cre;
}

CGameUser* PresentTest::NewUser(float x, float y) {
  CGameUser* user = world->CreateUser();
  EXPECT_NE(user, nullptr);
  user->m_pModel = &row;
  user->GetData().m_party = 0;
  user->GetData().m_sex = 0;
  user->OnEnterWorld();
  user->EnterScene(scene, x, y, 0);
  SetUser(user);
  return user;
}

CPresentCreature* PresentTest::Enter(CGameCreature* creature) {
  present.Event_CreatureEnterScene(creature, scene);
  return present.FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId()));
}

CPresentScene* PresentTest::Sloped() {
  if (!sloped) sloped = MakeSlopedScene();
  return sloped;
}

bool PresentTest::TickUntilGone(uint32_t id) {
  // The fade runs on the creature's 30 ms graph timer: each step delivers one.
  for (int i = 0; i < 70; ++i) {
    CPresentCreature* creature = present.FindPresentCreature(id);
    if (!creature) break;
    creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, CPresentCreature::GRAPH_TIMER_MS);
    present.Tick(CPresentCreature::GRAPH_TIMER_MS);
  }
  return present.FindPresentCreature(id) == nullptr;
}

std::vector<std::string> PresentTest::CallsOf(const std::vector<std::string>& prefixes) const {
  std::vector<std::string> out;
  for (const std::string& call : CallLog()) {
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
