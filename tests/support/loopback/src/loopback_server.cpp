// The listeners, the sessions and the list and login servers.
#include "support/loopback/loopback_server.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_device.h"
#include "net/ev_net_server.h"
#include "support/loopback/loopback_messages.h"

using ev_base::EvMemPacket;

namespace {

// A closing session keeps its socket this long, so its last answer leaves.
const uint32_t kCloseDelayMs = 200;

bool ReadU16(EvMemPacket& p, uint16_t* v) { return p.ReadBytes(v, 2); }

}  // namespace

// ---- scenario ------------------------------------------------------------------

bool LoopbackScenario::Set(const std::string& option) {
  size_t eq = option.find('=');
  if (eq == std::string::npos) return false;
  std::string key = option.substr(0, eq);
  std::string value = option.substr(eq + 1);
  char* end = nullptr;
  long long n = strtoll(value.c_str(), &end, 10);
  bool number = !value.empty() && !*end && n >= 0 && n <= UINT32_MAX;
  if (key == "pin" && number && n <= 2) pinKind = static_cast<int>(n);
  else if (key == "security" && number && n <= 1) securityPassword = n != 0;
  else if (key == "queue" && number && n <= 0xFFFF) queue = static_cast<int>(n);
  else if (key == "queuestep" && number) queueStepMs = static_cast<uint32_t>(n);
  else if (key == "refuse" && number && n <= 255) refuseCode = static_cast<int>(n);
  else if (key == "refusedate" && number) refuseDate = static_cast<uint32_t>(n);
  else if (key == "refusetext") return LoopbackUtf8ToGbk(value, &refuseText);
  else if (key == "temp" && number) tempSeconds = static_cast<uint32_t>(n);
  else if (key == "maintenance" && number && n <= 255) maintenance = static_cast<int>(n);
  else if (key == "closereason") return LoopbackUtf8ToGbk(value, &closeReason);
  else if (key == "silentlist" && number && n <= 1) silentList = n != 0;
  else if (key == "bulletin") return LoopbackUtf8ToGbk(value, &bulletin);
  else if (key == "dropafter" && number) dropAfterMs = static_cast<uint32_t>(n);
  else if (key == "shortcut" && number && n <= 1) shortcut = n != 0;
  else if (key == "healslot" && number && n <= 1) healSlot = n != 0;
  else if (key == "present" && number && n <= 1) presentEvents = n != 0;
  else if (key == "chatnotice" && number && n <= 1) chatNotice = n != 0;
  else if (key == "npctalk" && number && n <= 1) npcTalk = n != 0;
  else if (key == "team" && number && n <= 1) team = n != 0;
  else if (key == "raid" && number && n <= 1) raid = n != 0;
  else if (key == "mail" && number && n <= 1) mail = n != 0;
  else if (key == "task" && number && n <= 1) task = n != 0;
  else if (key == "ectype" && number && n <= 1) ectype = n != 0;
  else if (key == "ordcal" && number && n <= 1) ordcal = n != 0;
  else if (key == "gm" && number && n <= 1) gm = n != 0;
  else if (key == "items" && number && n <= 1) items = n != 0;
  else if (key == "itemdlg" && number && n <= 1) items = itemDialogs = n != 0;
  else if (key == "seeequip" && number) seeEquipmentId = static_cast<uint32_t>(n);
  else if (key == "shop" && number && n <= 1) shop = n != 0;
  else if (key == "skillstudy" && number && n <= 1) skillStudy = n != 0;
  else if (key == "skills" && number && n <= 1) skills = n != 0;
  else if (key == "skillrefuse" && number && n <= 1) refuseSkills = n != 0;
  else if (key == "community" && number && n <= 1) community = n != 0;
  else if (key == "dungeon" && number && n <= 1) dungeon = n != 0;
  else if (key == "guild" && number && n <= 1) guild = n != 0;
  else if (key == "guildinvite" && number && n <= 1) guildInvite = n != 0;
  else if (key == "attrib" && number && n <= 1) attrib = n != 0;
  else if (key == "lootpet" && number && n <= 1) lootPet = n != 0;
  else if (key == "soul" && number && n <= 1) soul = n != 0;
  else if (key == "war" && number && n >= 0 && n <= 0x7FFFFFFF) warArea = static_cast<int32_t>(n);
  else if (key == "battle" && number && n <= 1) battle = n != 0;
  else if (key == "dead" && number && n <= 2) dead = static_cast<int>(n);
  else if (key == "question" && number && n <= 1) question = n != 0;
  else if (key == "world" && number && n <= 1) world = n != 0;
  else if (key == "life" && number && n <= 1000000) worldLife = static_cast<int32_t>(n);
  else if (key == "wounded" && number && n >= 1 && n <= 1000000) worldWounded = static_cast<int32_t>(n);
  else if (key == "exp" && number && n <= 2000000000) worldExp = static_cast<int32_t>(n);
  else if (key == "worldchat" && number && n <= 2000000000) worldChatLines = static_cast<int32_t>(n);
  else if (key == "wolflife" && number && n >= 1 && n <= 1000000) worldMonsterLife = static_cast<int32_t>(n);
  else if (key == "seed" && number) worldSeed = static_cast<uint32_t>(n);
  else if (key == "gauge" && number && n <= 100) worldGauge = static_cast<int32_t>(n);
  else return false;
  return true;
}

