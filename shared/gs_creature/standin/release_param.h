// Stand-in for the release parameters of a skill or a usable item, the record
// the skill system reads from the release columns of its tables and of the
// item templates. Only what the creature and item code read is here; the
// skill system replaces it with its own record.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace ev_base {
namespace ev_expr {
class EvExprInst;
}
}  // namespace ev_base

struct SReleaseParam {
  int32_t poseTime = 0;  // "PoseTime", ms
  // The public cool-down an item use starts, ms; 0 for none.
  int32_t PublicCDTime = 0;
  // The cool-down key items share; 0 makes the item id the key.
  int32_t TypeCDId = 0;
  // The cool-down length expression, compiled by the loader; not owned.
  ev_base::ev_expr::EvExprInst* CDTime = nullptr;
  // The target a use aims at (1 a creature) and whether it does good to it.
  int32_t TargetType = 0;
  int32_t Benefit = 0;
  bool bNotCheckAttState = false;
  bool bDungeonOnly = false;
  // Target ranges in map units; the stand-in's do not depend on the user.
  int32_t maxTargetRange = 0;
  int32_t minTargetRange = 0;
  int32_t GetMaxTargetRange(const class CGameCreature* user) const { return (void)user, maxTargetRange; }
  int32_t GetMinTargetRange(const class CGameCreature* user) const { return (void)user, minTargetRange; }
  // Presentation records by (weapon type, sex): their second parameter.
  std::map<std::pair<int32_t, int32_t>, int32_t> graphParam2;
  // False when no record exists for the pair.
  bool FindGraphParam(int32_t skillId, int32_t weaponType, int32_t sex, int32_t* param2) const;
  void Reset() { *this = SReleaseParam(); }
};
