#include "gs_ectype/gs_ectype_clt.h"

#include <cstdio>
#include <map>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "gs_ectype/ui_ectype.h"
#include "gs_ectype/ui_ectype_info.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_ectype/ectype_events.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

const EvClassHandlerEntry kEctypeHandlers[] = {
    {&g_evEctypeS2CReady, EV_HANDLER(&CGsEctypeClt::OnReady)},
    {&g_evEctypeS2CEnterQueue, EV_HANDLER(&CGsEctypeClt::OnEnterQueue)},
    {&g_evEctypeS2CMsgShow, EV_HANDLER(&CGsEctypeClt::OnMsgShow)},
    {&g_evEctypeS2CEnd, EV_HANDLER(&CGsEctypeClt::OnEnd)},
    {&g_evEctypeS2CUptData, EV_HANDLER(&CGsEctypeClt::OnUpdateData)},
    {&g_evEctypeS2CEnter, EV_HANDLER(&CGsEctypeClt::OnMemberEnter)},
    {&g_evEctypeS2CQuit, EV_HANDLER(&CGsEctypeClt::OnMemberQuit)},
    {&g_evEctypeS2CJoinRefresh, EV_HANDLER(&CGsEctypeClt::OnJoinRefresh)},
    {&g_evEctypeResponseInfo, EV_HANDLER(&CGsEctypeClt::OnResponseInfo)},
    {nullptr, EvEventHandler()},
};

CGsEctypeClt* s_pEctypeClt = nullptr;
EctypeClock s_clock = nullptr;

// The ready boxes' buttons answer through this receiver: the system itself
// is no UI receiver. A box that hides because its time ran out fires its
// second button's handlers too; that is no answer and sends nothing.
class CReadyBoxReceiver : public ui::IUiEventReceiver {
 public:
  void OnEnter(ui::EvUiWidget* sender, ui::SUiEvent* event) {
    if (event) m_deadlines.erase(reinterpret_cast<const void*>(event->Arg1));
    if (CGsEctypeClt* system = GetGsEctypeClt(); system && sender) system->SendEnter(sender->getParam1());
  }
  void OnLeave(ui::EvUiWidget* sender, ui::SUiEvent* event) {
    ui::EvUiMessageBox* box = event ? reinterpret_cast<ui::EvUiMessageBox*>(event->Arg1) : nullptr;
    auto deadline = m_deadlines.find(box);
    const bool expired = deadline != m_deadlines.end() && EvNowTime >= deadline->second;
    if (deadline != m_deadlines.end()) m_deadlines.erase(deadline);
    if (expired) return;
    if (CGsEctypeClt* system = GetGsEctypeClt(); system && sender)
      system->SendLeave(static_cast<int32_t>(sender->getParam1()));
  }
  std::map<const void*, uint32_t> m_deadlines;
};
CReadyBoxReceiver s_readyBoxes;

}  // namespace

EV_OBJECT_IMPLEMENT(CGsEctypeClt, CGsEctype, 0, kEctypeHandlers)

void SetEctypeClock(EctypeClock clock) { s_clock = clock; }
uint32_t EctypeNow() { return s_clock ? s_clock() : EvNowTime; }

CGsEctypeClt* GetGsEctypeClt() {
  if (!s_pEctypeClt) {
    s_pEctypeClt = FindGameSystemAs<CGsEctypeClt>("ectype");
  }
  return s_pEctypeClt;
}

void ResetGsEctypeCltCache() { s_pEctypeClt = nullptr; }
void UseGsEctypeClt(CGsEctypeClt* system) { s_pEctypeClt = system; }

CGsEctypeClt::CGsEctypeClt()
    : m_Sender(this),
      m_pEctypeUi(nullptr),
      m_pUiJoin(nullptr),
      m_pUiJoinAsk(nullptr),
      m_pUiInfo(nullptr),
      m_ended(0),
      m_endResult(0),
      m_battleStart(0),
      m_camp1Score(0),
      m_camp2Score(0) {
  m_pRemoteSender = &m_Sender;
}

CGsEctypeClt::~CGsEctypeClt() {
  if (s_pEctypeClt == this) s_pEctypeClt = nullptr;
  DeleteWindows();
  m_pRemoteSender = nullptr;
}

void CGsEctypeClt::DeleteWindows() {
  delete m_pEctypeUi;
  m_pEctypeUi = nullptr;
  delete m_pUiJoin;
  m_pUiJoin = nullptr;
  delete m_pUiJoinAsk;
  m_pUiJoinAsk = nullptr;
  delete m_pUiInfo;
  m_pUiInfo = nullptr;
}

