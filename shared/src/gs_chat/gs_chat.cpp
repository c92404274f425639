#include "shared/gs_chat/gs_chat.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemChatShared, CGameSystemImp, 0, nullptr)

namespace {

// Class-wide, as the rules of every chat system instance share them.
uint32_t s_chatClock = 0;
std::vector<int32_t> s_frequencyList;
std::vector<int32_t> s_broadcastIds;
CGameSystemChatShared* s_pChat = nullptr;

}  // namespace

// ---- frequency ---------------------------------------------------------------------------

float CFrequencyBy::GetAverageInterval() {
  if (m_times.size() < 2) return -1.0f;
  const uint32_t span = m_times.back() - m_times.front();
  return static_cast<float>(static_cast<double>(span) / static_cast<double>(m_times.size() - 1) / 1000.0);
}

float CFrequencyBy::GetFrequency() {
  if (m_times.size() < 2) return -1.0f;
  const uint32_t span = m_times.back() - m_times.front();
  if (span == 0) return -1.0f;
  return static_cast<float>(static_cast<double>(m_times.size() - 1) * 1000.0 / static_cast<double>(span));
}

void CFrequencyByCount::AddTime() { AddTimeAt(CGameSystemChatShared::GetChatClock()); }

void CFrequencyByCount::AddTimeAt(uint32_t now) {
  m_times.push_back(now);
  if (m_times.size() > m_maxCount)
    m_times.erase(m_times.begin(), m_times.begin() + static_cast<long>(m_times.size() - m_maxCount));
}

// ---- send limits -------------------------------------------------------------------------

SChatLimit::SChatLimit(const SChatLimit& other)
    : flag(other.flag), contentLength(other.contentLength), minLevel(other.minLevel), minTime(other.minTime),
      sampleCount(other.sampleCount) {
  CopyCounters(other);
}

SChatLimit& SChatLimit::operator=(const SChatLimit& other) {
  if (this == &other) return *this;
  flag = other.flag;
  contentLength = other.contentLength;
  minLevel = other.minLevel;
  minTime = other.minTime;
  sampleCount = other.sampleCount;
  DeleteCounters();
  CopyCounters(other);
  return *this;
}

SChatLimit::~SChatLimit() { DeleteCounters(); }

// Counters are owned: a copy that shared them would delete them twice.
void SChatLimit::CopyCounters(const SChatLimit& other) {
  for (const auto& entry : other.counters)
    if (entry.second) counters[entry.first] = new CFrequencyByCount(*entry.second);
}

void SChatLimit::DeleteCounters() {
  for (auto& entry : counters) delete entry.second;
  counters.clear();
}

bool SChatLimit::CheckContent(const std::string& text, bool privileged) const {
  const int64_t limit = privileged ? CHAT_PRIVILEGED_CONTENT_LENGTH : contentLength;
  return static_cast<int64_t>(text.size()) <= limit;
}

bool SChatLimit::CheckFrequency(int32_t senderId) {
  CFrequencyByCount*& counter = counters[senderId];
  if (!counter) counter = new CFrequencyByCount(sampleCount);
  counter->AddTime();
  const float average = counter->GetAverageInterval();
  return average > static_cast<float>(minTime) || average < 0.0f;
}

bool SChatLimit::CheckLevel(int32_t level) const { return level >= minLevel; }

// ---- the system --------------------------------------------------------------------------

CGameSystemChatShared::CGameSystemChatShared() : m_pScript(nullptr) {}

CGameSystemChatShared::~CGameSystemChatShared() {
  if (s_pChat == this) s_pChat = nullptr;
  // A system freed without Exit still gives its script back.
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
}

