// The loopback server's dungeon share. Records are written field by field
// or with plain shared records: a team object would announce itself to
// whatever client shares this process.
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_dungeon/dungeon.h"
#include "shared/gs_dungeon/dungeon_team.h"
#include "support/loopback/loopback_dungeon.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"
#include "loopback_args.h"

const char kLoopbackDungeonTeamName[] = "苍狼队";
const char kLoopbackDungeonMessage[] =
    "<UiRichText><Line><Items><Item text=\"竞技场开放了。\"/></Items></Line></UiRichText>";
const char kLoopbackDungeonBulletin[] = "守住大门";
const char kLoopbackDungeonRookie[] = "石头";
const char kLoopbackDungeonNewbie[] = "牛小新";
const char kLoopbackDungeonRival[] = "韩冷";
const char kLoopbackDungeonInviter[] = "方寒";
const char kLoopbackDungeonInviterTeam[] = "猛虎队";

namespace {

using loopback_args::Saved;
using loopback_args::I;
using loopback_args::D;
using loopback_args::S;
LoopbackArg M(ev_base::EvMemPacket& p) { return LoopbackArg::Packet(Saved(p)); }

void WriteMember(ev_base::EvMemPacket& p, int64_t id, const std::string& name, uint8_t office, uint8_t level,
                 uint8_t joinState) {
  SDungeonTeamMember m;
  m.roleId = id;
  m.name = name;
  m.official = office;
  m.online = 1;
  m.level = level;
  m.party = 1;
  m.joinState = joinState;
  m.pvpScore = 1200;
  m.pveScore = 300;
  m.battles = 1;
  m.Serialize(p);
}

void WriteTeam(ev_base::EvMemPacket& p, const LoopbackRole& role) {
  int64_t key = LOOPBACK_DUNGEON_TEAM, leader = role.dbid;
  p.SerializeValue(key);
  p.SerializeValue(key);
  std::string name = kLoopbackDungeonTeamName;
  p.SerializeStdString(name);
  p.SerializeValue(leader);
  int32_t stats[6] = {2, 2, 2100, 700, 3, 12};
  for (int32_t& s : stats) p.SerializeValue(s);
  uint16_t count = 3;
  p.SerializeValue(count);
  WriteMember(p, role.dbid, role.name, DUNGEON_OFFICIAL_LEADER, static_cast<uint8_t>(role.level), 1);
  WriteMember(p, LOOPBACK_DUNGEON_FRIEND, kLoopbackTeamFriendName, DUNGEON_OFFICIAL_SUBLEADER, 45, 1);
  WriteMember(p, LOOPBACK_DUNGEON_ROOKIE, kLoopbackDungeonRookie, DUNGEON_OFFICIAL_MEMBER, 31, 0);
}

void WriteRanks(ev_base::EvMemPacket& p, int32_t kind) {
  uint16_t count = kind == 0 ? 2 : 1;
  p.SerializeValue(count);
  for (uint16_t i = 0; i < count; ++i) {
    SDungeonTeamRankEntry e;
    e.teamName = i == 0 ? kLoopbackDungeonTeamName : "黑熊队";
    e.leaderName = i == 0 ? "狼王" : "熊霸";
    e.score = kind == 0 ? 2100 - 600 * i : 700;
    e.averageLevel = static_cast<uint8_t>(40 - i);
    e.Serialize(p);
  }
}

void AddActor(CDungeonFaction& side, const std::string& name, uint32_t objectId, int32_t kills, int32_t deaths,
              uint8_t flag = 1) {
  SDungeonActor actor(0, static_cast<int32_t>(objectId), name);
  actor.m_flag = flag;
  actor.SetDataInt("k", kills);
  actor.SetDataInt("bk", deaths);
  side.m_actors.push_back(actor);
}

}  // namespace

