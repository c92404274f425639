// The player character: a creature with the data of a character record, its
// account, pets, relations to others, NPC interaction, escorted NPCs, GM
// bans, honour points, team statistics and 64 per-system data slots through
// which other systems hang their own player state on it. It keeps itself in
// the world's player maps while in the world, loads from and saves to its
// database record (a checksummed inner dictionary packed into the outer
// one), carries its full and visible forms on the wire, and answers the
// player's requests bound as event handlers. Failures answer false or do
// nothing, with the log line or message the rules name; bad record or packet
// input never crashes.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_smartptr.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_bank/item_bank.h"
#include "shared/gs_creature/game_creature.h"

namespace ev_base {
class EvDict;
}

// The account record shared by the users of one account.
struct SAccount {
  uint64_t id = 0;
  std::string name;
  uint32_t birthTime = 0;
  int32_t points = 0;
  int32_t scoreOnlyShow = 0;
  bool changed = false;
  void SetPoints(int32_t newPoints, int32_t score);
  void Reset();
};

struct SEscortEntry {
  int32_t taskId = 0;
  int32_t npcId = 0;
};

enum {
  USER_CLASS_ID = 1005,
  USER_SECURITY_PASSWORD = 36,  // bytes kept, 32 usable
  USER_SHORTCUT_BYTES = 1024,
  HONOR_TIMER_SECONDS = 60,
  USER_LEVEL_CAP = 99,
};

// Settings of the creature system that the player rules read.
extern float g_fHonorPointsRate;        // "HonorPointsRate", 1.0
extern int32_t g_nHonorPointsMaxValue;  // "HonorPointsMaxValue", 200
extern int32_t g_nForbidTradeInterval;  // "ForbidTradeInterval" minutes, 10

class CGameUser : public CGameCreature {
  EV_OBJECT_DECLARE(CGameUser)

 public:
  CGameUser();
  ~CGameUser() override;

