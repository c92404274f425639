// The game server: tokens, queue, security password, the role list with
// creation, deletion and renaming, game entry and the messages of play.
#include <ctime>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/event/ghttp_server.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_user.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_npc.h"
#include "support/loopback/loopback_npc_talk.h"
#include "support/loopback/loopback_observe.h"
#include "support/loopback/loopback_guild.h"
#include "support/loopback/loopback_present.h"
#include "support/loopback/loopback_shortcut.h"
#include "support/loopback/loopback_user.h"
#include "support/loopback/loopback_world.h"
#include "support/loopback/loopback_mail.h"
#include "support/loopback/loopback_server.h"

using ev_base::EvMemPacket;

namespace {

const char kRoleDeleted[] = "角色已删除";
const char kNoSuchRole[] = "角色不存在";
// What "chatnotice" says after game entry.
const char kChatNotice[] = "欢迎来到环回服务器";
const char kChatCentreNotice[] = "环回服务器中央通知";

std::string Rest(EvMemPacket& in) {
  int pos = in.GetBytePosition();
  int left = in.GetByteLimit() - pos;
  if (left <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(in.GetByteBuffer() + pos), static_cast<size_t>(left));
}

}  // namespace

bool LoopbackServer::OnGame(EV_NetClientTcp* s, Session& state, int id, EvMemPacket& in) {
  switch (state.state) {
    case WAIT_TOKENS:
      if (id == C2S_LOGIN) return OnGameLogin(s, state, in);
      break;
    case WAIT_SECURITY:
      if (id == C2S_SECURITY_PWD) return OnSecurity(s, state, in);
      break;
    case SELECT_ROLE:
      if (id == C2S_ENTER_GAME || id == C2S_CREATE_CHAR || id == C2S_DELETE_CHAR)
        return OnRoleMessage(s, state, id, in);
      if (state.leftGame && (id == C2S_EVENT || id == C2S_SYS_EVENT || id == C2S_GAME_SYSTEM || id == C2S_GHTTP ||
                             id == C2S_SHORTCUT || id == C2S_OBSERVE || id == C2S_OBSERVE_STOP)) {
        LOOPBACK_INFO("loopback: game session %s: message %d of play after the return to the selection, dropped\n",
                      s->GetName(), id);
        return true;
      }
      break;
    case IN_GAME:
      return OnPlayMessage(s, state, id, in);
    default:
      break;
  }
  LOOPBACK_ERROR("loopback: game session %s: message %d out of order\n", s->GetName(), id);
  return false;
}

bool LoopbackServer::OnGameLogin(EV_NetClientTcp* s, Session& state, EvMemPacket& in) {
  uint32_t t1 = 0, t2 = 0;
  uint64_t t3 = 0;
  if (!in.ReadBytes(&t1, 4) || !in.ReadBytes(&t2, 4) || !in.ReadBytes(&t3, 8)) {
    LOOPBACK_ERROR("loopback: game session %s: truncated game login\n", s->GetName());
    return false;
  }
  if (!m_redirect.valid || t1 != m_redirect.t1 || t2 != m_redirect.t2 || t3 != m_redirect.t3 ||
      !m_data.FindAccount(m_redirect.account)) {
    LOOPBACK_ERROR("loopback: game session %s: tokens of no current redirect\n", s->GetName());
    SendLoginRefusal(s, LOOPBACK_REFUSE_GENERIC);
    return false;
  }
  // A redirect admits once.
  m_redirect.valid = false;
  state.account = m_redirect.account;
  if (!m_scenario.closeReason.empty()) {
    m_out->BeginWrite();
    m_out->WriteU16(S2C_CLOSE_REASON);
    m_out->WriteString(m_scenario.closeReason.c_str());
    Send(s);
    LOOPBACK_INFO("loopback: game session %s: closed with a reason\n", s->GetName());
    return false;
  }
  if (m_scenario.queue > 0) {
    state.state = QUEUED;
    state.queueLeft = m_scenario.queue;
    state.queueWaitMs = 0;
    m_out->BeginWrite();
    m_out->WriteU16(S2C_WAITING);
    uint32_t left = static_cast<uint32_t>(state.queueLeft);
    m_out->WriteBytes(&left, 4);
    return Send(s);
  }
  return ContinueGameLogin(s, state);
}

bool LoopbackServer::ContinueGameLogin(EV_NetClientTcp* s, Session& state) {
  if (m_scenario.securityPassword) return SendSecurityRequest(s, state);
  return SendRoleList(s, state);
}