bool CGameSystemChatShared::Init(ev_base::EvIni* ini) {
  (void)ini;
  EvScriptMgr* mgr = ScriptMgr();
  m_pScript = mgr ? mgr->CreateScript() : nullptr;
  if (!m_pScript) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameSystemChatShared::Init] Load chat_config.lua ERROR!\n");
    return false;
  }
  // Every game script function, this system's own included, as in any other
  // script state of the game.
  CGameScriptRegMgr* registrations = GetGameScriptRegMgr();
  if (!registrations) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameSystemChatShared::Init] no script registration manager\n");
    return false;
  }
  registrations->RegisterAll(m_pScript);
  if (!m_pScript->DoFile(GetLocalizeCommonFile("chat/chat_config.lua").c_str())) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameSystemChatShared::Init] Load chat_config.lua ERROR!\n");
    return false;
  }
  // Filled anew: a list left by an earlier Init must not pass an empty one.
  s_frequencyList.clear();
  // Copied: the script value is overwritten by the next read.
  EvScriptTable table;
  EvScriptVar_ToTable(table, m_pScript->GetScriptVar("Frequency"));
  for (const auto& entry : table) {
    int value = 0;
    s_frequencyList.push_back(EvScriptVar_ToInt(value, entry.second));
  }
  return !s_frequencyList.empty();
}

void CGameSystemChatShared::Update(int32_t elapsed) { s_chatClock += static_cast<uint32_t>(elapsed); }

void CGameSystemChatShared::Exit() {
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
}

void CGameSystemChatShared::PostAs(CGameCreature* sender, const std::string& text, int32_t channel) {
  (void)sender, (void)text, (void)channel;
}

const std::string& CGameSystemChatShared::GetSelectedUserName() {
  static const std::string none;
  return none;
}

const std::vector<CItemInstance*>& CGameSystemChatShared::GetMessageItems() {
  static const std::vector<CItemInstance*> none;
  return none;
}

uint32_t CGameSystemChatShared::GetChatClock() { return s_chatClock; }

const std::vector<int32_t>& CGameSystemChatShared::GetFrequencyList() { return s_frequencyList; }

CGameSystemChatShared* FindGameSystemChat() {
  if (!s_pChat) {
    s_pChat = FindGameSystemAs<CGameSystemChatShared>("chat");
  }
  return s_pChat;
}

CGameSystemChatShared* GetGameSystemChat() {
  CGameSystemChatShared* chat = FindGameSystemChat();
  if (!chat) EvAssertFailed("System chat not exist!!!!!", __FILE__, __LINE__);
  return chat;
}

// ---- entry points ------------------------------------------------------------------------

void ChatSystemMessage(const std::string& text, int32_t flags, int32_t channel, ItemListPacket* items,
                       CGameCreature* speaker) {
  GetGameSystemChat()->ShowMessage(channel, text, nullptr, speaker, items, flags);
}

void ChatBroadcast(const std::string& text, int32_t flags, int32_t channel, ItemListPacket* items,
                   CGameCreature* speaker) {
  GetGameSystemChat()->BroadcastMessage(channel, text, speaker, items, flags, nullptr, 0);
}

void ChatBroadcastTo(const std::string& text, const std::vector<int32_t>& ids, int32_t flags, int32_t channel,
                     ItemListPacket* items, CGameCreature* speaker) {
  // One buffer for every call: it grows when a list needs more, never shrinks.
  if (ids.size() > s_broadcastIds.size()) s_broadcastIds.resize(ids.size());
  std::copy(ids.begin(), ids.end(), s_broadcastIds.begin());
  GetGameSystemChat()->BroadcastMessage(channel, text, speaker, items, flags, s_broadcastIds.data(),
                                        static_cast<int32_t>(ids.size()));
}

void ChatMediaMessage(const std::string& text, ItemListPacket* items, int32_t number) {
  (void)number;
  ChatBroadcast(text, CHAT_MSG_WINDOW, CHANNEL_MEDIA, items, nullptr);
}

// ---- script functions --------------------------------------------------------------------

namespace {

// A text that is no string ignores the call; an assertion (no chat system)
// stops at the binding, never unwinding through the script.
bool TextOrLine(const char* function, const char* text) {
  if (text) return true;
  if (ev_base::EvLog* log = RootLog()) log->Warn("[%s] the text is not a string, call ignored\n", function);
  return false;
}

template <class F>
void Guarded(const char* function, F&& body) {
  try {
    body();
  } catch (const char* error) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[%s] %s", function, error ? error : "");
  }
}

