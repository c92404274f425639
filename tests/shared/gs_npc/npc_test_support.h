// The NPC module's test systems and fixture: "CGsNpcTest" and
// "CGameSystemPetTest", subclasses of the two abstract systems made by the
// game-system manager by name as the client makes its own; a scratch
// directory holding the files the systems read, the localisation started
// over it, and the engine with a script manager.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "sdk/base/base_test_support.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/misc/game_system.h"

class CGsNpcTest : public CGsNpc {
  EV_OBJECT_DECLARE(CGsNpcTest)

 public:
  using CGsNpc::Init;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

// The pet system with the hooks the tests watch: each recall and each
// record sync is kept in order.
class CGameSystemPetTest : public CGameSystemPet {
  EV_OBJECT_DECLARE(CGameSystemPetTest)

 public:
  // The manager numbers systems from a process-wide counter, which passes
  // the creature's data slots after many managers in one test program: the
  // test system keeps the last slot for its pet lists.
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 1);
    return CGameSystemPet::Init(ini);
  }
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  void RecallSmallPet(CGameCreature* owner, int32_t slot, int32_t value) override;
  void SyncPetRecord(CGameCreature* owner, int32_t slot, uint32_t mask) override;
  // Creates as a world that simulates NPCs does when the test sets a scene:
  // an NPC of the type at the tile's point of that scene, "create <type>
  // <x> <y> <dir>" recorded either way.
  CGameCreature* CreateNpc(CGameCreature* creator, int32_t npcId, int32_t tileX, int32_t tileY,
                           int32_t direction) override;
  class CGameScene* createIn = nullptr;
  // "dead <value>", "hungry" and "feed" for the pet NPC's hooks.
  void OnUserPetDead(CGameCreature* user, int32_t value) override {
    (void)user;
    calls.push_back("dead " + std::to_string(value));
  }
  void OnCombatPetHungry(CGameCreature* owner) override {
    (void)owner;
    calls.push_back("hungry");
  }
  void OnPetFeedStep(CGameCreature* pet) override {
    (void)pet;
    calls.push_back("feed");
  }
  // "flight <user id>" for the recall before a flight.
  void RecallPetBeforeFlight(CGameCreature* user) override {
    calls.push_back("flight " + std::to_string(user ? user->GetObjectId() : 0));
  }
  // "recall <slot>" and "sync <slot> <mask in hex>".
  std::vector<std::string> calls;
};

namespace npctest {

class NpcTest : public ::testing::Test {
 public:
  // Makes the folders on the way, then writes the bytes (relative to the
  // scratch directory).
  static void Put(const std::string& path, const std::string& bytes);

 protected:
  void SetUp() override;
  void TearDown() override;

  // The five message tables of "chs" with the given lines of the first.
  void PutLanguage(const std::string& messages = "");
  // Starts the localisation over the scratch files.
  bool StartLocalize();
  // The manager with the listed systems ("name = class" lines), current from
  // here on; its Init's answer.
  bool StartSystems(const std::string& list);
  void StopSystems();

  bool Logged(const std::string& line) const;
  bool LoggedPart(const std::string& part) const;
  std::string All() const;

  std::vector<std::string> lines;
  CGameSystemMgr* manager = nullptr;

 private:
  evtest::ScratchDir m_scratch;
};

// The seven table files, each one row or two that load.
struct SNpcFiles {
  static void PutAll(bool npcInCommon = true);
};

}  // namespace npctest