bool LoopbackServer::SendSecurityRequest(EV_NetClientTcp* s, Session& state) {
  state.state = WAIT_SECURITY;
  state.securityLow = static_cast<uint32_t>(m_random);
  state.securityHigh = static_cast<uint32_t>(m_random >> 32) | 1u;
  m_random = m_random * 6364136223846793005ull + 1442695040888963407ull;
  m_out->BeginWrite();
  m_out->WriteU16(S2C_CHECK_SECURITY_PWD);
  m_out->WriteU16(1);
  m_out->WriteBytes(&state.securityLow, 4);
  m_out->WriteBytes(&state.securityHigh, 4);
  return Send(s);
}

bool LoopbackServer::OnSecurity(EV_NetClientTcp* s, Session& state, EvMemPacket& in) {
  const char* digest = nullptr;
  uint32_t mode = 0;
  uint64_t value = 0;
  if (!in.ReadString(&digest) || !in.ReadBytes(&mode, 4) || mode != 1 || !in.ReadBytes(&value, 8)) {
    LOOPBACK_ERROR("loopback: game session %s: not an answer to the security request\n", s->GetName());
    return false;
  }
  if (value != ((static_cast<uint64_t>(state.securityHigh) << 32) | state.securityLow)) {
    LOOPBACK_ERROR("loopback: game session %s: security answer to another request\n", s->GetName());
    return false;
  }
  LoopbackAccount* a = AccountOf(state);
  bool right = a && !a->securityMd5.empty() && a->securityMd5 == digest;
  m_out->BeginWrite();
  m_out->WriteU16(S2C_CHECK_SECURITY_PWD_RET);
  m_out->WriteBytes(&mode, 4);
  m_out->WriteU16(right ? 1 : 0);
  if (!Send(s)) return false;
  // A wrong password is asked for again.
  return right ? SendRoleList(s, state) : SendSecurityRequest(s, state);
}

bool LoopbackServer::SendRoleList(EV_NetClientTcp* s, Session& state) {
  LoopbackAccount* a = AccountOf(state);
  if (!a) return false;
  state.state = SELECT_ROLE;
  m_out->BeginWrite();
  m_out->WriteU16(S2C_LIST_CHAR);
  m_out->WriteByte(static_cast<int>(a->roles.size()));
  for (const LoopbackRole& role : a->roles) {
    ev_base::EvDict dict;
    role.ToDict(dict);
    ev_base::EvDict::SerializePacket(*m_out, dict);
  }
  uint32_t now = static_cast<uint32_t>(time(nullptr));
  uint32_t unused = 0;
  m_out->WriteBytes(&a->lastRoleId, 8);
  m_out->WriteBytes(&now, 4);
  m_out->WriteBytes(&unused, 4);
  m_out->WriteByte(a->forbiddenFactions);
  return Send(s);
}

bool LoopbackServer::OnRoleMessage(EV_NetClientTcp* s, Session& state, int id, EvMemPacket& in) {
  LoopbackAccount* a = AccountOf(state);
  if (!a) return false;
  if (id == C2S_CREATE_CHAR) return OnCreateRole(s, state, in);
  if (id == C2S_ENTER_GAME) return OnEnterGame(s, state, in);
  // Deletion.
  int64_t dbid = 0;
  if (!in.ReadBytes(&dbid, 8)) {
    LOOPBACK_ERROR("loopback: game session %s: truncated deletion\n", s->GetName());
    return false;
  }
  for (size_t i = 0; i < a->roles.size(); ++i) {
    if (a->roles[i].dbid != dbid) continue;
    a->roles.erase(a->roles.begin() + static_cast<std::ptrdiff_t>(i));
    if (a->lastRoleId == dbid) a->lastRoleId = 0;
    m_out->BeginWrite();
    m_out->WriteU16(S2C_DEL_ACTOR_RET);
    m_out->WriteString(kRoleDeleted);
    return Send(s) && SendRoleList(s, state);
  }
  m_out->BeginWrite();
  m_out->WriteU16(S2C_DEL_ACTOR_RET);
  m_out->WriteString(kNoSuchRole);
  return Send(s);
}

