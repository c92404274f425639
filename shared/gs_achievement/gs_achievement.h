// Achievements ("achieve" in [game system]): three tables read once at start
// into process-wide maps (achievements, their requirements and their
// rewards), a player's progress (CUserAchieve, kept in the player's
// per-system data slot), reward stages opened at a progress threshold,
// guarded by a condition and paid by party, and the network form of a
// player's state that "EV_S2C_ACHIEVE_UPDATE" carries. The shared class is
// abstract; the client and the server make their own subclasses.
//
// Progress is a float where 1.0 stands for 100 hundredths; the effective
// progress of an entry adds the own progress of its direct dependencies.
//
// Failure rule: a table that does not load, a bad party code and a payout
// expression that does not compile fail Init with a line; a stage condition
// that does not compile is kept empty (the stage is never paid); a stage
// without its condition part is skipped with a line. A packet that is short,
// names a reward the tables lack, or carries a count its remaining bytes
// cannot hold is refused (the read answers false, the parts before stay).
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/core/ev_event.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
namespace ev_expr {
class EvExprInst;
}
}  // namespace ev_base
class CGameCreature;
struct SCreateItem;
class CUserAchieve;

struct SAchieveRequire {
  int32_t id = 0;
  int32_t type = 0;  // 1: tarid names an NPC
  std::string desc;
  int32_t tarid = 0;
  int32_t count = 0;  // the player's count in a player's copy
  int32_t req = 0;
};

struct SAchieveRewardStage {
  int32_t threshold = 0;  // hundredths; the stage's key
  uint8_t done = 0;
  int32_t time = 0;
  ev_base::ev_expr::EvExprInst* condition = nullptr;  // kept by the tables
  // {party code (0..5, 6 every party), payout}
  std::vector<std::pair<int32_t, ev_base::ev_expr::EvExprInst*>> partyRewards;
};

struct SAchieveReward {
  int32_t id = 0;
  std::vector<SAchieveRewardStage> stages;
  SAchieveRewardStage* FindStage(int32_t threshold);
};

struct SAchieveInfo {
  int32_t id = 0;
  int32_t type = 0;
  int32_t faction = 0;
  int32_t party = 0;
  int32_t activeLev = 0;
  std::string name;
  std::string desc;
  std::string mainflag;
  std::string background;
  std::map<int32_t, SAchieveRequire> requirements;
  std::map<int32_t, SAchieveReward> rewards;
  std::vector<int32_t> depends;
  std::vector<int32_t> reqItems;
  float maxprog = 0;
};

const SAchieveInfo* GetAchieveInfo(int32_t id);
// Every achievement of the tables, by id.
const std::map<int32_t, SAchieveInfo>& GetAchieveInfos();
const SAchieveRequire* GetAchieveRequire(int32_t id);
const SAchieveReward* GetAchieveReward(int32_t id);
// The party code of a reward text ("xl" 0 ... "szr" 5), -1 for any other.
int32_t AchievePartyCode(const std::string& code);

// One player's state of one achievement.
struct SUserAchieve {
  int32_t id = 0;
  std::map<int32_t, SAchieveRequire> requirements;
  std::map<int32_t, SAchieveReward> rewards;
  float progress = 0;
  int32_t time = 0;
  const SAchieveInfo* info = nullptr;
  uint8_t changed = 0;
  std::string message;

  static SUserAchieve FromInfo(int32_t id, float progress, const SAchieveInfo* info);
  float GetProgress(const CUserAchieve* container) const;
  bool CanGetReward(CGameCreature* creature, int32_t rewardId, int32_t threshold, bool checkCondition) const;
  bool GetReward(CGameCreature* creature, int32_t rewardId, int32_t threshold);
  bool Write(ev_base::EvMemPacket& packet) const;
  bool Read(ev_base::EvMemPacket& packet, int32_t mode);
  std::string& BuildReadme(std::string& text) const;
  std::string& BuildDependIcons(std::string& text, const CUserAchieve* container, int32_t type) const;

  // The album's names for the reward check and the icon lines.
  bool CanTakeReward(CGameCreature* creature, int32_t rewardId, int32_t threshold, bool checkCondition) const {
    return CanGetReward(creature, rewardId, threshold, checkCondition);
  }
  std::string& BuildIconMarkup(std::string& text, const CUserAchieve* record, int32_t type) const {
    return BuildDependIcons(text, record, type);
  }
};

// All of a player's achievements, by id.
class CUserAchieve {
 public:
  enum { UPDATE_MODE = 2 };

  bool Add(int32_t id, float increment);
  bool CanAdd(int32_t id, float increment) const;
  SUserAchieve* Find(int32_t id);
  const SUserAchieve* Find(int32_t id) const;
  SUserAchieve& FindOrAdd(int32_t id);
  bool WriteUpdate(ev_base::EvMemPacket& packet, bool all);
  bool ReadUpdate(ev_base::EvMemPacket& packet) { return ReadAll(packet, UPDATE_MODE); }
  bool WriteAll(ev_base::EvMemPacket& packet) const;
  bool ReadAll(ev_base::EvMemPacket& packet, int32_t mode);
  const std::map<int32_t, SUserAchieve>& GetEntries() const { return m_entries; }

 private:
  std::map<int32_t, SUserAchieve> m_entries;
};

// The album's names for the same records: a definition, a player's state of
// one achievement, and the player's whole record.
using SAchieveDef = SAchieveInfo;
using SAchieveState = SUserAchieve;
using SAchieveRecord = CUserAchieve;

// An item preview of a payout expression: the fourth quoted part of its
// "<Item" text read as an item creation string.
bool ParseRewardItem(SCreateItem* ci, ev_base::ev_expr::EvExprInst* expression);

class CGsAchieve : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsAchieve)

 public:
  ~CGsAchieve() override;
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override {}
  // The album's name for the payout preview.
  static bool MakeRewardItem(SCreateItem* ci, ev_base::ev_expr::EvExprInst* expression) {
    return ParseRewardItem(ci, expression);
  }
  // After a successful change of a creature's progress.
  virtual void OnAchieveChanged(CGameCreature* creature) { (void)creature; }

  bool AddAchievement(CGameCreature* creature, int32_t id, float percent);
  bool CanAddAchievement(CGameCreature* creature, int32_t id, float percent);
  // The creature's container in its per-system data slot, or null.
  CUserAchieve* GetContainer(CGameCreature* creature) const;
};

// The "achieve" system, found once by name; null when it is not listed.
CGsAchieve* GetGsAchieve();
void ResetGsAchieveCache();

extern EvEvent g_evS2CAchieveUpdate;  // "EV_S2C_ACHIEVE_UPDATE" m
extern EvEvent g_evC2SGetReward;      // "EV_C2S_GETREWARD" iii
int GetAchieveNetEventCount();
