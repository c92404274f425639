#include "gs_dungeon/ui_dungeons.h"

#include <algorithm>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "gs_dungeon/gs_dungeon_clt.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

uint32_t FrameMs() { return EvNowTick; }
uint32_t FrameSeconds() { return static_cast<uint32_t>(EvNow.m_seconds); }

const uint32_t kListHeaderColour = 0xFFE0E020;
const uint32_t kTitleColour = 0xFFE0E0E0;
const uint32_t kListGrey = 0xFF808080;

void Visible(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Show();
  else
    w->Hide();
}

void AppendRow(ui::EvUiListBox* list, const std::vector<std::string>& cells, uint32_t colour) {
  const int32_t row = list->getLineCount();
  if (!list->InsertRow(-1, false)) return;
  for (size_t c = 0; c < cells.size(); ++c) list->SetItemText(row, static_cast<int32_t>(c), cells[c], colour);
}

void AppendActors(ui::EvUiListBox* list, CDungeonFaction* faction, const char* headerKey, uint32_t liveColour) {
  AppendRow(list, {LanFind(headerKey)}, kTitleColour);
  if (!faction) return;
  std::sort(faction->m_actors.begin(), faction->m_actors.end(), CompareDungeonActors);
  for (const SDungeonActor& actor : faction->m_actors)
    AppendRow(list, {actor.m_name, EvIntToStr(actor.GetInt("k")), EvIntToStr(actor.GetInt("bk"))},
              actor.m_flag ? liveColour : kListGrey);
}

bool Checked(ui::EvUiWidget* w) {
  auto* check = dynamic_cast<ui::EvUiCheckButton*>(w);
  return check && check->GetChecked();
}

}  // namespace

ui::EvUiWidget* DungeonBindWidget(const char* path, std::vector<ui::EvUiWidget*>& held) {
  ui::EvUiWidget* widget = nullptr;
  if (ui::EvUiGetDesktop().FindWidget(path, &widget) && widget) {
    held.push_back(widget);
    return widget;
  }
  if (g_pEvBase && g_pEvBase->GetRootLog())
    g_pEvBase->GetRootLog()->Error("Can't find widget [%s]!!!!!!!!!!!!!!!!!!!", path);
  return nullptr;
}

void DungeonReleaseWidgets(std::vector<ui::EvUiWidget*>& held) {
  for (ui::EvUiWidget* w : held) w->Release();
  held.clear();
}

void DungeonNotice(const std::string& text, int32_t flags) { ChatSystemMessage(text, flags, CHANNEL_SYSTEM, nullptr, nullptr); }

EV_OBJECT_IMPLEMENT(CUiDungeons, IUiGameWidget, 0, nullptr)

uint32_t (*CUiDungeons::s_pfnFrameMs)() = &FrameMs;
uint32_t (*CUiDungeons::s_pfnFrameSeconds)() = &FrameSeconds;
uint32_t CUiDungeons::s_lastMsgQuit = 0;
uint32_t CUiDungeons::s_lastProtectQuit = 0;
uint32_t CUiDungeons::s_lastEscortQuit = 0;

CUiDungeons::CUiDungeons() {}

CUiDungeons::~CUiDungeons() { DungeonReleaseWidgets(m_held); }

