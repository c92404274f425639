#include "standin/standin_world.h"

#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "standin/standin_calls.h"

namespace {

struct SWorldStandIn {
  int32_t skillInUse = 0;
  CItemInstance* itemInUse = nullptr;
  int32_t gmLevel = 0;
  bool presentStat = false;
};

SWorldStandIn& State() {
  static SWorldStandIn s_state;
  return s_state;
}

}  // namespace

// ---- the escape chain's questions ----

int32_t UserSkillInUse(CGameUser* user) { return user ? State().skillInUse : 0; }
void SetUserSkillInUse(int32_t skillId) { State().skillInUse = skillId; }
void SkillCltStopUseSkill(int32_t skillId) { StandInCall("cev_stop_use_a_skill %d", skillId); }
CItemInstance* UserItemInUse(CGameUser* user) { return user ? State().itemInUse : nullptr; }
void SetUserItemInUse(CItemInstance* item) { State().itemInUse = item; }
void ItemCltStopUseItem(CItemInstance* item) { StandInCall("cev_stop_use_a_item %s", item ? "item" : "none"); }
int32_t UserGmLevel(CGameUser* user) { return user ? State().gmLevel : 0; }
void SetUserGmLevel(int32_t level) { State().gmLevel = level; }

bool GetPresentStat() { return State().presentStat; }
void SetPresentStat(bool on) { State().presentStat = on; }