// ---- listener glue ----------------------------------------------------------------

class LoopbackServer::Notify : public EV_NetServerNotify {
 public:
  Notify(LoopbackServer* owner, Listener listener) : m_owner(owner), m_listener(listener) {}
  void OnAccept(EV_NetServer*, EV_NetClientTcp* session) override { m_owner->OnAccept(m_listener, session); }
  void OnClose(EV_NetServer*, EV_NetClientTcp* session, int) override { m_owner->OnClose(session); }
  void OnReceive(EV_NetServer*, EV_NetClientTcp* session, EvMemPacket* packet) override {
    m_owner->OnReceive(m_listener, session, packet);
  }
  void OnError(EV_NetServer*, EV_NetClientTcp* session) override { m_owner->OnError(m_listener, session); }

 private:
  LoopbackServer* m_owner;
  Listener m_listener;
};

LoopbackServer::LoopbackServer(EV_NetDevice* device)
    : m_pDevice(device),
      m_ownDevice(false),
      m_servers{nullptr, nullptr, nullptr},
      m_ports{0, 0, 0},
      m_out(new EvMemPacket(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS)) {
  uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  m_random = seed ^ (reinterpret_cast<uintptr_t>(this) << 16) ^ 0x9E3779B97F4A7C15ull;
  if (m_random == 0) m_random = 1;
  for (int i = 0; i < LISTENERS; ++i) m_notify[i].reset(new Notify(this, static_cast<Listener>(i)));
}

LoopbackServer::~LoopbackServer() { Stop(); }

const char* LoopbackServer::ListenerName(Listener l) const {
  return l == LIST ? "list" : l == LOGIN ? "login" : "game";
}

bool LoopbackServer::Start(const Config& config) {
  Stop();
  m_config = config;
  if (!m_pDevice) {
    EV_NetDeviceStd* device = new EV_NetDeviceStd();
    ev_base::EvIni unused;
    if (!device->Init(unused)) {
      delete device;
      LOOPBACK_ERROR("loopback: the network device does not start\n");
      return false;
    }
    m_pDevice = device;
    m_ownDevice = true;
  }
  const int ports[LISTENERS] = {config.listPort, config.loginPort, config.gamePort};
  for (int i = 0; i < LISTENERS; ++i) {
    EV_NetServer* server = m_pDevice->CreateServer(EV_NET_KIND_TCP);
    m_servers[i] = server;
    if (!server || !server->Listen(config.host.c_str(), ports[i], m_notify[i].get())) {
      LOOPBACK_ERROR("loopback: the %s server cannot listen on %s:%d\n",
                     ListenerName(static_cast<Listener>(i)), config.host.c_str(), ports[i]);
      Stop();
      return false;
    }
    m_ports[i] = static_cast<EV_NetServerTcp*>(server)->GetLocalPort();
  }
  LOOPBACK_INFO("loopback: list %d, login %d, game %d on %s\n", m_ports[LIST], m_ports[LOGIN],
                m_ports[GAME], config.host.c_str());
  if (m_scenario.world && !StartWorld()) {
    Stop();
    return false;
  }
  return true;
}

