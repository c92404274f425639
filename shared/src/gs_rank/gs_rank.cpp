#include "shared/gs_rank/gs_rank.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/misc/bin_blob.h"
#include "base/data/ev_dict_number.h"
#include "base/data/ev_ini.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/config_script.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGSRank, CGameSystemImp, 0, nullptr)

namespace {

const char kRankIni[] = "config/rank.ini";
const char kSection[] = "rank";

CGSRank* g_pRank = nullptr;

CGsItem* ItemSystem() {
  return FindGameSystemAs<CGsItem>("item");
}

void CopyName(char (&to)[32], const char* from) {
  std::strncpy(to, from ? from : "", sizeof(to) - 1);
  to[sizeof(to) - 1] = 0;
}

// The packet the stored records pass their data dictionary through: the
// system's own size, made once.
ev_base::EvMemPacket& RecordPacket() {
  static ev_base::EvMemPacket packet(64000, 2040);
  return packet;
}

int32_t DictInt(const ev_base::EvDictValue& v) {
  switch (v.m_iType) {
    case ev_base::EVDICT_BOOL:
      return v.m_data.b;
    case ev_base::EVDICT_INT:
      return v.m_data.i;
    case ev_base::EVDICT_INT64:
      return static_cast<int32_t>(v.m_data.i64);
    case ev_base::EVDICT_FLOAT:
      return ev_base::EvDictFloatToInt(v.m_data.f);
    default:
      return 0;
  }
}

int64_t DictInt64(const ev_base::EvDictValue& v) {
  switch (v.m_iType) {
    case ev_base::EVDICT_BOOL:
      return v.m_data.b;
    case ev_base::EVDICT_INT:
      return v.m_data.i;
    case ev_base::EVDICT_INT64:
      return v.m_data.i64;
    case ev_base::EVDICT_FLOAT:
      return ev_base::EvDictFloatToInt64(v.m_data.f);
    default:
      return 0;
  }
}

}  // namespace

ev_base::EvLog* GetRankLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (!root) return nullptr;
  const bool made = !root->HasChild("gs_rank");
  ev_base::EvLog* log = root->GetChild("gs_rank").Get();
  if (made && log) {
    log->SetToParent(false);
    log->Info("\n\n>>>>>  GS Rank (Build %s %s)  <<<<<\n", __DATE__, __TIME__);
  }
  return log;
}

