#include "gs_ectype/ui_ectype.h"

#include <cstdio>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CEctypeUi, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiEctypeJoin, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiEctypeJoinAsk, IUiGameWidget, 0, nullptr)

uint32_t CEctypeUi::s_lastQuitClick = 0;

namespace {

bool EctypeVisible(const ui::EvUiWidget* w) { return w && w->getVisible(); }
void ShowIf(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Show();
  else
    w->Hide();
}
ui::EvUiCheckButton* Check(ui::EvUiWidget* w) { return dynamic_cast<ui::EvUiCheckButton*>(w); }
bool IsChecked(ui::EvUiWidget* w) {
  ui::EvUiCheckButton* c = Check(w);
  return c && c->GetChecked();
}
void SetChecked(ui::EvUiWidget* w, bool on) {
  if (ui::EvUiCheckButton* c = Check(w)) c->SetChecked(on);
}

// The member record of the local player in a team.
CTeamMbr UserMember(CGameUser* user) { return CTeamMbr::CTeamMbr_FromCreature(user); }

}  // namespace

std::string EctypeElapsedText(uint32_t elapsed) {
  char text[2048];
  if (FormatBuf2B(text, sizeof text, LanFind("msg_ectype_limits"), static_cast<int32_t>(elapsed / 3600),
                  static_cast<int32_t>(elapsed % 3600 / 60)) == -1)
    return std::string();
  return text;
}

bool CEctypeWidgets::Bind(const std::string& path, ui::EvUiWidget** out) {
  *out = nullptr;
  if (!UiFindWidget(path.c_str(), out) || !*out) return false;
  m_bound.push_back(out);
  return true;
}

void CEctypeWidgets::ReleaseAll() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget** w : m_bound) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
  m_bound.clear();
}

bool EctypeIdOfItem(uint32_t serial, uint16_t* ectypeId) {
  CGameUser* user = GetUser();
  CItemContainer* bag = user ? user->GetBag() : nullptr;
  CItemInstance* item = bag ? bag->GetItemBySerial(serial) : nullptr;
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!itemClass || itemClass->m_InitValue.empty()) return false;
  *ectypeId = static_cast<uint16_t>(strtoul(itemClass->m_InitValue.c_str(), nullptr, 10));
  return true;
}

// ---- the message frame and camp-battle panel ------------------------------------------

CEctypeUi::CEctypeUi() {}
CEctypeUi::~CEctypeUi() { m_widgets.ReleaseAll(); }

bool CEctypeUi::Init() {
  const struct {
    const char* path;
    ui::EvUiWidget** out;
  } binds[] = {
      {"layWorld.frmDungeonMsg", &m_pMsgFrame},
      {"layWorld.frmDungeonMsg.edtState", &m_pMsgState},
      {"layWorld.frmDungeonMsg.lbDungeonName", &m_pMsgName},
      {"layWorld.frmDungeonMsg.edtContent", &m_pMsgContent},
      {"layWorld.frmDungeonMsg.btnQuit", &m_pMsgQuit},
      {"layWorld.frmDungeonProtect", &m_pProtectFrame},
      {"layWorld.frmDungeonProtect.lbNpcLev", &m_pProtectNpcLev},
      {"layWorld.frmDungeonProtect.edbAtcInfo", &m_pProtectAtcInfo},
      {"layWorld.frmDungeonProtect.btnQuit", &m_pProtectQuit},
      {"layWorld.frmDungeonHuSong", &m_pEscortFrame},
      {"layWorld.frmDungeonHuSong.lbTime", &m_pEscortTime},
      {"layWorld.frmDungeonHuSong.lbDungeonName", &m_pEscortName},
      {"layWorld.frmDungeonHuSong.btnQuit", &m_pEscortQuit},
      {"layWorld.btn3C", &m_pBtn3C},
      {"layWorld.frmDungeon3C", &m_pFrm3C},
      {"layWorld.frmDungeon3C.lstInfo", &m_pInfoList},
      {"layWorld.btn3C.chkSelfTeam", &m_pChkSelf},
      {"layWorld.btn3C.chkOtherTeam", &m_pChkOther},
      {"layWorld.btn3C.labScore", &m_pLabScore},
      {"layWorld.btn3C.labTime", &m_pLabTime},
      {"layWorld.btn3C.wgtDropDown", &m_pDropDown},
      {"layWorld.labKiller", &m_pLabKiller},
  };
  for (const auto& b : binds)
    if (!m_widgets.Bind(b.path, b.out)) return false;
  m_pMsgQuit->m_OnLClick.Add(ui::UiHandler(&CEctypeUi::OnQuitClick, this));
  m_pProtectAtcInfo->SetTextColorValue(kAttackInfoColour);
  SetChecked(m_pChkSelf, true);
  SetChecked(m_pChkOther, true);
  m_pBtn3C->Hide();
  m_pFrm3C->Hide();
  m_pDropDown->m_OnLClick.Add(ui::UiHandler(&CEctypeUi::OnDropDownClick, this));
  if (ui::EvUiListBox* list = dynamic_cast<ui::EvUiListBox*>(m_pInfoList)) {
    const struct {
      const char* key;
      int32_t width;
    } columns[] = {{"GUILD_LIST_NAME", 92}, {"msg_3c_killcount", 56}, {"msg_3c_bekilledcount", 58}};
    int32_t index = 0;
    for (const auto& c : columns) {
      const uint32_t align = 0;
      list->InsertColumn(LanFind(c.key), c.width, kHeaderColour, index, align, false);
      if (ui::EvUiWidget* header = reinterpret_cast<ui::EvUiWidget*>(list->GetColumnButton(index)))
        header->SetTextColorValue(kHeaderColour);
      ++index;
    }
    list->UpdateLayout();
  }
  SetTimer(PANEL_TIMER, PANEL_TIMER_MS);
  return true;
}

