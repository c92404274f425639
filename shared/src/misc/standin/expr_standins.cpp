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
  CGsAchieve achieve;
  CGameSystemCal calendar;
  CGSSchool school;
  std::map<CGameCreature*, SContactInfo> contacts;
  std::map<CGameCreature*, int32_t> pkLevels;
  std::map<uint64_t, SGuildDetail> guilds;
  std::map<CGameScene*, std::unique_ptr<gs_standin::TslScene>> scenes;
  CGsScene2 scene2;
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
  r.achieve = CGsAchieve();
  r.calendar = CGameSystemCal();
  r.school = CGSSchool();
  r.contacts.clear();
  r.pkLevels.clear();
  r.guilds.clear();
  r.scenes.clear();
  r.scene2 = CGsScene2();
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


// ---- achievements, calendar, schools, contacts ----

bool CGsAchieve::CanAdd(CGameCreature* user, int32_t id, float value) {
  return user && m_progress[id] + value <= m_limit;
}

void CGsAchieve::Add(CGameCreature* user, int32_t id, float value) {
  if (user) m_progress[id] += value;
}

CGsAchieve* GetGsAchieve() { return &Reg().achieve; }

bool CGameSystemCal::IsActivityActive(int32_t id) const {
  auto it = m_active.find(id);
  return it != m_active.end() && it->second;
}

CGameSystemCal* GetGsCalendar() { return &Reg().calendar; }

CGSSchool* GetGsSchool() { return &Reg().school; }

SContactInfo* GetContactInfo(CGameCreature* creature, bool create) {
  auto it = Reg().contacts.find(creature);
  if (it != Reg().contacts.end()) return &it->second;
  return create && creature ? &Reg().contacts[creature] : nullptr;
}

int CountContacts(const SContactInfo* info, uint32_t bits) {
  if (!info) return 0;
  int n = 0;
  for (uint32_t r : info->relations)
    if (r & bits) ++n;
  return n;
}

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

// ---- scenes ----

uint32_t gs_standin::TslScene::TileAttr(int tx, int ty) const {
  auto it = attrs.find({tx, ty});
  return it == attrs.end() ? 0 : it->second;
}

int gs_standin::TslScene::IsBlocked(float x, float y, uint32_t mask) const {
  int tx, ty;
  WorldToTile(x, y, &tx, &ty);
  if (tx < 0 || ty < 0 || tx >= width || ty >= height) return 1;
  const uint32_t a = TileAttr(tx, ty);
  return (a & mask & 1) && !(a & 0x40) ? 0 : 1;
}

bool gs_standin::TslScene::IsLineBlocked(int x1, int y1, int x2, int y2, uint32_t mask, bool excludeEnd) const {
  const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  for (int i = 1; i <= steps; ++i) {
    const int x = x1 + (x2 - x1) * i / steps;
    const int y = y1 + (y2 - y1) * i / steps;
    if (excludeEnd && i == steps) break;
    if (TileAttr(x, y) & mask) return false;
  }
  return true;
}

void gs_standin::TslScene::TileToWorld(int tx, int ty, float* x, float* y) const {
  *x = (tx + 0.5f - originX * 256) * tileSize;
  *y = (ty + 0.5f - originY * 256) * tileSize;
}

void gs_standin::TslScene::WorldToTile(float x, float y, int* tx, int* ty) const {
  *tx = static_cast<int>(std::floor(x / tileSize)) + originX * 256;
  *ty = static_cast<int>(std::floor(y / tileSize)) + originY * 256;
}

gs_standin::TslScene* GetTslScene(CGameScene* scene, bool create) {
  if (!scene) return nullptr;
  auto it = Reg().scenes.find(scene);
  if (it != Reg().scenes.end()) return it->second.get();
  if (!create) return nullptr;
  auto& slot = Reg().scenes[scene];
  slot = std::make_unique<gs_standin::TslScene>();
  return slot.get();
}

CGsScene2* GetGsScene2() { return &Reg().scene2; }

// ---- remote events and the script host ----

void SendRemoteEvent(CGameCreature* to, const char* name, const char* text, int32_t a, int32_t b) {
  Reg().events.push_back({to, name ? name : "", text ? text : "", a, b});
}

std::vector<SRemoteEvent>& GetSentRemoteEvents() { return Reg().events; }
void SetExprScriptHost(EvLuaBase* host) { Reg().scriptHost = host; }
EvLuaBase* GetExprScriptHost() { return Reg().scriptHost; }
