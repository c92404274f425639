// The loopback server's skill share. With "skills=1": the role's learned
// skills after game entry, and a use request answered as a server would,
// plainly: the use begins, the release's stage events follow its release
// type with the stages' times of the client's table, the damage list names
// each target, and the use ends with reason 1. A use the server cannot take
// (no role, a skill the role has not learned or the table lacks, a cast
// still running, the refusing scenario) ends at once with reason 0.
// With "skillstudy=1": the trainer's study window opens at game entry, and
// the skill and talent requests are answered plainly: a study adds the
// skill or raises its level, a talent study does the same and refreshes the
// talents, a talent lowered from level 1 and a removed skill go away. The
// server keeps the player's levels itself, starting from the role's skills.
#include <cstdlib>
#include <fstream>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_table.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_skill/skill_records.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"
#include "loopback_args.h"

namespace {

enum { RELEASE_KIND_SKILL = 1, CMD_DAMAGE_LIST = 114, USE_DONE = 1, USE_REFUSED = 0 };

using loopback_args::Saved;

std::string SkillRecord(int id, int level) {
  CSkillInstance skill;
  skill.SetResId(id);
  skill.SetLevel(static_cast<uint8_t>(level));
  ev_base::EvMemPacket p;
  p.BeginWrite();
  if (!skill.Serialize(p, 1)) return std::string();
  return Saved(p);
}
bool Exists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// A plain number of the cell, else 0 (an expression the server does not run).
int Number(const char* cell) {
  if (!cell || !*cell) return 0;
  char* end = nullptr;
  const long v = strtol(cell, &end, 10);
  return end && (*end == 0 || *end == ';') ? static_cast<int>(v) : 0;
}

// Creature kinds of a target: 1, 3 to 9 and the object kinds 10 to 12
// carry an object id after the kind byte.
bool CarriesId(int kind) { return kind == 1 || (kind >= 3 && kind <= 12); }

LoopbackArg W(int v) { return LoopbackArg::Int('w', v); }
using loopback_args::C;

}  // namespace

bool LoopbackClientData::LoadSkills(const std::string& path) {
  m_skills.clear();
  if (!Exists(path)) return false;
  ev_base::EvCsv csv;
  if (!csv.LoadFile(path.c_str())) {
    LOOPBACK_ERROR("loopback: '%s' cannot be read; no skill use is answered\n", path.c_str());
    return false;
  }
  const int title = csv.FindRowOf("ID");
  const int id = csv.FindColumnOf("ID"), type = csv.FindColumnOf("ReleaseType");
  if (title < 0 || id < 0 || type < 0) {
    LOOPBACK_ERROR("loopback: '%s' has no \"ID\" and \"ReleaseType\" titles\n", path.c_str());
    return false;
  }
  const int pre = csv.FindColumnOf("PreTime"), loading = csv.FindColumnOf("LoadingTime");
  const int benefit = csv.FindColumnOf("Benefit"), damage = csv.FindColumnOf("DamageMinMax");
  auto cell = [&](int line, int column) { return column < 0 ? 0 : Number(csv.GetCell(line, column)); };
  for (int line = title + 1; line < csv.GetLineCount(); ++line) {
    const int skill = cell(line, id);
    if (skill <= 0) continue;
    LoopbackSkillRow row;
    row.releaseType = cell(line, type);
    row.preTimeMs = cell(line, pre);
    row.loadingTimeMs = cell(line, loading);
    row.benefit = cell(line, benefit);
    row.damage = cell(line, damage);
    m_skills[skill] = row;
  }
  return true;
}

const LoopbackSkillRow* LoopbackClientData::FindSkill(int id) const {
  auto it = m_skills.find(id);
  return it == m_skills.end() ? nullptr : &it->second;
}

bool LoopbackServer::SendSkillsAdded(EV_NetClientTcp* s, Session& state) {
  if (m_clientData.FindSystemId("skill") <= 0) return true;  // a client without skills still plays
  state.cast = LoopbackCast();
  LoopbackAccount* a = AccountOf(state);
  const LoopbackRole* role = a ? a->FindRole(a->lastRoleId) : nullptr;
  if (!role) return true;
  for (const std::pair<int, int>& skill : role->skills) {
    // The learned skill's short form: flags (bit 0: a level follows), id, level.
    ev_base::EvMemPacket p;
    p.BeginWrite();
    const int level = skill.second > 0 ? skill.second : 1;
    p.WriteByte(level != 1 ? 1 : 0);
    p.WriteU16(static_cast<uint16_t>(skill.first));
    if (level != 1) p.WriteByte(level);
    if (!SendEventTo(s, "sev_skill_added", {LoopbackArg::Packet(Saved(p))}, "skill")) return false;
  }
  LOOPBACK_INFO("loopback: game session %s: %u skills sent\n", s->GetName(),
                static_cast<unsigned>(role->skills.size()));
  return true;
}