bool LoopbackServer::OnCreateRole(EV_NetClientTcp* s, Session& state, EvMemPacket& in) {
  LoopbackAccount* a = AccountOf(state);
  const char* name = nullptr;
  uint8_t f[5] = {0, 0, 0, 0, 0};  // faction, party, sex, face, hair
  if (!in.ReadString(&name) || !in.ReadBytes(f, 5)) {
    LOOPBACK_ERROR("loopback: game session %s: truncated creation\n", s->GetName());
    return false;
  }
  const int faction = f[0], party = f[1], sex = f[2], face = f[3], hair = f[4];
  int code = 0;
  if (a->roles.size() >= LOOPBACK_MAX_ROLES) code = LOOPBACK_ROLE_LIMIT;
  else if (faction >= LOOPBACK_MAX_FACTION || party >= LOOPBACK_MAX_PARTY || sex >= LOOPBACK_MAX_SEX ||
           face >= LOOPBACK_MAX_LOOK || hair >= LOOPBACK_MAX_LOOK || !LoopbackIsRoleName(name))
    code = LOOPBACK_ROLE_BAD_REQUEST;
  else if (a->forbiddenFactions & (1 << faction)) code = LOOPBACK_ROLE_FACTION_LOCKED;
  else if (!m_clientData.IsCreatable(party, sex) || !m_clientData.HasActor(party, sex))
    code = LOOPBACK_ROLE_BAD_REQUEST;
  else if (m_data.FindRoleByName(name)) code = LOOPBACK_ROLE_NAME_TAKEN;
  if (code == 0) {
    LoopbackRole role;
    role.dbid = m_data.NextRoleId();
    role.name = name;
    role.faction = faction;
    role.party = party;
    role.level = 1;
    role.appearance = LoopbackRole::Appearance(face, hair, sex);
    a->roles.push_back(role);
  }
  m_out->BeginWrite();
  m_out->WriteU16(S2C_CREATE_CHAR_RET);
  m_out->WriteByte(code);
  if (!Send(s)) return false;
  return code != 0 || SendRoleList(s, state);
}