void RankLogProcessError(const char* expression, int line, const char* place) {
  if (ev_base::EvLog* log = GetRankLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s.\n", expression, line, place);
}

// ---- the system ----

CGSRank::CGSRank()
    : m_nPageVersion(0),
      m_nRaceRankVersion(0),
      m_nUnused(0),
      m_nRankPriority(0),
      m_nMaxLevRank(3000),
      m_nMaxTPointRank(100),
      m_nMaxLastOnlineTimeInterval(120),
      m_nMaxMainTrumpRank(100),
      m_nMaxDefendEquipRank(100),
      m_nMaxGuildRank(100),
      m_nMaxDungeonTeamRank(100),
      m_nMaxGodLevRank(3000),
      m_nRewardDayOfWeek(0),
      m_nRewardHourOfDay(0),
      m_nRewardToFirst(0),
      m_nRewardToSecond(0),
      m_nRewardToThird(0),
      m_nRewardToFourthToTenth(0),
      m_nMinRewardScore(2000) {
  for (int32_t& t : m_partyThreshold) t = 1000;
  g_pRank = this;
}

CGSRank::~CGSRank() {
  if (g_pRank == this) g_pRank = nullptr;
}

bool CGSRank::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!GetRankLog()) return false;
  ev_base::EvIni doc;
  // The language directory's file when it has one, else the common one.
  bool nRetCode = doc.LoadFile(ConfigScriptPath(kRankIni).c_str());
  if (!nRetCode) {
    RankLogProcessError("nRetCode && \"Can not find the rank.ini.\\r\\n\"", __LINE__, "CGSRank::Init");
    return false;
  }
  auto get = [&doc](const char* key, int32_t& field) {
    int value = field;
    if (doc.GetInt(kSection, key, value)) field = value;
  };
  get("maxlevrank", m_nMaxLevRank);
  m_nMaxLevRank = std::min(m_nMaxLevRank, 100);
  get("maxlastonlinetimeinterval", m_nMaxLastOnlineTimeInterval);
  m_nMaxLastOnlineTimeInterval = std::max(m_nMaxLastOnlineTimeInterval, 120);
  int32_t* capped[] = {&m_nMaxMainTrumpRank, &m_nMaxDefendEquipRank, &m_nMaxGuildRank,
                       &m_nMaxDungeonTeamRank, &m_nMaxGodLevRank, &m_nMaxTPointRank};
  const char* cappedKeys[] = {"maxmaintrumprank", "maxdefendequiprank", "maxguildrank",
                              "maxdungeonteamrank", "maxgodlevrank", "maxtpointrank"};
  for (size_t i = 0; i < sizeof(capped) / sizeof(capped[0]); ++i) {
    get(cappedKeys[i], *capped[i]);
    *capped[i] = std::min(*capped[i], 100);
  }
  get("rankPriority", m_nRankPriority);
  m_nPageVersion = 0;
  get("rewarddayofweek", m_nRewardDayOfWeek);
  get("rewardhourofday", m_nRewardHourOfDay);
  get("rewardtofirst", m_nRewardToFirst);
  get("rewardtosecond", m_nRewardToSecond);
  get("rewardtothird", m_nRewardToThird);
  get("rewardtofourthtotenth", m_nRewardToFourthToTenth);
  get("minrewardscore", m_nMinRewardScore);
  return true;
}

void CGSRank::UpdateLevelRank(CGameCreature* creature, int32_t sortType) {
  if (!creature) return;
  auto found = m_pagesBySort.find(sortType);
  if (found == m_pagesBySort.end()) {
    found = m_pagesBySort.emplace(sortType, SRankLevPage()).first;
    found->second.sortType = static_cast<int8_t>(sortType);
  }
  SRankLevPage& page = found->second;
  const SCreData& data = creature->GetData();
  CGameUser* user = creature->IsUser() ? static_cast<CGameUser*>(creature) : nullptr;
  SRankLevLine line;
  line.name = data.m_name;
  if (sortType != RANK_SORT_TEACHER_POINT) {
    line.value1 = data.m_level;
    line.sortKey = (static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(data.m_level))) << 32) |
                   static_cast<uint32_t>(data.m_exp);
  } else {
    line.value1 = user ? user->m_teacherPoint : 0;
    line.sortKey = static_cast<uint64_t>(static_cast<int64_t>(line.value1));
  }
  line.party = data.m_party;
  line.faction = data.m_faction;
  line.score = user && user->m_account ? user->m_account->scoreOnlyShow : 0;
  line.roleId = user ? user->m_dbid : 0;
  bool needSort = false;
  UpdateRankPage(&page, line, &needSort);
  ++page.version;
  if (!needSort) return;
  page.lines.sort([](const SRankLevLine& a, const SRankLevLine& b) { return a.sortKey > b.sortKey; });
  if (page.lines.size() > RANK_PAGE_LINES) page.lines.pop_back();
  page.count = static_cast<int32_t>(page.lines.size());
  const int party = data.m_party;
  if (party >= 0 && party < RANK_PARTIES && !page.lines.empty()) m_partyThreshold[party] = page.lines.back().value1;
}

void CGSRank::CheckSortType(int32_t sortType) {
  if (m_pagesBySort.count(sortType)) return;
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (root) root->Error("Fatal Error: Rank Sort Type Cannot Found %d\n", sortType);
}

