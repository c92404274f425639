// The loopback server's world share ("world=1"): the world of
// loopback_world.h started with the server over the client's first scene
// row, each player entering it after the scene (the creatures in view, the
// learned skills, the task record, the world's attributes), and the
// requests of play that the world answers:
//  - "user_move_to": the walk, checked against the walk grid and the reach;
//  - "user_auto_walk": the long walk by way of the scene's waypoints;
//  - the skill system's "cev_use_a_skill" and "cev_stop_use_a_skill";
//  - "EV_C2S_ViewDropItem" and "EV_C2S_LootBody_One" on a corpse;
//  - "EV_C2S_Interactive" on Elder Chen: the hand-in dialogue once the task
//    may be finished;
//  - the task system's finish (82); its accept (84) and tracked list (85)
//    are kept;
//  - "user_accept_revive".
// Everything else goes on to the scripted shares.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "loopback_args.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_task/gs_task.h"
#include "shared/misc/game_system.h"
#include "support/loopback/loopback_mail.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_trade.h"
#include "support/loopback/loopback_user.h"

namespace {
enum { WORLD_TASK_DIALOG = 86, WORLD_REQ_FINISH = 82, WORLD_REQ_ACCEPT = 84, WORLD_REQ_TRACKED = 85 };
}  // namespace

class LoopbackServer::WorldOut : public LoopbackWorldOut {
 public:
  explicit WorldOut(LoopbackServer* owner) : m_owner(owner) {}
  void WorldEvent(uint32_t to, const std::string& event, const std::vector<LoopbackArg>& args,
                  const char* system) override {
    for (EV_NetClientTcp* s : Targets(to)) {
      if (system && m_owner->m_clientData.FindSystemId(system) <= 0) continue;  // a client without it still plays
      if (!m_owner->SendEventTo(s, event, args, system)) Drop(s);
    }
  }
  void WorldCommand(uint32_t to, const char* system, int command, const std::string& body,
                    const std::string& bits) override {
    const int id = m_owner->m_clientData.FindSystemId(system);
    if (id <= 0 || id > 255) return;  // a client without that system still plays
    for (EV_NetClientTcp* s : Targets(to)) {
      ev_base::EvMemPacket& out = *m_owner->m_out;
      out.BeginWrite();
      out.WriteU16(S2C_GAME_SYSTEM);
      out.WriteByte(id);
      out.WriteU16(static_cast<uint16_t>(command));
      if (!body.empty()) out.WriteBytes(body.data(), static_cast<int>(body.size()));
      for (char bit : bits) {
        uint32_t value = bit == '1' ? 1 : 0;
        out.SerializeBits(&value, 1);
      }
      if (!m_owner->Send(s)) Drop(s);
    }
  }
  void WorldMessage(uint32_t to, int message, const std::string& body, const std::string& bits) override {
    for (EV_NetClientTcp* s : Targets(to)) {
      m_owner->m_out->BeginWrite();
      m_owner->m_out->WriteU16(static_cast<uint16_t>(message));
      if (!body.empty()) m_owner->m_out->WriteBytes(body.data(), static_cast<int>(body.size()));
      for (char bit : bits) {
        uint32_t value = bit == '1' ? 1 : 0;
        m_owner->m_out->SerializeBits(&value, 1);
      }
      if (!m_owner->Send(s)) Drop(s);
    }
  }
  // Sessions whose send failed; the server closes them after the step.
  std::vector<EV_NetClientTcp*> dropped;

 private:
  std::vector<EV_NetClientTcp*> Targets(uint32_t to) const {
    std::vector<EV_NetClientTcp*> out;
    for (auto& entry : m_owner->m_sessions)
      if (entry.second.state == IN_GAME && entry.second.worldPlayer && (to == 0 || entry.second.worldPlayer == to))
        out.push_back(entry.first);
    return out;
  }
  void Drop(EV_NetClientTcp* s) { dropped.push_back(s); }
  LoopbackServer* m_owner;
};