bool LoopbackServer::OnEnterGame(EV_NetClientTcp* s, Session& state, EvMemPacket& in) {
  LoopbackAccount* a = AccountOf(state);
  int64_t dbid = 0;
  const char* newName = nullptr;
  if (!in.ReadBytes(&dbid, 8) || !in.ReadString(&newName)) {
    LOOPBACK_ERROR("loopback: game session %s: truncated game entry\n", s->GetName());
    return false;
  }
  LoopbackRole* role = a->FindRole(dbid);
  if (!role) {
    LOOPBACK_ERROR("loopback: game session %s: the account has no role %lld\n", s->GetName(),
                   static_cast<long long>(dbid));
    return false;
  }
  int code = 0;
  if (*newName) {
    const LoopbackRole* other = m_data.FindRoleByName(newName);
    if (!LoopbackIsRoleName(newName)) code = LOOPBACK_ROLE_BAD_REQUEST;
    else if (other && other != role) code = LOOPBACK_ROLE_NAME_TAKEN;
  } else if (role->changeName) {
    code = LOOPBACK_ROLE_MUST_RENAME;
  }
  if (code || *newName) {
    m_out->BeginWrite();
    m_out->WriteU16(S2C_CHAR_CHGNAME_RET);
    m_out->WriteByte(code);
    if (!Send(s)) return false;
    if (code) return true;
    role->name = newName;
    role->changeName = 0;
  }
  a->lastRoleId = dbid;
  state.state = IN_GAME;
  state.leftGame = false;
  m_out->BeginWrite();
  m_out->WriteU16(S2C_ENTER_GAME);
  m_events.WriteInitPacket(*m_out, false);
  const int sex = (role->appearance >> 6) & 1;
  const std::string world = m_data.GetWorlds().empty() ? std::string() : m_data.GetWorlds().front().name;
  LoopbackRole entering = *role;
  if (m_scenario.guild) entering.guildId = LOOPBACK_GUILD_ID;
  // A wounded player, whose life bar shows what the heal gives back,
  // with the energy its cast costs.
  if (m_scenario.healSlot) {
    entering.life = LOOPBACK_HEAL_SLOT_LIFE;
    entering.energy = 100;
  }
  // In the world a class-gauge fighter enters with a full gauge, so the
  // sample skills that cost it (the fireball) can be cast from the start.
  if (m_world && entering.energy == 0) entering.energy = m_scenario.worldGauge >= 0 ? m_scenario.worldGauge : 100;
  LoopbackWriteUserRecord(*m_out, entering, state.account, world, m_clientData.ModelOf(role->party, sex),
                          static_cast<uint32_t>(time(nullptr)));
  LOOPBACK_INFO("loopback: game session %s: '%s' enters the game\n", s->GetName(), role->name.c_str());
  state.inGameMs = 0;
  if (!Send(s) || !SendSceneEntry(s)) return false;
  // The server's zone comes with every entry; the share's tip with the share.
  if (!SendServerZone(s, m_scenario.ordcal)) return false;
  if (m_world && !EnterWorld(s, state, entering)) return false;
  if (m_scenario.lootPet && !SendLootPetShare(s, state.account, entering)) return false;
  if (m_scenario.shortcut || m_scenario.healSlot) {
    // The saved action bar, as one block.
    const std::string block = m_scenario.shortcut ? LoopbackShortcutBlock() : LoopbackHealSlotBlock();
    m_out->BeginWrite();
    m_out->WriteU16(S2C_SHORTCUT);
    m_out->WriteBlock(block.data(), static_cast<int>(block.size()));
    if (!Send(s)) return false;
  }
  if (m_scenario.presentEvents) {
    for (const LoopbackSentEvent& e : LoopbackPresentEvents())
      if (!SendEventTo(s, e.name, e.args, nullptr)) return false;
  }
  if (m_scenario.chatNotice) {
    if (!SendChatEvent(s, "s2c_system_chat", {LoopbackArg::Int('c', 7), LoopbackArg::Text('S', kChatNotice)}) ||
        !SendChatEvent(s, "s2c_system_chat_center",
                       {LoopbackArg::Int('c', 7), LoopbackArg::Text('S', kChatCentreNotice)}))
      return false;
  }
  if (m_scenario.items && !SendItemRefresh(s, state)) return false;
  if (m_scenario.skills && !SendSkillsAdded(s, state)) return false;
  if (m_scenario.community && !SendCommunityEntry(s)) return false;
  // In the world the guild lists the player at the world's level: one who
  // gained levels and comes back is listed at what he reached.
  CGameUser* player = m_world && state.worldPlayer ? m_world->FindPlayer(state.worldPlayer) : nullptr;
  if (m_scenario.guild && role && !SendGuildEntry(s, *role, player ? player->GetData().m_level : -1)) return false;
  if (m_scenario.team && !SendTeamShare(s, state)) return false;
  if (m_scenario.raid && !SendRaidShare(s, state)) return false;
  if (m_scenario.mail && !SendMailShare(s, state)) return false;
  // The world share keeps the task record itself.
  if (m_scenario.task && !m_world && !SendTaskShare(s, state)) return false;
  if (m_scenario.dungeon && !SendDungeonEntry(s, state)) return false;
  if (m_scenario.ectype && !SendEctypeShare(s)) return false;
  if (m_scenario.ordcal && !SendOrdCalShare(s)) return false;
  if (m_scenario.battle && !SendBattleShare(s)) return false;
  if (m_scenario.soul && !SendSoulShare(s)) return false;
  if (m_scenario.dead && !SendPlayerDeath(s, state)) return false;
  if (m_scenario.warArea && m_clientData.FindSystemId("sync") > 0) {
    // "s2c_war_area_state_update": one war area at war.
    const uint32_t list[2] = {1, static_cast<uint32_t>(m_scenario.warArea)};
    if (!SendSystemCommand(state.account, "sync", 119, std::string(reinterpret_cast<const char*>(list), sizeof list)))
      return false;
  }
  if (m_scenario.npcTalk) {
    // Plain data: no names, no XML; the NPC's id and the text.
    m_out->BeginWrite();
    m_out->WriteU16(S2C_GHTTP);
    WriteGhttpDataHeader(m_out.get(), nullptr, nullptr);
    const uint32_t npc = LOOPBACK_NPC_TALK_ID;
    m_out->WriteBytes(&npc, 4);
    m_out->WriteString(kLoopbackNpcTalkText);
    if (!Send(s)) return false;
  }
  if (m_scenario.skillStudy && m_clientData.FindSystemId("skill") > 0 &&
      !SendEventTo(s, "sev_skill_study_open_ui", {}, "skill"))
    return false;
  if (m_scenario.gm) {
    for (const char* event : {"s2cev_show_gm_ui", "EV_FirstEnterWorld"})
      if (!SendEventTo(s, event, {}, nullptr)) return false;
  }
  if (m_scenario.bulletin.empty()) return true;
  // Text, repeat count, colour (0: the client's own).
  m_out->BeginWrite();
  m_out->WriteU16(S2C_BULLETIN);
  m_out->WriteString(m_scenario.bulletin.c_str());
  const int16_t repeat = 1;
  const uint32_t colour = 0;
  m_out->WriteBytes(&repeat, 2);
  m_out->WriteBytes(&colour, 4);
  return Send(s);
}

