#include "shared/gs_achievement/gs_achievement.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_expression.h"
#include "base/data/ev_table.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_markup.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsAchieve, CGameSystemImp, 0, nullptr)

namespace {

using ev_base::ev_expr::EvExprInst;

CGsAchieve* s_pAchieve = nullptr;
CGameSystemMgr* s_pAchieveMgr = nullptr;

// Process-wide, filled by Init and never emptied.
std::map<int32_t, SAchieveInfo>& Infos() {
  static std::map<int32_t, SAchieveInfo> s_map;
  return s_map;
}
std::map<int32_t, SAchieveRequire>& Requires() {
  static std::map<int32_t, SAchieveRequire> s_map;
  return s_map;
}
std::map<int32_t, SAchieveReward>& Rewards() {
  static std::map<int32_t, SAchieveReward> s_map;
  return s_map;
}

// Every expression the tables compiled: they live as long as the process,
// whichever table row still names them.
EvExprInst* Keep(EvExprInst* expression) {
  static std::vector<EvExprInst*> s_compiled;
  if (expression) s_compiled.push_back(expression);
  return expression;
}

// The smallest packet forms, for counts the remaining bytes must be able to hold.
enum { ENTRY_MIN_BYTES = 16, REQUIRE_BYTES = 8, REWARD_MIN_BYTES = 8, STAGE_BYTES = 9 };

template <class T>
void Field(ev_base::EvMemPacket& packet, T& value) {
  packet.Serialize(&value, static_cast<int>(sizeof value));
}

std::vector<int32_t> SplitInts(const char* text) {
  std::vector<int> parts;
  EvStrSplitInt(text, ";", parts, true);
  return std::vector<int32_t>(parts.begin(), parts.end());
}

// The expressions one load of the tables compiled, by text: rows that
// share a condition or a payout share its compiled form.
class CCompiledTexts {
 public:
  explicit CCompiledTexts(CGameExpression* host) : m_host(host) {}
  EvExprInst* Compile(const std::string& text) {
    auto it = m_compiled.find(text);
    if (it != m_compiled.end()) return it->second;
    EvExprInst* compiled = Keep(m_host->Compile(text.c_str()));
    // A text that does not compile is tried again, for its error line.
    if (compiled) m_compiled.emplace(text, compiled);
    return compiled;
  }

 private:
  CGameExpression* m_host;
  std::unordered_map<std::string, EvExprInst*> m_compiled;
};

// One reward text: its bracketed stages into the reward; false (with the
// line) for a bad party code or a payout that does not compile.
bool ParseReward(int32_t id, const std::string& text, SAchieveReward* reward, CCompiledTexts* host) {
  size_t pos = 0;
  for (;;) {
    const size_t close = text.find(']', pos);
    if (close == std::string::npos) break;
    const size_t open = text.rfind('[', close);
    const size_t begin = open == std::string::npos || open < pos ? pos : open + 1;
    const std::string stageText = text.substr(begin, close - begin);
    pos = close + 1;
    std::vector<std::string> parts;
    EvStrSplit(stageText.c_str(), ";", parts, true);
    if (parts.size() < 2) {
      // The format always has a threshold and a condition: such a stage
      // could never be paid, so it is not kept.
      if (ev_base::EvLog* log = RootLog())
        log->Warn("[%d] achievement reward stage '%s' without its condition skipped\n", id, stageText.c_str());
      continue;
    }
    SAchieveRewardStage stage;
    stage.threshold = atoi(parts[0].c_str());
    stage.condition = host->Compile(parts[1]);
    for (size_t i = 2; i < parts.size(); ++i) {
      int32_t party = 6;
      std::string expression = parts[i];
      const size_t colon = parts[i].find(':');
      if (colon != std::string::npos) {
        party = AchievePartyCode(parts[i].substr(0, colon));
        expression = parts[i].substr(colon + 1);
        if (party < 0) {
          if (ev_base::EvLog* log = RootLog()) log->Error("[%d] achievement partyReward error\n", id);
          return false;
        }
      }
      EvExprInst* compiled = host->Compile(expression);
      if (!compiled) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("Failed to analyse the expr. reward id:%d, expr:%s\n", id, expression.c_str());
        return false;
      }
      stage.partyRewards.push_back({party, compiled});
    }
    reward->stages.push_back(std::move(stage));
  }
  return true;
}

// The data rows of a table: after the first row reading "ID". -1 when the
// table has no such row or it is the very first row.
int TitleRow(ev_base::EvTable& table) {
  const int row = table.FindRowOf("ID");
  if (row <= 0) return -1;
  // Cells are read by the titles of this row.
  table.m_iTitleRow = row;
  return row;
}