void UpdateRankPage(SRankLevPage* pPage, const SRankLevLine& line, bool* needSort) {
  EV_ASSERT(pPage != NULL && needSort != NULL);
  *needSort = false;
  if (pPage->lines.size() >= RANK_PAGE_LINES && line.sortKey <= pPage->lines.back().sortKey) return;
  for (auto it = pPage->lines.begin(); it != pPage->lines.end(); ++it) {
    if (it->roleId != line.roleId) continue;
    it->value1 = line.value1;
    it->sortKey = line.sortKey;
    if (it != pPage->lines.begin()) *needSort = line.sortKey > std::prev(it)->sortKey;
    return;
  }
  pPage->lines.push_back(line);
  *needSort = true;
}

CGSRank* GetGsRank() {
  // Looked up on each call: a kept pointer would outlive a manager that goes.
  return FindGameSystemAs<CGSRank>("rank");
}

int32_t GetRankMaxLevRank() { return g_pRank ? g_pRank->GetMaxLevRank() : 0; }
int32_t GetRankMaxGodLevRank() { return g_pRank ? g_pRank->GetMaxGodLevRank() : 0; }

std::string GetRaceRankTitle(int32_t kind) { return kind == 1 || kind == 2 ? LanFind("msg_racerank_1") : ""; }

// ---- the records ----

