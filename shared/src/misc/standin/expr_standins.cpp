#include "shared/misc/standin/expr_standins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/core/ev_assert.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/gs_localize.h"

namespace {

std::map<CGameCreature*, int32_t> s_talentPointsUsed;

struct SRegistry {
  std::vector<SRemoteEvent> events;
  EvLuaBase* scriptHost = nullptr;
};

SRegistry& Reg() {
  static SRegistry registry;
  return registry;
}

}  // namespace

void ExprStandIns_Reset() {
  SRegistry& r = Reg();
  SetCurrentRelease(nullptr);
  s_talentPointsUsed.clear();
  r.events.clear();
}

// ---- skills and buffs ----

int32_t GetTalentPointsUsed(CGameCreature* user) {
  auto it = s_talentPointsUsed.find(user);
  return it == s_talentPointsUsed.end() ? 0 : it->second;
}
void SetTalentPointsUsed(CGameCreature* user, int32_t points) { s_talentPointsUsed[user] = points; }

// ---- NPCs and AI ----


// ---- remote events and the script host ----

void SendRemoteEvent(CGameCreature* to, const char* name, const char* text, int32_t a, int32_t b) {
  Reg().events.push_back({to, name ? name : "", text ? text : "", a, b});
}

std::vector<SRemoteEvent>& GetSentRemoteEvents() { return Reg().events; }
void SetExprScriptHost(EvLuaBase* host) { Reg().scriptHost = host; }
EvLuaBase* GetExprScriptHost() { return Reg().scriptHost; }
