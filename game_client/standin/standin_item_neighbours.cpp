#include "standin/standin_item_neighbours.h"

#include <map>
#include <set>

#include "standin/standin_calls.h"

void ChatSystemMessage(const char* text, int32_t kind, int32_t flags) {
  StandInCall("chat sysmsg %d %d %s", kind, flags, text ? text : "");
}

namespace {
std::set<const CGameCreature*>& SpecialBuffs() {
  static std::set<const CGameCreature*> set;
  return set;
}
std::map<const CGameCreature*, int32_t>& Releases() {
  static std::map<const CGameCreature*, int32_t> map;
  return map;
}
}  // namespace

bool SkillFindBuffBySpecial(CGameCreature* creature, int32_t special) {
  return special == 7 && SpecialBuffs().count(creature) != 0;
}
void SkillSetSpecialBuff(CGameCreature* creature, bool on) {
  if (on)
    SpecialBuffs().insert(creature);
  else
    SpecialBuffs().erase(creature);
}

bool g_bSkillRefuseRelease = false;

bool SkillBeginItemRelease(CGameCreature* creature, uint32_t serial, const SReleaseParam* param,
                           const SReleaseTarget* target) {
  (void)param, (void)target;
  auto it = Releases().find(creature);
  if (it != Releases().end() && it->second != 0 && it->second != 4) StandInCall("release stop 3");
  StandInCall("release begin %u", serial);
  if (g_bSkillRefuseRelease) {
    Releases().erase(creature);
    return false;
  }
  Releases()[creature] = 1;
  return true;
}
void SkillFinishItemRelease(CGameCreature* creature) {
  StandInCall("release finish");
  // An item release with stages still running keeps its launch state until
  // the server's end stops it.
  Releases()[creature] = 3;
}
int32_t SkillItemReleaseState(CGameCreature* creature) {
  auto it = Releases().find(creature);
  return it == Releases().end() ? 0 : it->second;
}
bool SkillStopItemRelease(CGameCreature* creature, int32_t reason) {
  StandInCall("release stop %d", reason);
  auto it = Releases().find(creature);
  if (it == Releases().end()) return false;
  it->second = 4;
  return true;
}
void SkillForgetItemReleases() { Releases().clear(); SpecialBuffs().clear(); }

const CGameObject* g_pPkForbidden = nullptr;
bool SkillPkCheck(const SReleaseParam* param, const CGameObject* object) {
  (void)param;
  return object == nullptr || object != g_pPkForbidden;
}

uint32_t g_nSelectedObjectId = 0;