bool LoopbackServer::OnSkillRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  if (name == "cev_skill_study" || name == "cev_skill_remove" || name == "cev_talent_study" ||
      name == "cev_talent_unstudy_one")
    return m_scenario.skillStudy ? OnSkillStudyRequest(s, state, request) : true;
  if (!m_scenario.skills) return true;
  const std::vector<LoopbackArg>& a = request.args;
  if (request.def->name == "cev_stop_use_a_skill") {
    if (state.cast.skillId == 0) return true;
    const int skill = state.cast.skillId;
    state.cast = LoopbackCast();
    LOOPBACK_INFO("loopback: game session %s: skill %d stopped\n", s->GetName(), skill);
    return SendEventTo(s, "sev_skill_use_end", {W(skill), C(USE_REFUSED), LoopbackArg::Int('b', 0)}, "skill");
  }
  if (request.def->name != "cev_use_a_skill" || a.size() < 5) return true;
  const int skillId = static_cast<int>(a[0].number & 0xFFFF);
  auto refuse = [&](const char* why) {
    LOOPBACK_INFO("loopback: game session %s: skill %d refused: %s\n", s->GetName(), skillId, why);
    return SendEventTo(s, "sev_skill_use_end", {W(skillId), C(USE_REFUSED), LoopbackArg::Int('b', 0)}, "skill");
  };
  LoopbackAccount* account = AccountOf(state);
  const LoopbackRole* role = account ? account->FindRole(account->lastRoleId) : nullptr;
  if (!role) return refuse("no role");
  bool learned = false;
  for (const std::pair<int, int>& skill : role->skills) learned = learned || skill.first == skillId;
  const LoopbackSkillRow* row = m_clientData.FindSkill(skillId);
  if (!learned) return refuse("not learned");
  if (!row) return refuse("no such skill");
  if (state.cast.skillId != 0) return refuse("a cast is running");
  if (m_scenario.refuseSkills) return refuse("the scenario refuses");
  // The target as the client wrote it: a kind byte, then an object id for
  // the creature and object kinds.
  ev_base::EvMemPacket target;
  if (!target.LoadFromBuffer(a[2].text.data(), static_cast<int>(a[2].text.size()))) return refuse("bad target");
  target.BeginRead();
  uint8_t kind = 0;
  uint32_t targetId = 0;
  if (!target.ReadBytes(&kind, 1) || (CarriesId(kind) && !target.ReadBytes(&targetId, 4)))
    return refuse("bad target");
  LoopbackCast cast;
  cast.skillId = skillId;
  cast.releaseType = row->releaseType;
  cast.casterId = LoopbackUserObjectId(*role);
  cast.targetId = CarriesId(kind) && kind <= 9 ? targetId : 0;
  cast.amount = row->benefit == 1 ? -LOOPBACK_HEAL_AMOUNT : (row->damage > 0 ? row->damage : LOOPBACK_PLAIN_DAMAGE);
  LOOPBACK_INFO("loopback: game session %s: skill %d used on kind %d target %u with action serial %d\n",
                s->GetName(), skillId, kind, targetId, static_cast<int>(a[3].number));
  if (!SendEventTo(s, "sev_skill_use_begin", {W(skillId), a[2]}, "skill")) return false;
  const std::vector<LoopbackArg> stage = {C(RELEASE_KIND_SKILL), W(skillId)};
  switch (row->releaseType) {
    case 2:
      cast.waitMs = static_cast<uint32_t>(row->preTimeMs > 0 ? row->preTimeMs : 0);
      state.cast = cast;
      return SendEventTo(s, "sev_release_preact_begin", stage, "skill");
    case 3:
      cast.waitMs = row->loadingTimeMs > 0 ? static_cast<uint32_t>(row->loadingTimeMs) : kLoopbackOpenLoadingMs;
      state.cast = cast;
      return SendEventTo(s, "sev_release_loading_begin", stage, "skill");
    default:
      state.cast = cast;
      return FinishCast(s, state);
  }
}