bool SRankLevLine::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SRankLevLine::Serialize";
  if (!packet) {
    RankLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  if (packet->GetMode() == ev_base::EvMemPacket::MODE_READ) {
    const char* pszUserName = nullptr;
    const bool nRetCode = packet->ReadString(&pszUserName);
    if (!nRetCode) {
      RankLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
    if (!pszUserName) {
      RankLogProcessError("pszUserName", __LINE__, place);
      return false;
    }
    name = pszUserName;
  } else if (!packet->WriteString(name.c_str())) {
    RankLogProcessError("nRetCode", __LINE__, place);
    return false;
  }
  packet->SerializeValue(value1);
  packet->SerializeValue(party);
  packet->SerializeValue(faction);
  packet->SerializeValue(score);
  if (packet->IsError()) {
    RankLogProcessError("!nRetCode", __LINE__, place);
    return false;
  }
  return true;
}

bool SRankLevPage::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SRankLevPage::Serialize";
  if (!packet) {
    RankLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  packet->SerializeValue(pageNo);
  packet->SerializeValue(count);
  packet->SerializeValue(sortType);
  packet->SerializeValue(version);
  count = std::min(count, static_cast<int32_t>(RANK_PAGE_LINES));
  if (packet->GetMode() == ev_base::EvMemPacket::MODE_READ) {
    lines.clear();
    // A count larger than what follows stops at the first line that fails.
    for (int32_t i = 0; i < count; ++i) {
      SRankLevLine line;
      if (!line.Serialize(packet)) {
        RankLogProcessError("nRetCode", __LINE__, place);
        return false;
      }
      lines.push_back(line);
    }
  } else {
    int32_t written = 0;
    for (auto it = lines.begin(); it != lines.end() && written < count; ++it, ++written) {
      if (!it->Serialize(packet)) {
        RankLogProcessError("nRetCode", __LINE__, place);
        return false;
      }
    }
  }
  if (packet->IsError()) {
    RankLogProcessError("!nRetCode", __LINE__, place);
    return false;
  }
  return true;
}

bool SRankEquipLine::Clear() {
  if (pItemIns) CGsItem::DeleteItem(pItemIns);
  pItemIns = nullptr;
  return true;
}

bool SRankEquipLine::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SRankEquipLine::Serialize";
  if (!packet) {
    RankLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  if (packet->GetMode() == ev_base::EvMemPacket::MODE_READ) {
    Clear();
    const char* pszName = nullptr;
    const bool nRetCode = packet->ReadString(&pszName);
    if (!nRetCode) {
      RankLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
    if (!pszName) {
      RankLogProcessError("pszName", __LINE__, place);
      return false;
    }
    CopyName(ownerName, pszName);
    CGsItem* items = ItemSystem();
    pItemIns = items && !packet->IsError() ? items->CreateItemFromPacket(packet, false) : nullptr;
    if (!pItemIns) {
      RankLogProcessError("pItemIns", __LINE__, place);
      return false;
    }
    CItemClass* itemClass = pItemIns->GetItemClass();
    CopyName(itemName, itemClass ? itemClass->m_Name.c_str() : "");
  } else {
    if (!packet->WriteString(ownerName)) {
      RankLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
    if (!pItemIns) {
      RankLogProcessError("pItemIns", __LINE__, place);
      return false;
    }
    if (!pItemIns->Serialize(*packet)) {
      RankLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
  }
  packet->SerializeValue(value1);
  packet->SerializeValue(value2);
  packet->SerializeValue(value3);
  return true;
}

bool SRankEquipPage::Clear() {
  for (int32_t i = 0; i < count && i < RANK_PAGE_LINES; ++i) lines[i].Clear();
  count = 0;
  return true;
}

bool SRankEquipPage::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SRankEquipPage::Serialize";
  if (!packet) {
    RankLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  packet->SerializeValue(pageNo);
  packet->SerializeValue(count);
  count = std::max(0, std::min(count, static_cast<int32_t>(RANK_PAGE_LINES)));
  for (int32_t i = 0; i < count; ++i) {
    if (!lines[i].Serialize(packet)) {
      RankLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
  }
  return true;
}

bool SRankEquipGroup::Clear() {
  for (int32_t i = 0; i < count && i < RANK_GROUP_PAGES; ++i) pages[i].Clear();
  count = 0;
  return true;
}

int32_t SRankEquipGroup::GetLastPageNo() const {
  return count >= 1 && count <= RANK_GROUP_PAGES ? pages[count - 1].pageNo : 0;
}

bool SRankEquipGroup::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SRankEquipGroup::Serialize";
  if (!packet) {
    RankLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  packet->SerializeValue(count);
  count = std::max(0, std::min(count, static_cast<int32_t>(RANK_GROUP_PAGES)));
  for (int32_t i = 0; i < count; ++i) {
    if (!pages[i].Serialize(packet)) {
      RankLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
  }
  packet->SerializeValue(trailing);
  return true;
}

bool SRankRecord::Serialize(ev_base::EvMemPacket* packet) {
  if (!packet) {
    RankLogProcessError("pPacket", __LINE__, "SRankRecord::Serialize");
    return false;
  }
  packet->SerializeValue(score);
  ev_base::EvMemPacket::SerializeStdString(*packet, name);
  ev_base::EvDict::SerializePacket(*packet, data);
  return !packet->IsError();
}

bool SRankRecord::SaveToDict(ev_base::EvDict& dict) {
  ev_base::EvMemPacket& p = RecordPacket();
  p.BeginWrite();
  if (!ev_base::EvDict::SerializePacket(p, data) || p.IsError()) return false;
  SBinBlob saved;
  if (!saved.AssignFromPacket(p)) return false;
  ev_base::EvDictValue* v = dict.GetOrAdd("type");
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = type;
  v = dict.GetOrAdd("user");
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = user;
  v = dict.GetOrAdd("score");
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = score;
  dict.GetOrAdd("name")->AllocString(name.c_str());
  SetObjectValue(dict, "data", saved);
  return true;
}

bool SRankRecord::LoadFromDict(const ev_base::EvDict& dict) {
  type = DictInt(dict.Get("type"));
  user = DictInt64(dict.Get("user"));
  score = DictInt(dict.Get("score"));
  name = dict.GetString("name", "");
  ev_base::EvMemPacket& p = RecordPacket();
  if (StoredBlob(dict, "data", p) != STORED_BLOB_LOADED) return false;
  data.Clear();
  return ev_base::EvDict::SerializePacket(p, data) && !p.IsError();
}