bool LoopbackServer::SendDungeonEntry(EV_NetClientTcp* s, Session& state) {
  if (m_clientData.FindSystemId("dungeon") <= 0) return true;  // a client without dungeons still plays
  LoopbackAccount* a = AccountOf(state);
  const LoopbackRole* role = a ? a->FindRole(a->lastRoleId) : nullptr;
  if (!role) return true;
  ev_base::EvMemPacket team(16384, 0);
  team.BeginWrite();
  WriteTeam(team, *role);
  ev_base::EvMemPacket joined(1024, 0);
  joined.BeginWrite();
  WriteMember(joined, LOOPBACK_DUNGEON_NEWBIE, kLoopbackDungeonNewbie, DUNGEON_OFFICIAL_MEMBER, 30, 1);
  const int64_t rookie = LOOPBACK_DUNGEON_ROOKIE;
  ev_base::EvMemPacket pvp(4096, 0), pve(4096, 0);
  pvp.BeginWrite();
  pve.BeginWrite();
  WriteRanks(pvp, 0);
  WriteRanks(pve, 1);

  CDungeon dungeon;
  dungeon.m_objectId = LOOPBACK_DUNGEON_ID;
  dungeon.m_classId = LOOPBACK_DUNGEON_CLASS;
  dungeon.m_side1.m_name = "蓝方";
  dungeon.m_side2.m_name = "红方";
  AddActor(dungeon.m_side1, role->name, LoopbackUserObjectId(*role), 3, 1);
  AddActor(dungeon.m_side1, kLoopbackTeamFriendName, LOOPBACK_TEAM_FRIEND_OBJECT, LOOPBACK_DUNGEON_FRIEND_KILLS, 0, 0);
  AddActor(dungeon.m_side2, kLoopbackDungeonRival, LOOPBACK_TEAM_FRIEND_OBJECT + 1, 1, 2);
  ev_base::EvMemPacket record(16384, 0);
  record.BeginWrite();
  if (!dungeon.Serialize(record)) return false;

  if (!SendEventTo(s, "sev_dungeon_team_data", {M(team)}, "dungeon") ||
      !SendEventTo(s, "sev_dungeon_team_user_joined", {M(joined)}, "dungeon") ||
      !SendEventTo(s, "sev_dungeon_team_user_left", {LoopbackArg::Int('I', rookie), LoopbackArg::Int('c', 0)},
                   "dungeon") ||
      !SendEventTo(s, "sev_dungeon_team_rank_data", {I(0), M(pvp)}, "dungeon") ||
      !SendEventTo(s, "sev_dungeon_team_rank_data", {I(1), M(pve)}, "dungeon") ||
      !SendDungeonPair(s) || !SendEventTo(s, "sev_dungeon_data", {D(LOOPBACK_DUNGEON_ID), M(record)}, "dungeon") ||
      !SendEventTo(s, "sev_dungeon_msg_show",
                   {D(LOOPBACK_DUNGEON_ID), LoopbackArg::Text('S', kLoopbackDungeonMessage), LoopbackArg::Int('b', 0),
                    LoopbackArg::Int('b', 1), LoopbackArg::Int('c', 0)},
                   "dungeon") ||
      !SendEventTo(s, "sev_dungeon_room_request",
                   {D(LOOPBACK_DUNGEON_ROOM), D(LOOPBACK_DUNGEON_CLASS), LoopbackArg::Int('b', 1)}, "dungeon") ||
      !SendEventTo(s, "sev_dungeon_bulletin", {S(kLoopbackDungeonBulletin)}, "dungeon") ||
      !SendEventTo(s, "sev_dungeon_team_invite", {S(kLoopbackDungeonInviter), S(kLoopbackDungeonInviterTeam)}, "dungeon"))
    return false;
  LOOPBACK_INFO("loopback: game session %s: dungeon and dungeon team sent\n", s->GetName());
  return true;
}

bool LoopbackServer::SendDungeonPair(EV_NetClientTcp* s) {
  ev_base::EvMemPacket pair(64, 0);
  pair.BeginWrite();
  uint8_t stateValue = 1, mode = 0;
  int32_t cls = LOOPBACK_DUNGEON_CLASS;
  pair.SerializeValue(stateValue);
  pair.SerializeValue(cls);
  pair.SerializeValue(mode);
  return SendEventTo(s, "sev_dungeon_pair_update", {M(pair)}, "dungeon");
}

bool LoopbackServer::OnDungeonRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const std::vector<LoopbackArg>& args = request.args;
  LoopbackAccount* a = AccountOf(state);
  const LoopbackRole* role = a ? a->FindRole(a->lastRoleId) : nullptr;
  if (name == "cev_dungeon_pair_query") {
    if (!SendDungeonPair(s) || !role) return false;
    ev_base::EvMemPacket kills(64, 0);
    kills.BeginWrite();
    ev_base::EvDictValue value;
    value.m_iType = 2;  // an integer
    value.m_data.i = LOOPBACK_DUNGEON_KILLS;
    ev_base::EvDictValue::SerializePacket(kills, value);
    ev_base::EvMemPacket dict(256, 0);
    dict.BeginWrite();
    ev_base::EvDict entries;
    DungeonDictSetInt(entries, "round", 2);
    ev_base::EvDict::SerializePacket(dict, entries);
    // The message again: a client that now stands in the dungeon names it.
    return SendEventTo(s, "sev_dungeon_actor_dict_update",
                       {D(LoopbackUserObjectId(*role)), M(kills), S("k")}, "dungeon") &&
           SendEventTo(s, "sev_dungeon_dcit_update", {D(LOOPBACK_DUNGEON_ID), M(dict), S("")}, "dungeon") &&
           SendEventTo(s, "sev_dungeon_msg_hide", {D(LOOPBACK_DUNGEON_ID)}, "dungeon") &&
           SendEventTo(s, "sev_dungeon_msg_show",
                       {D(LOOPBACK_DUNGEON_ID), LoopbackArg::Text('S', kLoopbackDungeonMessage),
                        LoopbackArg::Int('b', 0), LoopbackArg::Int('b', 1), LoopbackArg::Int('c', 0)},
                       "dungeon") &&
           SendEventTo(s, "sev_dungeon_bulletin", {S(kLoopbackDungeonBulletin)}, "dungeon");
  }
  if (name == "cev_dungeon_team_data_query" && role) {
    ev_base::EvMemPacket team(16384, 0);
    team.BeginWrite();
    WriteTeam(team, *role);
    return SendEventTo(s, "sev_dungeon_team_data", {M(team)}, "dungeon");
  }
  if (name == "cev_dungeon_team_rank_query" && !args.empty()) {
    const int32_t kind = static_cast<int32_t>(args[0].number);
    ev_base::EvMemPacket ranks(4096, 0);
    ranks.BeginWrite();
    WriteRanks(ranks, kind);
    return SendEventTo(s, "sev_dungeon_team_rank_data", {I(kind), M(ranks)}, "dungeon");
  }
  return true;
}
