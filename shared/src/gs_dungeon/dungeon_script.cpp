// The 29 functions the dungeon system gives every game script. Missing
// objects give 0, 0.0, nil or nothing; no function raises a script error.
#include <climits>

#include "base/core/ev_event.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/gs_dungeon/gs_dungeon.h"
#include "shared/misc/game_script_bind.h"

namespace {

CDungeon* Dungeon(int32_t id) {
  CGsDungeon* system = FindGsDungeon();
  return system ? system->FindDungeon(id) : nullptr;
}

// The actor entry of a creature in its own dungeon (side 1, then side 2).
SDungeonActor* Actor(int32_t objectId, CDungeon** dungeon) {
  CGsDungeon* system = FindGsDungeon();
  CDungeon* d = system ? system->FindCreatureDungeon(objectId) : nullptr;
  if (dungeon) *dungeon = d;
  return d ? d->FindActor(objectId) : nullptr;
}

CGameUser* User(int32_t objectId) {
  CGameWorld* world = GetGameWorld();
  return world ? world->FindUser(static_cast<uint32_t>(objectId)) : nullptr;
}

CDungeonTeam* TeamNamed(const char* name) {
  CGsDungeon* system = FindGsDungeon();
  return system && name ? system->FindTeamByName(name) : nullptr;
}

// Texts handed to Lua live here until the binding has pushed them.
const char* Held(const std::string& text) {
  static std::string held;
  held = text;
  return held.c_str();
}

int32_t Capped(int64_t score) {
  return score > DUNGEON_SCORE_CAP ? DUNGEON_SCORE_CAP : score < 0 ? 0 : static_cast<int32_t>(score);
}

void RegisterDungeonEvent(int32_t d, int32_t id) {
  if (CDungeon* dungeon = Dungeon(d)) dungeon->RegisterEvent(id);
}
void UnRegisterDungeonEvent(int32_t d, int32_t id) {
  if (CDungeon* dungeon = Dungeon(d)) dungeon->UnRegisterEvent(id);
}

int32_t DungeonFactionGetActorCount(int32_t d, int32_t side) {
  CDungeon* dungeon = Dungeon(d);
  if (!dungeon) return 0;
  if (side == 255) return dungeon->m_side1.CountActors() + dungeon->m_side2.CountActors();
  CDungeonFaction* faction = dungeon->GetFaction(side);
  return faction ? faction->CountActors() : 0;
}

int32_t DungeonFactionGetActor(int32_t d, int32_t side, int32_t index) {
  CDungeon* dungeon = Dungeon(d);
  CDungeonFaction* faction = dungeon ? dungeon->GetFaction(side) : nullptr;
  SDungeonActor* actor = faction ? faction->GetActorAt(index) : nullptr;
  return actor ? actor->m_objectId : 0;
}

int32_t DungeonFactionGetAliveMassesCount(int32_t d, int32_t side) {
  CDungeon* dungeon = Dungeon(d);
  if (!dungeon) return 0;
  if (side == 255) return dungeon->m_side1.CountAliveMasses() + dungeon->m_side2.CountAliveMasses();
  CDungeonFaction* faction = dungeon->GetFaction(side);
  return faction ? faction->CountAliveMasses() : 0;
}

void DungeonFactionReceiveMsg(int32_t d, int32_t bits, const char* text, int32_t channel) {
  CDungeon* dungeon = Dungeon(d);
  if (!dungeon || !text) return;
  for (int32_t mask : {1, 2, 4}) {
    if (!(bits & mask)) continue;
    for (const SDungeonActor& actor : dungeon->GetFaction(mask)->m_actors) {
      CGameUser* user = User(actor.m_objectId);
      if (user && user->IsInWorld()) user->SendChatMsg(user, text, channel, nullptr, nullptr, 18);
    }
  }
}

int32_t DungeonGetBeginTime(int32_t d) {
  CDungeon* dungeon = Dungeon(d);
  return dungeon ? dungeon->m_beginTime : 0;
}
int32_t DungeonGetEndTime(int32_t d) {
  CDungeon* dungeon = Dungeon(d);
  return dungeon ? dungeon->m_endTime : 0;
}
int32_t DungeonIsTrainMode(int32_t d) {
  CDungeon* dungeon = Dungeon(d);
  return !dungeon || dungeon->m_trainMode ? 1 : 0;
}

void DungeonSetDataString(int32_t d, const char* key, const char* text, int32_t notify) {
  CDungeon* dungeon = Dungeon(d);
  if (!dungeon || !key || !text) return;
  dungeon->SetDataString(key, text);
  if (notify) dungeon->OnDataChanged(key);
}
void DungeonSetDataInt(int32_t d, const char* key, int32_t value, int32_t notify) {
  CDungeon* dungeon = Dungeon(d);
  if (!dungeon || !key) return;
  dungeon->SetDataInt(key, value);
  if (notify) dungeon->OnDataChanged(key);
}
void DungeonSetDataFloat(int32_t d, const char* key, float value, int32_t notify) {
  CDungeon* dungeon = Dungeon(d);
  if (!dungeon || !key) return;
  dungeon->SetDataFloat(key, value);
  if (notify) dungeon->OnDataChanged(key);
}

const char* DungeonGetDataString(int32_t d, const char* key) {
  CDungeon* dungeon = Dungeon(d);
  return dungeon ? Held(dungeon->GetDataString(key)) : nullptr;
}
int32_t DungeonGetDataInt(int32_t d, const char* key) {
  CDungeon* dungeon = Dungeon(d);
  return dungeon ? dungeon->GetDataInt(key) : 0;
}
float DungeonGetDataFloat(int32_t d, const char* key) {
  CDungeon* dungeon = Dungeon(d);
  return dungeon ? dungeon->GetDataFloat(key) : 0.0f;
}

void DungeonActorSetDataString(int32_t a, const char* key, const char* text, int32_t notify) {
  CDungeon* dungeon = nullptr;
  SDungeonActor* actor = Actor(a, &dungeon);
  if (!actor || !key || !text) return;
  actor->SetDataString(key, text);
  if (notify) dungeon->OnActorDataChanged(actor, key);
}
void DungeonActorSetDataInt(int32_t a, const char* key, int32_t value, int32_t notify) {
  CDungeon* dungeon = nullptr;
  SDungeonActor* actor = Actor(a, &dungeon);
  if (!actor || !key) return;
  actor->SetDataInt(key, value);
  if (notify) dungeon->OnActorDataChanged(actor, key);
}
void DungeonActorSetDataFloat(int32_t a, const char* key, float value, int32_t notify) {
  CDungeon* dungeon = nullptr;
  SDungeonActor* actor = Actor(a, &dungeon);
  if (!actor || !key) return;
  actor->SetDataFloat(key, value);
  if (notify) dungeon->OnActorDataChanged(actor, key);
}

const char* DungeonActorGetDataString(int32_t a, const char* key) {
  SDungeonActor* actor = Actor(a, nullptr);
  return actor ? Held(actor->GetDataString(key)) : nullptr;
}
int32_t DungeonActorGetDataInt(int32_t a, const char* key) {
  SDungeonActor* actor = Actor(a, nullptr);
  return actor ? actor->GetDataInt(key) : 0;
}
float DungeonActorGetDataFloat(int32_t a, const char* key) {
  SDungeonActor* actor = Actor(a, nullptr);
  return actor ? actor->GetDataFloat(key) : 0.0f;
}

// The user's scores copied to the team's record of the user, and the team
// marked for saving.
void ScoresChanged(CGameUser* user, CDungeonTeam* team) {
  if (SDungeonTeamMember* member = team->FindMember(user->m_dbid)) {
    member->pvpScore = user->m_dscorePvp;
    member->pveScore = user->m_dscorePve;
    const EvArg args[] = {EvArg('p', static_cast<const void*>(team)), EvArg('p', static_cast<const void*>(member))};
    ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
    if (broadcast && broadcast->IsInitialized())
      broadcast->BroadcastEventArgs(&g_evDungeonTeamMemberDataChanged, 2, args);
  }
  team->m_bChanged = true;
}

void SetUserDungeonScore(int32_t u, int32_t kind, int32_t value) {
  if (value < 0) return;
  CGameUser* user = User(u);
  CGsDungeon* system = FindGsDungeon();
  CDungeonTeam* team = user && system ? system->GetUserTeam(user) : nullptr;
  if (!team) return;
  if (kind == 0) user->m_dscorePvp = Capped(value);
  if (kind == 1) user->m_dscorePve = Capped(value);
  ScoresChanged(user, team);
}

void AddUserDungeonScore(int32_t u, int32_t kind, int32_t delta) {
  CGameUser* user = User(u);
  CGsDungeon* system = FindGsDungeon();
  CDungeonTeam* team = user && system ? system->GetUserTeam(user) : nullptr;
  if (!team) return;
  int32_t* score = kind == 0 ? &user->m_dscorePvp : kind == 1 ? &user->m_dscorePve : nullptr;
  if (score) *score = Capped(static_cast<int64_t>(*score) + delta);
  ScoresChanged(user, team);
}

int32_t AddDungeonTeamScore(const char* name, int32_t kind, int32_t delta) {
  CDungeonTeam* team = TeamNamed(name);
  if (!team || (kind != 0 && kind != 1)) return 0;
  // The size of a non-positive delta, without overflowing at the lowest one.
  const int32_t size = static_cast<int32_t>(0u - static_cast<uint32_t>(delta));
  if (kind == 0) {
    if (delta > 0) team->AddPvpScore(delta);
    else team->SubPvpScore(size);
    return team->m_pvpScore;
  }
  if (delta > 0) team->AddPveScore(delta);
  else team->SubPveScore(size);
  return team->m_pveScore;
}

int32_t GetDungeonTeamScore(const char* name, int32_t kind) {
  CDungeonTeam* team = TeamNamed(name);
  if (!team) return 0;
  return kind == 0 ? team->m_pvpScore : kind == 1 ? team->m_pveScore : 0;
}

int32_t GetDungeonTeamLevel(const char* name, int32_t kind) {
  CDungeonTeam* team = TeamNamed(name);
  if (!team || (kind != 0 && kind != 1)) return 0;
  return DungeonTeamLevelFromScore(kind == 0 ? team->m_pvpScore : team->m_pveScore);
}

const char* GetUserDungeonTeam(int32_t objectId) {
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(objectId));
  CGsDungeon* system = FindGsDungeon();
  CDungeonTeam* team = creature && system ? system->GetUserTeam(creature) : nullptr;
  return Held(team ? team->m_name : std::string());
}