bool CUiDungeons::Init() {
  DungeonReleaseWidgets(m_held);
  auto bind = [this](const char* path) { return DungeonBindWidget(path, m_held); };
  m_pMsgForm = bind("layWorld.frmDungeonMsg");
  m_pMsgState = bind("layWorld.frmDungeonMsg.edtState");
  m_pMsgName = bind("layWorld.frmDungeonMsg.lbDungeonName");
  m_pMsgContent = bind("layWorld.frmDungeonMsg.edtContent");
  m_pMsgQuit = bind("layWorld.frmDungeonMsg.btnQuit");
  Visible(m_pMsgForm, false);
  if (m_pMsgQuit) m_pMsgQuit->m_OnLClick.Add(ui::UiHandler(&CUiDungeons::OnMsgQuitClick, this));

  m_pProtectForm = bind("layWorld.frmDungeonProtect");
  m_pProtectLevel = bind("layWorld.frmDungeonProtect.lbNpcLev");
  m_pProtectInfo = bind("layWorld.frmDungeonProtect.edbAtcInfo");
  m_pProtectQuit = bind("layWorld.frmDungeonProtect.btnQuit");
  Visible(m_pProtectForm, false);
  if (m_pProtectQuit) m_pProtectQuit->m_OnLClick.Add(ui::UiHandler(&CUiDungeons::OnProtectQuitClick, this));
  if (m_pProtectInfo) m_pProtectInfo->SetTextColorValue(0xFFFFFF00);

  m_pEscortForm = bind("layWorld.frmDungeonHuSong");
  m_pEscortTime = bind("layWorld.frmDungeonHuSong.lbTime");
  m_pEscortName = bind("layWorld.frmDungeonHuSong.lbDungeonName");
  m_pEscortQuit = bind("layWorld.frmDungeonHuSong.btnQuit");
  Visible(m_pEscortForm, false);
  if (m_pEscortQuit) m_pEscortQuit->m_OnLClick.Add(ui::UiHandler(&CUiDungeons::OnEscortQuitClick, this));

  m_pScoreButton = bind("layWorld.btn3C");
  m_pScoreForm = bind("layWorld.frmDungeon3C");
  m_pScoreList = dynamic_cast<ui::EvUiListBox*>(bind("layWorld.frmDungeon3C.lstInfo"));
  m_pSelfCheck = bind("layWorld.btn3C.chkSelfTeam");
  m_pOtherCheck = bind("layWorld.btn3C.chkOtherTeam");
  m_pKiller = bind("layWorld.labKiller");
  m_pDropDown = bind("layWorld.btn3C.wgtDropDown");
  for (ui::EvUiWidget* w : {m_pSelfCheck, m_pOtherCheck})
    if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(w)) check->SetChecked(true);
  Visible(m_pScoreButton, false);
  Visible(m_pScoreForm, false);
  if (m_pScoreForm) m_pScoreForm->m_OnShow.Add(ui::UiHandler(&CUiDungeons::OnScoreFormShow, this));
  if (m_pDropDown) m_pDropDown->m_OnLClick.Add(ui::UiHandler(&CUiDungeons::OnScoreToggle, this));

  if (m_pScoreList) {
    const uint32_t left = 0;
    m_pScoreList->InsertColumn(LanFind("GUILD_LIST_NAME"), 92, kListHeaderColour, -1, left, false);
    m_pScoreList->InsertColumn(LanFind("msg_3c_killcount"), 56, kListHeaderColour, -1, left, false);
    m_pScoreList->InsertColumn(LanFind("msg_3c_bekilledcount"), 58, kListHeaderColour, -1, left, false);
    for (int32_t c = 0; c < 3; ++c)
      if (ui::EvUiWidget* header = m_pScoreList->GetColumnButton(c)) header->SetTextColorValue(kListHeaderColour);
    m_pScoreList->UpdateLayout();
  }
  return true;
}

void CUiDungeons::SetContent(const char* text) {
  auto* edit = dynamic_cast<ui::EvUiEditBox*>(m_pMsgContent);
  if (edit && !edit->SetRichTextString(text ? text : "", false) && g_pEvBase && g_pEvBase->GetRootLog())
    g_pEvBase->GetRootLog()->Warn("CUiDungeons: the dungeon message is not rich text\n");
}

void CUiDungeons::ShowMessage(bool modal, bool quitButton) {
  if (!m_pMsgForm || m_pMsgForm->getVisible()) return;
  if (modal)
    m_pMsgForm->ShowModal();
  else
    m_pMsgForm->Show();
  Visible(m_pMsgQuit, quitButton);
  CGsDungeonClt* system = GetGsDungeonClt();
  CDungeon* dungeon = system ? system->FindUserDungeon() : nullptr;
  if (!dungeon) return;
  CDungeonClass* cls = dungeon->GetClass();
  if (m_pMsgName) m_pMsgName->SetTextString(cls ? cls->m_name : std::string());
  if (dungeon->m_endTime == 0) {
    Visible(m_pMsgState, false);
    return;
  }
  CGameUser* user = GetUser();
  CDungeonFaction* winner = dungeon->GetWinnerFaction();
  const bool won = user && winner && winner->FindActor(user->GetObjectId());
  if (m_pMsgState) {
    m_pMsgState->SetTextString(LanFind(won ? "msg_dungeon_win" : "msg_dungeon_fail"));
    m_pMsgState->Show();
  }
}

void CUiDungeons::HideMessage() {
  if (m_pMsgForm && m_pMsgForm->getVisible()) m_pMsgForm->Hide();
}

void CUiDungeons::ShowBulletin() {
  CGsDungeonClt* system = GetGsDungeonClt();
  CGameUser* user = GetUser();
  CDungeon* dungeon = system && user ? system->FindDungeon(user->m_curDungeon) : nullptr;
  CDungeonClass* cls = dungeon ? dungeon->GetClass() : nullptr;
  if (cls && cls->m_type == 1 && m_pProtectInfo) m_pProtectInfo->SetTextString(m_bulletin);
}