void LoopbackServer::Stop() {
  for (int i = 0; i < LISTENERS; ++i) {
    if (!m_servers[i]) continue;
    // Shutdown frees the sessions without a close report.
    m_servers[i]->Shutdown();
    m_servers[i]->Release(0);
    m_servers[i] = nullptr;
    m_ports[i] = 0;
  }
  m_sessions.clear();
  m_world.reset();
  if (m_ownDevice) {
    m_pDevice->Shutdown();
    delete static_cast<EV_NetDeviceStd*>(m_pDevice);
    m_pDevice = nullptr;
    m_ownDevice = false;
  }
}

void LoopbackServer::Update(int elapsedMs) {
  if (m_ownDevice) static_cast<EV_NetDeviceStd*>(m_pDevice)->Tick(elapsedMs);
  std::vector<EV_NetClientTcp*> queued, dropped;
  for (auto& entry : m_sessions) {
    if (entry.second.state == QUEUED) queued.push_back(entry.first);
    if (entry.second.state != IN_GAME || !m_scenario.dropAfterMs) continue;
    entry.second.inGameMs += static_cast<uint32_t>(elapsedMs > 0 ? elapsedMs : 0);
    if (entry.second.inGameMs >= m_scenario.dropAfterMs) dropped.push_back(entry.first);
  }
  for (EV_NetClientTcp* s : dropped) {
    LOOPBACK_INFO("loopback: game session %s: dropped as the scenario asks\n", s->GetName());
    Close(s, nullptr);
  }
  StepCasts(elapsedMs);
  StepWorld(elapsedMs);
  for (EV_NetClientTcp* s : queued) {
    auto it = m_sessions.find(s);
    if (it == m_sessions.end()) continue;
    Session& state = it->second;
    state.queueWaitMs += static_cast<uint32_t>(elapsedMs > 0 ? elapsedMs : 0);
    if (state.queueWaitMs < m_scenario.queueStepMs) continue;
    state.queueWaitMs = 0;
    if (--state.queueLeft > 0) {
      m_out->BeginWrite();
      m_out->WriteU16(S2C_WAITING);
      uint32_t left = static_cast<uint32_t>(state.queueLeft);
      m_out->WriteBytes(&left, 4);
      if (!Send(s)) Close(s, "the queue position could not be sent");
    } else if (!ContinueGameLogin(s, state)) {
      Close(s, "the game login could not go on after the queue");
    }
  }
}

void LoopbackServer::OnAccept(Listener listener, EV_NetClientTcp* session) {
  Session state;
  state.listener = listener;
  state.state = listener == LIST ? WAIT_LIST : listener == LOGIN ? WAIT_LOGIN : WAIT_TOKENS;
  m_sessions[session] = state;
  LOOPBACK_INFO("loopback: %s session %s accepted\n", ListenerName(listener), session->GetName());
  if (listener == LOGIN) {
    m_out->BeginWrite();
    m_out->WriteU16(A2C_LOGIN_START);
    if (!Send(session)) Close(session, "the login invitation could not be sent");
  }
}

void LoopbackServer::OnClose(EV_NetClientTcp* session) {
  auto it = m_sessions.find(session);
  if (it == m_sessions.end()) return;
  LOOPBACK_INFO("loopback: %s session %s closed\n", ListenerName(it->second.listener), session->GetName());
  m_sessions.erase(it);
}

void LoopbackServer::OnError(Listener listener, EV_NetClientTcp* session) {
  LOOPBACK_ERROR("loopback: %s session %s sent a frame it may not, closing\n", ListenerName(listener),
                 session->GetName());
  auto it = m_sessions.find(session);
  if (it != m_sessions.end()) m_sessions.erase(it);
  session->Release(0);
}

void LoopbackServer::OnReceive(Listener listener, EV_NetClientTcp* session, EvMemPacket* packet) {
  auto it = m_sessions.find(session);
  if (it == m_sessions.end() || !packet) return;
  Session& state = it->second;
  bool keep = false;
  if (listener == LIST) {
    keep = OnList(session, state, *packet);
  } else {
    uint16_t id = 0;
    if (!ReadU16(*packet, &id)) {
      Close(session, "a message shorter than its id");
      return;
    }
    const char* name = LoopbackMessageName(LOOPBACK_FROM_CLIENT, id);
    if (!name) {
      LOOPBACK_ERROR("loopback: %s session %s: unknown message %u\n", ListenerName(listener),
                     session->GetName(), id);
      Close(session, nullptr);
      return;
    }
    keep = listener == LOGIN ? OnLogin(session, state, id, *packet) : OnGame(session, state, id, *packet);
  }
  if (!keep) Close(session, nullptr);
}

