// The NPC data tables: the NPC definitions ("npc/npc.csv"), forces, drop
// bags, drop colours, world drops, pet kinds and small-pet levels. Each
// table type is a CGameResTable whose only own code is its row reader; the
// drop colour and world-drop readers build process-wide lists instead of
// records anyone looks up. Row readers refuse a row (and with it the load)
// only where a column has a fixed format; other numbers that do not read
// give 0. Records are read-only once loaded, except the two achievement
// fields of SNpc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/misc/game_res_table.h"
#include "shared/misc/record_blocks.h"

namespace ev_base {
namespace ev_expr {
class EvExprInst;
}
}  // namespace ev_base

// ---- the NPC row ----
struct SNpcSkill {
  int32_t id = 0;
  float rate = 0.0f;  // use probability
};
struct SNpcCredit {
  int16_t force = 0;
  int32_t credit = 0;
};
struct SNpcDropSlot {
  std::vector<int32_t> bags;
  int32_t count = 0;
  float rate = 0.0f;
};
struct SNpcPatrolPoint {
  int32_t x = 0, y = 0;  // map units
  int32_t seq = 0;       // from 1
};
struct SNpcUnderling {
  int32_t first = 0, second = 0;
};
struct SNpcEvent {
  std::string name;
  uint32_t kind = 0;
  std::string script;
  int32_t params[9] = {};
};

enum {
  NPC_DROP_SLOTS = 6,
  NPC_ELEM_ARMS = 5,
  NPC_EFFECT_RESISTS = 16,
  NPC_BLOOD_COLOURS = 5,
};

struct SNpc {
  uint16_t ID = 0;
  int32_t Type = 0;
  int32_t BelongFaction = 0;
  int32_t NpcParty = 0;
  int32_t DetailType = 0;
  bool TypeFlag = false;
  uint8_t title = 0;
  float EliteRate1 = 0.0f;
  float EliteRate2 = 0.0f;
  uint8_t Force = 0;
  std::vector<SNpcCredit> CreditReward;
  std::vector<int32_t> ModelID;
  uint16_t DefaultModel = 0;
  std::string Name;
  std::string Comment;
  int32_t AttackFlag = 0;
  int32_t BodyDuration = 0;
  int32_t TameType = 0;
  int32_t ResourceType = 0;
  int32_t Lev = 0;
  int32_t HP = 0;
  int32_t MP = 0;
  int32_t Dam = 0;
  int32_t Dodge = 0;
  int32_t elemArm[NPC_ELEM_ARMS] = {};
  bool AutoSpeek = false;
  bool NotMove = false;
  std::vector<int32_t> Buffs;
  int32_t DefaultAttack = 0;
  std::vector<SNpcSkill> Skills;
  std::vector<SNpcSkill> PetSkills;
  int32_t AttRange = 0;
  int32_t AttSpeed = 0;
  int32_t MovSpeed = 0;
  int32_t Hearing = 0;
  int32_t Home = 0;
  int32_t Exp = 0;
  int32_t Nimbus = 0;
  int32_t Gold = 0;
  float GoldRate = 0.0f;
  int32_t AddMasterEffect = 0;
  std::string DefTalk;  // the text of the file the cell names
  bool bHideHud = false;
  int32_t DropType = 0;
  int32_t CurDropType = 0;
  int32_t CurLev = 0;
  SNpcDropSlot DropSlots[NPC_DROP_SLOTS];
  std::vector<std::string> Func;  // the keywords in cell order
  int32_t FuncCount = 0;
  uint32_t FuncMask = 0;
  std::vector<int32_t> GroupTask;
  int32_t SortItem = 0;
  std::vector<int32_t> AcceptTask;
  std::vector<int32_t> FinishTask;
  std::vector<int32_t> RelatedTask;
  uint16_t TrafficStation = 0;
  std::vector<int32_t> LifeSkill;
  std::vector<int32_t> Foods;
  float EffectResist[NPC_EFFECT_RESISTS] = {};
  int32_t Coor[2] = {};
  float BloodColorBound[NPC_BLOOD_COLOURS] = {};
  int32_t Select = 0;
  bool LeaveViewUncache = false;
  bool AchieveMark = false;            // set by the achievement table
  std::vector<int32_t> AchieveIds;     // appended by the achievement table
  std::string AIType;
  std::string AIScript;
  int32_t Circle = 0;
  std::string Date;
  int32_t Faction = 0;
  bool IsPatrol = false;
  bool IsDefaultPatrol = false;
  bool AcyclicPatrol = false;
  bool IsActive = false;
  bool IsBoss = false;
  bool Recover = false;  // "RecoverFlag" inverted
  int32_t ViewRange = 0;
  int32_t ControlRange = 0;
  int32_t MoveRange = 0;
  int32_t Courage = 0;
  int32_t LifeCycle = 0;
  std::vector<SNpcUnderling> Underling;
  std::vector<SNpcPatrolPoint> PatrolPath;
  std::vector<SNpcEvent> Events;
  std::vector<int32_t> RelatedNpc;
};

