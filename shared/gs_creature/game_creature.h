// The shared base of every living thing in the world, players and NPCs: its
// place (scene, position, direction, scale, model), its attribute record,
// money, the containers of its items and skills, its action slot and AI
// queue, master and servants, special-state counters and death state, and
// the virtual operations through which the game talks to any creature.
// Server messages drive it on the client; the same rules run on the server.
// Operations that change what others see fire a creature event. Failures
// answer false or do nothing; a broken invariant is an assertion.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "base/math/evm_vertex.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/misc/interactive.h"
#include "shared/misc/game_object.h"
#include "shared/misc/server_time.h"
// The parts a creature holds (skills, bags, equipment, soul flash), its NPC
// row, its scene and the battle rules it dies under: nearly every user of the
// creature reaches into them, so they come with it.
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/walk_grid.h"
#include "shared/gs_skill/release_param.h"
#include "shared/gs_skill/skill_container.h"

namespace ev_base {
class EvMemPacket;
}
class CAction;
class CAIObject;
class CReleaseAction;
class CObjectAi;
class CObjectAction;
class CGameCreature;
class CInteractive;
struct SModel;
struct ItemListPacket;
struct CrePair;
struct CrePairEntry;

enum {
  SPECIAL_STATE_COUNT = 10,
  SS_RIDE = 1,
  SS_MOVE = 2,
  SS_TRANSFER = 3,
  SS_ATTACK = 4,
  SS_BE_ATTACKED = 5,
  SS_USE_ITEM = 6,
  SS_RANGE_ATTACK = 7,

  CRE_TIMER_REGEN = 102,
  CRE_TIMER_AIR = 109,

  MONEY_KIND_BOUND = 1,
  MONEY_KIND_UNBOUND = 2,
  MONEY_KIND_TOTAL = 3,
};
constexpr int32_t kMoneyCap = 2000000000;

// Bits of "Cre RareShowAttrib Changed".
enum {
  RARE_MASTER = 64,
  RARE_ORDER_MARK = 1024,
  RARE_FLIGHT = 2048,
  RARE_TITLE = 4096,
};

// What a creature calls back into on its tick and its timers; the client
// hangs one on every creature that enters the world. Not owned. The three
// questions are the server's: the interface answers yes.
class ICreatureOperator {
 public:
  virtual ~ICreatureOperator() {}
  virtual void OnTick(CGameCreature* creature) { (void)creature; }
  virtual void OnTimer(CGameCreature* creature, int32_t id) { (void)creature, (void)id; }
  virtual bool Ask1(int32_t value) { return (void)value, true; }
  virtual bool Ask2(int32_t value) { return (void)value, true; }
  virtual bool Ask3(int32_t value) { return (void)value, true; }
};

// The path-node recording of a creature ("startrecord"/"endrecord" and the
// operator's tick): on or off, the time in seconds and the place of the last
// node written.
struct SPathRecord {
  bool recording = false;
  uint32_t lastTime = 0;
  float last[3] = {0, 0, 0};
};

// Combat bookkeeping entries: enemies in insertion order with the damage
// they dealt, hate and AI weight kept sorted highest first.
struct SEnemyEntry {
  int32_t id = 0;
  uint8_t isPlayer = 0;
  int32_t amount = 0;
};
struct SHateEntry {
  int32_t id = 0;
  int32_t hate = 0;
};
struct SWeightEntry {
  int32_t id = 0;
  float weight = 0;
};

// One member's line of a team statistic.
struct STeamStatEntry {
  uint64_t dbid = 0;
  std::string name;
  int32_t total = 0;
  int32_t second = 0;  // the healed part of a heal statistic
};
enum {
  STAT_DAMAGE_DEALT = 0,
  STAT_HEAL_DEALT = 1,
  STAT_DAMAGE_TAKEN = 2,
  STAT_HEAL_TAKEN = 3,
  STAT_TABLES = 4,
  SYSTEM_DATA_SLOTS = 64,
};