  // ---- virtual operations ----
  using CGameCreature::Serialize;
  bool Init(int32_t a, int32_t b) override;
  void OnDestroy() override;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  bool Load(ev_base::EvDict& record) override;
  bool Save(ev_base::EvDict& record) override;
  void Tick(int32_t elapsed) override;
  void SerializeSync(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void OnEnterWorld() override;
  void OnLeaveWorld(int32_t reason) override;
  void StatDamageDealt(CGameCreature* target, int32_t amount, int32_t kind) override;
  void StatHealDealt(CGameCreature* target, int32_t amount, int32_t asked) override;
  void StatDamageTaken(int32_t amount) override;
  void StatHealTaken(int32_t amount, int32_t asked) override;
  void Die(CGameCreature* killer, int32_t kind) override;
  void Revive(CGameCreature* by, int32_t kind) override;
  void OnLeaveBattle() override;
  bool IsUser() const override { return true; }
  bool IsUserPet() const override { return false; }
  int32_t GetCreType() const override { return 1; }
  int32_t GetRelation(int32_t objectId) override;
  void SetPetId(int32_t id) override { m_petId = id; }
  void SetPet2Id(int32_t id) override { m_pet2Id = id; }
  CGameCreature* GetPet() override;
  int32_t GetPetId() const override { return m_petId; }
  int32_t GetPet2Id() const override { return m_pet2Id; }
  void Interact(int32_t objectId) override;
  bool CanGainExp(int32_t amount) override;
  int32_t GetHealthyState() const override;
  const char* GetTypeName() const override { return "CGameUser"; }
  virtual void SetPet(CGameCreature* pet) { m_petId = pet ? pet->GetObjectId() : 0; }
  virtual void SetPet2(CGameCreature* pet) { m_pet2Id = pet ? pet->GetObjectId() : 0; }

  // Null-safe forms of the record operations.
  bool LoadRecord(ev_base::EvDict* record) { return record && Load(*record); }
  bool SaveRecord(ev_base::EvDict* record) { return record && Save(*record); }

  // ---- honour ----
  int32_t GetHonor() const { return m_honor; }
  int32_t GetMaxHonor() const { return m_data.m_level * g_nHonorPointsMaxValue; }
  void AddHonor(int32_t delta);
  bool GainHonorFromKill(CGameUser* victim, int sharers);
  void OnKillUser(CGameUser* victim);

  // ---- death and revival ----
  int32_t ApplyDeadPunish(double expRate, double nimbusRate, double moneyRate, int32_t kind);
  int32_t GetRebornPos(EvVector3* position, EvVector3* direction);
  // The three rates of the dead-punishment table for this death and kind.
  void GetDeadPunishRates(int32_t reviveKind, double rates[3]) const;

  // ---- everything else of the character ----
  bool CheckAward(int32_t key, int32_t value) const;
  CItemBags* GetContainer(int kind);
  // Moves, merges or swaps an item between two slots of the user's
  // containers (kinds of GetContainer); a destination with any coordinate -1
  // means anywhere in its container. The client never calls it.
  bool MoveItem(int srcKind, int srcBag, int srcRow, int srcColumn, int dstKind, int dstBag, int dstRow,
                int dstColumn);
  void RemoveEscortTask(int32_t taskId);
  void AddEscortTask(const SEscortEntry& entry);
  SEscortEntry* FindEscortTask(int32_t taskId);
  void LinkUsers(CGameUser* other);
  bool CanTradeNow() const;
  bool IsHealthyExempt() const;
  void AutoMove(int32_t startNodeId, float x, float y);
  void ReduceExp(double rate);
  void EndInteract(int32_t objectId);
  void SetGmMoveBan(uint32_t seconds);
  void EndGmMoveBan();
  void SetGmSpeakBan(uint32_t seconds);
  void SetAutoPlay(bool on);
  const SPrivCfg* GetPrivRow() const { return m_pPrivRow; }
  void SetPrivLevel(int32_t level);

  // ---- team and damage statistics ----
  void BuildSkillDamageText(std::string& text);
  void BuildTeamStatText(std::string& text, int table);

  // ---- event handlers of the player's requests ----
  void OnTestRemote(const char* text, void* block);
  void OnInteractRequest(int32_t objectId);
  void OnCancelAuto();
  void OnMoveTo(float x, float y, uint8_t serial, float reportedX, float reportedY);
  void OnPlayPose(uint16_t poseId, bool hold, uint8_t serial);
  void OnSit(uint8_t serial);
  void OnClearAction(uint8_t serial);
  void OnAutoWalk(int32_t startNodeId, float x, float y) { AutoMove(startNodeId, x, y); }
  int32_t OnGmHelp(int32_t mode, const char* text);
  void OnConvertMoney(int32_t amount, int32_t kind);
  void OnAcceptRevive() { Revive(this, 1); }
  void OnPetCommand(int32_t command, int32_t targetId);
  void OnPetState(int32_t state);
  void OnPetUseSkill(int32_t skillId, int32_t targetId);
  void OnShadowDieResponse(bool accepted, int32_t kind);
  void OnPetSkillAutoChanged(int32_t skillId);
  void OnDamageStat(int32_t command, int32_t channel, int32_t table);

  // ---- fields ----
  int64_t m_dbid;
  int32_t m_actorId;
  ev_base::SmartPtr<SAccount> m_account;
  int32_t m_privLevel;
  const SPrivCfg* m_pPrivRow;
  uint32_t m_gmMoveEnd;
  uint32_t m_gmSpeakEnd;
  bool m_bGmShow;
  uint8_t m_titleIndex;  // 4 bits
  bool m_bLocked;
  uint32_t m_lockedTime;
  bool m_bAutoPlay;
  int16_t m_robotNum;
  CItemBank* m_pBank;
  int32_t m_petId;
  int32_t m_pet2Id;
  std::string m_guildMemberTitle;
  uint8_t m_guildMemberRank;
  uint32_t m_guildContrib;
  uint32_t m_guildBonus;
  int64_t m_dungeonTeam;
  int32_t m_dscorePvp, m_dscorePve;
  std::map<int32_t, int32_t> m_dailyCounters;
  int32_t m_dailyDay;
  bool m_bMurderer;
  int16_t m_murder;
  int32_t m_murderDay;
  int32_t m_reviveValue;
  EvVector3 m_revivePoint;
  uint32_t m_healthy;
  uint32_t m_break;
  // The server's chat bookkeeping: world-channel lines spoken, and when the
  // guild channel was last spoken on (calendar seconds).
  int32_t m_worldChatCount = 0;
  uint32_t m_lastFactionChatTime = 0;
  uint32_t m_enterWorldTime;
  std::set<std::string> m_hostileNames;
  int32_t m_relationOverride;
  std::string m_msg;
  // The online-time prize as the server last told it: two prize values and a time.
  int32_t m_prizeValue1 = 0;
  int32_t m_prizeValue2 = 0;
  uint32_t m_prizeTime = 0;
  int32_t m_interactTarget;
  std::list<SEscortEntry> m_escorts;
  // The YiNian tasks the user holds (only their number is read) and the NPC
  // they are bound to.
  std::vector<int32_t> m_yiNianTasks;
  int32_t m_yiNianBindNpc = 0;
  int32_t m_honor;
  char m_securityPassword[USER_SECURITY_PASSWORD];
  bool m_bDeleted;
  bool m_bRenamed;
  int32_t m_deleteTime;
  int32_t m_lastLevelUpTime;
  uint32_t m_onlineBase;
  int32_t m_lastUpdateTime;
  CGameUser* m_pLinkPrev;
  CGameUser* m_pLinkNext;
  std::string m_area;
  uint16_t m_areaSett;
  uint8_t m_shortcut[USER_SHORTCUT_BYTES];
  int32_t m_sideFlag;
  int32_t m_sideId;
  bool m_bGuildLeader;
  bool m_bLastInWar;
  bool m_bWarReborn;
  uint8_t m_talVer;
  int32_t m_teacherPoint;
  int32_t m_schoolForbidTime;
  uint16_t m_smallPetFood;
  uint16_t m_combatPetFood;
  std::vector<uint32_t> m_yearlyTasks;
  uint32_t m_yearlyValue1;
  uint16_t m_yearlyValue2;
  uint16_t m_illItem;
  uint8_t m_illTNum;
  int32_t m_illTNumT;
  uint32_t m_awardValue1, m_awardValue2;
  uint32_t m_awardTime;
  std::map<int32_t, int32_t> m_awards;
  uint32_t m_lastHonorDeath;
  // Death reasons and further record values.
  bool m_bDiePk, m_bDieMur, m_bDieDungeon;
  uint16_t m_timg;
  uint16_t m_uTalent;
  int32_t m_ectypeRunnerValue;
  int32_t m_airRider;
};