bool LoopbackServer::OnPlayMessage(EV_NetClientTcp* s, Session& state, int id, EvMemPacket& in) {
  LoopbackReceived got;
  got.account = state.account;
  got.message = id;
  bool ok = true;
  switch (id) {
    case C2S_EVENT:
      ok = m_events.Read(in, &got.event);
      break;
    case C2S_SYS_EVENT:
    case C2S_GAME_SYSTEM: {
      uint8_t system = 0;
      ok = in.ReadBytes(&system, 1);
      got.system = system;
      if (ok && !m_clientData.GetSystems().empty()) {
        const char* name = m_clientData.GetSystemName(system);
        ok = name != nullptr;
        if (name) got.systemName = name;
      }
      if (ok && id == C2S_SYS_EVENT) {
        ok = m_events.Read(in, &got.event);
      } else if (ok) {
        int16_t command = 0;
        ok = in.ReadBytes(&command, 2);
        got.command = command;
      }
      break;
    }
    case C2S_GHTTP: {
      const char* url = nullptr;
      ok = in.ReadString(&url);
      if (ok) got.body = url;
      break;
    }
    case C2S_SHORTCUT: {
      const void* data = nullptr;
      int size = 0;
      ok = in.ReadBlock(&data, &size);
      if (ok) got.body.assign(static_cast<const char*>(data), static_cast<size_t>(size));
      break;
    }
    case C2S_OBSERVE: {
      uint32_t object = 0;
      ok = in.ReadBytes(&object, 4);
      got.command = static_cast<int>(object);
      if (!ok) break;
      m_received.push_back(got);
      WriteLoopbackObserve(*m_out, object);
      return Send(s);
    }
    case C2S_OBSERVE_STOP:
      break;
    case C2S_RETURN_TO_SELECT:
      m_received.push_back(got);
      return ReturnToSelection(s, state);
    case C2S_SECURITY_PWD: {
      const char* digest = nullptr;
      uint32_t mode = 0;
      if (!in.ReadString(&digest) || !in.ReadBytes(&mode, 4) || (mode != 2 && mode != 3)) {
        LOOPBACK_ERROR("loopback: game session %s: not a security answer of play\n", s->GetName());
        return false;
      }
      LoopbackAccount* a = AccountOf(state);
      bool right = a && !a->securityMd5.empty() && a->securityMd5 == digest;
      m_out->BeginWrite();
      m_out->WriteU16(S2C_CHECK_SECURITY_PWD_RET);
      m_out->WriteBytes(&mode, 4);
      m_out->WriteU16(right ? 1 : 0);
      return Send(s);
    }
    default:
      LOOPBACK_ERROR("loopback: game session %s: message %d out of order\n", s->GetName(), id);
      return false;
  }
  if (!ok) {
    LOOPBACK_ERROR("loopback: game session %s: message %d could not be read\n", s->GetName(), id);
    return false;
  }
  if (got.body.empty() && id != C2S_GHTTP && id != C2S_SHORTCUT) got.body = Rest(in);
  m_received.push_back(got);
  if (id == C2S_SYS_EVENT && got.event.def && got.event.def->name == "c2s_chat") return EchoChat(s, state, got.event);
  if (m_world && state.worldPlayer) {
    bool handled = false;
    if (!OnWorldRequest(s, state, id, got, &handled)) return false;
    if (handled) return true;
  }
  // The player's walks are written down for the process tests.
  if (id == C2S_EVENT && got.event.def && got.event.def->name == "user_move_to" && got.event.args.size() >= 2)
    LOOPBACK_INFO("loopback: game session %s: the player walks to %.0f,%.0f\n", s->GetName(),
                  static_cast<double>(got.event.args[0].v[0]), static_cast<double>(got.event.args[1].v[0]));
  if ((id == C2S_EVENT || id == C2S_SYS_EVENT) && got.event.def &&
      (got.event.def->name == "CEV_CRE_TargetChanged" || got.event.def->name == "user_accept_revive"))
    return OnCharacterRequest(s, state, got.event);
  // The instance share's answers are written down for the process tests.
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.ectype && got.systemName == "ectype") {
    LOOPBACK_INFO("loopback: game session %s: %s %lld\n", s->GetName(), got.event.def->name.c_str(),
                  got.event.args.empty() ? 0LL : static_cast<long long>(got.event.args[0].number));
    return OnEctypeRequest(s, got.event);
  }
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.soul && got.systemName == "item" &&
      got.event.def->name.compare(0, 9, "cev_soul_") == 0)
    return OnSoulRequest(s, got.event);
  // The inventory asks for a warehouse item through the item system; the
  // warehouse share answers it.
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.items && got.systemName == "item" &&
      !(m_scenario.shop && got.event.def->name == "cev_update_bank_item"))
    return OnItemRequest(s, state, got.event);
  if (id == C2S_SYS_EVENT && got.event.def && (m_scenario.skills || m_scenario.skillStudy) &&
      got.systemName == "skill")
    return OnSkillRequest(s, state, got.event);
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.community &&
      (got.systemName == "rank" || got.systemName == "school" || got.systemName == "antirobot"))
    return OnCommunityRequest(s, got.event);
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.dungeon && got.systemName == "dungeon")
    return OnDungeonRequest(s, state, got.event);
  // The loot and pet share answers a talk only to its own pet: the yard's
  // people (the mailbox, the merchant, the keeper) stay with their shares.
  const bool petTalk = got.event.def && got.event.def->name == "EV_C2S_Interactive" && !got.event.args.empty() &&
                       static_cast<uint32_t>(got.event.args[0].number) == LOOPBACK_PET_OBJECT_ID;
  if ((id == C2S_EVENT || id == C2S_SYS_EVENT) && got.event.def && m_scenario.lootPet &&
      (got.event.def->name == "EV_C2S_ViewDropItem" || got.event.def->name == "EV_C2S_LootBody_One" ||
       got.event.def->name == "EV_C2S_UserRoll" || got.event.def->name == "EV_C2S_UserCancelRoll" || petTalk ||
       got.event.def->name == "EV_C2S_SavePet"))
    return OnLootPetRequest(s, state, got.event);
  // Talk to an NPC comes as the player's own request (the world's people)
  // or through a game system.
  const bool talk = (id == C2S_EVENT || id == C2S_SYS_EVENT) && got.event.def &&
                    got.event.def->name == "EV_C2S_Interactive" && !got.event.args.empty();
  if (m_scenario.mail && ((id == C2S_SYS_EVENT && got.event.def &&
                           (got.systemName == "mail" || got.systemName == "friend")) ||
                          (talk && got.event.args[0].number == LOOPBACK_MAILBOX_NPC_ID)))
    return OnMailRequest(s, state, got.event);
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.guild && got.systemName == "guild" &&
      got.event.def->name == "cev_guildterr_shop_query")
    return SendGuildTShop(s);
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.guild && got.systemName == "guild" &&
      got.event.def->name == "CEV_GUILD_QUERY_INFO" && !got.event.args.empty() && got.event.args[0].number == 0)
    return SendGuildPetInfo(s);
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.ordcal &&
      (got.systemName == "calendar" || got.systemName == "achieve" || got.systemName == "order"))
    return OnOrdCalRequest(s, got.event);
  const bool tradeTalk = talk && (got.event.args[0].number == LOOPBACK_SHOP_NPC_ID ||
                                  got.event.args[0].number == LOOPBACK_BANK_NPC_ID ||
                                  got.event.args[0].number == LOOPBACK_SALE_NPC_ID);
  // The shop share takes the trade's systems and the warehouse item the
  // inventory asks for; every other system's request goes on to its share.
  const bool tradeSystem =
      id == C2S_SYS_EVENT && got.event.def &&
      (got.systemName == "business" || got.systemName == "bank" ||
       (got.systemName == "item" && got.event.def->name == "cev_update_bank_item"));
  if ((tradeSystem || tradeTalk) && m_scenario.shop) return OnTradeRequest(s, state, got.event);
  if (id == C2S_SYS_EVENT && got.event.def && got.systemName == "stall" && m_scenario.shop)
    return OnStallRequest(s, state, got.event);
  if (id == C2S_GAME_SYSTEM && m_scenario.task && got.systemName == "task") return OnTaskRequest(s, got.command, got.body);
  // The raid share makes the swap its leader asks for and tells it back.
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.raid && got.event.def->name == "ev_team_c2s_swap_mbr")
    return SendEventTo(s, "ev_team_s2c_swap_mbr", got.event.args, "team");
  if (id == C2S_GAME_SYSTEM && got.systemName == "teambuild")
    return OnTeamBuildRequest(s, state, got.command, got.body);
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.attrib &&
      (got.systemName == "creature" || got.systemName == "misc"))
    return OnAttribRequest(s, got.event);
  if (id == C2S_SYS_EVENT && got.event.def && m_scenario.battle && got.systemName == "battle")
    return OnBattleRequest(s, state, got.event);
  return true;
}