const char* Cell(const ev_base::EvTable& table, int line, const char* title) {
  const char* text = table.GetByTitle(line, title);
  return text ? text : "";
}

}  // namespace

// ---- tables ----------------------------------------------------------------------------------

const std::map<int32_t, SAchieveInfo>& GetAchieveInfos() { return Infos(); }

const SAchieveInfo* GetAchieveInfo(int32_t id) {
  auto it = Infos().find(id);
  return it == Infos().end() ? nullptr : &it->second;
}
const SAchieveRequire* GetAchieveRequire(int32_t id) {
  auto it = Requires().find(id);
  return it == Requires().end() ? nullptr : &it->second;
}
const SAchieveReward* GetAchieveReward(int32_t id) {
  auto it = Rewards().find(id);
  return it == Rewards().end() ? nullptr : &it->second;
}

int32_t AchievePartyCode(const std::string& code) {
  static const char* const kCodes[] = {"xl", "xj", "ty", "mt", "zy", "szr"};
  for (int32_t i = 0; i < 6; ++i)
    if (code == kCodes[i]) return i;
  return -1;
}

SAchieveRewardStage* SAchieveReward::FindStage(int32_t threshold) {
  for (SAchieveRewardStage& stage : stages)
    if (stage.threshold == threshold) return &stage;
  return nullptr;
}

namespace {

// Drops the rows a reload no longer lists; the rows kept stay where they are,
// so pointers to them stay good.
template <class Map>
void KeepOnly(Map& rows, const std::set<int32_t>& ids) {
  for (auto it = rows.begin(); it != rows.end();)
    it = ids.count(it->first) ? std::next(it) : rows.erase(it);
}

}  // namespace

bool CGsAchieve::Init(ev_base::EvIni* ini) {
  (void)ini;
  CCompiledTexts compiled(GetGameExpression());
  // A second load gives the tables of the files as a first load would, not
  // the old rows with the new ones over them.
  std::set<int32_t> rewardIds, requireIds, infoIds;
  auto loaded = [&]() {
    KeepOnly(Rewards(), rewardIds);
    KeepOnly(Requires(), requireIds);
    KeepOnly(Infos(), infoIds);
    return true;
  };
  {
    ev_base::EvTable table(',');
    if (!table.LoadFile(GetLocalizeCommonFile("achieve\\reward.csv").c_str(), &LanFind, "table")) return false;
    const int title = TitleRow(table);
    if (title < 0) return loaded();
    for (int line = title + 1; line < table.GetLineCount(); ++line) {
      SAchieveReward reward;
      reward.id = atoi(Cell(table, line, "ID"));
      const std::string text = Cell(table, line, "reward");
      if (text.empty()) continue;
      if (!ParseReward(reward.id, text, &reward, &compiled)) return false;
      rewardIds.insert(reward.id);
      Rewards()[reward.id] = std::move(reward);
    }
  }
  {
    ev_base::EvTable table(',');
    if (!table.LoadFile("local\\common\\achieve\\require.csv", &LanFind, "table")) return false;
    const int title = TitleRow(table);
    if (title < 0) return loaded();
    for (int line = title + 1; line < table.GetLineCount(); ++line) {
      SAchieveRequire r;
      r.id = atoi(Cell(table, line, "ID"));
      r.type = atoi(Cell(table, line, "type"));
      r.desc = Cell(table, line, "desc");
      r.tarid = atoi(Cell(table, line, "tarid"));
      r.req = atoi(Cell(table, line, "req"));
      requireIds.insert(r.id);
      Requires()[r.id] = std::move(r);
    }
  }
  {
    ev_base::EvTable table(',');
    if (!table.LoadFile("local\\common\\achieve\\achieve.csv", &LanFind, "table")) return false;
    const int title = TitleRow(table);
    if (title < 0) return loaded();
    for (int line = title + 1; line < table.GetLineCount(); ++line) {
      SAchieveInfo info;
      info.id = atoi(Cell(table, line, "ID"));
      if (info.id == 0) continue;
      info.type = atoi(Cell(table, line, "type"));
      info.faction = atoi(Cell(table, line, "faction"));
      info.party = atoi(Cell(table, line, "party"));
      info.activeLev = atoi(Cell(table, line, "activeLev"));
      info.name = Cell(table, line, "name");
      info.mainflag = Cell(table, line, "mainflag");
      info.maxprog = static_cast<float>(atoi(Cell(table, line, "maxprog"))) / 100.0f;
      info.background = Cell(table, line, "background");
      info.desc = Cell(table, line, "desc");
      for (int32_t id : SplitInts(Cell(table, line, "reqs"))) {
        const SAchieveRequire* r = GetAchieveRequire(id);
        if (!r) continue;
        if (r->type == 1) {
          SNpc* npc = GetNpcData(r->tarid);
          if (!npc) continue;
          npc->AchieveMark = true;
          npc->AchieveIds.push_back(info.id);
        }
        info.requirements[id] = *r;
      }
      info.depends = SplitInts(Cell(table, line, "depends"));
      for (int32_t id : SplitInts(Cell(table, line, "rewards")))
        if (const SAchieveReward* reward = GetAchieveReward(id)) info.rewards[id] = *reward;
      info.reqItems = SplitInts(Cell(table, line, "reqItems"));
      infoIds.insert(info.id);
      Infos()[info.id] = std::move(info);
    }
  }
  return loaded();
}