CGameUser* FindWorldUser(uint32_t id) {
  CGameWorld* world = GetGameWorld();
  return world ? world->FindUser(id) : nullptr;
}

void ScriptSendMedia(const char* text, int32_t number) {
  if (!TextOrLine("SendMedia", text)) return;
  Guarded("SendMedia", [&] { ChatMediaMessage(text, nullptr, number); });
}

void ScriptReceiveMsg(uint32_t id, const char* text, int32_t channel) {
  if (!TextOrLine("ReceiveMsg", text)) return;
  CGameUser* user = FindWorldUser(id);
  if (user) Guarded("ReceiveMsg", [&] { user->SendChatMsg(user, text, channel, nullptr, nullptr, CHAT_MSG_WINDOW); });
}

void ScriptCenterMsg(uint32_t id, const char* text) {
  if (!TextOrLine("CenterMsg", text)) return;
  CGameUser* user = FindWorldUser(id);
  if (user) Guarded("CenterMsg", [&] { user->SendSysMsg(text); });
}

void ScriptBroadcastMsg(const char* text, int32_t channel) {
  if (!TextOrLine("BroadcastMsg", text)) return;
  Guarded("BroadcastMsg", [&] { ChatBroadcast(text, CHAT_MSG_WINDOW, channel, nullptr, nullptr); });
}

}  // namespace

void RegisterChatScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  using gsbind::Publish;
  Publish(L, "SendMedia", &ScriptSendMedia);
  Publish(L, "ReceiveMsg", &ScriptReceiveMsg);
  Publish(L, "CenterMsg", &ScriptCenterMsg);
  Publish(L, "BroadcastMsg", &ScriptBroadcastMsg);
}

// ---- the server's send rules ----

namespace {

bool LimitedWorldSpeaker(const CGameUser* player) {
  const SPrivCfg* row = player ? player->GetPrivRow() : nullptr;
  return row && row->worldChatLimit;
}

// Where the player's first horn lies; invalid without bags or horn.
bool FindHorn(CGameUser* player, SItemPos* at) {
  CItemContainer* bags = player ? player->GetBag() : nullptr;
  if (!bags) return false;
  *at = bags->FindItemPosByType(CHAT_HORN_ITEM_TYPE);
  return bags->IsValidPos(*at);
}

}  // namespace

bool CheckChannelSpeak(CGameUser* player, int32_t channel) {
  if (!player) return false;
  if (channel == CHAT_WORLD_CHANNEL && LimitedWorldSpeaker(player)) {
    SItemPos horn;
    if (player->m_worldChatCount >= CHAT_WORLD_FREE_LINES && !FindHorn(player, &horn)) return false;
    ++player->m_worldChatCount;
    return true;
  }
  if (channel == CHAT_FACTION_CHANNEL && player->m_privLevel == 0) {
    const uint32_t interval = static_cast<uint32_t>(GetGameSwitches().factionChatLimitTime);
    if (EvNowTime - player->m_lastFactionChatTime <= interval) {
      TypedFormatter text(LanFind("msg_factionchat_limit_fail"));
      text.PutInt(static_cast<int32_t>(interval));
      player->SendChatMsg(player, text.str().c_str(), CHANNEL_SYSTEM, nullptr, nullptr, CHAT_MSG_WINDOW);
      return false;
    }
    player->m_lastFactionChatTime = EvNowTime;
  }
  return true;
}

bool ConsumeWorldChatItem(CGameUser* player, int32_t channel, bool* consumed) {
  if (consumed) *consumed = false;
  SItemPos horn;
  if (channel != CHAT_WORLD_CHANNEL || !LimitedWorldSpeaker(player) ||
      player->m_worldChatCount <= CHAT_WORLD_FREE_LINES || !FindHorn(player, &horn))
    return true;
  player->GetBag()->DecreaseCount(horn.bag, horn.row, horn.column, 100);
  if (consumed) *consumed = true;
  return true;
}