int32_t GetUserDungeonScore(int32_t u, int32_t kind) {
  CGameUser* user = User(u);
  if (!user) return 0;
  return kind == 0 ? user->m_dscorePvp : kind == 1 ? user->m_dscorePve : 0;
}

int32_t GetUserEnterDungeonCounter(int32_t u, int32_t key) {
  CGameUser* user = User(u);
  if (!user) return 0;
  auto it = user->m_dailyCounters.find(key);
  return it == user->m_dailyCounters.end() ? 0 : it->second;
}

}  // namespace

void RegisterDungeonScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  using gsbind::Publish;
  Publish(L, "RegisterDungeonEvent", &RegisterDungeonEvent);
  Publish(L, "UnRegisterDungeonEvent", &UnRegisterDungeonEvent);
  Publish(L, "DungeonFactionGetActorCount", &DungeonFactionGetActorCount);
  Publish(L, "DungeonFactionGetActor", &DungeonFactionGetActor);
  Publish(L, "DungeonFactionGetAliveMassesCount", &DungeonFactionGetAliveMassesCount);
  Publish(L, "DungeonFactionReceiveMsg", &DungeonFactionReceiveMsg);
  Publish(L, "DungeonGetBeginTime", &DungeonGetBeginTime);
  Publish(L, "DungeonGetEndTime", &DungeonGetEndTime);
  Publish(L, "DungeonIsTrainMode", &DungeonIsTrainMode);
  Publish(L, "DungeonSetDataString", &DungeonSetDataString);
  Publish(L, "DungeonSetDataInt", &DungeonSetDataInt);
  Publish(L, "DungeonSetDataFloat", &DungeonSetDataFloat);
  Publish(L, "DungeonGetDataString", &DungeonGetDataString);
  Publish(L, "DungeonGetDataInt", &DungeonGetDataInt);
  Publish(L, "DungeonGetDataFloat", &DungeonGetDataFloat);
  Publish(L, "DungeonActorSetDataString", &DungeonActorSetDataString);
  Publish(L, "DungeonActorSetDataInt", &DungeonActorSetDataInt);
  Publish(L, "DungeonActorSetDataFloat", &DungeonActorSetDataFloat);
  Publish(L, "DungeonActorGetDataString", &DungeonActorGetDataString);
  Publish(L, "DungeonActorGetDataInt", &DungeonActorGetDataInt);
  Publish(L, "DungeonActorGetDataFloat", &DungeonActorGetDataFloat);
  Publish(L, "SetUserDungeonScore", &SetUserDungeonScore);
  Publish(L, "AddUserDungeonScore", &AddUserDungeonScore);
  Publish(L, "AddDungeonTeamScore", &AddDungeonTeamScore);
  Publish(L, "GetDungeonTeamScore", &GetDungeonTeamScore);
  Publish(L, "GetDungeonTeamLevel", &GetDungeonTeamLevel);
  Publish(L, "GetUserDungeonTeam", &GetUserDungeonTeam);
  Publish(L, "GetUserDungeonScore", &GetUserDungeonScore);
  Publish(L, "GetUserEnterDungeonCounter", &GetUserEnterDungeonCounter);
}