bool CEctypeUi::IsFormsVisible() const { return GetUser() != nullptr; }

void CEctypeUi::OnTimer(int32_t id) {
  (void)id;
  CGameUser* user = GetUser();
  if (!user) return;
  if (user->IsInEctype()) {
    if (user->m_instanceKind == CAMP_BATTLE_ECTYPE) {
      m_pBtn3C->Show();
      RefreshScore();
    }
    return;
  }
  if (EctypeVisible(m_pMsgFrame)) m_pMsgFrame->Hide();
  m_pProtectFrame->Hide();
  m_pBtn3C->Hide();
  m_pFrm3C->Hide();
  m_pEscortFrame->Hide();
}

void CEctypeUi::OnQuitClick(ui::EvUiWidget*, ui::SUiEvent*) {
  const uint32_t now = EctypeNow();
  if (now <= s_lastQuitClick + QUIT_GAP_SECONDS) return;
  s_lastQuitClick = now;
  CGameUser* user = GetUser();
  CGsEctypeClt* system = GetGsEctypeClt();
  if (user && system) system->SendLeave(user->m_instanceKind);
}

void CEctypeUi::OnDropDownClick(ui::EvUiWidget*, ui::SUiEvent*) { ShowIf(m_pFrm3C, !EctypeVisible(m_pFrm3C)); }

void CEctypeUi::SetMessageText(const char* text) {
  if (ui::EvUiEditBox* edit = dynamic_cast<ui::EvUiEditBox*>(m_pMsgContent))
    edit->SetRichTextString(text ? text : "", false);
}

void CEctypeUi::ShowMessage(bool modal, bool quitButton, int32_t result) {
  if (EctypeVisible(m_pMsgFrame)) return;
  if (modal)
    m_pMsgFrame->ShowModal();
  else
    m_pMsgFrame->Show();
  ShowIf(m_pMsgQuit, quitButton);
  CGameUser* user = GetUser();
  SEctypeInfo* info = user ? GetEctypeInfo(user->m_instanceKind) : nullptr;
  if (!info) {
    m_pMsgState->Hide();
    return;
  }
  m_pMsgName->SetText(info->m_name.c_str());
  CGsEctypeClt* system = GetGsEctypeClt();
  const int32_t camp = system ? system->GetUserCamp() : 0;
  const char* key = result == 0 ? "msg_dungeon_deuce" : result == camp ? "msg_dungeon_win" : "msg_dungeon_fail";
  m_pMsgState->SetText(LanFind(key));
}