CUserAchieve* CGsAchieve::GetContainer(CGameCreature* creature) const {
  return creature ? static_cast<CUserAchieve*>(creature->GetSystemData(GetSystemId())) : nullptr;
}

bool CGsAchieve::AddAchievement(CGameCreature* creature, int32_t id, float percent) {
  CUserAchieve* container = GetContainer(creature);
  if (!container) return false;
  const bool done = container->Add(id, percent / 100.0f);
  if (done) OnAchieveChanged(creature);
  return done;
}

bool CGsAchieve::CanAddAchievement(CGameCreature* creature, int32_t id, float percent) {
  CUserAchieve* container = GetContainer(creature);
  return container && container->CanAdd(id, percent / 100.0f);
}

CGsAchieve* GetGsAchieve() {
  // Kept for the manager it was found in: another current manager asks anew.
  CGameSystemMgr* mgr = CGameSystemMgr::GetCurrent();
  if (!s_pAchieve || mgr != s_pAchieveMgr) {
    s_pAchieveMgr = mgr;
    s_pAchieve = FindGameSystemAs<CGsAchieve>("achieve");
  }
  return s_pAchieve;
}
void ResetGsAchieveCache() {
  s_pAchieve = nullptr;
  s_pAchieveMgr = nullptr;
}

// The cache never outlives the system it names.
CGsAchieve::~CGsAchieve() {
  if (s_pAchieve == this) s_pAchieve = nullptr;
}

// ---- a player's entries ----------------------------------------------------------------------

SUserAchieve SUserAchieve::FromInfo(int32_t id, float progress, const SAchieveInfo* info) {
  SUserAchieve entry;
  entry.id = id;
  entry.progress = progress;
  entry.info = info;
  if (info) {
    entry.requirements = info->requirements;
    entry.rewards = info->rewards;
  }
  entry.changed = 1;
  return entry;
}

float SUserAchieve::GetProgress(const CUserAchieve* container) const {
  if (!container) return 0;
  float total = progress;
  if (info)
    for (int32_t depend : info->depends)
      if (const SUserAchieve* other = container->Find(depend)) total += other->progress;
  return total;
}

bool SUserAchieve::CanGetReward(CGameCreature* creature, int32_t rewardId, int32_t threshold,
                                bool checkCondition) const {
  auto it = rewards.find(rewardId);
  if (it == rewards.end()) return false;
  CGsAchieve* system = GetGsAchieve();
  const CUserAchieve* container = system ? system->GetContainer(creature) : nullptr;
  if (!container) return false;
  const SAchieveRewardStage* stage = const_cast<SAchieveReward&>(it->second).FindStage(threshold);
  if (!stage || stage->done) return false;
  // The progress comes from the network: NaN reaches no stage, and a value
  // beyond 32 bits is held at their ends before it is truncated.
  const float hundredths = GetProgress(container) * 100.0f + 0.05f;
  if (!(hundredths == hundredths)) return false;
  const int32_t reached = hundredths >= 2147483648.0f    ? INT32_MAX
                          : hundredths <= -2147483648.0f ? INT32_MIN
                                                         : static_cast<int32_t>(hundredths);
  if (reached < threshold) return false;
  if (!checkCondition) return true;
  if (!stage->condition) return false;
  SExprContent content(creature);
  content.self = content.target = creature;
  return GetGameExpression()->GetExprBool(stage->condition, &content, 0);
}

