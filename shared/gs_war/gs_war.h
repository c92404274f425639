// The city war's shared half: the war-area table ("war/war_area.csv" of the
// language directory), the stored state of one war area with its three guild
// lists, the war queries that creatures, NPCs, scripts and the area display
// ask, and the war script functions. The system class is abstract: the
// registry knows it by name and refuses to make it; the client lists its own
// subclass, which answers the queries from what the server tells it.
//
// Failure rule: a missing or broken table makes Init answer false, which
// stops the start-up. A state record whose lists are missing, empty or do not
// read answers false from Load with one line on the root log. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CGameCreature;
class CGameNpc;
class EvLuaBase;

// Seconds ahead of a war's start within which defenders may still be moved.
enum { WAR_TRANS_DEFENDER_LEAD = 3600 };

struct SWarAreaInfo {
  int32_t id = 0;
  std::string name;
  int32_t duration = 0;
  std::vector<int32_t> areas;  // map area ids of the war area
  int32_t flagArea = 0;
  std::string npcAssign;        // under the common directory
  std::string commonNpcAssign;  // under the common directory
  EvVector3 rebornPos{0.0f, 0.0f, 0.0f};
  EvVector3 transPos{0.0f, 0.0f, 0.0f};
};

class CGameResTableWarArea : public CGameResTable<SWarAreaInfo> {
 public:
  bool ReadRow(const EvTableRow& row, SWarAreaInfo* record, bool overlay) override;
  // The war area one of whose map areas is the id; null when none is.
  const SWarAreaInfo* FindByMapArea(int32_t areaId) const;
};

// A node cell: ";"-separated integers whose first two, times 20, give x and
// y; z is 0. False (out untouched) with fewer than two integers.
bool ReadWarNode(const char* text, EvVector3* out);

struct SWarAttacker {
  void Reset();
  uint64_t guildId = 0;
  int32_t values[3] = {0, 0, 0};
  int32_t extra[6] = {0, 0, 0, 0, 0, 0};
  int32_t fourth = 0;  // stored before the six
};

struct SWarDefender {
  uint64_t guildId = 0;
};

// The stored state of one war area (server side; the client never loads one).
struct SWarState {
  bool IsState2Or3() const { return state == 2 || state == 3; }

  SWarAttacker* FindAttacker(uint64_t guildId);
  SWarAttacker* AddAttacker(uint64_t guildId);
  SWarDefender* FindDefender(uint64_t guildId);
  SWarDefender* AddDefender(uint64_t guildId);
  bool RemoveDefender(uint64_t guildId);
  bool HasRId(uint64_t guildId) const;
  void AddRId(uint64_t guildId);
  bool RemoveRId(uint64_t guildId);

  // Keys "id", "egid", "dwstart", "dwlaststart", "istate", "lsaid", "lsdid",
  // "lsrid". Save is false when a list does not fit one packet.
  bool Save(ev_base::EvDict& dict) const;
  bool Load(const ev_base::EvDict& dict);

  // One list's packet body, read or written by the packet's direction.
  static bool SerializeAttackers(ev_base::EvMemPacket& packet, std::vector<SWarAttacker>& list);
  static bool SerializeDefenders(ev_base::EvMemPacket& packet, std::vector<SWarDefender>& list);
  static bool SerializeRIds(ev_base::EvMemPacket& packet, std::vector<uint64_t>& list);

  int32_t id = 0;
  int64_t holderGuild = 0;  // "egid"
  int32_t start = 0;
  int32_t lastStart = 0;
  int32_t state = 0;
  std::vector<SWarAttacker> attackers;
  std::vector<SWarDefender> defenders;
  std::vector<uint64_t> rids;
};

class CGameSystemWar : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemWar)

 public:
  CGameSystemWar();
  ~CGameSystemWar() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;

  // Queries whose meaning belongs to the server's war; the shared half
  // answers the neutral value.
  virtual int32_t QueryPair1(int32_t a, int32_t b) { return (void)a, (void)b, 0; }
  virtual int32_t QueryPair2(int32_t a, int32_t b) { return (void)a, (void)b, 0; }
  virtual int32_t QueryPair3(int32_t a, int32_t b) { return (void)a, (void)b, 0; }
  virtual int32_t QueryOne1(int32_t a) { return (void)a, 0; }
  virtual int32_t QueryOne2(int32_t a) { return (void)a, 0; }
  virtual bool QueryOne3(int32_t a) { return (void)a, true; }

  // Whether the creature is in a war now (asked by CGameCreature::IsInWar).
  virtual bool IsInWar(const CGameCreature* creature) const { return (void)creature, false; }
  // Whether the creature with that object id is on the war's list.
  virtual bool IsListed(int32_t objectId) const { return (void)objectId, false; }
  // Asked by the script function "IsWaring".
  virtual bool IsAtWar(const CGameCreature* creature) const { return (void)creature, false; }
  virtual void RegCityDoor(int32_t value, CGameNpc* npc) { (void)value, (void)npc; }
  virtual bool IsDefender(int32_t a, int64_t b) const { return (void)a, (void)b, false; }
  virtual bool IsMasterGuild(int32_t a, int64_t b) const { return (void)a, (void)b, false; }
  virtual uint32_t GetWarStartTime(int32_t warAreaId) const { return (void)warAreaId, 0; }
  // Whether the city is at war now; the NPCs of a city ask it.
  virtual bool IsCityInWar(int32_t cityId) const { return (void)cityId, false; }
  // Whether the map area is a war zone now; the area display asks it.
  virtual bool IsWarZone(uint16_t areaId) const { return (void)areaId, false; }

  // The table from text in memory instead of the file (tools and tests);
  // false, with the table's lines, when it does not read.
  bool LoadWarAreas(const char* name, const std::string& text);
  CGameResTableWarArea* GetWarAreaTable() const { return m_pWarAreas; }
  const SWarAreaInfo* FindWarArea(int32_t id) const { return m_pWarAreas ? m_pWarAreas->Find(id) : nullptr; }

 protected:
  CGameResTableWarArea* m_pWarAreas;
};

// The system named "war", found once and kept; null when there is none.
CGameSystemWar* GetGsWar();
// Keeps a system made outside a manager (tools, tests); null forgets it.
void SetGsWar(CGameSystemWar* war);

// True when the start lies before now or less than an hour ahead.
bool CanTransDefenderAt(uint32_t start, uint32_t now);

// "RegCityDoor", "IsDefender", "IsWaring", "IsMasterGuild",
// "GetWarStartTime", "CanTransDefender".
void RegisterWarScriptFunctions(EvLuaBase* script);
