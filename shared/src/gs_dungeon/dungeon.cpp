#include "shared/gs_dungeon/dungeon.h"

#include <cmath>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_dungeon/dungeon_class.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/gs_dungeon/gs_dungeon.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_common.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;

namespace {

void FireDungeonEvent(const EvEvent& ev, int count, const EvArg* args) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (broadcast && broadcast->IsInitialized()) broadcast->BroadcastEventArgs(&ev, count, args);
}

int32_t IdOf(CGameCreature* creature) { return creature ? static_cast<int32_t>(creature->GetObjectId()) : 0; }

uint32_t WorldSceneId() {
  CGsScene* scenes = FindGsScene();
  return scenes ? scenes->GetWorldSceneId() : 0;
}

void LogScriptError(const char* format, const char* error) {
  if (!error) return;
  if (ev_base::EvLog* log = RootLog()) log->Error(format, error);
}

bool IsKindNamed(CGameCreature* creature, const char* className) {
  EvClassType* type = EvClassType::FindByName(className);
  return type && creature->IsKindOf(type);
}

}  // namespace

// ---- dictionaries ------------------------------------------------------------------------

int32_t DungeonDictGetInt(const EvDict& dict, const char* key) {
  const EvDictValue* v = key ? dict.Find(key) : nullptr;
  if (!v) return 0;
  switch (v->m_iType) {
    case ev_base::EVDICT_INT: return v->m_data.i;
    case ev_base::EVDICT_INT64: return static_cast<int32_t>(v->m_data.i64);
    case ev_base::EVDICT_FLOAT: {
      const float f = v->m_data.f;
      return f == f && f > -2147483648.0f && f < 2147483648.0f ? static_cast<int32_t>(f) : 0;
    }
    default: return 0;
  }
}

float DungeonDictGetFloat(const EvDict& dict, const char* key) {
  const EvDictValue* v = key ? dict.Find(key) : nullptr;
  if (!v) return 0.0f;
  switch (v->m_iType) {
    case ev_base::EVDICT_FLOAT: return v->m_data.f;
    case ev_base::EVDICT_INT: return static_cast<float>(v->m_data.i);
    case ev_base::EVDICT_INT64: return static_cast<float>(v->m_data.i64);
    default: return 0.0f;
  }
}

std::string DungeonDictGetString(const EvDict& dict, const char* key) {
  return key ? dict.GetString(key, "") : std::string();
}

void DungeonDictSetInt(EvDict& dict, const char* key, int32_t value) {
  if (!key) return;
  EvDictValue* v = dict.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = value;
}

void DungeonDictSetFloat(EvDict& dict, const char* key, float value) {
  if (!key) return;
  EvDictValue* v = dict.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_FLOAT;
  v->m_data.f = value;
}

void DungeonDictSetString(EvDict& dict, const char* key, const char* value) {
  if (!key || !value) return;
  dict.GetOrAdd(key)->AllocString(value);
}

// ---- one side ----------------------------------------------------------------------------

SDungeonActor* CDungeonFaction::GetActorAt(int32_t index) {
  return index < 0 || index >= CountActors() ? nullptr : &m_actors[index];
}

int32_t CDungeonFaction::IndexOf(int32_t objectId) const {
  for (size_t i = 0; i < m_actors.size(); ++i)
    if (m_actors[i].m_objectId == objectId) return static_cast<int32_t>(i);
  return -1;
}

SDungeonActor* CDungeonFaction::FindActor(int32_t objectId) {
  const int32_t index = IndexOf(objectId);
  return index < 0 ? nullptr : &m_actors[index];
}

SDungeonActor* CDungeonFaction::FindActorByRoleId(int64_t roleId) {
  for (SDungeonActor& actor : m_actors)
    if (actor.m_roleId == roleId) return &actor;
  return nullptr;
}

SDungeonActor* CDungeonFaction::FindActorByName(const char* name) {
  if (!name) return nullptr;
  for (SDungeonActor& actor : m_actors)
    if (actor.m_name == name) return &actor;
  return nullptr;
}

namespace {
template <class Match>
bool RemoveFirst(std::vector<SDungeonActor>& actors, Match match) {
  for (auto it = actors.begin(); it != actors.end(); ++it) {
    if (match(*it)) {
      actors.erase(it);
      return true;
    }
  }
  return false;
}
}  // namespace