bool CGsEctypeClt::Init(ev_base::EvIni* ini) {
  if (!CGsEctype::Init(ini)) return false;
  s_pEctypeClt = this;
  SetTimer(ECTYPE_CLT_TIMER, ECTYPE_CLT_TIMER_MS);
  DeleteWindows();
  m_pEctypeUi = new CEctypeUi();
  if (!m_pEctypeUi->Init()) {
    delete m_pEctypeUi;
    m_pEctypeUi = nullptr;
    return false;
  }
  m_pUiJoin = new CUiEctypeJoin();
  if (!m_pUiJoin->Init()) {
    delete m_pUiJoin;
    m_pUiJoin = nullptr;
    return false;
  }
  m_pUiJoinAsk = new CUiEctypeJoinAsk();
  if (!m_pUiJoinAsk->Init()) {
    delete m_pUiJoinAsk;
    m_pUiJoinAsk = nullptr;
    return false;
  }
  m_pUiInfo = new CUiEctypeInfo();
  if (!m_pUiInfo->Init()) {
    delete m_pUiInfo;
    m_pUiInfo = nullptr;
    return false;
  }
  return true;
}

void CGsEctypeClt::OnTimer(int32_t id) {
  if (!GetUser() || id != ECTYPE_CLT_TIMER) return;
  CGameObject::OnTimer(id);
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if (it->ready) {
      --it->countdown;
      if (it->countdown <= 0) {
        it = m_queue.erase(it);
        continue;
      }
    }
    ++it;
  }
  if (m_pEctypeUi) m_pEctypeUi->OnTimer(CEctypeUi::PANEL_TIMER);
  if (m_pUiJoin) m_pUiJoin->Refresh();
}

// ---- server events --------------------------------------------------------------------

void CGsEctypeClt::OnEnterQueue(uint32_t ectypeId) {
  for (const SEctypeQueueEntry& entry : m_queue)
    if (entry.ectypeId == ectypeId) return;
  SEctypeQueueEntry entry;
  entry.ectypeId = ectypeId;
  entry.queuedAt = EctypeNow();
  m_queue.push_back(entry);
}

void CGsEctypeClt::MarkReady(uint32_t ectypeId, uint32_t enterValue, int32_t seconds) {
  for (SEctypeQueueEntry& entry : m_queue) {
    if (entry.ectypeId != ectypeId) continue;
    entry.enterValue = enterValue;
    entry.countdown = static_cast<int16_t>(seconds);
    entry.ready = 1;
  }
}

void CGsEctypeClt::OnReady(uint32_t ectypeId, uint32_t enterValue, int32_t seconds) {
  SEctypeInfo* info = GetEctypeInfo(static_cast<int32_t>(ectypeId));
  if (!info) {
    if (ev_base::EvLog* log = RootLog()) log->Warn("ev_ectype_s2c_ready: unknown instance %u ignored\n", ectypeId);
    return;
  }
  MarkReady(ectypeId, enterValue, seconds);
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  // The message's one "%s" takes the instance's name; no other conversion
  // of the table's text is run (at most 1023 characters are shown).
  const std::string format = LanFind("msg_can_enter_campaign");
  std::string text;
  bool named = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '%' || (format[i + 1] == 's' && !named))) {
      if (format[i + 1] == 's') {
        text += info->m_name;
        named = true;
      } else {
        text += '%';
      }
      ++i;
      continue;
    }
    text += format[i];
  }
  if (text.size() > 1023) text.resize(1023);
  // The box waits for its answer without holding the rest of the screen.
  box->ShowMessage(text.c_str(), "", true, true);
  if (ui::EvUiWidget* ok = box->GetOkButton()) {
    ok->SetParam1(enterValue);
    box->m_okHandlers.Add(ui::UiHandler(&CReadyBoxReceiver::OnEnter, &s_readyBoxes));
  }
  if (ui::EvUiWidget* leave = box->GetCancelButton()) {
    leave->SetText(LanFind("server_list_msg_leave"));
    leave->SetParam1(ectypeId);
    box->m_cancelHandlers.Add(ui::UiHandler(&CReadyBoxReceiver::OnLeave, &s_readyBoxes));
  }
  box->SetAutoClose(seconds);
  s_readyBoxes.m_deadlines[box] = EvNowTime + static_cast<uint32_t>(seconds);
}

void CGsEctypeClt::OnMsgShow(int32_t, const char* text, bool modal, bool quitButton, int32_t result) {
  if (!m_pEctypeUi) return;
  m_pEctypeUi->SetMessageText(text ? text : "");
  m_pEctypeUi->ShowMessage(modal, quitButton, result);
}

void CGsEctypeClt::OnEnd(int32_t, int32_t result) {
  m_ended = 1;
  m_endResult = static_cast<uint8_t>(result);
}