class CGameUser;
class CGuild;
class CGuildMember;

// The world's intrusive list node, one per creature, with the creature's
// place in the array the world keeps in the list's order.
struct SCreWorldLink {
  CGameCreature* pPrev = nullptr;
  CGameCreature* pNext = nullptr;
  bool linked = false;
  uint32_t slot = 0;
};

// The world rectangle inside which a move keeps a creature in its grid cell,
// as its scene worked it out when the creature entered the cell: a position
// with minX <= x < maxX and minY <= y < maxY is in that cell. Empty while the
// creature is in no cell.
struct SCellBounds {
  float minX = 1.0f, minY = 1.0f, maxX = 0.0f, maxY = 0.0f;
};
static_assert(sizeof(SCellBounds) == 4 * sizeof(float), "the move test reads the bounds as four floats in a row");

// What the PK refresh (CPkAreaMgr) last found for a creature: the point it
// looked up (the bits of its two coordinates), the kind it set and the stamp
// of the area tables it read (0: none).
struct SPkAreaMemo {
  uint64_t where = 0;
  int32_t kind = 0;
  uint32_t stamp = 0;
};

class CGameCreature : public CGameObject {
  EV_OBJECT_DECLARE(CGameCreature)

 public:
  CGameCreature();
  ~CGameCreature() override;

  // Creatures of every class come from the creature store
  // (creature_store.h): side by side in creation order, on large pages
  // where the system has them.
  static void* operator new(size_t size, std::align_val_t align);
  static void operator delete(void* block, size_t size, std::align_val_t align);