bool CDungeonFaction::RemoveActor(int32_t objectId) {
  return RemoveFirst(m_actors, [&](const SDungeonActor& a) { return a.m_objectId == objectId; });
}
bool CDungeonFaction::RemoveActorByRoleId(int64_t roleId) {
  return RemoveFirst(m_actors, [&](const SDungeonActor& a) { return a.m_roleId == roleId; });
}
bool CDungeonFaction::RemoveActorByName(const char* name) {
  return name && RemoveFirst(m_actors, [&](const SDungeonActor& a) { return a.m_name == name; });
}

int32_t CDungeonFaction::CountAliveMasses() const {
  int32_t count = 0;
  for (int32_t id : m_masses) {
    CGameCreature* creature = FindWorldCreature(id);
    if (creature && !creature->IsDead()) ++count;
  }
  return count;
}

int32_t CDungeonFaction::CountFlagged() const {
  int32_t count = 0;
  for (const SDungeonActor& actor : m_actors) count += actor.m_flag ? 1 : 0;
  return count;
}

int32_t CDungeonFaction::CountFlaggedRoles() const {
  int32_t count = 0;
  for (const SDungeonActor& actor : m_actors) count += actor.m_flag && actor.m_roleId != 0 ? 1 : 0;
  return count;
}

bool CDungeonFaction::Serialize(EvMemPacket& packet) {
  packet.SerializeStdString(m_name);
  if (packet.GetMode() == EvMemPacket::MODE_READ) {
    m_actors.clear();
    uint16_t count = 0;
    packet.SerializeValue(count);
    // The count is the sender's word: entries are appended only while the
    // bytes hold them, so a lying count stops at the end of the packet.
    for (uint16_t i = 0; i < count && !packet.IsError(); ++i) {
      SDungeonActor actor;
      packet.SerializeStdString(actor.m_name);
      packet.SerializeValue(actor.m_objectId);
      packet.SerializeValue(actor.m_flag);
      EvDict::SerializePacket(packet, actor.m_data);
      if (!packet.IsError()) m_actors.push_back(std::move(actor));
    }
  } else {
    uint16_t count = static_cast<uint16_t>(m_actors.size());
    packet.SerializeValue(count);
    for (uint16_t i = 0; i < count; ++i) {
      SDungeonActor& actor = m_actors[i];
      packet.SerializeStdString(actor.m_name);
      packet.SerializeValue(actor.m_objectId);
      packet.SerializeValue(actor.m_flag);
      EvDict::SerializePacket(packet, actor.m_data);
    }
  }
  return !packet.IsError();
}

// ---- the dungeon -------------------------------------------------------------------------

CDungeon::CDungeon()
    : m_objectId(0),
      m_key(0),
      m_classId(0),
      m_beginTime(0),
      m_endTime(0),
      m_winner(0),
      m_trainMode(1),
      m_extraValue(0),
      m_pScene(nullptr),
      m_events{},
      m_pClass(nullptr) {}

CDungeon::~CDungeon() {
  if (m_pScene) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CDungeon::~CDungeon] the scene of Dungeon NOT destroyed!\n");
  }
}

CDungeonClass* CDungeon::GetClass() {
  if (!m_pClass) {
    CGsDungeon* system = FindGsDungeon();
    m_pClass = system ? system->FindDungeonClass(m_classId) : nullptr;
  }
  return m_pClass;
}

EvLuaBase* CDungeon::Callable(int32_t id) {
  CDungeonClass* c = GetClass();
  return c && c->m_pScript && IsEventRegistered(id) ? c->m_pScript : nullptr;
}

bool CDungeon::Init() {
  CDungeonClass* c = GetClass();
  if (c && c->m_pScript) {
    const char* error = CallScriptFunc(c->m_pScript, "CreateDungeonObject", "ii", m_classId, m_objectId);
    if (error) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CDungeon::Init] Error In Call ScriptFunction CreateDungeonObject! (%s) \n", error);
      return false;
    }
  }
  return m_objectId != 0;
}

bool CDungeon::Exit() {
  CDungeonClass* c = GetClass();
  if (!c || !c->m_pScript) return true;
  ev_base::EvLog* log = RootLog();
  if (log) log->Info("[DUNGEON] DestroyObject (index=%d, obj=%d)\n", m_classId, m_objectId);
  const char* error = CallScriptFunc(c->m_pScript, "DestroyDungeonObject", "ii", m_classId, m_objectId);
  if (error) {
    if (log) log->Error("[CDungeon::Exit] Error In Call ScriptFunction DestroyDungeonObject! (%s) \n", error);
    return false;
  }
  return true;
}

