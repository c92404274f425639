// Team and damage statistics of a player and their chat reports.
#include <algorithm>
#include <cstdio>

#include "cre_internal.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"

namespace {

constexpr float kStatRange = 2000.0f;

// The team members that record, within range, each get v and w added to
// the entry of this user in the table.
void Collect(CGameUser* user, int table, int32_t v, int32_t w) {
  CTeamBase* team = nullptr;
  GetCreatureTeam(user, &team);
  std::vector<CTeamMbr*> members;
  CollectTeamMembers(team, members);
  for (CTeamMbr* record : members) {
    CGameCreature* creature = record->FindCreature();
    CGameUser* member = creature && creature->IsUser() ? static_cast<CGameUser*>(creature) : nullptr;
    if (!member || !member->IsInWorld() || !member->m_bStatRecording) continue;
    if (member->GetDistance2D(user->m_position.x, user->m_position.y) > kStatRange) continue;
    std::vector<STeamStatEntry>& entries = member->GetTeamStat(table);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [user](const STeamStatEntry& e) { return e.dbid == static_cast<uint64_t>(user->m_dbid); });
    if (it != entries.end()) {
      it->total = cre_internal::Saturate32(static_cast<int64_t>(it->total) + v);
      it->second = cre_internal::Saturate32(static_cast<int64_t>(it->second) + w);
    } else {
      STeamStatEntry e;
      e.dbid = static_cast<uint64_t>(user->m_dbid);
      e.name = user->GetData().m_name;
      e.total = v;
      e.second = w;
      entries.push_back(e);
    }
    member->m_teamStatChanged[table] = 1;
  }
}

void AppendAmount(std::string& text, int32_t total) {
  char buffer[64];
  if (total < 1000)
    snprintf(buffer, sizeof buffer, "%5d   ", total);
  else
    snprintf(buffer, sizeof buffer, "%.2fk   ", total / 1000.0);
  text += buffer;
}

void AppendShare(std::string& text, int32_t total, int64_t sum) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%.2f%%", total * 100.0 / static_cast<double>(sum));
  text += buffer;
}

void Post(CGameUser* user, const std::string& text, int32_t channel) {
  // The chat system says it on the channel as this user's words.
  GetGameSystemChat()->PostAs(user, text, channel);
}

}  // namespace

void CGameUser::StatDamageDealt(CGameCreature* target, int32_t amount, int32_t kind) {
  (void)target, (void)kind;
  Collect(this, STAT_DAMAGE_DEALT, amount, 0);
}

void CGameUser::StatHealDealt(CGameCreature* target, int32_t amount, int32_t asked) {
  (void)target;
  Collect(this, STAT_HEAL_DEALT, asked, amount);
}

void CGameUser::StatDamageTaken(int32_t amount) { Collect(this, STAT_DAMAGE_TAKEN, amount, 0); }

void CGameUser::StatHealTaken(int32_t amount, int32_t asked) {
  Collect(this, STAT_HEAL_TAKEN, asked, amount);
}

void CGameUser::BuildSkillDamageText(std::string& text) {
  struct Line {
    const char* name;
    int32_t uses;
    int32_t damage;
  };
  std::vector<Line> lines;
  int64_t sum = 0;
  if (m_pSkills) {
    for (const auto& entry : m_pSkills->GetSkills()) {
      const SSkillUseStats& stats = entry.second->m_stats;
      const CSkillClass* def = entry.second->GetClass();
      if (!def || (def->SkillType != 1 && def->SkillType != 2) || stats.useCount <= 0) continue;
      lines.push_back({def->Name.c_str(), stats.useCount, stats.damageTotal});
      sum += stats.damageTotal;
    }
  }
  if (sum == 0) sum = 1;
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.damage > b.damage; });
  text += "#r";
  for (const Line& l : lines) {
    char buffer[256];
    snprintf(buffer, sizeof buffer, "%-8s ", l.name);
    text += buffer;
    snprintf(buffer, sizeof buffer, "%4d   ", l.uses);
    text += buffer;
    AppendAmount(text, l.damage);
    AppendShare(text, l.damage, sum);
    text += "#r";
  }
}

void CGameUser::BuildTeamStatText(std::string& text, int table) {
  if (table < 0 || table >= STAT_TABLES) return;
  std::vector<STeamStatEntry> entries = m_teamStats[table];
  int64_t sum = 0;
  for (const STeamStatEntry& e : entries) sum += e.total;
  if (sum == 0) sum = 1;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const STeamStatEntry& a, const STeamStatEntry& b) { return a.total > b.total; });
  text += "#r";
  for (const STeamStatEntry& e : entries) {
    char buffer[256];
    snprintf(buffer, sizeof buffer, "%-8s ", e.name.c_str());
    text += buffer;
    AppendAmount(text, e.total);
    AppendShare(text, e.total, sum);
    text += "#r";
  }
}

void CGameUser::OnDamageStat(int32_t command, int32_t channel, int32_t table) {
  switch (command) {
    case 0: m_bStatRecording = 0; return;
    case 1: m_bStatRecording = 1; return;
    case 2:
      if (channel == 0 && m_pSkills) {
        for (const auto& entry : m_pSkills->GetSkills())
          entry.second->m_stats.useCount = entry.second->m_stats.damageTotal = 0;
      } else if (channel == 1) {
        ResetTeamStats();
      }
      return;
    case 3: {
      std::string text;
      BuildSkillDamageText(text);
      if (channel >= 0 && channel <= 2) Post(this, text, channel + 1);
      return;
    }
    case 4: {
      static const char* const kTitles[] = {"msg_damage_info", "msg_heal_info", "msg_bedamaged_info",
                                            "msg_behealed_info"};
      if (table < 1 || table > 4) return;
      std::string text = LanFind(kTitles[table - 1]);
      BuildTeamStatText(text, table - 1);
      if (channel == 0) Post(this, text, 1);
      else if (channel == 1 || channel == 2) Post(this, text, 2);
      return;
    }
    default: return;
  }
}