void CEctypeUi::RefreshScore() {
  CGameUser* user = GetUser();
  CGsEctypeClt* system = GetGsEctypeClt();
  if (!user || !system) return;
  const int32_t camp = system->GetUserCamp();
  int32_t filter = 0;
  if (IsChecked(m_pChkSelf)) filter |= camp;
  if (IsChecked(m_pChkOther)) filter |= 3 - camp;
  if (ui::EvUiListBox* list = dynamic_cast<ui::EvUiListBox*>(m_pInfoList)) {
    list->RemoveAllRows(false);
    int32_t row = 0;
    for (const auto& entry : system->GetMembers()) {
      const SEctypeMember& m = entry.second;
      if (!(m.camp & filter)) continue;
      list->InsertRow(row, false);
      list->SetItemText(row, 0, m.name, kRowColour);
      list->SetItemText(row, 1, std::to_string(m.values[0]), kRowColour);
      list->SetItemText(row, 2, std::to_string(m.values[2]), kRowColour);
      ++row;
    }
    list->UpdateLayout();
  }
  const uint32_t now = GetServerTime();
  const uint32_t start = system->GetBattleStart();
  const uint32_t elapsed = now > start ? now - start : 0;
  m_pLabTime->SetText(EctypeElapsedText(elapsed).c_str());
  const std::string score = std::string(LanFind(user->GetData().m_faction != 0 ? "msg_ectype_score2" : "msg_ectype_score1")) +
                            std::to_string(system->GetCampScore(camp == 1 ? 1 : 2));
  m_pLabScore->SetText(score.c_str());
}

// ---- the team's join window -----------------------------------------------------------

CUiEctypeJoin::CUiEctypeJoin() {}
CUiEctypeJoin::~CUiEctypeJoin() { m_widgets.ReleaseAll(); }

bool CUiEctypeJoin::Init() {
  const std::string base = "layWorld.frmTeamJoin";
  if (!m_widgets.Bind(base, &m_pFrame)) return false;
  m_pFrame->Hide();
  if (!m_widgets.Bind(base + ".btnJoin", &m_pBtnJoin) || !m_widgets.Bind(base + ".raidJoin", &m_pRaid) ||
      !m_widgets.Bind(base + ".raidJoin.chkRaid", &m_pChkRaid))
    return false;
  SetChecked(m_pChkRaid, true);
  for (int i = 0; i < SLOTS; ++i) {
    const std::string n = std::to_string(i + 1);
    if (!m_widgets.Bind(base + ".raidJoin.Name" + n, &m_pNames[i]) ||
        !m_widgets.Bind(base + ".raidJoin.Item" + n, &m_pItems[i]))
      return false;
    m_pItems[i]->ModifyFlag(SLOT_FLAGS, 0);
    m_pItems[i]->m_OnDragInList.Add(ui::UiHandler(&CUiEctypeJoin::OnItemDrop, this));
  }
  m_pBtnJoin->m_OnLClick.Add(ui::UiHandler(&CUiEctypeJoin::OnJoinClick, this));
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pFrame);
  return true;
}

bool CUiEctypeJoin::IsVisible() const { return EctypeVisible(m_pFrame); }

void CUiEctypeJoin::ClearSlot(int index) {
  m_pNames[index]->SetText("");
  m_pItems[index]->SetForegroundImageObject(nullptr);
}

void CUiEctypeJoin::Refresh() {
  if (m_join.m_state != 0 && m_join.m_value != 0) m_pFrame->ShowAndFocus();
  if (!EctypeVisible(m_pFrame)) return;
  CGameUser* user = GetUser();
  if (!user) return;
  CTeamBase* team = nullptr;
  GetCreatureTeam(user, &team);
  if (!team) {
    Hide();
    return;
  }
  std::vector<CTeamMbr*> members;
  team->GetMembers(members, false);
  SEctypeInfo* info = GetEctypeInfo(m_join.m_value);
  if (!info || user->IsInEctype()) {
    Hide();
    return;
  }
  if (team->IsMaster(UserMember(user))) {
    m_pBtnJoin->Show();
    // Members who pushed the entry item (the server sets their flag).
    const int ready = team->ConfirmedCount();
    const int count = team->MemberCount();
    if (team->OnlineCount() == count && ready == count)
      m_pBtnJoin->Enable();
    else
      m_pBtnJoin->Disable();
  } else {
    m_pBtnJoin->Hide();
  }
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  CItemClass* entryItem = items ? items->FindItemClass(static_cast<uint32_t>(info->m_reqItems[0])) : nullptr;
  int slot = 0;
  for (; slot < SLOTS && slot < static_cast<int>(members.size()); ++slot) {
    CTeamMbr* m = members[slot];
    m_pNames[slot]->SetText(m->GetName().c_str());
    if (m->IsOnline() && m->GetInstanceFlag()) {
      if (entryItem) m_pItems[slot]->SetForegroundImage(entryItem->m_Icon.c_str());
    } else {
      m_pItems[slot]->SetForegroundImageObject(nullptr);
    }
  }
  for (; slot < SLOTS; ++slot) ClearSlot(slot);
}

void CUiEctypeJoin::Show() {
  m_pFrame->ShowAndFocus();
  Refresh();
}