bool LoopbackServer::Send(EV_NetClientTcp* s) {
  if (m_out->IsError()) {
    LOOPBACK_ERROR("loopback: an answer did not fit its packet\n");
    return false;
  }
  return s->SendPacket(m_out.get());
}

void LoopbackServer::Close(EV_NetClientTcp* s, const char* why) {
  auto it = m_sessions.find(s);
  if (it != m_sessions.end()) {
    if (why)
      LOOPBACK_ERROR("loopback: %s session %s: %s, closing\n", ListenerName(it->second.listener),
                     s->GetName(), why);
    m_sessions.erase(it);
  }
  s->Release(kCloseDelayMs);
}

// ---- list server -----------------------------------------------------------------

bool LoopbackServer::OnList(EV_NetClientTcp* s, Session& state, EvMemPacket& in) {
  uint8_t request = 0;
  if (state.state != WAIT_LIST || in.GetByteLimit() != 1 || !in.ReadBytes(&request, 1) ||
      request != LOOPBACK_LIST_REQUEST) {
    LOOPBACK_ERROR("loopback: list session %s: not a list request\n", s->GetName());
    return false;
  }
  if (m_scenario.silentList) {
    LOOPBACK_INFO("loopback: list session %s: request left unanswered\n", s->GetName());
    return true;
  }
  m_out->BeginWrite();
  m_out->WriteByte(LOOPBACK_LIST_REQUEST);
  m_out->WriteString(m_config.host.c_str());
  m_out->WriteU16(static_cast<uint16_t>(m_ports[LOGIN]));
  m_out->WriteByte(0);
  state.state = REDIRECTED;
  return Send(s);
}

// ---- login server ----------------------------------------------------------------

bool LoopbackServer::SendLoginRefusal(EV_NetClientTcp* s, int code) {
  m_out->BeginWrite();
  m_out->WriteU16(A2C_LOGIN_RET);
  m_out->WriteByte(code);
  if (code == LOOPBACK_REFUSE_NOTICE) {
    m_out->WriteBytes(&m_scenario.refuseDate, 4);
    m_out->WriteString(m_scenario.refuseText.c_str());
  } else if (code == LOOPBACK_REFUSE_TEXT) {
    m_out->WriteString(m_scenario.refuseText.c_str());
  }
  return Send(s);
}

bool LoopbackServer::SendServerList(EV_NetClientTcp* s, int messageId) {
  if (messageId) {
    m_out->BeginWrite();
    m_out->WriteU16(static_cast<uint16_t>(messageId));
  }
  for (const LoopbackWorld& w : m_data.GetWorlds()) {
    uint32_t more = 1, flag = w.flag ? 1 : 0;
    m_out->SerializeBits(&more, 1);
    m_out->WriteBytes(&w.key, 8);
    m_out->WriteString(w.name.c_str());
    m_out->WriteBytes(&w.a, 4);
    m_out->WriteBytes(&w.b, 4);
    m_out->SerializeBits(&flag, 1);
    m_out->WriteByte(w.c);
  }
  uint32_t end = 0;
  m_out->SerializeBits(&end, 1);
  return Send(s);
}