bool LoopbackServer::StartWorld() {
  if (m_clientData.GetSceneId() <= 0 || m_clientData.GetSceneFile().empty()) {
    LOOPBACK_ERROR("loopback: world: the client names no scene\n");
    return false;
  }
  m_worldOut.reset(new WorldOut(this));
  m_world.reset(new LoopbackGameWorld(m_worldOut.get()));
  m_world->SetPlayerLife(m_scenario.worldLife);
  m_world->SetPlayerEntryLife(m_scenario.worldWounded);
  m_world->SetGuildMembers(m_scenario.guild);
  m_world->SetPlayerExp(m_scenario.worldExp);
  m_world->SetPlayerWorldChat(m_scenario.worldChatLines);
  m_world->SetMonsterLife(m_scenario.worldMonsterLife);
  // The yard's people of the systems the switches turn on, by the object
  // ids their shares answer: the merchant and the warehouse keeper of the
  // trade share, the mailbox of the mail share.
  if (m_scenario.shop) {
    m_world->AddPerson({LOOPBACK_MERCHANT_NPC_ID, kLoopbackMerchantX, kLoopbackMerchantY, LOOPBACK_SHOP_NPC_ID});
    m_world->AddPerson({LOOPBACK_KEEPER_NPC_ID, kLoopbackKeeperX, kLoopbackKeeperY, LOOPBACK_BANK_NPC_ID});
  }
  if (m_scenario.mail)
    m_world->AddPerson({LOOPBACK_MAILBOX_ROW_ID, kLoopbackMailboxX, kLoopbackMailboxY, LOOPBACK_MAILBOX_NPC_ID});
  if (!m_world->Start(m_clientData.GetSceneFile(), m_clientData.GetSceneId(), m_scenario.worldSeed)) {
    m_world.reset();
    return false;
  }
  return true;
}

void LoopbackServer::ReplaceWorldPlayer(uint32_t player, const char* why) {
  if (!m_world || !player) return;
  for (auto& entry : m_sessions)
    if (entry.second.worldPlayer == player) {
      entry.second.worldPlayer = 0;
      entry.second.closeWhy = why;
    }
  m_world->RemovePlayer(player, LOOPBACK_LEAVE_REPLACED);
}

bool LoopbackServer::EnterWorld(EV_NetClientTcp* s, Session& state, const LoopbackRole& role) {
  // One player an account: one of this account still in the world (another
  // session entered and stays) leaves before this one comes in.
  const LoopbackAccount* account = AccountOf(state);
  const uint64_t accountId = account ? account->id : 0;
  if (const uint32_t old = m_world->PlayerOfAccount(accountId)) {
    LOOPBACK_INFO("loopback: game session %s: the account's player %u leaves for this entry\n", s->GetName(), old);
    ReplaceWorldPlayer(old, "its account entered the game again");
  }
  CGameUser* user = m_world->AddPlayer(role, kLoopbackSceneX, kLoopbackSceneY, accountId, state.account);
  if (!user) return false;
  state.worldPlayer = static_cast<uint32_t>(user->GetObjectId());
  LOOPBACK_INFO("loopback: game session %s: '%s' is player %u of the world\n", s->GetName(), role.name.c_str(),
                state.worldPlayer);
  m_world->SendDataChange(state.worldPlayer);
  m_world->SendView(state.worldPlayer);
  m_world->SendTaskRecord(state.worldPlayer);
  // The skill book learns the role's skills (the skill share sends them too).
  if (!m_scenario.skills && !SendSkillsAdded(s, state)) return false;
  return true;
}