bool LoopbackServer::SendChatEvent(EV_NetClientTcp* s, const std::string& event, const std::vector<LoopbackArg>& args) {
  const int system = m_clientData.FindSystemId("chat");
  if (system <= 0 || system > 255) {
    LOOPBACK_ERROR("loopback: no game system 'chat' for %s\n", event.c_str());
    return true;  // a client without chat still plays
  }
  return SendEventTo(s, event, args, "chat");
}

bool LoopbackServer::EchoChat(EV_NetClientTcp* s, Session& state, const LoopbackEvent& chat) {
  LoopbackAccount* a = AccountOf(state);
  const LoopbackRole* role = a ? a->FindRole(a->lastRoleId) : nullptr;
  if (!role || chat.args.size() < 3) return true;
  const int32_t channel = static_cast<int32_t>(chat.args[0].number);
  // In the world the shared speaking rules judge the line first, and a line
  // said on the world channel past its free count takes a horn.
  CGameUser* speaker = m_world && state.worldPlayer ? m_world->FindPlayer(state.worldPlayer) : nullptr;
  if (speaker && !CheckChannelSpeak(speaker, channel)) {
    LOOPBACK_INFO("loopback: world: chat of player %u on channel %d refused: the speaking rules (%d world lines)\n",
                  state.worldPlayer, channel, speaker->m_worldChatCount);
    return true;
  }
  LOOPBACK_INFO("loopback: game session %s: chat line of %u bytes echoed\n", s->GetName(),
                static_cast<unsigned>(chat.args[2].text.size()));
  if (!SendChatEvent(s, "s2c_chat",
                     {LoopbackArg::Int('c', channel), LoopbackArg::Int('c', 0x20),
                      LoopbackArg::Int('d', static_cast<uint32_t>(role->dbid)), LoopbackArg::Text('s', role->name),
                      LoopbackArg::Text('S', chat.args[2].text)}))
    return false;
  if (!speaker) return true;
  bool consumed = false;
  ConsumeWorldChatItem(speaker, channel, &consumed);
  LOOPBACK_INFO("loopback: world: player %u speaks on channel %d (%d world lines%s)\n", state.worldPlayer, channel,
                speaker->m_worldChatCount, consumed ? ", a horn used" : "");
  return true;
}