bool LoopbackServer::OnLogin(EV_NetClientTcp* s, Session& state, int id, EvMemPacket& in) {
  if (id == C2A_LOGIN && state.state == WAIT_LOGIN) {
    const char* account = nullptr;
    const char* password = nullptr;
    if (!in.ReadString(&account) || !in.ReadString(&password)) {
      LOOPBACK_ERROR("loopback: login session %s: truncated login\n", s->GetName());
      return false;
    }
    LoopbackAccount* a = m_data.FindAccount(account);
    int code = 0;
    if (m_scenario.refuseCode) code = m_scenario.refuseCode;
    else if (!a) code = LOOPBACK_REFUSE_UNKNOWN_ACCOUNT;
    else if (!a->CheckSecret(password)) code = LOOPBACK_REFUSE_WRONG_PASSWORD;
    if (code) {
      LOOPBACK_INFO("loopback: login session %s: '%s' refused with %d\n", s->GetName(), account, code);
      // Only code 22 keeps the connection; the client closes on the others too.
      return SendLoginRefusal(s, code) && code == LOOPBACK_REFUSE_KEEP;
    }
    state.account = a->name;
    // A login of an account whose player is in the world takes him out: the
    // account plays from the newest login only.
    if (m_world)
      if (const uint32_t old = m_world->PlayerOfAccount(a->name)) {
        LOOPBACK_INFO("loopback: login session %s: '%s' logs in again; its player %u leaves the world\n",
                      s->GetName(), account, old);
        ReplaceWorldPlayer(old, "its account logged in again");
      }
    uint32_t temp = m_scenario.tempSeconds ? m_scenario.tempSeconds : a->tempSeconds;
    int pinKind = m_scenario.pinKind ? m_scenario.pinKind : (a->pinMd5.empty() ? 0 : 1);
    m_out->BeginWrite();
    m_out->WriteU16(A2C_LOGIN_RET);
    m_out->WriteByte(0);
    m_out->WriteByte(temp ? 1 : 0);
    if (temp) m_out->WriteBytes(&temp, 4);
    m_out->WriteBlock(nullptr, 0);
    m_out->WriteByte(pinKind);
    if (pinKind == 0) {
      state.state = SELECT_WORLD;
      return SendServerList(s, 0);
    }
    if (pinKind == 2) m_out->WriteBytes(a->pinBytes, 3);
    state.state = WAIT_PIN;
    return Send(s);
  }
  if (id == C2A_PIN && state.state == WAIT_PIN) {
    const char* pin = nullptr;
    if (!in.ReadString(&pin)) {
      LOOPBACK_ERROR("loopback: login session %s: truncated PIN\n", s->GetName());
      return false;
    }
    LoopbackAccount* a = AccountOf(state);
    if (!a || a->pinMd5.empty() || LoopbackMd5Hex(pin) != a->pinMd5) {
      LOOPBACK_INFO("loopback: login session %s: wrong PIN\n", s->GetName());
      SendLoginRefusal(s, LOOPBACK_REFUSE_WRONG_PASSWORD);
      return false;
    }
    state.state = SELECT_WORLD;
    return SendServerList(s, A2C_GAME_SERVER_LIST);
  }
  if (id == C2A_SELECT_WORLD && state.state == SELECT_WORLD) {
    uint64_t key = 0;
    if (!in.ReadBytes(&key, 8)) {
      LOOPBACK_ERROR("loopback: login session %s: truncated world choice\n", s->GetName());
      return false;
    }
    if (!m_data.FindWorld(key)) {
      LOOPBACK_ERROR("loopback: login session %s: no world has the key %llu\n", s->GetName(),
                     static_cast<unsigned long long>(key));
      return false;
    }
    if (m_scenario.maintenance) {
      m_out->BeginWrite();
      m_out->WriteU16(A2C_SELECT_WORLD_RET);
      m_out->WriteByte(m_scenario.maintenance);
      return Send(s);
    }
    // Fresh tokens for each redirect; only the last one admits.
    auto next = [this]() {
      m_random ^= m_random << 13;
      m_random ^= m_random >> 7;
      m_random ^= m_random << 17;
      return m_random;
    };
    m_redirect.valid = true;
    m_redirect.account = state.account;
    m_redirect.t1 = static_cast<uint32_t>(next());
    m_redirect.t2 = static_cast<uint32_t>(next());
    m_redirect.t3 = next();
    m_out->BeginWrite();
    m_out->WriteU16(A2C_REDIR);
    m_out->WriteBytes(&m_redirect.t1, 4);
    m_out->WriteBytes(&m_redirect.t2, 4);
    m_out->WriteBytes(&m_redirect.t3, 8);
    m_out->WriteString(m_config.host.c_str());
    m_out->WriteU16(static_cast<uint16_t>(m_ports[GAME]));
    state.state = REDIRECTED;
    return Send(s);
  }
  LOOPBACK_ERROR("loopback: login session %s: message %d out of order\n", s->GetName(), id);
  return false;
}

void LoopbackServer::GetLastTokens(uint32_t* t1, uint32_t* t2, uint64_t* t3) const {
  if (t1) *t1 = m_redirect.t1;
  if (t2) *t2 = m_redirect.t2;
  if (t3) *t3 = m_redirect.t3;
}