void LoopbackServer::StepWorld(int elapsedMs) {
  if (!m_world) return;
  // Sessions whose player a newer login of the account took away.
  std::vector<std::pair<EV_NetClientTcp*, const char*>> replaced;
  for (auto& entry : m_sessions)
    if (entry.second.closeWhy) replaced.emplace_back(entry.first, entry.second.closeWhy);
  for (const auto& r : replaced) {
    LOOPBACK_INFO("loopback: game session %s: %s, closing\n", r.first->GetName(), r.second);
    Close(r.first, nullptr);
  }
  // Players of sessions that went leave the world.
  std::vector<uint32_t> live;
  for (auto& entry : m_sessions)
    if (entry.second.worldPlayer && entry.second.state == IN_GAME) live.push_back(entry.second.worldPlayer);
  for (auto& entry : m_sessions)
    if (entry.second.worldPlayer && entry.second.state != IN_GAME) entry.second.worldPlayer = 0;
  for (uint32_t id : m_world->Players())
    if (std::find(live.begin(), live.end(), id) == live.end()) m_world->RemovePlayer(id);
  m_world->Update(elapsedMs);
  std::vector<EV_NetClientTcp*> dropped;
  dropped.swap(static_cast<WorldOut*>(m_worldOut.get())->dropped);
  for (EV_NetClientTcp* s : dropped)
    if (m_sessions.count(s)) Close(s, "a world message could not be sent");
}

// Elder Chen's words at the hand-in, before the reward's lines.
static const char kLoopbackHandInWords[] = "狼群已经赶走了，多谢你。";