void CDungeon::RegisterEvent(int32_t id) {
  if (id >= 1 && id < DUNGEON_EVENT_FLAGS) m_events[id] = true;
}

void CDungeon::UnRegisterEvent(int32_t id) {
  if (id >= 1 && id < DUNGEON_EVENT_FLAGS) m_events[id] = false;
}

void CDungeon::OnDungeonBegin() {
  const EvArg args[] = {EvArg('p', static_cast<const void*>(this))};
  FireDungeonEvent(g_evDungeonBegin, 1, args);
  if (EvLuaBase* script = Callable(DUNGEON_EV_BEGIN))
    LogScriptError("[CDungeon::OnDungeonBegin] Error In Call ScriptFunction OnDungeonBegin (%s)\n",
                   CallScriptFunc(script, "OnDungeonBegin", "i", m_objectId));
  if (ev_base::EvLog* log = RootLog())
    log->Info("[DUNGEON] DungeonBegin (index=%d, obj=%d)\n", m_classId, m_objectId);
}

void CDungeon::OnDungeonEnd() {
  const EvArg args[] = {EvArg('p', static_cast<const void*>(this))};
  FireDungeonEvent(g_evDungeonEnd, 1, args);
  if (EvLuaBase* script = Callable(DUNGEON_EV_END))
    LogScriptError("[CDungeon::OnDungeonEnd] Error In Call ScriptFunction OnDungeonEnd (%s)\n",
                   CallScriptFunc(script, "OnDungeonEnd", "ii", m_objectId, static_cast<int>(m_winner)));
  if (ev_base::EvLog* log = RootLog())
    log->Info("[DUNGEON] DungeonEnd (index=%d, obj=%d, winner=%d)\n", m_classId, m_objectId,
              static_cast<int>(m_winner));
}

void CDungeon::On1SecTimer() {
  if (EvLuaBase* script = Callable(DUNGEON_EV_1SEC_TIMER))
    LogScriptError("[CDungeon::On1SecTimer] Error In Call ScriptFunction On1SecTimer (%s)\n",
                   CallScriptFunc(script, "On1SecTimer", "ii", m_objectId, static_cast<int>(EvNowTime)));
}

void CDungeon::On1SecTimer_Dead() {
  if (EvLuaBase* script = Callable(DUNGEON_EV_1SEC_TIMER_DEAD))
    LogScriptError("[CDungeon::On1SecTimer_Dead] Error In Call ScriptFunction On1SecTimer_Dead (%s)\n",
                   CallScriptFunc(script, "On1SecTimer_Dead", "ii", m_objectId, static_cast<int>(EvNowTime)));
}

void CDungeon::OnDungeonActorDead(CGameCreature* dead, CGameCreature* killer, int32_t kind) {
  if (EvLuaBase* script = Callable(DUNGEON_EV_ACTOR_DEAD))
    LogScriptError("[CDungeon::OnDungeonActorDead] Error In Call ScriptFunction OnDungeonActorDead (%s)\n",
                   CallScriptFunc(script, "OnDungeonActorDead", "iiii", m_objectId, IdOf(dead), IdOf(killer), kind));
}

void CDungeon::OnDungeonActorRevive(CGameCreature* creature) {
  if (EvLuaBase* script = Callable(DUNGEON_EV_ACTOR_REVIVE))
    LogScriptError("[CDungeon::OnDungeonActorRevive] Error In Call ScriptFunction OnDungeonActorRevive (%s)\n",
                   CallScriptFunc(script, "OnDungeonActorRevive", "ii", m_objectId, IdOf(creature)));
}

void CDungeon::OnDungeonActorApplyQuit(CGameCreature* creature) {
  if (EvLuaBase* script = Callable(DUNGEON_EV_ACTOR_APPLY_QUIT))
    LogScriptError(
        "[CDungeon::OnDungeonActorApplyQuit] Error In Call ScriptFunction OnDungeonActorApplyQuit (%s)\n",
        CallScriptFunc(script, "OnDungeonActorApplyQuit", "ii", m_objectId, IdOf(creature)));
}

