#include "present_creature_test_support.h"

#include <sys/stat.h>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "gs_loginsession/game_stage_game.h"
#include "sdk/actor/actor_test_support.h"
#include "shared/gs_creature/game_creature.h"
#include "support/call_log.h"

EV_OBJECT_IMPLEMENT(CGsSkillCltTest, CGsSkillClt, 0, nullptr)

namespace presenttest {

namespace {

SPose MakePose(const char* name, int first, int last) {
  SPose pose;
  pose.m_name = name;
  pose.m_first = first;
  pose.m_last = last;
  return pose;
}

// Frame f's box: half (20, 20, 30 + f), centre (0, 0, 30 + f), so the hit
// box (the sampled frame's) grows with the frame while the bound box stays
// at frame 0's.
void WriteActor(const char* name, const std::vector<SPose>& poses, bool rideLink) {
  EV_Actor def;
  const int frames = 60;
  def.m_frameCount = frames;
  def.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
  def.m_bones.push_back(actortest::MakeBone("hit", "root", {}));
  if (rideLink) def.m_bones.push_back(actortest::MakeBone("BR", "root", {}));
  for (int f = 0; f < frames; ++f)
    def.m_frameBoxes.push_back({EvVector3(20, 20, 30.0f + f), EvVector3(0, 0, 30.0f + f)});
  for (const SPose& pose : poses) def.m_poses.Set(pose.m_name.c_str(), pose);
  def.Build();
  actortest::WriteBytes(std::string("m/") + name + ".koa", actortest::ActorFileBytes(def));
}

}  // namespace

void PresentCreatureTest::SetUp() {
  m_scratch.Enter("/tmp/present_creature_XXXXXX");
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  EvGetBase()->GetRootLog()->AddOutput(
      ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
  m_engine = new EvEngineActor();
  ev_base::EvIni ini;
  ASSERT_TRUE(m_engine->Init(ini));
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  m_plainScene.reset(new CPresentScene());
  m_scene = m_plainScene.get();
  mkdir("m", 0755);
  WriteActor("body",
             {MakePose("wait", 0, 9), MakePose("walk", 10, 19), MakePose("hurt", 20, 24), MakePose("die", 25, 34),
              MakePose("dead", 35, 39), MakePose("attack", 40, 49), MakePose("waiting", 50, 59),
              MakePose("long", 0, 30), MakePose("backward", 30, 0), MakePose("endless", -2147483647 - 1, 2147483647)},
             false);
  // Effects: one of the tests' own and the two the creature names itself.
  for (const char* effect : {"eff", "eff_shadow", "eff_ride"}) WriteActor(effect, {MakePose("effect", 0, 5)}, false);
  WriteActor("horse", {MakePose("ride_wait", 0, 9), MakePose("ride_walk", 10, 19), MakePose("ride_waiting", 20, 29)},
             true);
  WriteActor("sword", {MakePose("wait", 0, 9)}, false);
  m_items.skillClass = "CGsSkillCltTest";
  ASSERT_TRUE(m_items.Start(false));
  CallLog().clear();
  m_lines.clear();
}

uint32_t PresentCreatureTest::GiveRideItem(CGameCreature* creature, uint16_t itemId, int level,
                                           const std::string& model) {
  CItemClass& mount = m_items.AddClass(itemId, 30);
  for (CTableText& look : mount.m_Models) look = model;
  CItemInstance* item = m_items.system->CreateItem(itemId, 0, 0, 0);
  if (!item) return 0;
  item->m_SmithLevel = static_cast<uint8_t>(level);
  item->m_Serial = 900u + itemId;
  const uint32_t serial = item->m_Serial;
  if (!creature->GetBag()->AddItem(item, false, 0)) {
    CGsItem::DeleteItem(item);
    return 0;
  }
  return serial;
}

void PresentCreatureTest::TearDown() {
  for (CPresentCreature* present : m_presents) {
    present->Shutdown(0);
    delete present;
  }
  SetUser(nullptr);
  for (CGameCreature* creature : m_creatures) delete creature;
  m_items.Stop();
  // The scene's effects are actor instances: they go before the engine.
  m_plainScene.reset();
  if (m_engine) {
    m_engine->Shutdown();
    delete m_engine;
  }
  evBaseExit();
  m_scratch.Leave();
}

SModel& PresentCreatureTest::Row() {
  m_rows.emplace_back(new SModel());
  SModel& row = *m_rows.back();
  row.id = static_cast<int16_t>(m_rows.size());
  row.visible = 1.0f;
  row.act = "body";
  row.hitPoint = "hit";
  return row;
}

CGameCreature* PresentCreatureTest::MakeCreature(const SModel* row, int32_t id) {
  CGameCreature* creature = new CGameCreature();
  creature->SetObjectId(id);
  creature->m_pModel = row;
  creature->m_position.Set(1000, 1000, 50);
  creature->m_direction.Set(0, 1, 0);
  creature->m_scale = 1.0f;
  m_creatures.push_back(creature);
  return creature;
}

CPresentCreature* PresentCreatureTest::MakePresent(const SModel* row, int32_t id) {
  CPresentCreature* present = new CPresentCreature();
  if (!present->Init(&m_present, m_scene, MakeCreature(row, id))) {
    delete present;
    return nullptr;
  }
  m_presents.push_back(present);
  return present;
}

int PresentCreatureTest::Count(const std::string& text) const {
  int n = 0;
  for (const std::string& line : m_lines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

std::string PresentCreatureTest::All() const {
  std::string all;
  for (const std::string& line : m_lines) all += line;
  return all;
}

std::vector<std::string> PresentCreatureTest::Calls(const std::string& containing) const {
  std::vector<std::string> out;
  for (const std::string& call : CallLog())
    if (call.find(containing) != std::string::npos) out.push_back(call);
  return out;
}

}  // namespace presenttest
