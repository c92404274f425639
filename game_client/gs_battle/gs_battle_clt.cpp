#include "gs_battle/gs_battle_clt.h"

#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "local_user.h"
#include "shared/gs_battle/battle_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

const EvClassHandlerEntry kBattleHandlers[] = {
    {&g_evSevDuelBegin, EV_HANDLER(&CGsBattleClt::Event_DuelBegin)},
    {&g_evSevDuelEnd, EV_HANDLER(&CGsBattleClt::Event_DuelEnd)},
    {&g_evSevDuelOtherInvite, EV_HANDLER(&CGsBattleClt::Event_DuelOtherInvite)},
    {&g_evSevDuelOtherResponse, EV_HANDLER(&CGsBattleClt::Event_DuelOtherResponse)},
    {&g_evSevPkModeChanged, EV_HANDLER(&CGsBattleClt::Event_PkModeChanged)},
    {nullptr, EvEventHandler()},
};

void BattleNotice(const std::string& text) {
  if (!text.empty()) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

// The key's text with its one "%s" replaced by the name.
std::string WithName(const char* key, const std::string& name) {
  std::string text = LanFind(key);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

void LogError(const char* text, int32_t value) {
  if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr) log->Error(text, value);
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGsBattleClt, CGsBattle, 0, kBattleHandlers)

CGsBattleClt::CGsBattleClt() : m_nDuelCountdown(0), m_Sender(this), m_dwInviterId(0), m_pInviteBox(nullptr) {
  m_pRemoteSender = &m_Sender;
}

CGsBattleClt::~CGsBattleClt() { m_pRemoteSender = nullptr; }

bool CGsBattleClt::Init(ev_base::EvIni* ini) {
  m_nDuelCountdown = 0;
  return CGsBattle::Init(ini);
}

void CGsBattleClt::Update(int32_t elapsed) {
  if (m_nDuelCountdown <= 0 || elapsed <= 0) return;
  m_nDuelCountdown = elapsed >= m_nDuelCountdown ? 0 : m_nDuelCountdown - elapsed;
}

void CGsBattleClt::Exit() {
  m_nDuelCountdown = 0;
  m_dwInviterId = 0;
  m_pInviteBox = nullptr;
  CGsBattle::Exit();
}

bool CGsBattleClt::RequestDuel(CGameCreature* target) {
  CGameUser* user = GetUser();
  if (!user || !target) return false;
  if (!CanDuel(user, target)) {
    BattleNotice(GetErrorText());
    return false;
  }
  return ProcessRemoteEvent1(0, &g_evCevDuelInvite, EvArg('d', static_cast<int32_t>(target->GetObjectId())));
}

bool CGsBattleClt::RequestNextPkMode() {
  CGameUser* user = GetUser();
  if (!user) return false;
  const int32_t next = IsValidPkMode(user->m_pkMode) ? (user->m_pkMode + 1) % 5 : 0;
  return ProcessRemoteEvent1(0, &g_evCevPkModeChange, EvArg('c', next));
}

bool CGsBattleClt::AnswerInvitation(bool accept) {
  if (!m_dwInviterId) return false;
  const uint32_t inviter = m_dwInviterId;
  m_dwInviterId = 0;
  m_pInviteBox = nullptr;
  return ProcessRemoteEvent2(0, &g_evCevDuelResponse, EvArg('d', static_cast<int32_t>(inviter)),
                             EvArg('b', accept ? 1 : 0));
}

void CGsBattleClt::OnInviteOk(ui::EvUiWidget*, ui::SUiEvent*) { AnswerInvitation(true); }
void CGsBattleClt::OnInviteCancel(ui::EvUiWidget*, ui::SUiEvent*) { AnswerInvitation(false); }

void CGsBattleClt::Event_DuelBegin(uint32_t a, uint32_t b) {
  CGameCreature* first = FindWorldCreature(a);
  CGameCreature* second = FindWorldCreature(b);
  if (!first || !second) return;
  OnDuelBegin(first, second);
  CGameUser* user = GetUser();
  if (user && (first == user || second == user)) {
    m_nDuelCountdown = DUEL_COUNTDOWN_MS;
    BattleNotice(LanFind("MSG_DUEL_BEGIN"));
  }
}

void CGsBattleClt::Event_DuelEnd(uint8_t result, uint32_t a, uint32_t b) {
  CGameCreature* first = FindWorldCreature(a);
  CGameCreature* second = FindWorldCreature(b);
  OnDuelEnd(result, first, second);
  CGameUser* user = GetUser();
  if (user && (first == user || second == user)) {
    m_nDuelCountdown = 0;
    BattleNotice(LanFind(result ? "MSG_DUEL_END" : "MSG_DUEL_CANCEL"));
  }
}

void CGsBattleClt::Event_DuelOtherInvite(uint32_t inviter) {
  CGameCreature* other = FindWorldCreature(inviter);
  if (!inviter) return;
  // One invitation at a time: a waiting one is refused first.
  if (m_dwInviterId) {
    ui::EvUiMessageBox* old = m_pInviteBox;
    AnswerInvitation(false);
    if (old) old->Close();
  }
  m_dwInviterId = inviter;
  ui::EvUiMessageBox* box = ShowMessageBox(false);
  m_pInviteBox = box;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CGsBattleClt::OnInviteOk, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&CGsBattleClt::OnInviteCancel, this));
  box->m_closeHandlers.Add(ui::UiHandler(&CGsBattleClt::OnInviteCancel, this));
  box->m_iUserValue1 = static_cast<int32_t>(inviter);
  box->Show(WithName("MSG_DUEL_INVITE", other ? other->GetData().m_name : std::string()).c_str(), "", true, true);
}

void CGsBattleClt::Event_DuelOtherResponse(uint32_t invited, uint8_t accept) {
  if (accept) return;
  CGameCreature* other = FindWorldCreature(invited);
  if (CGameUser* user = GetUser()) OnDuelDisagreed(user);
  BattleNotice(WithName("MSG_DUEL_REFUSED", other ? other->GetData().m_name : std::string()));
}

void CGsBattleClt::Event_PkModeChanged(int8_t mode) {
  if (!IsValidPkMode(mode)) {
    LogError("[CGsBattleClt] PK mode %d is out of range\n", mode);
    return;
  }
  CGameUser* user = GetUser();
  if (!user) return;
  user->SetPkMode(mode);
  BattleNotice(GetPkModeText(static_cast<uint32_t>(mode)));
}

CGsBattleClt* GetGsBattleClt() {
  return FindGameSystemAs<CGsBattleClt>("battle");
}

int32_t GetDuelCountdown() {
  CGsBattleClt* battle = GetGsBattleClt();
  return battle ? battle->m_nDuelCountdown : 0;
}

void SetDuelCountdown(int32_t ms) {
  if (CGsBattleClt* battle = GetGsBattleClt()) battle->m_nDuelCountdown = ms;
}
