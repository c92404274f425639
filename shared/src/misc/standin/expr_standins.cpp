#include "shared/misc/standin/expr_standins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/core/ev_assert.h"
#include "base/data/ev_ini.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/gs_localize.h"

namespace {

std::map<CGameCreature*, int32_t> s_talentPointsUsed;

struct SRegistry {
  std::map<CGameCreature*, int32_t> pkLevels;
  std::map<uint64_t, SGuildDetail> guilds;
  std::vector<SRemoteEvent> events;
  EvLuaBase* scriptHost = nullptr;
  uint32_t lockWaitSeconds = 0;
  CGsBattle battle;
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
  r.pkLevels.clear();
  r.guilds.clear();
  r.events.clear();
  r.lockWaitSeconds = 0;
  r.battle = CGsBattle();
}

// ---- skills and buffs ----

int32_t GetTalentPointsUsed(CGameCreature* user) {
  auto it = s_talentPointsUsed.find(user);
  return it == s_talentPointsUsed.end() ? 0 : it->second;
}
void SetTalentPointsUsed(CGameCreature* user, int32_t points) { s_talentPointsUsed[user] = points; }

// ---- NPCs and AI ----


// ---- PK levels, trading ----

int32_t GetPkLevel(CGameCreature* creature) {
  auto it = Reg().pkLevels.find(creature);
  return it == Reg().pkLevels.end() ? 0 : it->second;
}

void SetPkLevel(CGameCreature* creature, int32_t level) { Reg().pkLevels[creature] = level; }

uint32_t GetCanTradeAfterSoulBindRemoved() { return Reg().lockWaitSeconds; }
void SetCanTradeAfterSoulBindRemoved(uint32_t seconds) { Reg().lockWaitSeconds = seconds; }

void ReadCanTradeAfterSoulBindRemoved(ev_base::EvIni& ini) {
  int minutes = 0;
  if (ini.GetInt("game", "CanTradeAfterSoulBindRemoved", minutes))
    Reg().lockWaitSeconds = static_cast<uint32_t>(minutes) * 60u;
}

CGsBattle* GetGsBattle() { return &Reg().battle; }

SGuildDetail* GetGuildDetail(uint64_t guildId) { return guildId ? &Reg().guilds[guildId] : nullptr; }

// ---- remote events and the script host ----

void SendRemoteEvent(CGameCreature* to, const char* name, const char* text, int32_t a, int32_t b) {
  Reg().events.push_back({to, name ? name : "", text ? text : "", a, b});
}

std::vector<SRemoteEvent>& GetSentRemoteEvents() { return Reg().events; }
void SetExprScriptHost(EvLuaBase* host) { Reg().scriptHost = host; }
EvLuaBase* GetExprScriptHost() { return Reg().scriptHost; }