EV_NetClientTcp* LoopbackServer::InGame(const std::string& account) {
  for (auto& entry : m_sessions)
    if (entry.second.state == IN_GAME && entry.second.account == account) return entry.first;
  LOOPBACK_ERROR("loopback: '%s' is not in the game\n", account.c_str());
  return nullptr;
}

bool LoopbackServer::SendSystemCommand(const std::string& account, const char* system, int command,
                                       const std::string& body, const std::string& bits) {
  EV_NetClientTcp* target = InGame(account);
  if (!target) return false;
  const int id = system ? m_clientData.FindSystemId(system) : 0;
  if (id <= 0 || id > 255) {
    LOOPBACK_ERROR("loopback: no game system '%s'\n", system ? system : "");
    return false;
  }
  m_out->BeginWrite();
  m_out->WriteU16(S2C_GAME_SYSTEM);
  m_out->WriteByte(id);
  m_out->WriteU16(static_cast<uint16_t>(command));
  if (!body.empty()) m_out->WriteBytes(body.data(), static_cast<int>(body.size()));
  for (char bit : bits) {
    uint32_t value = bit == '1' ? 1 : 0;
    m_out->SerializeBits(&value, 1);
  }
  return Send(target);
}

bool LoopbackServer::SendSystemCommandTo(EV_NetClientTcp* s, const char* system, int command, const std::string& body) {
  const int id = m_clientData.FindSystemId(system);
  if (id <= 0 || id > 255) return true;  // a client without that system still plays
  m_out->BeginWrite();
  m_out->WriteU16(S2C_GAME_SYSTEM);
  m_out->WriteByte(id);
  m_out->WriteU16(static_cast<uint16_t>(command));
  if (!body.empty()) m_out->WriteBytes(body.data(), static_cast<int>(body.size()));
  return Send(s);
}