bool LoopbackServer::OnWorldRequest(EV_NetClientTcp* s, Session& state, int id, const LoopbackReceived& got,
                                    bool* handled) {
  *handled = false;
  const uint32_t player = state.worldPlayer;
  const std::string name = got.event.def ? got.event.def->name : std::string();
  const std::vector<LoopbackArg>& a = got.event.args;
  auto done = [&]() {
    *handled = true;
    std::vector<EV_NetClientTcp*> dropped;
    dropped.swap(static_cast<WorldOut*>(m_worldOut.get())->dropped);
    for (EV_NetClientTcp* d : dropped)
      if (d == s) return false;  // this session closes with its answer unsent
    for (EV_NetClientTcp* d : dropped)
      if (m_sessions.count(d)) Close(d, "a world message could not be sent");
    return true;
  };
  if ((id == C2S_EVENT || id == C2S_SYS_EVENT) && got.event.def) {
    if (name == "user_move_to" && a.size() >= 3) {
      const float x = a[0].v[0], y = a[1].v[0];
      const float from[2] = {a.size() >= 5 ? a[3].v[0] : NAN, a.size() >= 5 ? a[4].v[0] : NAN};
      m_world->EndAutoWalk(player);
      if (m_world->OnMove(player, x, y, static_cast<int>(a[2].number), from))
        LOOPBACK_INFO("loopback: game session %s: the player walks to %.0f,%.0f\n", s->GetName(),
                      static_cast<double>(x), static_cast<double>(y));
      return done();
    }
    if (name == "cev_talent_study" && a.size() >= 2) {
      m_world->OnTalentStudy(player, static_cast<int32_t>(a[0].number), static_cast<int32_t>(a[1].number));
      return done();
    }
    if (name == "user_sit" && !a.empty()) {
      m_world->OnSit(player, static_cast<int>(a[0].number));
      return done();
    }
    if (name == "user_clear_action" && !a.empty()) {
      m_world->OnClearAction(player, static_cast<int>(a[0].number));
      return done();
    }
    if (name == "user_cancel_auto") {
      m_world->OnCancelAuto(player);
      return done();
    }
    if (name == "user_auto_walk" && a.size() >= 3) {
      m_world->OnAutoWalk(player, static_cast<int32_t>(a[0].number), a[1].v[0], a[2].v[0]);
      return done();
    }
    if (name == "cev_use_a_skill" && a.size() >= 3) {
      m_world->OnSkillUse(player, static_cast<int32_t>(a[0].number & 0xFFFF), a[2].text);
      return done();
    }
    if (name == "cev_stop_use_a_skill") {
      m_world->OnStopSkill(player);
      return done();
    }
    if (name == "EV_C2S_ViewDropItem" && !a.empty()) {
      m_world->OnViewLoot(player, static_cast<uint32_t>(a[0].number));
      return done();
    }
    if (name == "EV_C2S_LootBody_One" && a.size() >= 2) {
      m_world->OnLootOne(player, static_cast<uint32_t>(a[0].number), static_cast<int32_t>(a[1].number));
      return done();
    }
    if (name == "user_accept_revive") {
      m_world->OnRevive(player);
      return done();
    }
    if (name == "EV_C2S_Interactive" && !a.empty() &&
        static_cast<uint32_t>(a[0].number) == static_cast<uint32_t>(LOOPBACK_SAMPLE_NPC_OBJECT_ID)) {
      if (m_world->CanHandIn(player, LOOPBACK_WOLF_TASK, LOOPBACK_SAMPLE_NPC_OBJECT_ID)) {
        // The hand-in dialogue: the task, kind 3, the NPC and its text.
        ev_base::EvMemPacket d(1024, 8);
        d.BeginWrite();
        loopback_args::Put(d, uint32_t(LOOPBACK_WOLF_TASK));
        loopback_args::Put(d, uint8_t(3));
        loopback_args::Put(d, uint32_t(LOOPBACK_SAMPLE_NPC_OBJECT_ID));
        d.WriteString(m_world->HandInText(player, LOOPBACK_WOLF_TASK, kLoopbackHandInWords).c_str());
        LOOPBACK_INFO("loopback: world: player %u may hand in task %d at Elder Chen\n", player, LOOPBACK_WOLF_TASK);
        if (!SendSystemCommandTo(s, "task", WORLD_TASK_DIALOG, loopback_args::Bytes(d))) return false;
      } else {
        // The NPC's own words, as the dialogue of plain data: no names, no
        // XML of the client's; the NPC's object id and the rich text.
        const SNpc* row = GetNpcData(LOOPBACK_ELDER_NPC_ID);
        std::string text;
        for (char ch : row ? row->DefTalk : std::string()) {
          if (ch == '&') text += "&amp;";
          else if (ch == '<') text += "&lt;";
          else if (ch == '>') text += "&gt;";
          else if (ch == '"') text += "&quot;";
          else if (ch != '\r' && ch != '\n') text += ch;
        }
        const std::string rich = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText><Line><Items><Item text=\"" +
                                 text + "\"/></Items></Line></UiRichText>";
        m_out->BeginWrite();
        m_out->WriteU16(S2C_GHTTP);
        uint32_t no = 0;
        m_out->SerializeBits(&no, 1);
        m_out->SerializeBits(&no, 1);
        const uint32_t npc = LOOPBACK_SAMPLE_NPC_OBJECT_ID;
        m_out->WriteBytes(&npc, 4);
        m_out->WriteString(rich.c_str());
        LOOPBACK_INFO("loopback: world: player %u talks to Elder Chen\n", player);
        if (!Send(s)) return false;
      }
      return done();
    }
    return true;
  }
  if (id == C2S_GAME_SYSTEM && got.systemName == "task") {
    uint32_t v[3] = {0, 0, 0};
    memcpy(v, got.body.data(), got.body.size() < sizeof v ? got.body.size() : sizeof v);
    if (got.command == WORLD_REQ_FINISH) {
      if (got.body.size() < 8) {
        LOOPBACK_INFO("loopback: world: a task finish of %u bytes refused: cut short\n",
                      static_cast<unsigned>(got.body.size()));
      } else {
        m_world->OnTaskFinish(player, static_cast<int32_t>(v[0]), v[1]);
      }
      return done();
    }
    if (got.command == WORLD_REQ_ACCEPT) {
      LOOPBACK_INFO("loopback: world: task %u accept refused: the world offers no other task\n", v[0]);
      return done();
    }
    if (got.command == WORLD_REQ_TRACKED) return done();
  }
  return true;
}