bool SUserAchieve::GetReward(CGameCreature* creature, int32_t rewardId, int32_t threshold) {
  if (!CanGetReward(creature, rewardId, threshold, false)) return false;
  SAchieveRewardStage* stage = rewards[rewardId].FindStage(threshold);
  SExprContent content(creature);
  content.self = content.target = creature;
  if (!stage->condition || !GetGameExpression()->GetExprBool(stage->condition, &content, 0)) {
    message = LanFind("msg_bag_is_not_enough");
    return false;
  }
  std::vector<EvExprInst*> paid;
  const int32_t party = creature->GetData().m_party;
  for (const auto& reward : stage->partyRewards)
    if (reward.first == 6 || reward.first == party) paid.push_back(reward.second);
  if (!paid.empty()) {
    GetGameExpression()->ExecuteList(paid, &content, 0, false);
    stage->time = static_cast<int32_t>(EvNowTime);
    stage->done = 1;
    changed = 1;
  }
  return true;
}

bool SUserAchieve::Write(ev_base::EvMemPacket& packet) const {
  int32_t i = id, t = time;
  float p = progress;
  packet.WriteBytes(&i, 4);
  packet.WriteBytes(&p, 4);
  packet.WriteBytes(&t, 4);
  int32_t n = static_cast<int32_t>(requirements.size());
  packet.WriteBytes(&n, 4);
  for (const auto& r : requirements) {
    packet.WriteBytes(&r.second.id, 4);
    packet.WriteBytes(&r.second.count, 4);
  }
  int32_t m = static_cast<int32_t>(rewards.size());
  packet.WriteBytes(&m, 4);
  for (const auto& r : rewards) {
    packet.WriteBytes(&r.second.id, 4);
    int32_t k = static_cast<int32_t>(r.second.stages.size());
    packet.WriteBytes(&k, 4);
    for (const SAchieveRewardStage& s : r.second.stages) {
      packet.WriteBytes(&s.threshold, 4);
      packet.WriteBytes(&s.done, 1);
      packet.WriteBytes(&s.time, 4);
    }
  }
  return !packet.IsError();
}

bool SUserAchieve::Read(ev_base::EvMemPacket& packet, int32_t mode) {
  if (!packet.ReadBytes(&id, 4) || !packet.ReadBytes(&progress, 4)) return false;
  if (mode == CUserAchieve::UPDATE_MODE && !packet.ReadBytes(&time, 4)) return false;
  info = GetAchieveInfo(id);
  uint32_t n = 0;
  if (!ReadCount(packet, REQUIRE_BYTES, &n)) return false;
  std::map<int32_t, SAchieveRequire> received;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t rid = 0, count = 0;
    if (!packet.ReadBytes(&rid, 4) || !packet.ReadBytes(&count, 4)) return false;
    SAchieveRequire r;
    if (const SAchieveRequire* table = GetAchieveRequire(rid)) r = *table;
    r.id = rid;
    r.count = count;
    received[rid] = r;
  }
  requirements.clear();
  if (info)
    for (const auto& r : info->requirements) {
      auto got = received.find(r.first);
      requirements[r.first] = got != received.end() ? got->second : r.second;
    }
  uint32_t m = 0;
  if (!ReadCount(packet, REWARD_MIN_BYTES, &m)) return false;
  std::map<int32_t, SAchieveReward> receivedRewards;
  for (uint32_t i = 0; i < m; ++i) {
    int32_t rid = 0;
    uint32_t k = 0;
    if (!packet.ReadBytes(&rid, 4)) return false;
    const SAchieveReward* table = GetAchieveReward(rid);
    // An update names only rewards of the shared tables; the stages of an
    // unknown one cannot be skipped safely.
    if (!table) return false;
    SAchieveReward reward = *table;
    if (!ReadCount(packet, STAGE_BYTES, &k)) return false;
    for (uint32_t s = 0; s < k; ++s) {
      int32_t threshold = 0, when = 0;
      uint8_t done = 0;
      if (!packet.ReadBytes(&threshold, 4) || !packet.ReadBytes(&done, 1) || !packet.ReadBytes(&when, 4))
        return false;
      if (SAchieveRewardStage* stage = reward.FindStage(threshold)) {
        stage->done = done;
        stage->time = when;
      }
    }
    receivedRewards[rid] = reward;
  }
  rewards.clear();
  if (info)
    for (const auto& r : info->rewards) {
      auto got = receivedRewards.find(r.first);
      rewards[r.first] = got != receivedRewards.end() ? got->second : r.second;
    }
  return !packet.IsError();
}

std::string& SUserAchieve::BuildReadme(std::string& text) const {
  if (!info) return text;
  RichText_Begin(text);
  GameMarkupToRichLine(text, LanFind("msg_ach_readme"), 0xff8276f4u, LanFind("font_title"), 17, 0, 0, nullptr);
  GameMarkupToRichLine(text, info->desc.c_str(), 0xffffff00u, nullptr, 0, 0, 0, nullptr);
  RichText_End(text);
  return text;
}