// The bit of a "Func" keyword, 0 for a word that is none.
uint32_t GetNpcFuncBit(const char* keyword);
// The kind bit of an NPC event name, 0 for a name that is none.
uint32_t GetNpcEventKind(const char* name);

class CGameResTableNpc : public CGameResTable<SNpc> {
 public:
  CGameResTableNpc() = default;
  // Ends the records of both indexes and gives their blocks back.
  ~CGameResTableNpc() override;
  bool ReadRow(const EvTableRow& row, SNpc* record, bool overlay) override;

 protected:
  // The records lie in blocks the table owns (see CRecordBlocks).
  void* NewRecord() override;
  void DeleteRecord(void* record) override;

 private:
  CRecordBlocks<SNpc> m_records;
};

// The NPC event script "local\common\npc\ai_main.lua": its "event" table is
// read once per process, on the first NPC row after the file runs.
bool IsNpcEventScriptLoaded();
// Forgets the table so that the next NPC row reads the script again.
void ResetNpcEventScript();

// ---- forces ----
struct SForce {
  uint16_t ID = 0;
  std::string name;
  int32_t credit = 0;
};
class CGameResTableForce : public CGameResTable<SForce> {
 public:
  bool ReadRow(const EvTableRow& row, SForce* record, bool overlay) override;
};

// ---- drops ----
enum { NPC_DROP_COLOURS = 7, NPC_DROP_TYPES = 8 };

struct SItemDropBag {
  int32_t ID = 0;
  std::vector<int32_t> items;
  std::vector<float> rates;
  std::vector<int32_t> colours;
  int32_t bind = 0;
  float unbindRate = 0.0f;
  int32_t prop = 0;
  std::string desc;
  bool bUsable = false;
  bool multi = false;
};
struct SColorDrop {
  int32_t dropType = 0;
  int32_t minLev = 0;
  int32_t maxLev = 99;
  float rates[NPC_DROP_COLOURS] = {};
};
struct SWorldDrop {
  int32_t dropType = 0;
  int32_t minLev = 0;
  int32_t maxLev = 99;
  int32_t itemId = 0;
  float rate = 0.0f;
  bool bAttenuation = false;
  int32_t prop = 0;
  std::string desc;
  bool bUsable = false;
};

class CGameResTableItemDropBag : public CGameResTable<SItemDropBag> {
 public:
  bool ReadRow(const EvTableRow& row, SItemDropBag* record, bool overlay) override;
};
class CGameResTableDropColorClass : public CGameResTable<SColorDrop> {
 public:
  bool ReadRow(const EvTableRow& row, SColorDrop* record, bool overlay) override;
};
class CGameResTableWorldDrop : public CGameResTable<SWorldDrop> {
 public:
  bool ReadRow(const EvTableRow& row, SWorldDrop* record, bool overlay) override;
};

// The lists the colour and world-drop readers fill; they live until the
// process ends. A load of the tables again refills them instead of adding
// a second copy of every entry.
const std::vector<SColorDrop>& GetColorDropList();
const std::vector<SWorldDrop>& GetWorldDropList();
void ClearNpcDropLists();
// The colour rates of the first range of that drop type holding the level;
// null when none does.
const float* GetColorDropRates(int32_t dropType, int32_t level);

// ---- pets ----
struct SPetSkillDef {
  int32_t id = 0;
  int32_t value = 0;
};
struct SPetTypeData {
  SPetTypeData() = default;
  ~SPetTypeData();
  SPetTypeData(const SPetTypeData&) = delete;
  SPetTypeData& operator=(const SPetTypeData&) = delete;
  int32_t ID = 0;
  int32_t Type = 0;
  ev_base::ev_expr::EvExprInst* Hp = nullptr;  // owned
  float Mp = 0.0f;
  float Att = 0.0f;
  ev_base::ev_expr::EvExprInst* Dam = nullptr;  // owned
  ev_base::ev_expr::EvExprInst* Arm = nullptr;  // owned
  float Dodge = 0.0f;
  std::vector<SPetSkillDef> Skills;
};
struct SSmallPetExp {
  int32_t ID = 0;
  int32_t LEV = 0;
  int32_t NEXT_LEV_TIME = 0;  // seconds
  int32_t reserved = 0;
};
class CGameResTablePet : public CGameResTable<SPetTypeData> {
 public:
  bool ReadRow(const EvTableRow& row, SPetTypeData* record, bool overlay) override;
};
class CGameResTableSmallPet : public CGameResTable<SSmallPetExp> {
 public:
  bool ReadRow(const EvTableRow& row, SSmallPetExp* record, bool overlay) override;
};