void CDungeon::OnDungeonMassCreate(CGameCreature* creature) {
  if (EvLuaBase* script = Callable(DUNGEON_EV_MASS_CREATE))
    LogScriptError("[CDungeon::OnDungeonMassCreate] Error In Call ScriptFunction OnDungeonMassCreate (%s)\n",
                   CallScriptFunc(script, "OnDungeonMassCreate", "ii", m_objectId, IdOf(creature)));
}

void CDungeon::OnDungeonMassDead(CGameCreature* dead, CGameCreature* killer, int32_t kind) {
  if (EvLuaBase* script = Callable(DUNGEON_EV_MASS_DEAD))
    LogScriptError("[CDungeon::OnDungeonMassDead] Error In Call ScriptFunction OnDungeonMassDead (%s)\n",
                   CallScriptFunc(script, "OnDungeonMassDead", "iiii", m_objectId, IdOf(dead), IdOf(killer), kind));
}

void CDungeon::OnActorDataChanged(SDungeonActor* actor, const char* key) {
  const EvArg args[] = {EvArg('p', static_cast<const void*>(this)), EvArg('p', static_cast<const void*>(actor)),
                        EvArg('s', static_cast<const void*>(key ? key : ""))};
  FireDungeonEvent(g_evDungeonActorDictUpdate, 3, args);
}

void CDungeon::OnDataChanged(const char* key) {
  const EvArg args[] = {EvArg('p', static_cast<const void*>(this)), EvArg('s', static_cast<const void*>(key ? key : ""))};
  FireDungeonEvent(g_evDungeonDictUpdate, 2, args);
}

CDungeonFaction* CDungeon::GetFaction(int32_t mask) {
  switch (mask) {
    case 1: return &m_side1;
    case 2: return &m_side2;
    case 4: return &m_side4;
    case 8: return &m_side8;
    default: return nullptr;
  }
}

CDungeonFaction* CDungeon::GetWinnerFaction() {
  return m_winner == 1 ? &m_side1 : m_winner == 2 ? &m_side2 : nullptr;
}

int32_t CDungeon::CountActors() const { return m_side1.CountActors() + m_side2.CountActors(); }

SDungeonActor* CDungeon::FindActor(int32_t objectId, int32_t* side) {
  if (SDungeonActor* a = m_side1.FindActor(objectId)) return side ? *side = 1, a : a;
  if (SDungeonActor* a = m_side2.FindActor(objectId)) return side ? *side = 2, a : a;
  return nullptr;
}

SDungeonActor* CDungeon::FindActorByRoleId(int64_t roleId, int32_t* side) {
  if (SDungeonActor* a = m_side1.FindActorByRoleId(roleId)) return side ? *side = 1, a : a;
  if (SDungeonActor* a = m_side2.FindActorByRoleId(roleId)) return side ? *side = 2, a : a;
  return nullptr;
}

SDungeonActor* CDungeon::FindActorByName(const char* name, int32_t* side) {
  if (SDungeonActor* a = m_side1.FindActorByName(name)) return side ? *side = 1, a : a;
  if (SDungeonActor* a = m_side2.FindActorByName(name)) return side ? *side = 2, a : a;
  return nullptr;
}

int32_t CDungeon::GetActorSide(int32_t objectId) {
  int32_t side = 0;
  return FindActor(objectId, &side) ? side : 0;
}
int32_t CDungeon::GetActorSideByRoleId(int64_t roleId) {
  int32_t side = 0;
  return FindActorByRoleId(roleId, &side) ? side : 0;
}
int32_t CDungeon::GetActorSideByName(const char* name) {
  int32_t side = 0;
  return FindActorByName(name, &side) ? side : 0;
}

bool CDungeon::RemoveActor(int32_t objectId) { return m_side1.RemoveActor(objectId) || m_side2.RemoveActor(objectId); }
bool CDungeon::RemoveActorByRoleId(int64_t roleId) {
  return m_side1.RemoveActorByRoleId(roleId) || m_side2.RemoveActorByRoleId(roleId);
}
bool CDungeon::RemoveActorByName(const char* name) {
  return m_side1.RemoveActorByName(name) || m_side2.RemoveActorByName(name);
}

int32_t CDungeon::CountAliveMasses() const {
  return m_side1.CountAliveMasses() + m_side2.CountAliveMasses() + m_side8.CountAliveMasses();
}

int32_t CDungeon::CountFlaggedActors() const { return m_side1.CountFlagged() + m_side2.CountFlagged(); }
int32_t CDungeon::CountFlaggedRoles() const { return m_side1.CountFlaggedRoles() + m_side2.CountFlaggedRoles(); }

