// Stand-ins for the neighbours the expression functions reach that are not in
// this tree yet: create strings; the
// guild and scene systems; the
// remote event sender and the script host. Each keeps only what the
// expression functions call, under the names the real systems carry, in
// plain registries kept beside the creature that tests fill. Missing entries
// answer null, false or 0; nothing here logs. ExprStandIns_Reset empties all.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

class CGameCreature;
class CGameScene;
class CItemInstance;
struct lua_State;
class EvLuaBase;

void ExprStandIns_Reset();

// ---- skills and buffs ----
// The talent points a user has spent (the skill formulas count them); 0
// until a test sets them.
int32_t GetTalentPointsUsed(CGameCreature* user);
void SetTalentPointsUsed(CGameCreature* user, int32_t points);

// ---- guilds (beyond the creature layer's guild record) ----
struct SGuildTerritory {
  int64_t pool = 0;
  void AddContribution(int32_t amount) { pool += amount; }
};
struct SGuildMemberContribution {
  int32_t total = 0;
  int32_t today = 0;
  uint32_t lastTime = 0;
  void AddContribution(int32_t amount) {
    total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(amount));
  }
};
struct SGuildDetail {
  bool hasLifeTree = false;
  int32_t lifeTreeTileX = 0, lifeTreeTileY = 0;
  bool hasTerritory = false;
  SGuildTerritory territory;
  std::set<int32_t> petItemClasses;
  bool changed = false;
  std::map<uint64_t, SGuildMemberContribution> members;  // by member id
};
SGuildDetail* GetGuildDetail(uint64_t guildId);

// ---- remote events and the script host ----
struct SRemoteEvent {
  CGameCreature* to;
  std::string name;
  std::string text;
  int32_t a, b;
};
void SendRemoteEvent(CGameCreature* to, const char* name, const char* text, int32_t a, int32_t b);
std::vector<SRemoteEvent>& GetSentRemoteEvents();
// The client's script host the script functions run their texts in; null
// until the client sets it.
void SetExprScriptHost(EvLuaBase* host);
EvLuaBase* GetExprScriptHost();
