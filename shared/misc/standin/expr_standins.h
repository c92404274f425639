// Stand-ins for the neighbours the expression functions reach that are not in
// this tree yet: create strings; the scene system; the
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