int32_t CDungeon::CountPresentInSide4() const {
  const uint32_t worldScene = WorldSceneId();
  int32_t count = 0;
  for (const SDungeonActor& actor : m_side4.m_actors) {
    CGameCreature* creature = FindWorldCreature(actor.m_objectId);
    if (!creature || creature->m_curDungeon != m_objectId) continue;
    const CGameScene* scene = creature->GetScene();
    if (scene && static_cast<uint32_t>(scene->GetSceneId()) != worldScene) ++count;
  }
  return count;
}

SDungeonActor* CDungeon::FindAnyLiveActor() {
  for (CDungeonFaction* side : {&m_side1, &m_side2})
    for (SDungeonActor& actor : side->m_actors)
      if (FindWorldCreature(actor.m_objectId)) return &actor;
  return nullptr;
}

bool CDungeon::Serialize(EvMemPacket& packet) {
  packet.SerializeValue(m_objectId);
  packet.SerializeValue(m_key);
  packet.SerializeValue(m_classId);
  packet.SerializeValue(m_beginTime);
  packet.SerializeValue(m_endTime);
  packet.SerializeValue(m_winner);
  packet.SerializeValue(m_trainMode);
  packet.SerializeValue(m_extraValue);
  if (packet.IsError()) return false;
  EvDict::SerializePacket(packet, m_data);
  if (packet.IsError()) return false;
  m_side1.Serialize(packet);
  if (packet.IsError()) return false;
  m_side2.Serialize(packet);
  return !packet.IsError();
}

// ---- flagged id lists --------------------------------------------------------------------

void CDungeonObjIdList::Clear() {
  for (uint32_t& word : m_words) word = 0;
  m_ids.clear();
  m_flags.clear();
}

void CDungeonObjIdList::Append(int32_t objectId, bool flag) {
  m_ids.push_back(objectId);
  m_flags.push_back(flag);
}

int32_t CDungeonObjIdList::CountFlaggedAlive() const {
  if (m_ids.size() != m_flags.size()) return 0;
  int32_t count = 0;
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_flags[i] && FindWorldCreature(m_ids[i])) ++count;
  return count;
}

bool CDungeonObjIdList::HasFlaggedUser() const {
  if (m_ids.size() != m_flags.size()) return false;
  CGameWorld* world = GetGameWorld();
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_flags[i] && world && world->FindUser(static_cast<uint32_t>(m_ids[i]))) return true;
  return false;
}

void CDungeonRoleIdList::Clear() {
  for (uint32_t& word : m_words) word = 0;
  m_ids.clear();
  m_flags.clear();
}

void CDungeonRoleIdList::Append(int64_t roleId, bool flag) {
  m_ids.push_back(roleId);
  m_flags.push_back(flag);
}

int32_t CDungeonRoleIdList::CountFlagged() const {
  if (m_ids.size() != m_flags.size()) return 0;
  int32_t count = 0;
  for (bool flag : m_flags) count += flag ? 1 : 0;
  return count;
}

// ---- relation ----------------------------------------------------------------------------

int32_t GetDungeonRelation(int32_t a, int32_t b) {
  CGameCreature* first = FindWorldCreature(a);
  CGameCreature* second = FindWorldCreature(b);
  if (!first || !second) return 0;
  auto noncombatant = [](CGameCreature* c) {
    const SNpc* row = c->GetNpcRes();
    return row && row->AIType == "noncombatant_pet";
  };
  if (noncombatant(first) || noncombatant(second)) return 2;
  first = first->GetController();
  second = second->GetController();
  if (!first || !second) return 0;
  auto peaceful = [](CGameCreature* c) {
    if (c->GetNpcRes() && c->GetAttackFlag() == 0) return true;
    return IsKindNamed(c, "CGameDoor") || IsKindNamed(c, "CGamePickNpc") || IsKindNamed(c, "CGameFlagNpc");
  };
  if (peaceful(first) || peaceful(second)) return 2;
  const uint8_t sa = first->m_dungeonSide, sb = second->m_dungeonSide;
  if (sa == sb) return 2;
  if ((sa == 1 && sb == 2) || (sa == 2 && sb == 1)) return 1;
  if (sa == 8 || sb == 8) return first->IsNpc() && second->IsNpc() ? 3 : 1;
  return 2;
}
