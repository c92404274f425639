// The loopback server's team share ("team=1"): right after game entry the
// player's team of two (the player leading, and kLoopbackTeamFriendName),
// written as the shared team record writes it, then the loot mode, a join
// request from kLoopbackTeamAsker and an invitation from
// kLoopbackTeamStranger, each through "team". The
// client's team requests are kept with every other request it sends.
#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_team/team_data.h"
#include "support/loopback/loopback_server.h"
#include "loopback_args.h"

const char kLoopbackTeamFriendName[] = "柳青青";
const char kLoopbackTeamAsker[] = "唐小刀";
const char kLoopbackTeamStranger[] = "过路客";

namespace {

std::string SavedPacket(ev_base::EvMemPacket& p) {
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}

using loopback_args::Put;

CTeamMbr Member(uint64_t role, uint32_t objectId, const std::string& name) {
  CTeamMbr m;
  m.m_roleId = role;
  m.m_objectId = objectId;
  m.SetName(name);
  m.m_bOnline = true;
  m.m_party = 1;
  m.m_level = 10;
  m.m_hp = m.m_maxHp = 100;
  m.m_mp = m.m_maxMp = 50;
  return m;
}

}  // namespace

bool LoopbackServer::SendTeamShare(EV_NetClientTcp* s, Session& state) {
  if (m_clientData.FindSystemId("team") <= 0) return true;  // a client without teams still plays
  LoopbackAccount* a = AccountOf(state);
  const LoopbackRole* role = a ? a->FindRole(a->lastRoleId) : nullptr;
  if (!role) return true;
  // Written field by field: a team object would link itself to the
  // creatures of whatever world shares this process.
  const CTeamMbr me = Member(static_cast<uint64_t>(role->dbid), 0, role->name);
  const CTeamMbr friendly = Member(LOOPBACK_TEAM_FRIEND_ROLE, LOOPBACK_TEAM_FRIEND_OBJECT, kLoopbackTeamFriendName);
  ev_base::EvMemPacket p;
  p.BeginWrite();
  Put(p, uint32_t(1));  // the team's index
  Put(p, uint8_t(0));   // no auto-team
  me.WriteToPacket(p, TEAM_MBR_IDENTITY);
  Put(p, uint32_t(0));  // no extra values
  Put(p, uint32_t(2));
  me.WriteToPacket(p, TEAM_MBR_ALL);
  friendly.WriteToPacket(p, TEAM_MBR_ALL);
  if (!SendEventTo(s, "ev_team_s2c_update_info", {LoopbackArg::Int('i', TEAM_KIND_TEAM), LoopbackArg::Packet(SavedPacket(p))},
                   "team") ||
      !SendEventTo(s, "ev_team_s2c_set_attribute", {LoopbackArg::Int('i', 1), LoopbackArg::Int('i', 3)}, "team") ||
      !SendEventTo(s, "EV_TEAM_S2C_REQUEST",
                   {LoopbackArg::Text('s', kLoopbackTeamAsker), LoopbackArg::Int('i', 12), LoopbackArg::Int('i', 2),
                    LoopbackArg::Int('d', 41)},
                   "team") ||
      !SendEventTo(s, "ev_team_s2c_invite",
                   {LoopbackArg::Text('s', kLoopbackTeamStranger), LoopbackArg::Int('i', 20), LoopbackArg::Int('i', 1),
                    LoopbackArg::Int('d', 42)},
                   "team"))
    return false;
  LOOPBACK_INFO("loopback: game session %s: team of two sent\n", s->GetName());
  return true;
}

bool LoopbackServer::SendRaidShare(EV_NetClientTcp* s, Session& state) {
  if (m_clientData.FindSystemId("team") <= 0) return true;
  LoopbackAccount* a = AccountOf(state);
  const LoopbackRole* role = a ? a->FindRole(a->lastRoleId) : nullptr;
  if (!role) return true;
  const CTeamMbr me = Member(static_cast<uint64_t>(role->dbid), 0, role->name);
  CTeamMbr friendly = Member(LOOPBACK_TEAM_FRIEND_ROLE, LOOPBACK_TEAM_FRIEND_OBJECT, kLoopbackTeamFriendName);
  ev_base::EvMemPacket p;
  p.BeginWrite();
  // The raid's header, then its four teams, each with its own header.
  auto header = [&](uint32_t index) {
    Put(p, index);
    Put(p, uint8_t(0));
    me.WriteToPacket(p, TEAM_MBR_IDENTITY);
    Put(p, uint32_t(0));
  };
  header(1);
  Put(p, uint32_t(4));
  for (uint32_t t = 0; t < 4; ++t) {
    header(10 + t);
    Put(p, uint32_t(t == 0 ? 2 : 0));
    if (t != 0) continue;
    me.WriteToPacket(p, TEAM_MBR_ALL);
    friendly.WriteToPacket(p, TEAM_MBR_ALL);
  }
  if (!SendEventTo(s, "ev_team_s2c_update_info", {LoopbackArg::Int('i', TEAM_KIND_RAID), LoopbackArg::Packet(SavedPacket(p))},
                   "team"))
    return false;
  LOOPBACK_INFO("loopback: game session %s: raid of four teams sent\n", s->GetName());
  return true;
}