void CUiEctypeJoin::Hide() {
  m_join.m_value = 0;
  m_pFrame->Hide();
}

void CUiEctypeJoin::OnItemDrop(ui::EvUiWidget*, ui::SUiEvent*) {
  const SDragSlot& drag = GetDragSlot();
  if (drag.kind != DRAG_KIND_ITEM) return;
  if (CGsEctypeClt* system = GetGsEctypeClt()) system->SendJoinPushItem(static_cast<uint32_t>(drag.value1));
}

void CUiEctypeJoin::OnJoinClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsEctypeClt* system = GetGsEctypeClt()) system->SendJoinSubmit(m_join.m_value, 0);
}

// ---- the join question ----------------------------------------------------------------

CUiEctypeJoinAsk::CUiEctypeJoinAsk() {}
CUiEctypeJoinAsk::~CUiEctypeJoinAsk() { m_widgets.ReleaseAll(); }

bool CUiEctypeJoinAsk::Init() {
  const std::string base = "layWorld.frmJoinAsk";
  if (!m_widgets.Bind(base, &m_pFrame) || !m_widgets.Bind(base + ".chkSingle", &m_pChkSingle) ||
      !m_widgets.Bind(base + ".chkTeam", &m_pChkTeam) || !m_widgets.Bind(base + ".btnOk", &m_pBtnOk) ||
      !m_widgets.Bind(base + ".btnCancel", &m_pBtnCancel))
    return false;
  m_pFrame->Hide();
  m_pBtnOk->m_OnLClick.Add(ui::UiHandler(&CUiEctypeJoinAsk::OnOkClick, this));
  m_pBtnCancel->m_OnLClick.Add(ui::UiHandler(&CUiEctypeJoinAsk::OnCancelClick, this));
  m_pChkSingle->m_OnLClick.Add(ui::UiHandler(&CUiEctypeJoinAsk::OnCheckClick, this));
  m_pChkTeam->m_OnLClick.Add(ui::UiHandler(&CUiEctypeJoinAsk::OnCheckClick, this));
  m_pChkTeam->Disable();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pFrame);
  m_itemSerial = 0;
  return true;
}

bool CUiEctypeJoinAsk::IsFormsVisible() const { return GetUser() != nullptr; }
bool CUiEctypeJoinAsk::IsVisible() const { return EctypeVisible(m_pFrame); }

void CUiEctypeJoinAsk::Show() {
  CGameUser* user = GetUser();
  if (!user) return;
  if (user->IsInEctype()) {
    user->SendSysMsg(LanFind("msg_npcnearby_ectype_forbid"));
    return;
  }
  uint16_t id = 0;
  if (!EctypeIdOfItem(m_itemSerial, &id)) return;
  CGsEctypeClt* system = GetGsEctypeClt();
  CUiEctypeJoin* join = system ? system->GetJoinWindow() : nullptr;
  if (join && id == join->GetJoinState().m_value) {
    join->Show();
    return;
  }
  m_pFrame->ShowAndFocus();
  SetChecked(m_pChkSingle, true);
  SetChecked(m_pChkTeam, false);
  CTeamBase* team = nullptr;
  GetCreatureTeam(user, &team);
  if (team && team->IsMaster(UserMember(user)))
    m_pChkTeam->Enable();
  else
    m_pChkTeam->Disable();
}

void CUiEctypeJoinAsk::Hide() {
  m_pFrame->Hide();
  m_itemSerial = 0;
}

void CUiEctypeJoinAsk::OnCancelClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiEctypeJoinAsk::OnCheckClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (sender == m_pChkSingle) {
    SetChecked(m_pChkSingle, true);
    SetChecked(m_pChkTeam, false);
  } else if (sender == m_pChkTeam) {
    SetChecked(m_pChkTeam, true);
    SetChecked(m_pChkSingle, false);
  }
}

void CUiEctypeJoinAsk::OnOkClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsEctypeClt* system = GetGsEctypeClt();
  if (IsChecked(m_pChkSingle)) {
    if (m_itemSerial != 0) {
      uint16_t id = 0;
      if (!EctypeIdOfItem(m_itemSerial, &id)) return;
      if (system) system->SendJoinSubmit(id, 1);
    }
    Hide();
    return;
  }
  CGameUser* user = GetUser();
  CTeamBase* team = nullptr;
  if (user) GetCreatureTeam(user, &team);
  if (!team) return;
  if (m_itemSerial != 0 && system) system->SendJoinPushItem(m_itemSerial);
  Hide();
}
