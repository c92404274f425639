// The creature of every non-player character: service NPCs, monsters,
// guards and the pets users own. It is made by the world registry from its
// class name with the NPC type id as the first creation value, fills itself
// from its NPC row, answers relation and interaction questions for users and
// other creatures, leaves a corpse with loot when it dies, keeps the state
// of a user's pet (owner, enjoy and close rates, experience, points, timers)
// and carries all of it in the creature's full and sync forms. The same
// rules run where the world is simulated and on the client, which learns
// the NPC's state from the two forms. NPCs carry no AI object until the AI
// manager exists.
//
// Failure rule: refusals answer false or a fixed value and log one ERRO line
// where the rules name a text; bad packet input raises the packet's error
// flag and keeps the fields read so far. Game thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_npc/loot_body.h"

struct SPetInfo;
struct SNpcEvent;

// One event script of an NPC: the row's event compiled into a script thread
// of the AI script. The thread is found by serial (CAIThread::Find).
struct SNpcEventScript {
  std::string name;
  uint32_t kind = 0;
  std::string path;
  int32_t ref = -1;
  uint32_t thread = 0;
  int32_t firstParam = 0;
  int32_t params[5] = {};
};

enum {
  NPC_CLASS_ID = 1006,
  NPC_TIMER_PET_REGEN = 201,
  NPC_TIMER_PET_ENJOY = 202,
  NPC_TIMER_SMALL_PET = 205,
  NPC_TIMER_PET_CLOSE = 206,
  NPC_TIMER_EVENTS = 209,
  NPC_INTERACT_RANGE = 150,
  NPC_ATTACK_FLAG_OTHER = 0xffff,
  NPC_HP_THRESHOLDS = 8,
  // The most "OnHpLower" thresholds a row gives.
  NPC_HP_LOWER_MAX = 5,
  NPC_EVENT_TIMER_MS = 1000,
  NPC_PET_POINTS = 4,
  NPC_PET_VALUES = 4,
};

// Bits of GetInteractFlags.
enum {
  NPC_INTERACT_ATTACK = 1,
  NPC_INTERACT_LOOT = 2,
  NPC_INTERACT_TALK = 0x10,
};

class CGameNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CGameNpc)

 public:
  CGameNpc();
  ~CGameNpc() override;

  // ---- creature operations ----
  using CGameCreature::Serialize;
  void OnTimer(int32_t id) override;
  bool Init(int32_t a, int32_t b) override;
  void OnDestroy() override;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void Tick(int32_t elapsed) override;
  void SerializeSync(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void Die(CGameCreature* killer, int32_t kind) override;
  void Revive(CGameCreature* by, int32_t kind) override;
  void OnEnterBattle() override;
  void OnLevelUp() override;
  bool CanInteract(CGameCreature* user) override;
  // The dialogue's range check asks the same question.
  bool CanTalkWith(CGameCreature* user) override { return CanInteract(user); }
  bool IsUser() const override { return false; }
  bool IsUserPet() const override { return m_bIsUserPet; }
  bool IsNpc() const override { return !m_bIsUserPet; }
  int32_t GetCreType() const override { return m_bIsUserPet ? 3 : 2; }
  int32_t GetInteractFlags(int32_t objectId) override;
  int32_t GetRelation(int32_t objectId) override;
  void SetUserPetFlag(bool on) override { m_bIsUserPet = on; }
  void SetOwner(CGameCreature* owner, bool notify) override;
  CGameCreature* GetOwner() override { return m_pOwner; }
  int32_t GetOwnerId() const override { return m_nOwnerId; }
  int32_t GetAttackFlag() const override { return m_nAttackFlag; }
  void SetAttackFlag(int32_t value) override;
  bool IsFirstBeAttackedDone() const override { return m_bFirstBeAttackedFired; }
  void LockInteractive() override;
  void UnLockInteractive() override;
  void OnReturnHome() override;
  void SetDuelTar(int32_t id) override;
  int32_t GetDuelTar() const override { return m_nDuelTarget; }
  void Say(const char* text) override;
  void SetNpcResId(int32_t id) override { m_nNpcId = id; }
  int32_t GetNpcResId() const override { return m_nNpcId; }
  SNpc* GetNpcRes() override { return m_pNpc; }
  void AddExp(int32_t amount, bool notify) override;
  bool IsAttackable() override;
  bool IsDamageable() override { return CanBeDamaged(); }
  int32_t GetPetValueC() const override { return m_nPetValueC; }
  const char* GetTypeName() const override { return "CGameNpc"; }

  // ---- operations the NPC adds ----
  virtual bool SerializePet(ev_base::EvMemPacket& packet);
  virtual bool IsInInteractRange(CGameCreature* creature);
  virtual bool InitFromNpcRow(int32_t npcId, int32_t unused);
  // Taming by a user (nothing for any other creature): the buffs each cast
  // on the other stop, neither is the other's enemy any more, the hate list
  // empties, the NPC disappears as a free NPC and becomes the user's combat
  // pet.
  virtual void OnBecomeCombatPet(CGameCreature* creature);

  void SetPetValueC(int32_t value) { m_nPetValueC = value; }
  const std::string& GetOwnerName() const { return m_strOwnerName; }
  bool HasFunc(const char* keyword) const;
  bool IsInteractiveLocked() const { return m_bInteractLocked; }
  void SetInteractiveLocked(bool on) { m_bInteractLocked = on; }
  int32_t GetCreatorId() const { return m_nCreatorId; }
  void SetCreatorId(int32_t id) { m_nCreatorId = id; }
  bool CanBeDamaged();
  SLootBody* GetLoot() const { return m_pLoot; }
  // ---- event scripts ----
  // Compiles the row event's script into a new thread of the AI script with
  // "this" set to the NPC; false (logged) when it does not load.
  bool LoadEventScript(const SNpcEvent& event);
  SNpcEventScript* FindEventScript(uint32_t kind);
  // Raises one event kind; see the rules in the source.
  bool OnAiEvent(int32_t kind, int32_t a, int32_t b, int32_t c) override;
  // Releases every event thread (destruction).
  void ReleaseEventScripts();

  // Restarts the life time from now (the script's "SetLifeCycle").
  void SetLifeCycle(int32_t seconds);

  // ---- masters, pets and escorts ----
  // Changes the AI kind together with the binding: "underling" under the
  // creature, a pet kind for a user, or, without a creature, unbound.
  void SetAI(const char* kind, CGameCreature* creature);
  // A new AI object of that kind unless the current one has it.
  void ChangeAI(const char* kind);
  void OnCaptured(CGameCreature* creature);
  // The capture-task rule: a free, living NPC that escorts nobody, of a
  // capture task the user holds and cannot finish yet, while none of the
  // user's servants escorts.
  bool CanBeCaptured(CGameCreature* user);
  // The task the NPC escorts and the users escorting it, both writable.
  struct SEscortInfo {
    const void*& task;
    std::list<int32_t>& users;
  };
  SEscortInfo GetEscortInfo() { return {m_escortTask, m_escortUsers}; }
  void AddEscortUser(int32_t userId);
  // The last user leaving ends the escort and the NPC.
  void RemoveEscortUser(int32_t userId);
  void ClearEscort();

  // ---- a user's pet ----
  bool InitFromPetInfo(const SPetInfo* info);
  void ResetPetBonuses();
  void RecomputeAttr();
  void LearnNpcSkills();
  void AddSmallPetExp(int32_t amount);
  void OnSmallPetLevelUp();
  void RecomputePetPoints();
  void AddEnjoyRate(int32_t delta);
  void AddCloseRate(int32_t delta);
  bool CopyPetDataIfChanged();

  // ---- fields ----
  int32_t m_nNpcId;
  SNpc* m_pNpc;
  EvVector3 m_bornDir;
  int32_t m_nAttackFlag;
  bool m_bInteractLocked;
  bool m_hpLowerFired[NPC_HP_THRESHOLDS];
  bool m_bFirstBeAttackedFired, m_bOpenFired, m_bCloseFired;
  uint32_t m_nBornTime;
  int32_t m_nLifeCycle;
  int32_t m_nCreatorId;
  int32_t m_nCapturerId;
  int32_t m_nKillerId;
  std::map<uint32_t, SNpcEventScript> m_eventScripts;
  const void* m_escortTask;
  std::list<int32_t> m_escortUsers;
  int32_t m_nDuelTarget;
  bool m_bIsUserPet;
  // pet fields
  int32_t m_nPetSlot;
  int32_t m_nPetValueC;
  CGameCreature* m_pOwner;
  int32_t m_nOwnerId;
  std::string m_strOwnerName;
  uint8_t m_byEnjoyRate;
  int16_t m_nCloseRate;
  uint32_t m_nLastEnjoyTime;
  uint32_t m_nEnjoyZeroSince;
  int32_t m_nPetSyncValue;
  uint32_t m_nNextSmallPetExpTime;
  int32_t m_nFreePoints;
  int32_t m_addedPoints[NPC_PET_POINTS];
  int32_t m_nSmallPetMaxLevel;
  int32_t m_petValues[NPC_PET_VALUES];
  uint32_t m_nFeedLeft;
  uint32_t m_nNextFeedTime;
  uint8_t m_byPetFlag;
  // the corpse's loot (owned)
  SLootBody* m_pLoot;

 private:
  void SerializeNpcBlock(ev_base::EvMemPacket& packet, bool sync);
  void SerializePetBlock(ev_base::EvMemPacket& packet, bool sync);
  int32_t RelationTo(CGameCreature* other);
  void PetRegenTimer();
  void PetEnjoyTimer(uint32_t now);
  void SmallPetTimer(uint32_t now);
  void TellOwnerEnjoyZero();
  void DropLoot();
};

// The city-war question of the relation rules: whether that city is at war
// now. Null (the default) asks the war system; a set hook answers instead.
typedef bool (*NpcCityInWarFn)(int32_t city);
extern NpcCityInWarFn g_pfnNpcCityInWar;

// The small pet's experience for one step of its growth timer. Its level
// needs "NEXT_LEV_TIME" experience and the step runs once a minute, so one
// step is a minute's worth: the level takes that many seconds of growth.
enum { SMALL_PET_STEP_EXP = 60 };