void CGsEctypeClt::OnUpdateData(bool full, int32_t count, ev_base::EvMemPacket* packet) {
  ev_base::EvLog* log = RootLog();
  if (!packet) {
    if (log) log->Error("ev_ectype_s2c_upt_data: no packet\n");
    return;
  }
  packet->BeginRead();
  if (full) {
    m_members.clear();
    packet->SerializeValue(m_battleStart);
  } else {
    packet->SerializeValue(m_camp1Score);
    packet->SerializeValue(m_camp2Score);
  }
  for (int32_t i = 0; i < count && !packet->IsError(); ++i) {
    uint32_t id = 0, mask = 0;
    packet->SerializeValue(id);
    packet->SerializeValue(mask);
    if (packet->IsError()) break;
    SEctypeMember& member = m_members[id];
    member.id = id;
    if (full) {
      std::string name;
      packet->SerializeStdString(name);
      uint8_t camp = 0;
      packet->SerializeValue(camp);
      if (packet->IsError()) break;
      member.name = name;
      member.camp = camp;
    }
    for (int bit = 0; bit < ECTYPE_UPDATE_VALUES; ++bit) {
      if (!(mask & (1u << bit))) continue;
      uint16_t value = 0;
      packet->SerializeValue(value);
      if (packet->IsError()) break;
      member.values[bit] = value;
    }
  }
  if (packet->IsError() && log) log->Error("ev_ectype_s2c_upt_data: cut short; the values read so far stay\n");
  RefreshScore();
}

void CGsEctypeClt::OnMemberEnter(int32_t kind, uint32_t memberId, int32_t camp, const char* name) {
  SEctypeMember member;
  member.id = memberId;
  member.name = name ? name : "";
  member.camp = static_cast<uint8_t>(camp);
  m_members[memberId] = member;
  if (kind == ECTYPE_MEMBER_KIND_BATTLE) RefreshScore();
}

void CGsEctypeClt::OnMemberQuit(int32_t kind, uint32_t memberId) {
  m_members.erase(memberId);
  if (kind == ECTYPE_MEMBER_KIND_BATTLE) RefreshScore();
}

void CGsEctypeClt::OnJoinRefresh(ev_base::EvMemPacket* packet) {
  if (!packet || !m_pUiJoin) return;
  packet->BeginRead();
  SEctypeJoinState state;
  if (!state.Serialize(*packet)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("ev_ectype_s2c_join_refresh: cut short; ignored\n");
    return;
  }
  m_pUiJoin->SetJoinState(state);
  m_pUiJoin->Refresh();
}

void CGsEctypeClt::OnResponseInfo(int32_t kind, ev_base::EvMemPacket* packet) {
  if (!m_pUiInfo) return;
  m_pUiInfo->SetAnswer(kind, packet);
  m_pUiInfo->Refresh();
}

void CGsEctypeClt::RefreshScore() {
  if (m_pEctypeUi) m_pEctypeUi->RefreshScore();
}

uint8_t CGsEctypeClt::GetUserCamp() const {
  CGameUser* user = GetUser();
  if (!user) return 0;
  auto found = m_members.find(static_cast<uint32_t>(user->GetObjectId()));
  if (found != m_members.end()) return found->second.camp;
  // The server may number the participants its own way: the player's record
  // is then the one under the player's name.
  const std::string& name = user->GetData().m_name;
  for (const auto& m : m_members)
    if (!name.empty() && m.second.name == name) return m.second.camp;
  return 0;
}

// ---- requests --------------------------------------------------------------------------

bool CGsEctypeClt::SendEnter(uint32_t enterValue) {
  return ProcessRemoteEvent1(0, &g_evEctypeC2SEnter, EvArg('d', enterValue));
}

bool CGsEctypeClt::SendLeave(int32_t ectypeId) {
  return ProcessRemoteEvent1(0, &g_evEctypeC2SLeave, EvArg('i', ectypeId));
}

bool CGsEctypeClt::SendJoinPushItem(uint32_t serial) {
  return ProcessRemoteEvent1(0, &g_evEctypeC2SJoinPushItem, EvArg('d', serial));
}

bool CGsEctypeClt::SendJoinSubmit(uint16_t ectypeId, uint8_t single) {
  return ProcessRemoteEvent2(0, &g_evEctypeC2SJoinSubmit, EvArg('w', static_cast<uint32_t>(ectypeId)),
                             EvArg('b', static_cast<uint32_t>(single)));
}

bool CGsEctypeClt::SendQueryInfo(int32_t kind, ev_base::EvMemPacket& packet) {
  return ProcessRemoteEvent2(0, &g_evEctypeQueryInfo, EvArg('i', kind), EvArg('m', static_cast<const void*>(&packet)));
}

void EctypeJoinAskShow(bool giveItem, uint32_t serial) {
  CGsEctypeClt* system = GetGsEctypeClt();
  CUiEctypeJoinAsk* ask = system ? system->GetJoinAskWindow() : nullptr;
  if (!ask) return;
  if (giveItem) ask->SetItemSerial(serial);
  ask->Show();
}