bool LoopbackServer::ReturnToSelection(EV_NetClientTcp* s, Session& state) {
  const uint32_t player = state.worldPlayer ? state.worldPlayer : PlayerObjectId(state);
  const int system = m_clientData.FindSystemId("scene");
  if (player && system > 0 && system <= 255 && m_clientData.GetSceneId() > 0) {
    m_out->BeginWrite();
    m_out->WriteU16(S2C_GAME_SYSTEM);
    m_out->WriteByte(system);
    m_out->WriteU16(105);
    m_out->WriteBytes(&player, 4);
    LOOPBACK_INFO("loopback: game session %s: the player %u leaves the scene\n", s->GetName(), player);
    if (!Send(s)) return false;
  }
  if (m_world && state.worldPlayer) {
    // Out of the session first: the world tells the others he went, not him.
    state.worldPlayer = 0;
    m_world->RemovePlayer(player, LOOPBACK_LEAVE_SELECTION);
  }
  state.dead = false;
  state.state = SELECT_ROLE;
  state.leftGame = true;
  LOOPBACK_INFO("loopback: game session %s: back to the character selection\n", s->GetName());
  m_out->BeginWrite();
  m_out->WriteU16(S2C_RETURNTO_SELECTCHAR_RET);
  m_out->WriteByte(1);
  return Send(s);
}

bool LoopbackServer::SendSceneEntry(EV_NetClientTcp* s) {
  const int system = m_clientData.FindSystemId("scene");
  if (system <= 0 || system > 255 || m_clientData.GetSceneId() <= 0) return true;
  // Scene object id, a byte the client does not read, the scene's id and
  // file, then the player's position.
  const uint32_t objectId = LOOPBACK_SCENE_OBJECT_ID;
  const int32_t sceneId = m_clientData.GetSceneId();
  const float position[3] = {kLoopbackSceneX, kLoopbackSceneY, 0.0f};
  m_out->BeginWrite();
  m_out->WriteU16(S2C_GAME_SYSTEM);
  m_out->WriteByte(system);
  m_out->WriteU16(101);
  m_out->WriteBytes(&objectId, 4);
  m_out->WriteByte(0);
  m_out->WriteBytes(&sceneId, 4);
  m_out->WriteString(m_clientData.GetSceneFile().c_str());
  m_out->WriteBytes(position, 12);
  LOOPBACK_INFO("loopback: game session %s: the player enters scene %d\n", s->GetName(), sceneId);
  if (!Send(s)) return false;
  // The world share shows its own NPCs.
  if (m_world || m_clientData.FindSystemId("npc") <= 0) return true;
  // The grid record: the NPC's creation header, its sync flags and sync
  // form, then no interaction marks and no action.
  LoopbackNpc npc;
  npc.objectId = LOOPBACK_SAMPLE_NPC_OBJECT_ID;
  npc.npcId = LOOPBACK_SAMPLE_NPC_ID;
  npc.name = m_clientData.NpcName(npc.npcId);
  npc.x = kLoopbackSampleNpcX;
  npc.y = kLoopbackSampleNpcY;
  m_out->BeginWrite();
  m_out->WriteU16(S2C_GAME_SYSTEM);
  m_out->WriteByte(system);
  m_out->WriteU16(102);
  LoopbackWriteNpcGridRecord(*m_out, npc);
  uint32_t noMarks = 0;
  m_out->SerializeBits(&noMarks, 1);
  uint8_t noAction = 0;
  m_out->SerializeValue(noAction);
  LOOPBACK_INFO("loopback: game session %s: NPC %d enters the view\n", s->GetName(), npc.npcId);
  return Send(s);
}

bool LoopbackServer::SendEvent(const std::string& account, const std::string& event,
                               const std::vector<LoopbackArg>& args, const char* system) {
  EV_NetClientTcp* target = InGame(account);
  if (!target) return false;
  return SendEventTo(target, event, args, system);
}

bool LoopbackServer::SendEventTo(EV_NetClientTcp* target, const std::string& event,
                                 const std::vector<LoopbackArg>& args, const char* system) {
  m_out->BeginWrite();
  if (system) {
    int id = m_clientData.FindSystemId(system);
    if (id <= 0 || id > 255) {
      LOOPBACK_ERROR("loopback: no game system '%s'\n", system);
      return false;
    }
    m_out->WriteU16(S2C_SYS_EVENT);
    m_out->WriteByte(id);
  } else {
    m_out->WriteU16(S2C_EVENT);
  }
  return m_events.Write(*m_out, event, args) && Send(target);
}