std::string& SUserAchieve::BuildDependIcons(std::string& text, const CUserAchieve* container, int32_t type) const {
  if (!container) return text;
  RichText_Begin(text);
  int icons = 0;
  if (info)
    for (int32_t depend : info->depends) {
      const SUserAchieve* other = container->Find(depend);
      if (!other || !other->info || other->info->mainflag.empty() || other->info->type != type) continue;
      if (icons % 2 == 0) text += "<Line><Items>";
      char buffer[1024];
      snprintf(buffer, sizeof buffer,
               "<Item type=\"IMAGE\" strParam=\"%d\" width=\"40\" heigth=\"40\"><Image File=\"%s\"/></Item>", depend,
               other->info->mainflag.c_str());
      text += buffer;
      if (icons % 2 == 1) text += "</Items></Line>";
      ++icons;
    }
  if (icons % 2 == 1) text += "</Items></Line>";
  RichText_End(text);
  return text;
}

bool CUserAchieve::Add(int32_t id, float increment) {
  if (increment > 1.0f) return false;
  SUserAchieve* entry = Find(id);
  if (!entry) {
    const SAchieveInfo* info = GetAchieveInfo(id);
    if (!info) return true;
    SUserAchieve made = SUserAchieve::FromInfo(id, increment, info);
    if (increment > info->maxprog) made.progress = info->maxprog;
    m_entries[id] = made;
    return true;
  }
  const float maxprog = entry->info ? entry->info->maxprog : 1.0f;
  if (entry->GetProgress(this) >= maxprog) return false;
  entry->changed = 1;
  entry->progress += increment;
  if (entry->GetProgress(this) * 100.0f + 0.05f >= 100.0f) {
    entry->progress = 1.0f;
    entry->time = static_cast<int32_t>(EvNowTime);
  }
  if (entry->GetProgress(this) > maxprog) entry->progress = maxprog;
  return true;
}

bool CUserAchieve::CanAdd(int32_t id, float increment) const {
  if (increment > 1.0f) return false;
  const SUserAchieve* entry = Find(id);
  if (!entry) return true;
  const float maxprog = entry->info ? entry->info->maxprog : 1.0f;
  return entry->GetProgress(this) < maxprog;
}

SUserAchieve* CUserAchieve::Find(int32_t id) {
  auto it = m_entries.find(id);
  return it == m_entries.end() ? nullptr : &it->second;
}
const SUserAchieve* CUserAchieve::Find(int32_t id) const {
  auto it = m_entries.find(id);
  return it == m_entries.end() ? nullptr : &it->second;
}

SUserAchieve& CUserAchieve::FindOrAdd(int32_t id) {
  SUserAchieve& entry = m_entries[id];
  entry.id = id;
  return entry;
}

bool CUserAchieve::WriteUpdate(ev_base::EvMemPacket& packet, bool all) {
  int32_t count = 0;
  for (const auto& e : m_entries) count += all || e.second.changed ? 1 : 0;
  packet.WriteBytes(&count, 4);
  for (auto& e : m_entries) {
    if (!all && !e.second.changed) continue;
    e.second.Write(packet);
    e.second.changed = 0;
  }
  return !packet.IsError();
}

bool CUserAchieve::WriteAll(ev_base::EvMemPacket& packet) const {
  int32_t count = static_cast<int32_t>(m_entries.size());
  packet.WriteBytes(&count, 4);
  for (const auto& e : m_entries) e.second.Write(packet);
  return !packet.IsError();
}

bool CUserAchieve::ReadAll(ev_base::EvMemPacket& packet, int32_t mode) {
  uint32_t count = 0;
  if (!ReadCount(packet, ENTRY_MIN_BYTES, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    SUserAchieve entry;
    if (!entry.Read(packet, mode)) return false;
    FindOrAdd(entry.id) = entry;
  }
  return !packet.IsError();
}

// ---- item preview ----------------------------------------------------------------------------

bool ParseRewardItem(SCreateItem* ci, ev_base::ev_expr::EvExprInst* expression) {
  if (!ci) {
    if (ev_base::EvLog* log = RootLog()) log->Error("ParseRewardItem: assertion failed: ci\n");
    return false;
  }
  if (!expression) return false;
  char buffer[2048] = {0};
  if (!expression->EvalString(buffer, sizeof buffer) || !std::strstr(buffer, "<Item")) return false;
  std::vector<std::string> parts;
  EvStrSplit(buffer, "\"", parts, true);
  return parts.size() > 4 && ci->LoadFromString(parts[3].c_str());
}
