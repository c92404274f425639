// The ranking system's shared half: the settings of "config/rank.ini", the
// ranking records with their network and stored forms, the level-ranking
// update the server runs, and the client's caches of the level and
// teacher-point pages and the race rankings. The class is abstract: the
// registry knows it by name but refuses to make it; the client lists its own
// subclass. Its lines go to the log category "gs_rank".
//
// Failure rule: a rank.ini missing from both directories makes Init answer
// false, which stops the start-up. A serialiser answers false on the first
// field that fails, with one "gs_rank" line; a level page keeps the lines it
// read before the fault, an equipment line that fails holds no item.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/data/ev_dict.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
class EvLog;
}  // namespace ev_base
class CItemInstance;
class CGameCreature;

// Lines of one ranking page, pages of an equipment group, and the level
// pages the client keeps (six parties and all parties).
enum {
  RANK_PAGE_LINES = 100,
  RANK_GROUP_PAGES = 10,
  RANK_CACHED_PAGES = 7,
  RANK_PARTIES = 8,
  RANK_SORT_TEACHER_POINT = 7,
  RANK_SORT_ALL_PARTIES = 6,
  RANK_LIST_LEVEL = 0,
  RANK_LIST_TEACHER_POINT = 3,
};

struct SRankLevLine {
  bool Serialize(ev_base::EvMemPacket* packet);
  std::string name;
  int32_t value1 = 0;  // level, or teacher points on a sort-type-7 page
  int32_t party = 0;
  int32_t faction = 0;
  int32_t score = 0;  // the shown score
  int64_t roleId = 0;    // identity of the line; not sent
  uint64_t sortKey = 0;  // not sent
};

struct SRankLevPage {
  bool Serialize(ev_base::EvMemPacket* packet);
  int32_t pageNo = 0;
  int32_t count = 0;
  int8_t sortType = RANK_SORT_ALL_PARTIES;
  int32_t version = 0;
  std::list<SRankLevLine> lines;  // best first
};

struct SRankEquipLine {
  SRankEquipLine() = default;
  ~SRankEquipLine() { Clear(); }
  SRankEquipLine(const SRankEquipLine&) = delete;
  SRankEquipLine& operator=(const SRankEquipLine&) = delete;
  bool Clear();
  bool Serialize(ev_base::EvMemPacket* packet);
  char itemName[32] = {};
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint64_t value3 = 0;
  char ownerName[32] = {};
  CItemInstance* pItemIns = nullptr;  // owned by the line
};

struct SRankEquipPage {
  bool Clear();
  bool Serialize(ev_base::EvMemPacket* packet);
  int32_t pageNo = 0;
  int32_t count = 0;
  SRankEquipLine lines[RANK_PAGE_LINES];
};

struct SRankEquipGroup {
  bool Clear();
  bool Serialize(ev_base::EvMemPacket* packet);
  int32_t GetFirstPageNo() const { return pages[0].pageNo; }
  int32_t GetLastPageNo() const;
  int32_t count = 0;
  SRankEquipPage pages[RANK_GROUP_PAGES];
  int32_t trailing = 0;
};

struct SRankRecord {
  bool Serialize(ev_base::EvMemPacket* packet);
  bool SaveToDict(ev_base::EvDict& dict);
  bool LoadFromDict(const ev_base::EvDict& dict);
  int32_t type = 0;
  int64_t user = 0;
  int32_t score = 0;
  std::string name;
  ev_base::EvDict data;
};

class CGSRank : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGSRank)

 public:
  CGSRank();
  ~CGSRank() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }

  int32_t GetMaxLevRank() const { return m_nMaxLevRank; }
  int32_t GetMaxGodLevRank() const { return m_nMaxGodLevRank; }
  // Offers the creature to the server's level ranking of that sort type.
  void UpdateLevelRank(CGameCreature* creature, int32_t sortType);
  // Logs when the server map has no page of that sort type.
  void CheckSortType(int32_t sortType);

  int32_t m_nPageVersion;
  SRankLevPage m_levPages[RANK_CACHED_PAGES];  // list type 0
  std::map<int32_t, SRankLevPage> m_pagesBySort;  // server side
  int32_t m_partyThreshold[RANK_PARTIES];
  SRankLevPage m_tpointPages[RANK_CACHED_PAGES];  // list type 3
  int32_t m_nRaceRankVersion;
  std::unordered_map<int32_t, std::vector<SRankRecord>> m_raceRanks;
  int32_t m_nUnused;
  int32_t m_nRankPriority;
  int32_t m_nMaxLevRank;
  int32_t m_nMaxTPointRank;
  int32_t m_nMaxLastOnlineTimeInterval;
  int32_t m_nMaxMainTrumpRank;
  int32_t m_nMaxDefendEquipRank;
  int32_t m_nMaxGuildRank;
  int32_t m_nMaxDungeonTeamRank;
  int32_t m_nMaxGodLevRank;
  int32_t m_nRewardDayOfWeek;
  int32_t m_nRewardHourOfDay;
  int32_t m_nRewardToFirst;
  int32_t m_nRewardToSecond;
  int32_t m_nRewardToThird;
  int32_t m_nRewardToFourthToTenth;
  int32_t m_nMinRewardScore;
};

// Offers the line to the page; whether a re-sort is needed goes to needSort.
// Asserts that both pointers are given.
void UpdateRankPage(SRankLevPage* pPage, const SRankLevLine& line, bool* needSort);

// The system named "rank" of the current manager, or null.
CGSRank* GetGsRank();
// The sizes of the one ranking system (0 without one).
int32_t GetRankMaxLevRank();
int32_t GetRankMaxGodLevRank();
// The localised "msg_racerank_1" for kinds 1 and 2, else "".
std::string GetRaceRankTitle(int32_t kind);

// The log category "gs_rank", made with its banner on first use; null
// without an engine.
ev_base::EvLog* GetRankLog();
// "LOG_PROCESS_ERROR(expression) at line N in place." on "gs_rank".
void RankLogProcessError(const char* expression, int line, const char* place);
