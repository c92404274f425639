// The loopback server's guild share: the role's guild and its notices after
// game entry, each only when the client lists "guild".
#include <ctime>
#include <utility>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_guild/guild_pet.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_guild.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_server.h"
#include "loopback_args.h"

const char kLoopbackGuildName[] = "环回公会";
const char kLoopbackGuildJoinerName[] = "新来的";
const char kLoopbackGuildInviter[] = "林中客";
const char kLoopbackTShopOwnerName[] = "商会";
const char kLoopbackTShopBidderName[] = "铁壁公会";

namespace {

using loopback_args::Saved;
LoopbackArg Id(uint64_t v) { return LoopbackArg::Int('I', static_cast<int64_t>(v)); }
using loopback_args::C;
using loopback_args::S;
LoopbackArg B(bool v) { return LoopbackArg::Int('b', v ? 1 : 0); }

CGuildMember* Member(uint64_t id, const std::string& name, uint8_t official, uint8_t level) {
  CGuildMember* m = new CGuildMember();
  m->m_roleId = id;
  m->m_name = name;
  m->m_official = official;
  m->m_level = level;
  m->m_online = 1;
  return m;
}

}  // namespace

bool LoopbackServer::SendGuildEntry(EV_NetClientTcp* s, const LoopbackRole& role, int level) {
  if (m_clientData.FindSystemId("guild") <= 0) return true;
  const char* guild = "guild";
  {
    CGuild g;
    g.m_guildId = static_cast<uint64_t>(LOOPBACK_GUILD_ID);
    g.m_name = kLoopbackGuildName;
    g.m_leader = static_cast<uint64_t>(role.dbid);
    g.m_bulletin = "环回公会的公告";
    for (CGuildMember* m : {Member(static_cast<uint64_t>(role.dbid), role.name, GUILD_OFFICIAL_LEADER,
                                   static_cast<uint8_t>(level >= 0 ? level : role.level)),
                            Member(LOOPBACK_GUILD_STAYS, "守夜人", GUILD_OFFICIAL_MASS, 20),
                            Member(LOOPBACK_GUILD_LEAVES, "远行客", GUILD_OFFICIAL_NEWBIE, 10)})
      if (!g.AddMember(m, false)) delete m;
    g.AddHousehold("小院")->m_members = {LOOPBACK_GUILD_STAYS};
    ev_base::EvMemPacket p(64000, 2040);
    p.BeginWrite();
    if (!g.Serialize(p) || !SendEventTo(s, "sev_guild_data", {LoopbackArg::Packet(Saved(p)), B(true)}, guild))
      return false;
  }
  {
    CGuildMember joiner;
    joiner.m_roleId = LOOPBACK_GUILD_JOINS;
    joiner.m_name = kLoopbackGuildJoinerName;
    joiner.m_level = 15;
    joiner.m_online = 1;
    ev_base::EvMemPacket p;
    p.BeginWrite();
    if (!joiner.Serialize(p) || !SendEventTo(s, "sev_guild_user_joined", {LoopbackArg::Packet(Saved(p))}, guild) ||
        !SendEventTo(s, "sev_guild_response", {B(true), S(kLoopbackGuildJoinerName)}, guild))
      return false;
  }
  if (!SendEventTo(s, "sev_guild_user_left", {Id(LOOPBACK_GUILD_LEAVES), C(1)}, guild) ||
      !SendEventTo(s, "sev_guild_user_title_changed", {Id(LOOPBACK_GUILD_JOINS), S("斥候")}, guild) ||
      !SendEventTo(s, "sev_guild_bulletin", {LoopbackArg::Text('S', "欢迎加入本公会")}, guild))
    return false;
  // The role leads this guild, so another guild's invitation is sent only
  // when asked for.
  if (m_scenario.guildInvite &&
      !SendEventTo(s, "sev_guild_invite", {S(kLoopbackGuildInviter), S("山野公会")}, guild))
    return false;
  // The territory in its network form (no buildings: their classes are the
  // client's tables').
  CGuildTerritory held(LOOPBACK_GUILD_TERRITORY, static_cast<uint64_t>(LOOPBACK_GUILD_ID));
  held.SetMoney(static_cast<int32_t>(LOOPBACK_GUILD_BANK_MONEY));
  ev_base::EvMemPacket territory;
  territory.BeginWrite();
  if (!held.Serialize(territory)) return false;
  if (!SendEventTo(s, "sev_guildterr_data",
                   {Id(static_cast<uint64_t>(LOOPBACK_GUILD_ID)), LoopbackArg::Int('d', LOOPBACK_GUILD_TERRITORY),
                    B(true), LoopbackArg::Packet(Saved(territory))},
                   guild))
    return false;
  // A member's contribution and the territory's points raised, then lowered
  // to what they end at.
  const uint64_t stays = LOOPBACK_GUILD_STAYS;
  for (const uint32_t scale : {3u, 1u})
    if (!SendEventTo(s, "sev_guild_user_contribute_changed",
                     {Id(stays), LoopbackArg::Int('d', LOOPBACK_GUILD_CONTRIBUTION * scale),
                      LoopbackArg::Int('d', LOOPBACK_GUILD_POINTS * scale)},
                     guild))
      return false;
  LoopbackBag bag;
  bag.rows = CGuildBank::ROWS;
  bag.columns = CGuildBank::COLUMNS;
  LoopbackItem sword;
  sword.itemId = 1001;
  sword.count = 1;
  sword.serial = 7001;
  bag.items[{LOOPBACK_GUILD_BANK_ROW, LOOPBACK_GUILD_BANK_COLUMN}] = sword;
  ev_base::EvMemPacket bank(64000, 2040);
  bank.BeginWrite();
  LoopbackWriteBagList(bank, {bag});
  if (bank.IsError()) return false;
  LOOPBACK_INFO("loopback: guild share sent to '%s', listed at level %d\n", role.name.c_str(),
                level >= 0 ? level : role.level);
  return SendEventTo(s, "sev_guildbank_data",
                     {LoopbackArg::Packet(Saved(bank)), LoopbackArg::Int('d', LOOPBACK_GUILD_BANK_MONEY)}, guild);
}

