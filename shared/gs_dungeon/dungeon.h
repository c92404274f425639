// One running dungeon: a battle of one definition between up to four sides
// (masks 1, 2, 4 and 8), each with its player actors and the creatures made
// for it (its masses), a data dictionary the definition script reads and
// writes, begin and end times, the winner and the script events the script
// asked for. Its virtual operations forward game happenings to global
// functions of the definition script; the server decides when they run.
// The shared code serialises a dungeon for "sev_dungeon_data".
//
// Failure rule: script errors are logged with the callback's message and
// change nothing; a packet that is cut short or counts more actors than it
// holds reads as false, keeping the entries read before the fault.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/data/ev_dict.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class CGameScene;
class CDungeonClass;
class EvLuaBase;

enum {
  DUNGEON_EVENT_FLAGS = 52,  // ids 1 to 51 used
  DUNGEON_EV_BEGIN = 1,
  DUNGEON_EV_END = 2,
  DUNGEON_EV_1SEC_TIMER = 3,
  DUNGEON_EV_1SEC_TIMER_DEAD = 4,
  DUNGEON_EV_ACTOR_DEAD = 20,
  DUNGEON_EV_ACTOR_REVIVE = 21,
  DUNGEON_EV_ACTOR_APPLY_QUIT = 22,
  DUNGEON_EV_MASS_CREATE = 50,
  DUNGEON_EV_MASS_DEAD = 51,
};

// The typed dictionary operations of a dungeon and of an actor entry.
int32_t DungeonDictGetInt(const ev_base::EvDict& dict, const char* key);
float DungeonDictGetFloat(const ev_base::EvDict& dict, const char* key);
std::string DungeonDictGetString(const ev_base::EvDict& dict, const char* key);
void DungeonDictSetInt(ev_base::EvDict& dict, const char* key, int32_t value);
void DungeonDictSetFloat(ev_base::EvDict& dict, const char* key, float value);
void DungeonDictSetString(ev_base::EvDict& dict, const char* key, const char* value);

struct SDungeonActor {
  SDungeonActor() = default;
  SDungeonActor(int64_t roleId, int32_t objectId, const std::string& name)
      : m_roleId(roleId), m_name(name), m_objectId(objectId) {}

  void SetDataInt(const char* key, int32_t value) { DungeonDictSetInt(m_data, key, value); }
  void SetDataFloat(const char* key, float value) { DungeonDictSetFloat(m_data, key, value); }
  void SetDataString(const char* key, const char* value) { DungeonDictSetString(m_data, key, value); }
  int32_t GetDataInt(const char* key) const { return DungeonDictGetInt(m_data, key); }
  // The integer the windows show (kills, deaths): the dictionary's value, 0 when absent.
  int32_t GetInt(const char* key) const { return GetDataInt(key); }
  float GetDataFloat(const char* key) const { return DungeonDictGetFloat(m_data, key); }
  std::string GetDataString(const char* key) const { return DungeonDictGetString(m_data, key); }

  int64_t m_roleId = 0;
  std::string m_name;
  int32_t m_objectId = 0;
  uint8_t m_flag = 0;
  ev_base::EvDict m_data;
};

class CDungeonFaction {
 public:
  CDungeonFaction() = default;
  virtual ~CDungeonFaction() = default;

  int32_t CountActors() const { return static_cast<int32_t>(m_actors.size()); }
  SDungeonActor* GetActorAt(int32_t index);
  int32_t IndexOf(int32_t objectId) const;
  SDungeonActor* FindActor(int32_t objectId);
  SDungeonActor* FindActorByRoleId(int64_t roleId);
  SDungeonActor* FindActorByName(const char* name);
  bool RemoveActor(int32_t objectId);
  bool RemoveActorByRoleId(int64_t roleId);
  bool RemoveActorByName(const char* name);
  int32_t CountAliveMasses() const;
  int32_t CountFlagged() const;
  int32_t CountFlaggedRoles() const;
  bool Serialize(ev_base::EvMemPacket& packet);

  std::string m_name;
  std::vector<SDungeonActor> m_actors;
  std::list<int32_t> m_masses;
};

class CDungeon {
 public:
  CDungeon();
  virtual ~CDungeon();
  CDungeon(const CDungeon&) = delete;
  CDungeon& operator=(const CDungeon&) = delete;

