// The loopback server's skill share: with "skillstudy=1" the trainer's study
// window opens at game entry, and the skill and talent requests are answered
// as a server would, plainly: a study adds the skill or raises its level, a
// talent study does the same and refreshes the talents, a talent lowered
// from level 1 and a removed skill go away. The server keeps the player's
// levels itself, starting from the role's skills; it checks nothing else.
#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_skill/skill_records.h"
#include "support/loopback/loopback_server.h"

namespace {

std::string SkillRecord(int id, int level) {
  CSkillInstance skill;
  skill.SetResId(id);
  skill.SetLevel(static_cast<uint8_t>(level));
  ev_base::EvMemPacket p;
  p.BeginWrite();
  if (!skill.Serialize(p, 1)) return std::string();
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}

}  // namespace

bool LoopbackServer::OnSkillRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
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