  // ---- virtual operations, in slot order ----
  using CGameObject::Serialize;
  void OnTimer(int32_t id) override;
  bool Init(int32_t a, int32_t b) override;
  void OnDestroy() override;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  virtual void Tick(int32_t elapsed);
  virtual void SerializeSync(ev_base::EvMemPacket& packet, uint32_t flags);
  virtual bool SerializeCreData(ev_base::EvMemPacket& packet);
  virtual bool SerializeSmallPet(ev_base::EvMemPacket& packet);
  virtual bool SerializeSkills(ev_base::EvMemPacket& packet);
  virtual void OnEnterWorld();
  virtual void OnPostEnterWorld();
  virtual void OnLeaveWorld(int32_t reason);
  virtual void OnEnterScene(CGameScene* scene);
  virtual void OnLeaveScene(CGameScene* scene);
  virtual void OnMove();
  virtual void StatDamageDealt(CGameCreature* target, int32_t amount, int32_t kind);
  virtual void StatHealDealt(CGameCreature* target, int32_t amount, int32_t asked);
  virtual void StatDamageTaken(int32_t amount);
  virtual void StatHealTaken(int32_t amount, int32_t asked);
  virtual void Die(CGameCreature* killer, int32_t kind);
  virtual void Revive(CGameCreature* by, int32_t kind);
  virtual bool CanRevive();
  virtual void OnAttack(CGameCreature* target);
  virtual void OnBeAttacked(CGameCreature* attacker);
  virtual void OnDie(CGameCreature* killer, int32_t kind);
  virtual void OnRevive(CGameCreature* by, int32_t kind);
  virtual void OnKill(CGameCreature* victim);
  virtual void OnRecvDamage(CGameCreature* attacker, int32_t amount);
  virtual void OnRecvHp(CGameCreature* healer, int32_t amount, float rate);
  virtual void OnEnterBattle();
  virtual void OnLeaveBattle();
  virtual void OnPkModeChanged();
  virtual void OnLevelUp();
  virtual void OnGodLevelUp();
  virtual void OnMasterSet(CGameCreature* master, bool notify);
  virtual void OnMasterUnset(CGameCreature* oldMaster, bool notify);
  virtual bool CanInteract(CGameCreature* user);
  // The NPC dialogue's talk test: false for every creature but an NPC.
  virtual bool CanTalkWith(CGameCreature* user) { return (void)user, false; }
  virtual bool IsUser() const { return false; }
  virtual bool IsUserPet() const { return false; }
  virtual bool IsNpc() const { return false; }
  virtual int32_t GetCreType() const { return 0; }
  virtual void OnActionBegin(CAction* action);
  virtual void OnActionChange(CAction* action);
  virtual void OnActionEnd(CAction* action);
  // Told when a move-to found no path (tiles of start and target).
  virtual void OnMoveToFailed(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
  virtual int32_t GetInteractFlags(int32_t userId) { return (void)userId, 1; }
  virtual int32_t GetRelation(int32_t objectId) { return (void)objectId, 1; }
  virtual void SetPetId(int32_t id) { (void)id; }
  virtual void SetPet2Id(int32_t id) { (void)id; }
  virtual CGameCreature* GetPet() { return nullptr; }
  virtual int32_t GetPetId() const { return 0; }
  virtual int32_t GetPet2Id() const { return 0; }
  virtual void SetUserPetFlag(bool flag) { (void)flag; }
  virtual void SetOwner(CGameCreature* owner, bool notify) { (void)owner, (void)notify; }
  virtual CGameCreature* GetOwner() { return nullptr; }
  virtual int32_t GetOwnerId() const { return 0; }
  virtual bool OnAiEvent(int32_t event, int32_t a, int32_t b, int32_t c) {
    return (void)event, (void)a, (void)b, (void)c, true;
  }
  // NPC operations; a plain creature answers nothing, 0 or false.
  virtual int32_t GetAttackFlag() const { return 0; }
  virtual void SetAttackFlag(int32_t value) { (void)value; }
  virtual void LockInteractive() {}
  virtual void UnLockInteractive() {}
  virtual bool IsFirstBeAttackedDone() const { return false; }
  virtual void OnReturnHome() {}
  virtual int32_t GetPetValueC() const { return 0; }
  virtual bool IsOpened() const { return false; }
  // The owner's hook when its small pet's enjoy rate stayed at 0.
  virtual void OnSmallPetEnjoyZero(int32_t value) { (void)value; }
  virtual void SetDuelTar(int32_t id) { (void)id; }
  virtual int32_t GetDuelTar() const { return 0; }
  virtual void Say(const char* text) { (void)text; }
  virtual void SetNpcResId(int32_t id) { (void)id; }
  virtual int32_t GetNpcResId() const { return 0; }
  virtual SNpc* GetNpcRes() { return nullptr; }
  virtual void Interact(int32_t objectId) { (void)objectId; }
  virtual bool CanGainExp(int32_t amount) { return (void)amount, false; }
  virtual void AddExp(int32_t amount, bool raw);
  virtual void OnSpecialStateChanged(int index, bool on, bool notify);
  virtual bool IsAttackable() { return true; }
  virtual const char* GetTypeName() const { return "CGameCreature"; }
  // The fatigue state of a player (0 normal, 1 halved gains, 2 none).
  virtual int32_t GetHealthyState() const { return 0; }

  // ---- place ----
  void EnterScene(CGameScene* scene, float x, float y, float z);
  void LeaveScene();
  bool SetPosition(float x, float y);
  bool SetPosition3(float x, float y, float z);
  void FaceTo(float x, float y);
  void SetDirection(const EvVector3& direction) { m_direction = direction; }
  float GetRadius() const;
  // The creature's scale times its model row's, as it is drawn.
  float GetDisplayScale() const;
  float GetDistance2D(float x, float y) const;
  void ToRelative(float x, float y, int16_t* dx, int16_t* dy) const;
  void FromRelative(int16_t dx, int16_t dy, float* x, float* y) const;
  uint8_t NextSequence();
  CInteractive* GetInteractive(bool create);
  CGameCreature* GetController();
  CGameCreature* GetOwnerOrMaster();
  CGameCreature* GetTarget();
  void SetTarget(CGameCreature* creature);
  // The creature the AI aims at (hate moves it without showing it).
  int32_t GetCurrentTargetId() const { return m_targetId; }
  void IncCounter() { ++m_counter; }
  void DecCounter() {
    if (m_counter > 0) --m_counter;
  }
  // The network handler of "CEV_CRE_TargetChanged".
  void OnTargetChangedEvent(int32_t targetId);

  // ---- money, experience, nimbus ----
  uint32_t GetMoney(int kind) const;
  void SetMoney(int32_t total) { m_data.m_money = total; }
  void AddMoney(int32_t amount, int32_t reason, int32_t source, int kind);
  int32_t DecMoney(int32_t amount, int32_t reason, int32_t source, int kind);
  int32_t ConvertMoney(int32_t amount, int mode);
  int32_t DecExp(int32_t amount);
  void AddNimbus(int32_t amount, bool raw);
  int32_t DecNimbus(int32_t amount);

  // ---- special states ----
  void ChangeSpecialState(int index, bool add, bool notify);
  void ResetSpecialState(int index);
  uint32_t GetSpecialStateBits() const;
  void SetSpecialStateBits(uint32_t bits);
  bool IsStateOn(int index) const {
    return index >= 0 && index < SPECIAL_STATE_COUNT && m_specialState[index] > 0;
  }
  int32_t GetSpecialCounter(int index) const { return m_specialState[index]; }

  // ---- looks and marks ----
  bool SetModel(int modelId);
  void SetScale(float scale, bool notify);
  void SetFrozen(bool on, bool notify);
  void SetForceColor(bool on, const float (&colour)[3], bool notify);
  void SetTitle(uint16_t title);
  void LockPose(uint16_t poseId);
  void SetOrderMark(int32_t value);
  void SetPkMode(int32_t mode);
  void SetInstance(int32_t id) { m_instanceId = id; }
  int32_t GetInstance() const { return m_instanceId; }
  bool IsInEctype() const { return m_instanceId != 0; }
  bool IsInNonDungeonEctype() const;
  bool IsInDungeonEctype() const;
  float GetMoveSpeed() const;
  CItemInstance* GetWeapon();
  int32_t GetWeaponType();
  int32_t GetWeaponLevel();
  // The equipment's normal attack; without equipment a player's class gives
  // its unarmed skill and an NPC its row's skill.
  int32_t GetNormalAttackSkill();

  // ---- stall, binding, flight, riding ----
  void SetStallState(bool on);
  void SetStallSlogan(const char* text);
  void SetBinder(int32_t binderId);
  bool EnterAir(uint16_t routeId, uint16_t value, bool notify);
  bool LeaveAir();
  bool Ride(uint32_t itemSerial);
  bool UnRide();
  bool IsRide() const { return m_rideItemSerial != 0; }
  int32_t GetRideSpeed(int level, int32_t itemClassId) const;

  // ---- master and servants ----
  void SetMaster(CGameCreature* master, bool notify);
  void AddServant(CGameCreature* creature);
  void RemoveServant(CGameCreature* creature);
  void ReleaseServants();
  void SetSyncDistance(int32_t level);

  // ---- events fired as summaries ----
  void NotifyShowAttribChanged(int kind);
  void NotifyRareShowAttribChanged(int32_t bits);
  void NotifyForceColorChanged();

  // ---- combat bookkeeping ----
  int32_t ReceiveDamage(int32_t damage, int32_t kind, CGameCreature* attacker, int32_t value, bool notify);
  void Heal(int32_t amount, CGameCreature* healer, float rate, bool notify);
  void AbsorbMp(CGameCreature* target, int32_t amount, float rate);
  int32_t CalcDamageReceived(int32_t amount, int type, CGameCreature* attacker, int attackerLevel);
  void AddEnemy(CGameCreature* other, int32_t amount);
  void RemoveEnemy(CGameCreature* other);
  void RemoveFromAllEnemies();
  void ClearEnemies() { m_enemies.clear(); }
  const SEnemyEntry* FindEnemy(int32_t id) const;
  CGameCreature* GetMaxDamageEnemy();
  void AddHate(CGameCreature* attacker, int32_t amount, int32_t kind);
  void RemoveHate(CGameCreature* other);
  CGameCreature* GetFirstHated();
  void ClearHate();
  // The hate list as the NPC script functions name it.
  void RemoveFromHateList(CGameCreature* other) { RemoveHate(other); }
  CGameCreature* GetTopHateTarget() { return GetFirstHated(); }
  void ClearHateList() { ClearHate(); }
  int32_t GetHate(int32_t id) const;
  void AddDmgPreReceive(int32_t amount);
  void ClearDmgPreReceive() { m_shield = 0; }
  void ShutdownAi();
  void SetAiWeight(CGameCreature* creature, float weight);
  CGameCreature* GetFirstWeighted();
  void ClearWeights() { m_weightList.clear(); }
  // The duel partner's leaving the duel; the battle system's duel end.
  static void DuelEnd(int32_t how, CGameCreature* opponent, CGameCreature* loser);
  // ---- view pairs (reason 0 grid, 1 combat, 2 and more touch) ----
  static bool AddViewPair(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify);
  static bool RemoveViewPair(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify, bool force);
  static bool AddViewPairOne(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify);
  static bool RemoveViewPairOne(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify, bool force);
  static CrePair* FindViewPair(CGameCreature* a, CGameCreature* b);
  // The creatures of A's visible pairs (A first when asked; users only when
  // asked), in a shared array valid until the next call.
  static CGameCreature** GetViewCreatures(CGameCreature* a, int32_t* count, bool includeSelf, bool usersOnly);
  // The creatures this one sees, as the NPC code asks for them.
  CGameCreature** CollectViewUsers(int32_t* count, bool includeSelf, bool usersOnly) {
    return GetViewCreatures(this, count, includeSelf, usersOnly);
  }
  // Whether the NPC rules let this creature be damaged now.
  virtual bool IsDamageable() { return true; }

  // ---- team statistics ----
  void ResetTeamStats();
  bool SerializeTeamStats(ev_base::EvMemPacket& packet);
  std::vector<STeamStatEntry>& GetTeamStat(int table) { return m_teamStats[table]; }

  // ---- per-system data and the systems a creature talks to ----
  void* GetSystemData(uint32_t systemId) const {
    return systemId < SYSTEM_DATA_SLOTS ? m_systemData[systemId] : nullptr;
  }
  void SetSystemData(uint32_t systemId, void* data) {
    if (systemId < SYSTEM_DATA_SLOTS) m_systemData[systemId] = data;
  }
  bool IsInWar() const;
  // The guild of the creature's guild id in the guild system; null without
  // either.
  CGuild* GetGuild() const;
  CGuildMember* GetGuildMember() const;
  // A chat line to the user through the "chat" system (nothing without one):
  // the items it names (null for none) and the display flags (bit 0: the
  // centre display).
  void SendChatMsg(CGameCreature* user, const char* text, int32_t channel, ItemListPacket* items,
                   CGameCreature* speaker, int32_t flags);
  // A centre notice to this creature on the system channel.
  void SendSysMsg(const char* text);

  // ---- accessors ----
  SCreData& GetData() { return m_data; }
  const SCreData& GetData() const { return m_data; }
  int32_t GetSyncDistance() const { return m_syncDistance; }
  bool IsInWorld() const { return m_bInWorld != 0; }
  bool IsDead() const { return m_bDead != 0; }
  CObjectAction* GetObjectAction() { return m_pObjectAction; }
  CObjectAi* GetObjectAi() { return m_pObjectAi; }
  CSkillContainer* GetSkills() { return m_pSkills; }
  CItemContainer* GetBag() { return m_pBag; }
  CCreatureEquipments* GetEquipments() { return m_pEquipments; }
  CGameScene* GetScene() const { return m_pScene; }
  const SModel* GetModel() const { return m_pModel; }
  void SetCreatureOperator(ICreatureOperator* op) { m_pOperator = op; }
  ICreatureOperator* GetCreatureOperator() const { return m_pOperator; }

  // ---- fields (public: the world, the scene, the actions and the
  // serialisation read them directly, as the shared rules do) ----
  SCreData m_sentData;
  CGameScene* m_pScene;
  const SModel* m_pModel;
  uint8_t m_byteAfterModel;
  // The scene's move test, its queries' walk of a cell and the PK refresh
  // run for every creature and read only these, up to the next creature of
  // the cell: they fill a cache line of their own, so that each touches one
  // line per creature.
  alignas(64) EvVector3 m_position;
  SCellBounds m_cellBounds;
  int32_t m_pkAreaKind = 0;
  // The instance id, the forced-safe flag (with it the creature stands in a
  // safe area, PK-area kind 1, wherever it is) and three bytes that stay 0,
  // in this order: the PK refresh reads the eight bytes as one word, 0
  // exactly when neither exempts the creature.
  int32_t m_instanceId = 0;
  bool m_bForcedSafe = false;
  uint8_t m_pkExemptZeros[3] = {0, 0, 0};
  SPkAreaMemo m_pkMemo;
  CGameCreature* m_pNextInCell;
  // What a step into another cell reads and writes of the creature beyond
  // the line above: the back link and the cell, on the line that follows it.
  CGameCreature* m_pPrevInCell;
  int32_t m_gridX, m_gridY;
  EvVector3 m_entryPosition;
  EvVector3 m_direction;
  float m_scale;
  uint8_t m_bFrozen;
  uint8_t m_bForceColor;
  float m_forceColor[3];
  SCreData m_data;
  CItemContainer* m_pBag;
  CCreatureEquipments* m_pEquipments;
  CSoulFlash* m_pSoulFlash;
  CSkillContainer* m_pSkills;
  int32_t m_pkMode;
  std::vector<SEnemyEntry> m_enemies;
  uint8_t m_bInBattle;
  int32_t m_valueAfterBattle;
  uint32_t m_elapsed;
  std::vector<int32_t> m_servants;
  CGameCreature* m_pMaster;
  int32_t m_masterId;
  int32_t m_shownTargetId;
  std::string m_masterName;
  uint8_t m_instanceSide;
  CGameCreature* m_pDuelOpponent;
  int32_t m_duelValue1, m_duelValue2;
  // Where a duel began: the midpoint of the two duellers, at the inviter's height.
  float m_duelCentre[3];
  int32_t m_orderMark;
  int32_t m_sceneValue;
  uint32_t m_rideItemSerial;
  int32_t m_rideValue;
  int32_t m_rideItemValue;
  CObjectAction* m_pObjectAction;
  CObjectAi* m_pObjectAi;
  CInteractive* m_pInteractive;
  CAIObject* m_pAi;
  std::vector<SHateEntry> m_hateList;
  int32_t m_targetId;
  std::vector<SWeightEntry> m_weightList;
  int32_t m_specialState[SPECIAL_STATE_COUNT];
  uint8_t m_bDead;
  // The save points the creature holds (0..5), shown beside its frame.
  uint8_t m_savePointCount = 0;
  uint32_t m_deathTime;
  uint32_t m_reviveTime;
  int32_t m_valueAfterRevive;
  uint8_t m_bKilledByPlayer;
  uint8_t m_fullFormBytes[2];
  uint16_t m_lockedPose;
  ICreatureOperator* m_pOperator;
  SPathRecord m_pathRecord;
  float m_mpRegRemainder;
  uint8_t m_sequence;
  int32_t m_shield;
  uint8_t m_bCooldownSwitch;
  uint8_t m_bTalentSwitch;
  std::string m_defHome;
  double m_expRate;
  double m_nimbusRate;
  double m_thirdRate;
  float m_factor1, m_factor2;
  uint8_t m_stallState;
  uint32_t m_stallId;
  std::string m_stallSlogan;
  uint16_t m_title;
  uint16_t m_gaugeCountdown;
  uint16_t m_airRouteId;
  uint16_t m_airValue;
  uint32_t m_reviveDelay;
  int32_t m_binderId;
  std::set<int32_t> m_bound;  // creatures this one binds
  int32_t m_counter;
  SCreWorldLink m_worldLink;
  // The entries of the view pairs this creature is in (the creatures it
  // sees and that see it), and how many of its visible pairs are with users.
  CrePairEntry* m_pPairList;
  int32_t m_visibleUserCount;
  uint16_t m_instanceKind;
  // The running dungeon the creature is in (its object id, 0 for none) and
  // its side there (1, 2, 4 or 8; 0 outside a dungeon).
  int32_t m_curDungeon = 0;
  uint8_t m_dungeonSide = 0;
  // small-pet summary
  uint8_t m_smallPetPutAway;
  uint32_t m_smallPetNpcId;
  uint32_t m_smallPetObjectId;
  uint8_t m_smallPetLevel;
  std::string m_smallPetName;
  uint32_t m_smallPetValue;
  uint32_t m_smallPetTargetId;
  uint32_t m_smallPetValues[2];
  uint64_t m_guildId;
  std::string m_guildName;
  ev_base::EvDict m_namedValues;
  uint8_t m_bSkillSync;
  uint8_t m_bInWorld;
  int32_t m_syncDistance;
  // Team statistics: recording switch, four tables by member database id.
  uint8_t m_bStatRecording = 0;
  std::vector<STeamStatEntry> m_teamStats[STAT_TABLES];
  uint8_t m_teamStatChanged[STAT_TABLES] = {};
  void* m_systemData[SYSTEM_DATA_SLOTS] = {};
};

inline void CGameScene::OnObjectMoved(CGameCreature* creature) {
  if (!creature) return;
  // The bounds the creature got on entering its cell tell a move inside it
  // from the creature's own cache line, without the scene's geometry.
  const SCellBounds& b = creature->m_cellBounds;
  const float x = creature->m_position.x, y = creature->m_position.y;
#if defined(__SSE2__)
  // All four tests as one compare and one branch: minX <= x and minY <= y
  // hold, maxX <= x and maxY <= y do not (x < maxX: the bounds are never
  // NaN, and a NaN position already fails the first pair).
  const __m128 lowHigh = _mm_loadu_ps(&b.minX);
  if (_mm_movemask_ps(_mm_cmple_ps(lowHigh, _mm_setr_ps(x, y, x, y))) == 3) return;
#else
  if (x >= b.minX && x < b.maxX && y >= b.minY && y < b.maxY) return;
#endif
  MoveAcrossCells(creature);
}

// A holder of one named-value dictionary, declared beside the creature.
class CGameSaver {
 public:
  virtual ~CGameSaver() {}
  ev_base::EvDict m_dict;
};

// The fatigue rule switch ("HealthyPlay") and the bound-money rate
// ("ConvertToBindMoneyRate"), set by the client's start-up.
extern bool g_bHealthyPlay;
extern float g_fConvertToBindMoneyRate;

namespace ev_base {
class EvIni;
}
// Section "game" of "game_special.ini": "HealthyPlay" (byte) and
// "ConvertToBindMoneyRate" (clamped to 1.0..1.5; 1.0 when missing or lower).
void CreRules_ReadGameSpecial(ev_base::EvIni& gameSpecial);
// Section "game" of the client configuration: "NimbusMaxRate" (1.0 when absent).
void CreRules_ReadClientConfig(ev_base::EvIni& config);