void LoopbackServer::StepCasts(int elapsedMs) {
  const uint32_t step = static_cast<uint32_t>(elapsedMs > 0 ? elapsedMs : 0);
  std::vector<EV_NetClientTcp*> due;
  for (auto& entry : m_sessions) {
    LoopbackCast& cast = entry.second.cast;
    if (entry.second.state != IN_GAME || cast.skillId == 0) continue;
    cast.waitMs = cast.waitMs > step ? cast.waitMs - step : 0;
    if (cast.waitMs == 0) due.push_back(entry.first);
  }
  for (EV_NetClientTcp* s : due) {
    auto it = m_sessions.find(s);
    if (it != m_sessions.end() && !FinishCast(s, it->second)) Close(s, "the end of a skill use could not be sent");
  }
}

bool LoopbackServer::FinishCast(EV_NetClientTcp* s, Session& state) {
  const LoopbackCast cast = state.cast;
  state.cast = LoopbackCast();
  const std::vector<LoopbackArg> stage = {C(RELEASE_KIND_SKILL), W(cast.skillId)};
  bool ok = true;
  if (cast.releaseType == 2)
    ok = SendEventTo(s, "sev_release_preact_end", stage, "skill");
  else if (cast.releaseType == 3)
    ok = SendEventTo(s, "sev_release_loading_end", stage, "skill");
  if (ok && (cast.releaseType == 1 || cast.releaseType == 2))
    ok = SendEventTo(s, "sev_release_launch_begin", stage, "skill") &&
         SendEventTo(s, "sev_release_launch_end", stage, "skill");
  if (!ok) return false;
  // The damage list: attacker, list kind 0, the count, then per target its
  // id, flags (the life percent in the third byte) and the damage.
  std::string body;
  auto put = [&body](const void* v, size_t n) { body.append(static_cast<const char*>(v), n); };
  const int8_t count = cast.targetId != 0 ? 1 : 0;
  const uint8_t listKind = 0;
  put(&cast.casterId, 4);
  put(&listKind, 1);
  put(&count, 1);
  if (count) {
    const uint32_t flags = 100u << 16;
    put(&cast.targetId, 4);
    put(&flags, 4);
    put(&cast.amount, 4);
  }
  if (!SendSystemCommand(state.account, "skill", CMD_DAMAGE_LIST, body)) return false;
  LOOPBACK_INFO("loopback: game session %s: skill %d ends\n", s->GetName(), cast.skillId);
  return SendEventTo(s, "sev_skill_use_end", {W(cast.skillId), C(USE_DONE), LoopbackArg::Int('b', 0)}, "skill");
}

bool LoopbackServer::OnSkillStudyRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const std::vector<LoopbackArg>& a = request.args;
  if (!state.skillsKnown) {
    LoopbackAccount* account = AccountOf(state);
    const LoopbackRole* role = account ? account->FindRole(account->lastRoleId) : nullptr;
    if (role)
      for (const std::pair<int, int>& skill : role->skills) state.skills[skill.first] = skill.second;
    state.skillsKnown = true;
  }
  auto learn = [&](int id, int level) {
    const bool had = state.skills.count(id) != 0;
    state.skills[id] = level;
    LOOPBACK_INFO("loopback: game session %s: skill %d at level %d\n", s->GetName(), id, level);
    if (!had) return SendEventTo(s, "sev_skill_added", {LoopbackArg::Packet(SkillRecord(id, level))}, "skill");
    return SendEventTo(s, "sev_skill_update",
                       {LoopbackArg::Int('d', static_cast<uint32_t>(id)), LoopbackArg::Packet(SkillRecord(id, level))},
                       "skill");
  };
  auto forget = [&](int id) {
    state.skills.erase(id);
    return SendEventTo(s, "sev_skill_removed", {LoopbackArg::Int('d', static_cast<uint32_t>(id))}, "skill");
  };
  const int id = a.empty() ? 0 : static_cast<int>(a[0].number);
  if (name == "cev_skill_study" && a.size() >= 2) return learn(id, static_cast<int>(a[1].number & 0xFF));
  if (name == "cev_skill_remove" && !a.empty()) return state.skills.count(id) ? forget(id) : true;
  if (name == "cev_talent_study" && a.size() >= 2)
    return learn(id, static_cast<int>(a[1].number)) && SendEventTo(s, "sev_talent_refresh", {}, "skill");
  if (name == "cev_talent_unstudy_one" && !a.empty()) {
    auto it = state.skills.find(id);
    if (it == state.skills.end()) return true;
    const bool ok = it->second > 1 ? learn(id, it->second - 1) : forget(id);
    return ok && SendEventTo(s, "sev_talent_refresh", {}, "skill");
  }
  return true;
}
