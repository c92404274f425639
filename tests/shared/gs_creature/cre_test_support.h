// Shared by the creature tests: the base started with the script engine and
// every root-log line kept as "PRIO message", a scratch working directory
// with the creature fixture tables under "local/", a world with a scene on a
// small walk grid, and helpers that build packets by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "sdk/base/base_test_support.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/packet_bytes.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_task/traffic_test_support.h"
#include "tests/support/walk_grid_fixture.h"
#include "support/fixed_server_time.h"
#include "shared/gs_battle/gs_battle.h"

namespace cretest {

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(EV_TEST_FIXTURES) + "/creature/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A learned skill of that id and level put in the creature's container,
// with or without a definition.
inline CSkillInstance* Learn(CGameCreature* c, int32_t id, int level = 1) {
  CSkillInstance* skill = new CSkillInstance();
  skill->SetResId(id);
  skill->SetLevel(static_cast<uint8_t>(level));
  CSkillInstance* kept = c->GetSkills()->AddSkill(skill);
  if (kept != skill) delete skill;
  return kept;
}

class CreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.Enter("/tmp/cre_XXXXXX");
    ASSERT_TRUE(evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n"
                           "[base]\nName = test\n[script]\nlanguage = \"lua\"\nlog = false\n",
                           nullptr, nullptr))
        << evBaseError;
    for (ev_base::EvLog* log : {EvGetBase()->GetRootLog(), GetBaseLog()}) {
      ASSERT_NE(log, nullptr);
      log->RemoveOutput("capture");
      log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
          new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
      if (log == GetBaseLog()) log->SetToParent(false);
    }
    lines.clear();
    evtest::ResetFixedServerTime();
    GetBattleSettings() = SBattleSettings();
    DeleteDeadPunishTable();
    traffictest::Reset();
    // Users carry the talent version of a started skill system.
    g_talentVersion = 1;
    CreData_ResetConst();
    g_bHealthyPlay = false;
    g_fConvertToBindMoneyRate = 1.0f;
    g_fNimbusMaxRate = 1.0f;
  }
  void TearDown() override {
    if (world) {
      world->CompletePendingDestructions();
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
      delete scene;
      scene = nullptr;
      delete world;
      world = nullptr;
    }
    delete grid;
    grid = nullptr;
    CreTables_Unload();
    g_nMaxModelId = 0;
    evBaseExit();
    m_scratch.Leave();
  }

  static void Put(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash));
    evtest::WriteFileBytes(path.c_str(), bytes);
  }
  // Every creature fixture under "local/", where the language and common
  // directories point before localisation starts.
  static void PutFixtures() {
    for (const char* name : {"exp.csv", "cre_data.lua", "models.csv", "pose_info.csv", "actors.csv",
                             "ai_cmd_info.csv", "user_title.csv"})
      Put(std::string("local/creature/") + name, ReadFixture(name));
    for (const char* name : {"ip_special.csv", "priv_cfg.csv"})
      Put(std::string("local/") + name, ReadFixture(name));
  }
  void LoadAll() {
    PutFixtures();
    ASSERT_TRUE(CreData_Init()) << All();
    ASSERT_TRUE(CreTables_Load()) << All();
  }

  // A world with one scene on a width x height walk grid.
  void MakeWorld(int width = 40, int height = 40) {
    world = new CGameWorld();
    ASSERT_TRUE(world->Init(nullptr));
    world->SetClient(true);
    grid = new CWalkGrid(width, height);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    // Two blocks a side in cells of 400 units.
    scene->SetupGridBlocks(2, 2, 0, 0, 400);
  }
  CGameCreature* NewCreature(float x, float y, uint32_t id = 0) {
    CGameObject* object = world->CreateObject(1004, id, 0, 0);
    EXPECT_NE(object, nullptr);
    CGameCreature* cre = static_cast<CGameCreature*>(object);
    cre->OnEnterWorld();
    cre->EnterScene(scene, x, y, 0);
    cre->GetObjectAction()->Tick(0);  // the clear action of entering runs out later
    return cre;
  }

  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }
  bool Logged(const std::string& line) const { return Count(line) > 0; }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string s;
    for (const std::string& l : lines) s += "[" + l + "]";
    return s;
  }

  std::vector<std::string> lines;
  CGameWorld* world = nullptr;
  CGameScene* scene = nullptr;
  CWalkGrid* grid = nullptr;

 private:
  evtest::ScratchDir m_scratch;
};

// Records the events it is subscribed to: the name and the first four words.
class CEventRecorder : public ev_base::EvObject {
 public:
  template <EvEvent* E>
  void Record(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    names.push_back(E->GetName());
    words.push_back({a, b, c, d});
  }
  template <EvEvent* E>
  void Listen() {
    ev_base::EvEventBroadcast::GetGlobal()->Subscribe(E, this, EV_HANDLER(&CEventRecorder::Record<E>));
  }
  int Fired(const std::string& name) const {
    int n = 0;
    for (const std::string& s : names) n += s == name;
    return n;
  }
  // The words of the last delivery of the event.
  std::vector<uintptr_t> Last(const std::string& name) const {
    for (size_t i = names.size(); i-- > 0;)
      if (names[i] == name) return words[i];
    return {};
  }
  std::vector<std::string> names;
  std::vector<std::vector<uintptr_t>> words;
};

using gstest::Bytes;
using gstest::LoadForRead;
using gstest::WrittenBits;
using gstest::WrittenBytes;

inline CGameCreature* ReadCreatureMessage(CGameWorld* world, CGameScene* scene, ev_base::EvMemPacket& p) {
  bool created = false;
  CGameObject* object = world->CreateObjectFromPacket(p, &created);
  if (!object || !object->IsKindOf(&CGameCreature::ms_classType)) return nullptr;
  CGameCreature* cre = static_cast<CGameCreature*>(object);
  uint8_t flags = 0;
  p.SerializeValue(flags);
  cre->SerializeSync(p, flags);
  if (p.IsError()) {
    world->DestroyObject(cre, true);
    return nullptr;
  }
  if (created) {
    cre->OnEnterWorld();
    cre->EnterScene(scene, cre->m_position.x, cre->m_position.y, cre->m_position.z);
  }
  return cre;
}

}  // namespace cretest