bool LoopbackServer::SendGuildTShop(EV_NetClientTcp* s) {
  CGuildTShopMgr shop;
  const int32_t now = static_cast<int32_t>(time(nullptr));
  for (const auto& offer : {std::make_pair(LOOPBACK_TSHOP_FIRST, now - 3 * 3600),
                            std::make_pair(LOOPBACK_TSHOP_SECOND, now - 100 * 3600)}) {
    SGuildTShopEntry entry;
    entry.territoryId = static_cast<uint16_t>(offer.first);
    entry.ownerGuild = LOOPBACK_TSHOP_OWNER;
    entry.ownerGuildName = kLoopbackTShopOwnerName;
    entry.startTime = offer.second;
    entry.buyerName = kLoopbackTShopBidderName;
    entry.buyerPrice = 7000;
    entry.state = 1;
    shop.Add(entry);
  }
  ev_base::EvMemPacket p;
  p.BeginWrite();
  if (!shop.Serialize(p)) return false;
  return SendEventTo(s, "sev_guildterr_shop_info", {LoopbackArg::Packet(Saved(p))}, "guild");
}

bool LoopbackServer::SendGuildPetInfo(EV_NetClientTcp* s) {
  CGuildPetInfo pet;
  pet.m_ownerGuild = static_cast<uint64_t>(LOOPBACK_GUILD_ID);
  pet.m_resId = static_cast<int32_t>(LOOPBACK_GUILD_PET);
  pet.m_level = 3;
  pet.m_energy = static_cast<int32_t>(LOOPBACK_GUILD_PET_ENERGY);
  pet.m_tenants = {"守夜人"};
  ev_base::EvMemPacket p;
  p.BeginWrite();
  if (!pet.Serialize(&p)) return false;
  return SendEventTo(s, "SEV_GUILD_RESPONSE_INFO", {LoopbackArg::Int('i', 0), LoopbackArg::Packet(Saved(p))}, "guild");
}
