// Stand-ins for the neighbours of the creature layer that are not in this
// tree yet: the skill container, travel routes, the scene's view pairs, the NPC
// row and AI object, the AI command queue, the server clock and the few
// messages the creature rules send. Each offers only the interface the
// creature code calls, under the name of the class that fills it later, and
// keeps its data in plain registries that tests can fill. Nothing here
// fails loudly: a missing entry answers null, false or 0.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
#include "shared/gs_skill/release_param.h"
#include "shared/gs_creature/standin/walk_grid.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/game_object.h"
#include "shared/gs_creature/standin/user_standins.h"
#include "shared/gs_npc/npc_tables.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class CReleaseAction;

// ---- the server clock of the client shell ----
uint32_t GetServerTime();
void SetServerTime(uint32_t seconds);

// ---- skills and buffs ----
enum {
  BUFF_FLIGHT = 113,
  SKILL_STATE_VALUES = 6,
};

struct SSkillEntry {
  int32_t id = 0;
  int32_t values[SKILL_STATE_VALUES] = {};
  bool changed = false;
  int32_t level = 1;
  int32_t useCount = 0;     // statistics, reset by the damage report
  int32_t damageTotal = 0;
  int32_t itemClassId = 0;  // the class of the item the skill is bound to, 0 without one
};

class CSkillContainer {
 public:
  explicit CSkillContainer(CGameCreature* owner) : m_pOwner(owner) {}
  void Tick(int32_t elapsed) { m_tickTime += elapsed; }
  void Shutdown() { m_buffs.clear(); }
  void Serialize(ev_base::EvMemPacket& packet) { (void)packet; }
  void SerializeSync(ev_base::EvMemPacket& packet) { (void)packet; }
  std::vector<SSkillEntry>& GetEntries() { return m_entries; }
  SSkillEntry* FindSkill(int32_t id);
  void AddSkill(const SSkillEntry& entry) { m_entries.push_back(entry); }
  bool HasBuff(int32_t id) const { return m_buffs.count(id) != 0; }
  // False when the buff is held already or the switch refuses adds.
  bool AddBuff(int32_t id, int32_t level, CGameCreature* caster, int32_t kind, int32_t value1,
               int32_t value2, bool flag);
  bool RemoveBuff(int32_t id) { return m_buffs.erase(id) != 0; }
  // The public cool-down: its length and its end on the tick clock.
  void SetPublicCd(int32_t milliseconds);
  int32_t m_publicCdLength = 0;
  uint32_t m_publicCdEnd = 0;
  // The skill release running now; not owned, null when none.
  CReleaseAction* GetCurrentRelease() const { return m_pCurrentRelease; }
  // Learned compose recipes (kept with the skill state the expressions read)
  // and their cool-down ends on the tick clock, 0 when none.
  bool HasComposing(int32_t recipeId) const;
  uint32_t GetComposingCdEndTime(int32_t recipeId) const;
  void SetComposingCdEndTime(int32_t recipeId, uint32_t endTime) { m_composingCdEnd[recipeId] = endTime; }
  std::map<int32_t, uint32_t> m_composingCdEnd;
  // Whether the owner may study that level of the skill: a known skill, a
  // level above the one held and the owner's level at the study level.
  bool CanStudySkill(int32_t skillId, int32_t level);
  CReleaseAction* m_pCurrentRelease = nullptr;
  // A test switch: buffs cannot be added while it is false.
  bool m_bAcceptBuffs = true;
  int64_t m_tickTime = 0;

 private:
  CGameCreature* m_pOwner;
  std::vector<SSkillEntry> m_entries;
  std::map<int32_t, int32_t> m_buffs;  // id -> level
};


// ---- travel routes ----
typedef std::vector<EvVector3> CAirPath;
void RegisterAirPath(int32_t routeId, const CAirPath& path);
void RegisterRouteStop(int32_t value);
// Loading the "traffic/" tables succeeds without reading anything (a test
// can make it fail).
class CTrafficManager : public CGameObject {
  EV_OBJECT_DECLARE(CTrafficManager)

 public:
  static const CAirPath* GetAirPath(int32_t routeId);
  static bool IsRouteStop(int32_t value);
  bool LoadTables() { return !s_bFailLoad; }

  static bool s_bFailLoad;
};

// ---- instances ----
void RegisterEctypeKind(int32_t instanceKind, int32_t recordKind);
// The record kind of the instance kind (3 a dungeon), -1 without a record.
int32_t GetEctypeRecordKind(int32_t instanceKind);

// ---- NPC AI ----
// The NPC AI object: a named state, the control mode, the orders it was given
// and the events it received.
class CAIObject {
 public:
  virtual ~CAIObject() {}
  void SetState(const std::string& name) { m_state = name; }
  const std::string& GetState() const { return m_state; }
  std::string m_state = "Idle";
  int32_t m_controlMode = 0;
  int32_t m_npcState = 0;  // the NPC's state value a pet's owner sets
  std::string m_aiTypeName;
  std::vector<int32_t> m_orders;  // kind, skill id, target id per order
  std::vector<std::string> m_events;
};
// Pet recall before a flight.
void RecallPetBeforeFlight(CGameCreature* user);
int32_t GetPetRecallCount();
void ResetStandIns();

// The scene: the creature code reaches it through this header.
#include "shared/gs_scene/game_scene.h"
