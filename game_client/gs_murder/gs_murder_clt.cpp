#include "gs_murder/gs_murder_clt.h"

#include <cstdint>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_murder/murder_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"

namespace {

const EvClassHandlerEntry kMurderHandlers[] = {
    {&g_evSevMurderBegin, EV_HANDLER(&CGsMurderClt::Event_MurderBegin)},
    {&g_evSevMurderEnd, EV_HANDLER(&CGsMurderClt::Event_MurderEnd)},
    {nullptr, EvEventHandler()},
};

void MurderNotice(const std::string& text) {
  if (!text.empty()) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

}  // namespace

EV_OBJECT_IMPLEMENT(CUiMurder, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsMurderClt, CGsMurder, 0, kMurderHandlers)

// ---- the window ----

namespace {

const char kForm[] = "layWorld.frmMurder";

std::string WidgetText(const ui::EvUiWidget* widget) { return widget ? widget->getText() : std::string(); }

// The typed points: digits only, at most the largest signed 32-bit value;
// anything else reads 0 so the window refuses it as no reward.
int32_t PointsOf(const std::string& text) {
  if (text.empty() || text.size() > 10) return 0;
  int64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return 0;
    v = v * 10 + (ch - '0');
  }
  return v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

}  // namespace

CUiMurder::CUiMurder(CGsMurderClt* owner)
    : m_dwItemSerial(0),
      m_pOwner(owner),
      m_bVisible(false),
      m_pForm(nullptr),
      m_pTarget(nullptr),
      m_pPoints(nullptr),
      m_pFlag(nullptr),
      m_pApply(nullptr),
      m_pCancel(nullptr) {}

CUiMurder::~CUiMurder() { Uninit(); }

void CUiMurder::Uninit() {
  const bool alive = DesktopRunning();
  m_money.Detach();
  for (ui::EvUiWidget** w : {&m_pForm, &m_pTarget, &m_pPoints, &m_pFlag, &m_pApply, &m_pCancel}) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
}

bool CUiMurder::Init() {
  Uninit();
  const std::string form = kForm;
  if (!UiFindWidget(kForm, &m_pForm) || !UiFindWidget((form + ".edbTarget").c_str(), &m_pTarget) ||
      !UiFindWidget((form + ".edbPoint").c_str(), &m_pPoints) ||
      !UiFindWidget((form + ".ckbFlag").c_str(), &m_pFlag) ||
      !UiFindWidget((form + ".btnApply").c_str(), &m_pApply) ||
      !UiFindWidget((form + ".btnCancel").c_str(), &m_pCancel))
    return false;
  if (!m_money.Attach((form + ".lbReward").c_str())) {
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Error("[CUiMurder] %s.lbReward lacks its money fields\n", kForm);
    return false;
  }
  m_money.SetEditable(true);
  m_pApply->m_OnLClick.Add(ui::UiHandler(&CUiMurder::OnApplyClick, this));
  m_pCancel->m_OnLClick.Add(ui::UiHandler(&CUiMurder::OnCancelClick, this));
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  m_pForm->Hide();
  m_bVisible = false;
  return true;
}

void CUiMurder::Show() {
  m_bVisible = true;
  if (!m_pForm) return;
  m_pTarget->SetText("");
  m_pPoints->SetText("");
  static_cast<ui::EvUiCheckButton*>(m_pFlag)->SetChecked(false);
  m_money.Clear();
  m_pForm->ShowAndFocus();
  m_pTarget->SetFocus();
}

void CUiMurder::Hide() {
  m_bVisible = false;
  if (m_pForm) m_pForm->Hide();
}

bool CUiMurder::IsVisible() const { return m_pForm ? m_pForm->getVisible() : m_bVisible; }

bool CUiMurder::ApplyFromFields() {
  if (!m_pForm) return false;
  const uint32_t money = m_money.GetValue();
  // More than a signed 32-bit amount cannot be sent as typed: refused as
  // no reward rather than sent wrapped.
  const int32_t sentMoney = money > static_cast<uint32_t>(INT32_MAX) ? 0 : static_cast<int32_t>(money);
  const bool flag = static_cast<ui::EvUiCheckButton*>(m_pFlag)->GetChecked();
  if (!Apply(WidgetText(m_pTarget), sentMoney, PointsOf(WidgetText(m_pPoints)), flag ? 1 : 0)) return false;
  Hide();
  return true;
}

void CUiMurder::OnApplyClick(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  (void)sender;
  (void)event;
  ApplyFromFields();
}

void CUiMurder::OnCancelClick(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  (void)sender;
  (void)event;
  Hide();
}

bool CUiMurder::Apply(const std::string& target, int32_t money, int32_t points, uint8_t flag) {
  if (money <= 0 && points <= 0) {
    MurderNotice(LanFind("msg_murder_condition9"));
    return false;
  }
  if (target.empty()) {
    MurderNotice(LanFind("msg_murder_condition10"));
    return false;
  }
  if (!m_pOwner) return false;
  return m_pOwner->ProcessRemoteEvent5(0, &g_evCevMurderApply, EvArg('s', static_cast<const void*>(target.c_str())),
                                       EvArg('d', money), EvArg('d', points), EvArg('b', static_cast<int32_t>(flag)),
                                       EvArg('d', m_dwItemSerial));
}

// ---- the system ----

CGsMurderClt::CGsMurderClt() : m_Sender(this), m_uiMurder(this) { m_pRemoteSender = &m_Sender; }

CGsMurderClt::~CGsMurderClt() { m_pRemoteSender = nullptr; }

bool CGsMurderClt::Init(ev_base::EvIni* ini) {
  if (!CGsMurder::Init(ini)) return false;
  return m_uiMurder.Init();
}

void CGsMurderClt::Exit() {
  m_uiMurder.Hide();
  m_uiMurder.m_dwItemSerial = 0;
  m_uiMurder.Uninit();
  CGsMurder::Exit();
}

void CGsMurderClt::ShowMurderWindow(uint32_t serial) {
  m_uiMurder.m_dwItemSerial = serial;
  m_uiMurder.Show();
}

void CGsMurderClt::Event_MurderBegin(ev_base::EvMemPacket* packet) {
  SMurderInfo* info = new SMurderInfo();
  if (!packet || !info->Serialize(*packet)) {
    delete info;
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Error("[CGsMurderClt] a contract record that does not read was dropped\n");
    return;
  }
  // A repeated announcement replaces the contract it repeats.
  if (SMurderInfo* old = FindMurder(info->id)) {
    RemoveMurder(old->id);
    delete old;
  }
  AddMurder(info);
}

void CGsMurderClt::Event_MurderEnd(const int64_t* id, const char* first, const char* target) {
  if (id) {
    if (SMurderInfo* info = FindMurder(*id)) {
      RemoveMurder(*id);
      delete info;
    }
  }
  const std::string name = target ? target : "";
  if (first && *first) {
    std::string text = LanFind("msg_murder_end");
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    MurderNotice(text);
  }
  CGameUser* user = GetUser();
  if (user && !name.empty() && user->GetData().m_name == name) user->m_bMurderer = false;
}

CGsMurderClt* GetGsMurderClt() {
  return FindGameSystemAs<CGsMurderClt>("murder");
}
