// Shared by the present creature's tests: the base started with an actor
// engine searching "m/" of a scratch folder, root-log lines kept, small actors
// written there ("body" with the poses the creature plays; "eff",
// "eff_shadow" and "eff_ride" with an "effect" pose; "horse" with the ride
// poses and a "BR" link point; "sword"), model rows and game creatures made
// by hand, a present scene that was never opened, and a present scene whose
// one block climbs 0.2 units per unit east.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "present/present_creature.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "present/track_missile.h"
#include "shared/gs_skill/release_param.h"
#include "present/present_scene.h"
#include "sdk/base/base_test_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "present/present.h"
#include "shared/gs_item/item_test_system.h"
#include "gs_skill/gs_skill_clt.h"

// The client's skill system with the tests' tables: its Init reads no files.
class CGsSkillCltTest : public CGsSkillClt {
  EV_OBJECT_DECLARE(CGsSkillCltTest)

 public:
  using CGsSkillClt::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
};

class CGameCreature;
class EvEngineActor;

namespace presenttest {

// The sloped scene: a 1 x 1 block scene whose block (lower corner at world
// (0, 0)) has the heights z = 0.2 x; culled once so that picks see the block.
CPresentScene* MakeSlopedScene();
void DestroyScene(CPresentScene* scene);
// Starts and stops the scene engine the graph needs.
bool StartSceneEngine();
void StopSceneEngine();

class PresentCreatureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A model row drawing "body"; visible 1.
  SModel& Row();
  // A creature of that row at (1000, 1000, 50) facing +y.
  CGameCreature* MakeCreature(const SModel* row, int32_t id = 7);
  // A creature made and Init-ed; null (with the log) when Init fails.
  CPresentCreature* MakePresent(const SModel* row, int32_t id = 7);
  // A mount item of that id and smithing level whose template shows the
  // model, put into the creature's bag; answers its serial (0 on failure).
  uint32_t GiveRideItem(CGameCreature* creature, uint16_t itemId, int level, const std::string& model);
  int Count(const std::string& text) const;
  std::string All() const;
  std::vector<std::string> Calls(const std::string& containing) const;

  std::vector<std::string> m_lines;
  EvEngineActor* m_engine = nullptr;
  CPresent m_present;
  // The scene new present creatures are made in.
  CPresentScene* m_scene = nullptr;
  std::unique_ptr<CPresentScene> m_plainScene;
  std::vector<std::unique_ptr<SModel>> m_rows;
  std::vector<CGameCreature*> m_creatures;
  std::vector<CPresentCreature*> m_presents;
  // The item system of the items the creatures wear and ride.
  SItemTestSystem m_items;

 private:
  evtest::ScratchDir m_scratch;
};

}  // namespace presenttest
