// The NPC AI tests' fixture: the NPC creature fixture with an NPC system
// that holds an AI manager, NPCs of a class that records the events the AI
// raises, one clock behind the base clock and the state machine's calendar
// stamps, and a seeded random generator.
#pragma once

#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_random.h"
#include "game_npc_fixture.h"
#include "shared/gs_npc/ai_kinds.h"
#include "shared/gs_npc/ai_mgr.h"

// An NPC that keeps every AI event raised on it: "kind a b c" in hex kind.
class CTestAiNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CTestAiNpc)

 public:
  enum { CLASS_ID = 1961 };
  bool OnAiEvent(int32_t event, int32_t a, int32_t b, int32_t c) override;
  int32_t GetCreType() const override { return creType; }
  int32_t creType = 2;
  bool Raised(int32_t kind) const;
  std::vector<std::string> events;
};

namespace npctest {

class AiTest : public GameNpcTest {
 protected:
  AiTest() { sample = true; }
  void SetUp() override;
  void TearDown() override;

  // A row that fights: active, attack flag 1, the given ranges.
  SNpc& Monster(int32_t id, int32_t view = 300, int32_t control = 600);
  CTestAiNpc* Npc(int32_t id, float x, float y);
  // The AI of that kind, attached to the creature.
  CAIObject* Give(CGameCreature* c, const char* type);
  // One AI pass; then the clock moves on by the seconds given.
  void Pass(uint32_t seconds = 0);
  static int64_t Calendar() { return static_cast<int64_t>(EvNowTime); }

  CAIMgr* mgr = nullptr;
};

}  // namespace npctest
