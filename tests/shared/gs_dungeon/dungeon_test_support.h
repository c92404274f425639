// Shared by the dungeon tests: the base with the script engine, a world
// with a scene and creature tables, localised messages, the script
// registration manager, and a manager running the concrete dungeon system
// on a definitions table and a configuration script written to the
// scratch common folder.
#pragma once

#include <string>

#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_dungeon/gs_dungeon.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/game_system.h"

namespace dungeontest {

class DungeonTestSystem : public CGsDungeon {
  EV_OBJECT_DECLARE(DungeonTestSystem)

 public:
  int32_t Query(int32_t, int32_t) override { return 0; }
  void Update(int32_t) override {}
};

extern const char kDungeonHeader[];
extern const char kDungeonConfig[];

class DungeonTest : public cretest::CreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the table (header + rows) and the configuration, then starts.
  bool Start(const std::string& rows, const std::string& config = kDungeonConfig);
  void Stop();
  CGsDungeon* System() const;
  CGameUser* NewUser(const char* name, int64_t roleId, int level = 50);
  // The scene id as a loaded scene would carry it.
  static void SetSceneId(CGameScene* scene, int32_t id);

  CGameSystemMgr* m_pManager = nullptr;
  CGameScriptRegMgr* m_pRegMgr = nullptr;
};

}  // namespace dungeontest