void CUiDungeons::Tick(uint32_t elapsedMs) {
  const uint32_t now = s_pfnFrameMs();
  if (m_bulletinTime != 0 && m_pProtectInfo) {
    float alpha = 1.0f;
    const uint32_t age = now - m_bulletinTime;
    if (age > 10000) alpha = 1.0f - std::min(0.5f, static_cast<float>(age - 10000) * 0.25f / 1000.0f);
    m_pProtectInfo->SetAlpha(alpha);
  }
  if (m_pKiller && m_pKiller->getVisible()) {
    m_killerY -= static_cast<float>(elapsedMs) * 0.08f;
    m_killerAlpha -= static_cast<float>(elapsedMs) * static_cast<float>(now - m_killerStart) * 0.002f * 0.001f;
    if (m_killerAlpha <= 0.0f) {
      m_pKiller->Hide();
      return;
    }
    m_pKiller->MoveTo(ui::SUiPoint(m_pKiller->GetRect().left, static_cast<int32_t>(m_killerY)), false, false);
    m_pKiller->SetAlpha(m_killerAlpha);
  }
}

void CUiDungeons::ShowKiller() {
  ++m_killerRequests;
  CGameUser* user = GetUser();
  CPresent* present = GetPresent();
  CPresentCreature* creature =
      user && present ? present->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId())) : nullptr;
  if (!creature || !m_pKiller) return;
  const EvVector3 body = creature->GetBodyPos(1.0f, false);
  int32_t sx = 0, sy = 0;
  float depth = 0.0f;
  if (ev_graph::EvgDevice* device = EvGraph_GetDevice()) device->ProjectPoint(body, &sx, &sy, &depth);
  PlaceKiller(sx, sy);
}

void CUiDungeons::PlaceKiller(int32_t screenX, int32_t screenY) {
  if (!m_pKiller) return;
  const ui::SUiRect& rect = m_pKiller->GetRect();
  const int32_t width = rect.right - rect.left + 1;
  const int32_t height = rect.bottom - rect.top + 1;
  const int32_t x = screenX - width / 2;
  const int32_t y = screenY - height;
  m_killerStart = s_pfnFrameMs();
  m_killerY = static_cast<float>(y);
  m_killerAlpha = 1.0f;
  m_pKiller->Show();
  m_pKiller->MoveTo(ui::SUiPoint(x, y), false, false);
  m_pKiller->SetAlpha(1.0f);
}

void CUiDungeons::RefreshScoreList(CDungeon* dungeon) {
  if (!dungeon || !m_pScoreList || !m_pScoreList->getVisible()) return;
  m_pScoreList->RemoveAllRows(false);
  CGameUser* user = GetUser();
  const int32_t side = user ? dungeon->GetActorSide(user->GetObjectId()) : 0;
  if (side != 1 && side != 2) {
    m_pScoreList->UpdateLayout();
    return;
  }
  CDungeonFaction* own = dungeon->GetFaction(side);
  CDungeonFaction* other = dungeon->GetFaction(side == 1 ? 2 : 1);
  if (Checked(m_pSelfCheck)) AppendActors(m_pScoreList, own, "msg_3c_selfteam", 0xFF20E020);
  if (Checked(m_pOtherCheck)) AppendActors(m_pScoreList, other, "msg_3c_otherteam", 0xFFE02020);
  m_pScoreList->UpdateLayout();
}

void CUiDungeons::ThrottledQuit(uint32_t& last) {
  const uint32_t now = s_pfnFrameSeconds();
  if (now <= last + 2) return;
  if (CGsDungeonClt* system = GetGsDungeonClt()) system->SendQuit();
  last = now;
}

void CUiDungeons::AskQuit(void (CUiDungeons::*confirm)(ui::EvUiWidget*, ui::SUiEvent*)) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(confirm, this));
  box->Show(LanFind("msg_dungeon_quit_confirm"), "", true, true);
}

void CUiDungeons::OnMsgQuitClick(ui::EvUiWidget*, ui::SUiEvent*) { ThrottledQuit(s_lastMsgQuit); }

void CUiDungeons::OnProtectQuitClick(ui::EvUiWidget*, ui::SUiEvent*) { AskQuit(&CUiDungeons::OnProtectQuitConfirm); }

void CUiDungeons::OnEscortQuitClick(ui::EvUiWidget*, ui::SUiEvent*) { AskQuit(&CUiDungeons::OnEscortQuitConfirm); }

void CUiDungeons::OnProtectQuitConfirm(ui::EvUiWidget*, ui::SUiEvent*) { ThrottledQuit(s_lastProtectQuit); }

void CUiDungeons::OnEscortQuitConfirm(ui::EvUiWidget*, ui::SUiEvent*) { ThrottledQuit(s_lastEscortQuit); }

void CUiDungeons::OnScoreFormShow(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsDungeonClt* system = GetGsDungeonClt();
  CGameUser* user = GetUser();
  if (system && user) RefreshScoreList(system->FindDungeon(user->m_curDungeon));
}

void CUiDungeons::OnScoreToggle(ui::EvUiWidget*, ui::SUiEvent*) {
  m_bScoreToggle = !m_bScoreToggle;
  Visible(m_pScoreForm, m_bScoreToggle);
}