  virtual void On1SecTimer();
  virtual void On1SecTimer_Dead();
  virtual void OnDungeonBegin();
  virtual void OnDungeonEnd();
  virtual void OnDungeonActorDead(CGameCreature* dead, CGameCreature* killer, int32_t kind);
  virtual void OnDungeonActorRevive(CGameCreature* creature);
  virtual void OnDungeonMassCreate(CGameCreature* creature);
  virtual void OnDungeonMassDead(CGameCreature* dead, CGameCreature* killer, int32_t kind);
  virtual void OnDungeonActorApplyQuit(CGameCreature* creature);
  virtual void OnActorDataChanged(SDungeonActor* actor, const char* key);
  virtual void OnDataChanged(const char* key);

  bool Init();
  bool Exit();
  CDungeonClass* GetClass();

  void SetDataInt(const char* key, int32_t value) { DungeonDictSetInt(m_data, key, value); }
  void SetDataFloat(const char* key, float value) { DungeonDictSetFloat(m_data, key, value); }
  void SetDataString(const char* key, const char* value) { DungeonDictSetString(m_data, key, value); }
  int32_t GetDataInt(const char* key) const { return DungeonDictGetInt(m_data, key); }
  float GetDataFloat(const char* key) const { return DungeonDictGetFloat(m_data, key); }
  std::string GetDataString(const char* key) const { return DungeonDictGetString(m_data, key); }

  CDungeonFaction* GetFaction(int32_t mask);
  CDungeonFaction* GetWinnerFaction();
  int32_t CountActors() const;
  // Side 1, then side 2; the side found (1 or 2) when asked.
  SDungeonActor* FindActor(int32_t objectId, int32_t* side = nullptr);
  SDungeonActor* FindActorByRoleId(int64_t roleId, int32_t* side = nullptr);
  SDungeonActor* FindActorByName(const char* name, int32_t* side = nullptr);
  int32_t GetActorSide(int32_t objectId);
  int32_t GetActorSideByRoleId(int64_t roleId);
  int32_t GetActorSideByName(const char* name);
  bool RemoveActor(int32_t objectId);
  bool RemoveActorByRoleId(int64_t roleId);
  bool RemoveActorByName(const char* name);
  int32_t CountAliveMasses() const;
  int32_t CountFlaggedActors() const;
  int32_t CountFlaggedRoles() const;
  int32_t CountPresentInSide4() const;
  SDungeonActor* FindAnyLiveActor();

  bool IsEventRegistered(int32_t id) const { return id >= 1 && id < DUNGEON_EVENT_FLAGS && m_events[id]; }
  void RegisterEvent(int32_t id);
  void UnRegisterEvent(int32_t id);

  bool Serialize(ev_base::EvMemPacket& packet);

  int32_t m_objectId;
  int64_t m_key;
  int32_t m_classId;
  int32_t m_beginTime;
  int32_t m_endTime;
  uint8_t m_winner;
  CDungeonFaction m_side1, m_side2, m_side4, m_side8;
  uint8_t m_trainMode;
  ev_base::EvDict m_data;
  int32_t m_extraValue;
  CGameScene* m_pScene;
  bool m_events[DUNGEON_EVENT_FLAGS];
  CDungeonClass* m_pClass;
  std::string m_text;

 private:
  // The definition script when the event is wanted, else null.
  EvLuaBase* Callable(int32_t id);
};

// Two small id lists with a flag bit per id.
class CDungeonObjIdList {
 public:
  CDungeonObjIdList() { Clear(); m_words[2] = 1; }
  void Clear();
  void Append(int32_t objectId, bool flag);
  // Ids whose bit is set and whose creature exists.
  int32_t CountFlaggedAlive() const;
  // Whether an id whose bit is set belongs to a user in the world.
  bool HasFlaggedUser() const;

  uint32_t m_words[6];
  std::vector<int32_t> m_ids;
  std::vector<bool> m_flags;
};

class CDungeonRoleIdList {
 public:
  CDungeonRoleIdList() { Clear(); m_words[2] = 1; }
  void Clear();
  void Append(int64_t roleId, bool flag);
  int32_t CountFlagged() const;

  uint32_t m_words[6];
  std::vector<int64_t> m_ids;
  std::vector<bool> m_flags;
};

// The relation creature a has to creature b inside a dungeon: 0 none,
// 1 hostile, 2 friendly, 3 between two NPCs of which one is on side 8.
int32_t GetDungeonRelation(int32_t a, int32_t b);
