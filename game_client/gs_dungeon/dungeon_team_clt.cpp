#include "gs_dungeon/dungeon_team_clt.h"

#include <algorithm>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_text_util.h"
#include "gs_dungeon/gs_dungeon_clt.h"
#include "gs_dungeon/ui_dungeons.h"
#include "gs_guild/gs_guild_clt.h"
#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"

namespace {

const uint32_t kHeaderColour = 0xFFE0E020;
const uint32_t kOnline = 0xFFE0E0E0;
const uint32_t kGrey = 0xFF808080;
// The engine's scratch text buffer.
const size_t kScratch = 2048;

// Player notices of the windows: the chat's notice display.
void Notice(const std::string& text) { DungeonNotice(text, 17); }

std::string Bounded(const std::string& text) { return text.size() < kScratch ? text : text.substr(0, kScratch - 1); }

void SetEnabled(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Enable();
  else
    w->Disable();
}

void SetText(ui::EvUiWidget* w, const std::string& text) {
  if (w) w->SetTextString(text);
}

void AddColumns(ui::EvUiListBox* list, const std::vector<std::pair<const char*, int32_t>>& columns) {
  if (!list) return;
  const uint32_t left = 0;
  for (const auto& c : columns) list->InsertColumn(LanFind(c.first), c.second, kHeaderColour, -1, left, false);
  for (int32_t i = 0; i < list->GetColumnCount(); ++i)
    if (ui::EvUiWidget* header = list->GetColumnButton(i)) header->SetTextColorValue(kHeaderColour);
  list->UpdateLayout();
}

void AddRow(ui::EvUiListBox* list, const std::vector<std::string>& cells, uint32_t colour) {
  const int32_t row = list->getLineCount();
  if (!list->InsertRow(-1, false)) return;
  for (size_t c = 0; c < cells.size(); ++c) list->SetItemText(row, static_cast<int32_t>(c), cells[c], colour);
}

void ShowForm(ui::EvUiWidget* form) {
  if (form) form->ShowAndFocus();
}

void HideForm(ui::EvUiWidget* form) {
  if (form) form->Hide();
}

// Hidden at start and closed by the Escape key.
void Register(ui::EvUiWidget* form) {
  if (!form) return;
  form->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(form);
}

std::string ModeText(uint8_t mode) { return LanFind(mode == 1 ? "msg_dungeon_mode2" : "msg_dungeon_mode1"); }

std::string BoxText(ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiInputBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* edit = box ? box->GetEdit() : nullptr;
  return edit ? std::string(edit->getText()) : std::string();
}

CDungeonTeamOperator_Clt* Operator() {
  CGsDungeonClt* system = GetGsDungeonClt();
  return system ? system->GetOperator() : nullptr;
}

bool IsLeader(const CDungeonTeam* team, const CGameUser* user) { return team && user && team->m_leader == user->m_dbid; }

}  // namespace

EV_OBJECT_IMPLEMENT(CUiDungeonTeam, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiDungeonRank, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiDungeonSelect, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CDungeonTeamOperator_Clt, CGameObject, 0, nullptr)

uint32_t CUiDungeonRank::s_lastQuery = 0;

// ---- the dungeon-team window ----------------------------------------------------------------

CUiDungeonTeam::~CUiDungeonTeam() { DungeonReleaseWidgets(m_held); }

bool CUiDungeonTeam::Init() {
  DungeonReleaseWidgets(m_held);
  auto bind = [this](const char* name) {
    return DungeonBindWidget((std::string("layWorld.frmGroup3C") + name).c_str(), m_held);
  };
  m_pForm = bind("");
  m_pList = dynamic_cast<ui::EvUiListBox*>(bind(".lsDefender"));
  m_pTeamName = bind(".lb3CTeamName");
  m_pPairState = bind(".edtPairState");
  m_pPvpTop = bind(".lbPVPTop10");
  m_pPvpLevel = bind(".lbPVPLevel");
  m_pPveTop = bind(".lbPVETop10");
  m_pPveLevel = bind(".lbPVELevel");
  const struct {
    const char* name;
    ui::EvUiWidget** slot;
    void (CUiDungeonTeam::*handler)(ui::EvUiWidget*, ui::SUiEvent*);
  } buttons[] = {
      {".btCitywarTime", &m_pRankButton, &CUiDungeonTeam::OnRankClick},
      {".btAccept3C", &m_pInviteButton, &CUiDungeonTeam::OnInviteClick},
      {".btCancelPlayer", &m_pKickButton, &CUiDungeonTeam::OnKickClick},
      {".btGoSet", &m_pJoinButton, &CUiDungeonTeam::OnJoinStateClick},
      {".btSetTeamLeader", &m_pSubLeaderButton, &CUiDungeonTeam::OnSubLeaderClick},
      {".btAway", &m_pLeaveButton, &CUiDungeonTeam::OnLeaveClick},
      {".btNewTeam", &m_pNewTeamButton, &CUiDungeonTeam::OnNewTeamClick},
      {".bt3CMatch", &m_pMatchButton, &CUiDungeonTeam::OnMatchClick},
      {".btTrainMatch", &m_pTrainButton, &CUiDungeonTeam::OnTrainMatchClick},
  };
  for (const auto& b : buttons) {
    *b.slot = bind(b.name);
    if (*b.slot) (*b.slot)->m_OnLClick.Add(ui::UiHandler(b.handler, this));
  }
  AddColumns(m_pList, {{"dteam_col_name", 90},
                       {"dteam_col_official", 50},
                       {"dteam_col_party", 69},
                       {"dteam_col_lev", 34},
                       {"dteam_col_score_pvp", 67},
                       {"dteam_col_score_pve", 67},
                       {"dteam_col_joinrate", 74},
                       {"dteam_col_joinstate", 42}});
  Register(m_pForm);
  return true;
}

bool CUiDungeonTeam::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiDungeonTeam::Hide() { HideForm(m_pForm); }

void CUiDungeonTeam::Show() {
  CGsDungeonClt* system = GetGsDungeonClt();
  CGameUser* user = GetUser();
  if (system && user && user->m_dungeonTeam != 0 && !system->FindTeam(user->m_dungeonTeam)) {
    system->SendTeamDataQuery();
    system->SendPairQuery();
  }
  ShowForm(m_pForm);
  Refresh();
}

void CUiDungeonTeam::Refresh() {
  CGameUser* user = GetUser();
  CGsDungeonClt* system = GetGsDungeonClt();
  if (!user || !system || !IsVisible()) return;
  CDungeonTeam* team = GetCreatureDungeonTeam(user);
  CDungeonTeamOperator_Clt* op = system->GetOperator();
  if (team) {
    // The guild client's filter masks the name; without one, the team's own.
    CGsGuildClt* guild = GetGsGuildClt();
    SetText(m_pTeamName, guild ? guild->FilterText(team->m_name) : op ? op->Filtered(team->m_name) : team->m_name);
    SetText(m_pNewTeamButton, LanFind("dteam_delete_this"));
  } else {
    SetText(m_pTeamName, "");
    SetText(m_pNewTeamButton, LanFind("dteam_create_new"));
  }

  std::string pair;
  if (user->m_curDungeon != 0) {
    CDungeon* dungeon = system->FindDungeon(user->m_curDungeon);
    CDungeonClass* cls = dungeon ? dungeon->GetClass() : nullptr;
    if (cls) {
      TypedFormatter f(LanFind("msg_dungeon_pair_state3"));
      f.PutCharPtr(cls->m_name.c_str()).PutCharPtr(ModeText(dungeon->m_trainMode ? 1 : 0).c_str());
      pair = f.str();
    }
  } else if (op) {
    if (op->m_pairState == 0) {
      pair = LanFind("msg_dungeon_pair_state0");
    } else if (op->m_pairState == 1) {
      if (CDungeonClass* cls = system->FindDungeonClass(op->m_pairClass)) {
        TypedFormatter f(LanFind("msg_dungeon_pair_state1"));
        f.PutCharPtr(cls->m_name.c_str()).PutCharPtr(ModeText(op->m_pairMode).c_str());
        pair = f.str();
      }
    } else if (op->m_pairState == 2) {
      pair = LanFind("msg_dungeon_pair_state2");
    }
  }
  SetText(m_pPairState, Bounded(pair));

  RefreshMembers();

  SetText(m_pPvpTop, EvIntToStr(team ? team->m_pvpRank : 0));
  SetText(m_pPveTop, EvIntToStr(team ? team->m_pveRank : 0));
  SetText(m_pPvpLevel, EvIntToStr(team ? DungeonTeamLevelFromScore(team->m_pvpScore) : 0));
  SetText(m_pPveLevel, EvIntToStr(team ? DungeonTeamLevelFromScore(team->m_pveScore) : 0));

  const SDungeonTeamMember* me = GetUserTeamMember(user);
  const int32_t office = me ? me->official : -1;
  const bool manager = me && office > 9;
  SetEnabled(m_pMatchButton, manager);
  SetEnabled(m_pInviteButton, manager);
  SetEnabled(m_pKickButton, manager);
  SetEnabled(m_pJoinButton, manager);
  SetEnabled(m_pTrainButton, !(me && office < 10));
  SetEnabled(m_pLeaveButton, me != nullptr);
  SetEnabled(m_pSubLeaderButton, me && office == DUNGEON_OFFICIAL_LEADER);
  SetEnabled(m_pNewTeamButton, !(me && office != DUNGEON_OFFICIAL_LEADER));
}

void CUiDungeonTeam::RefreshMembers() {
  CGameUser* user = GetUser();
  if (!user || !IsVisible() || !m_pList) return;
  const std::vector<int32_t>& selection = m_pList->GetSelection();
  const int32_t selected = selection.empty() ? -1 : selection.front();
  m_pList->RemoveAllRows(false);
  if (CDungeonTeam* team = GetCreatureDungeonTeam(user)) {
    std::vector<SDungeonTeamMember*> members;
    for (int64_t id : team->GetMemberOrder())
      if (SDungeonTeamMember* m = team->FindMember(id)) members.push_back(m);
    std::sort(members.begin(), members.end(), CompareTeamMembers);
    for (const SDungeonTeamMember* m : members) {
      const int32_t rate = static_cast<int32_t>(team->GetMemberJoinRate(m) * 100.0f);
      AddRow(m_pList,
             {m->name, GetDungeonTeamOfficialName(m->official), GetPartyName(m->party), EvIntToStr(m->level),
              EvIntToStr(m->pvpScore), EvIntToStr(m->pveScore), EvIntToStr(rate),
              m->joinState ? LanFind("dteam_joinstate") : ""},
             m->online ? kOnline : kGrey);
    }
  }
  m_pList->UpdateLayout();
  if (selected >= 0 && selected < m_pList->getLineCount()) m_pList->SelectRow(selected);
}

SDungeonTeamMember* CUiDungeonTeam::GetSelectedMember() const {
  CDungeonTeam* team = GetCreatureDungeonTeam(GetUser());
  if (!team || !m_pList || m_pList->GetSelection().empty()) return nullptr;
  const std::string name = m_pList->GetItemText(m_pList->GetSelection().front(), 0);
  return team->FindMemberByName(name.c_str());
}

void CUiDungeonTeam::OnRankClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CDungeonTeamOperator_Clt* op = Operator();
  CUiDungeonRank* rank = op ? op->GetRankWindow() : nullptr;
  if (!rank) return;
  if (rank->IsVisible())
    rank->Hide();
  else
    rank->Show();
}

void CUiDungeonTeam::OnInviteClick(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CUiDungeonTeam::OnInviteNameEntered, this));
  box->ShowModal(LanFind("dteam_invite"), "", "", true, true);
}

void CUiDungeonTeam::OnInviteNameEntered(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string name = BoxText(event);
  if (name.empty()) return;
  if (CGsDungeonClt* system = GetGsDungeonClt()) system->SendTeamInviteByName(name.c_str());
}

void CUiDungeonTeam::OnKickClick(ui::EvUiWidget*, ui::SUiEvent*) {
  SDungeonTeamMember* target = GetSelectedMember();
  CGameUser* user = GetUser();
  SDungeonTeamMember* me = GetUserTeamMember(user);
  if (!target || !me) return;
  CDungeonTeam* team = GetCreatureDungeonTeam(user);
  if (!team->CanManageMember(me, target)) {
    if (!team->GetLastError().empty()) Notice(team->GetLastError());
    return;
  }
  m_pendingKick = target->name;
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  TypedFormatter f(LanFind("dteam_dismiss_makesure"));
  f.PutCharPtr(m_pendingKick.c_str());
  box->m_okHandlers.Add(ui::UiHandler(&CUiDungeonTeam::OnKickConfirm, this));
  box->Show(Bounded(f.str()).c_str(), "", true, true);
}

void CUiDungeonTeam::OnKickConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  CDungeonTeam* team = GetCreatureDungeonTeam(GetUser());
  SDungeonTeamMember* target = team ? team->FindMemberByName(m_pendingKick.c_str()) : nullptr;
  if (!target) return;
  if (CGsDungeonClt* system = GetGsDungeonClt()) system->SendTeamKick(target->roleId);
}

void CUiDungeonTeam::OnJoinStateClick(ui::EvUiWidget*, ui::SUiEvent*) {
  SDungeonTeamMember* target = GetSelectedMember();
  if (!target) return;
  if (CGsDungeonClt* system = GetGsDungeonClt()) system->SendTeamSetJoinState(target->roleId, target->joinState ? 0 : 1);
}

void CUiDungeonTeam::OnSubLeaderClick(ui::EvUiWidget*, ui::SUiEvent*) {
  SDungeonTeamMember* target = GetSelectedMember();
  CGameUser* user = GetUser();
  if (!target || !GetUserTeamMember(user)) return;
  if (!IsLeader(GetCreatureDungeonTeam(user), user)) {
    Notice(LanFind("dteam_error1"));
    return;
  }
  if (CGsDungeonClt* system = GetGsDungeonClt()) system->SendTeamSetOfficial(target->roleId, DUNGEON_OFFICIAL_SUBLEADER);
}

void CUiDungeonTeam::OnLeaveClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (!GetUserTeamMember(user)) return;
  if (IsLeader(GetCreatureDungeonTeam(user), user)) {
    Notice(LanFind("dteam_leaderleave_makesure"));
    return;
  }
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CUiDungeonTeam::OnLeaveConfirm, this));
  box->Show(LanFind("dteam_leave_makesure"), "", true, true);
}

void CUiDungeonTeam::OnLeaveConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsDungeonClt* system = GetGsDungeonClt()) system->SendTeamLeave();
}

void CUiDungeonTeam::OnNewTeamClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (GetCreatureDungeonTeam(GetUser())) {
    ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
    if (!box) return;
    box->m_okHandlers.Add(ui::UiHandler(&CUiDungeonTeam::OnDismissConfirm, this));
    box->Show(LanFind("dteam_delete_team"), "", true, true);
    return;
  }
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CUiDungeonTeam::OnCreateNameEntered, this));
  box->ShowModal(LanFind("dteam_create_inputname"), "", "", true, true);
}

void CUiDungeonTeam::OnDismissConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsDungeonClt* system = GetGsDungeonClt()) system->SendTeamDestroy();
}

void CUiDungeonTeam::OnCreateNameEntered(ui::EvUiWidget*, ui::SUiEvent* event) { CreateTeamNamed(BoxText(event)); }

void CUiDungeonTeam::CreateTeamNamed(const std::string& name) {
  CGsDungeonClt* system = GetGsDungeonClt();
  if (name.empty() || !system) return;
  if (!system->CanCreateTeam(name.c_str(), GetUser())) {
    if (!system->GetLastError().empty()) Notice(system->GetLastError());
    return;
  }
  CDungeonTeamOperator_Clt* op = system->GetOperator();
  if (op && op->Filtered(name) != name) {
    Notice(LanFind("msg_invalid_language"));
    return;
  }
  system->SendTeamCreate(name.c_str());
}

void CUiDungeonTeam::OnMatchClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CDungeonTeamOperator_Clt* op = Operator();
  if (CUiDungeonSelect* select = op ? op->GetSelectWindow() : nullptr) {
    select->SetMode(0);
    select->Show();
  }
}

void CUiDungeonTeam::OnTrainMatchClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CDungeonTeamOperator_Clt* op = Operator();
  if (CUiDungeonSelect* select = op ? op->GetSelectWindow() : nullptr) {
    select->SetMode(1);
    select->Show();
  }
}

// ---- the ranking window ---------------------------------------------------------------------

CUiDungeonRank::~CUiDungeonRank() { DungeonReleaseWidgets(m_held); }

bool CUiDungeonRank::Init() {
  DungeonReleaseWidgets(m_held);
  m_pForm = DungeonBindWidget("layWorld.frm3CTop10", m_held);
  m_pList = dynamic_cast<ui::EvUiListBox*>(DungeonBindWidget("layWorld.frm3CTop10.lst3CTop", m_held));
  m_pPvp = DungeonBindWidget("layWorld.frm3CTop10.ckbPVP", m_held);
  m_pPve = DungeonBindWidget("layWorld.frm3CTop10.ckbPVE", m_held);
  for (ui::EvUiWidget* w : {m_pPvp, m_pPve})
    if (w) w->m_OnLClick.Add(ui::UiHandler(&CUiDungeonRank::OnKindCheck, this));
  Register(m_pForm);
  return true;
}

bool CUiDungeonRank::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiDungeonRank::Hide() { HideForm(m_pForm); }

void CUiDungeonRank::Show() {
  ShowForm(m_pForm);
  Refresh();
  const uint32_t now = CUiDungeons::s_pfnFrameSeconds();
  if (now > s_lastQuery + 30) {
    if (CGsDungeonClt* system = GetGsDungeonClt()) {
      system->SendTeamRankQuery(0);
      system->SendTeamRankQuery(1);
    }
    s_lastQuery = now;
  }
}

void CUiDungeonRank::Refresh() {
  CGsDungeonClt* system = GetGsDungeonClt();
  if (!GetUser() || !system || !IsVisible() || !m_pList) return;
  m_pList->RemoveAllRows(false);
  m_pList->RemoveAllColumns(false);
  if (auto* pvp = dynamic_cast<ui::EvUiCheckButton*>(m_pPvp)) pvp->SetChecked(m_kind == 0);
  if (auto* pve = dynamic_cast<ui::EvUiCheckButton*>(m_pPve)) pve->SetChecked(m_kind == 1);
  AddColumns(m_pList, {{"GUILD_RANK_COL_ORDER", 34},
                       {"msg_dungeon_col_team", 82},
                       {"msg_dungeon_col_leader", 82},
                       {m_kind == 1 ? "msg_dungeon_col_level_pve" : "msg_dungeon_col_level_pvp", 68},
                       {"msg_dungeon_col_avglev", 54}});
  if (m_kind == 0 || m_kind == 1) {
    int32_t place = 0;
    for (const SDungeonTeamRankEntry& e : system->GetRankList(m_kind))
      AddRow(m_pList,
             {EvIntToStr(++place), e.teamName, e.leaderName, EvIntToStr(DungeonTeamLevelFromScore(e.score)),
              EvIntToStr(e.averageLevel)},
             0xFFFFFFFF);
  }
  m_pList->UpdateLayout();
}

void CUiDungeonRank::OnKindCheck(ui::EvUiWidget* sender, ui::SUiEvent*) {
  m_kind = sender == m_pPve ? 1 : 0;
  Refresh();
}

// ---- the selection window -------------------------------------------------------------------

CUiDungeonSelect::~CUiDungeonSelect() { DungeonReleaseWidgets(m_held); }

bool CUiDungeonSelect::Init() {
  DungeonReleaseWidgets(m_held);
  m_pForm = DungeonBindWidget("layWorld.frm3CList", m_held);
  m_pList = dynamic_cast<ui::EvUiListBox*>(DungeonBindWidget("layWorld.frm3CList.lst3CStyle", m_held));
  m_pOk = DungeonBindWidget("layWorld.frm3CList.btChangeOk", m_held);
  m_pClose = DungeonBindWidget("layWorld.frm3CList.btClose", m_held);
  m_pTitle = DungeonBindWidget("layWorld.frm3CList.802", m_held);
  if (m_pOk) m_pOk->m_OnLClick.Add(ui::UiHandler(&CUiDungeonSelect::OnEnterClick, this));
  if (m_pClose) m_pClose->m_OnLClick.Add(ui::UiHandler(&CUiDungeonSelect::OnCloseClick, this));
  AddColumns(m_pList, {{"dteam_col_name", 116}, {"dteam_selcol_type", 40}, {"dteam_selcol_actorcount", 82}});
  Register(m_pForm);
  return true;
}

bool CUiDungeonSelect::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiDungeonSelect::Hide() { HideForm(m_pForm); }

void CUiDungeonSelect::Show() {
  ShowForm(m_pForm);
  Refresh();
}

void CUiDungeonSelect::Refresh() {
  CGsDungeonClt* system = GetGsDungeonClt();
  if (!GetUser() || !system || !IsVisible()) return;
  SetText(m_pTitle, ModeText(m_mode));
  if (!m_pList) return;
  m_pList->RemoveAllRows(false);
  // The class table in id order.
  std::vector<CDungeonClass*> classes;
  for (auto it = system->DungeonClassBegin(); it != system->DungeonClassEnd(); ++it) classes.push_back(it->second);
  std::sort(classes.begin(), classes.end(), [](const CDungeonClass* a, const CDungeonClass* b) { return a->m_id < b->m_id; });
  for (const CDungeonClass* cls : classes) {
    if (!cls->m_bShow) continue;
    int32_t minimum = 1, maximum = 1;
    cls->GetActorCountLimits(&minimum, &maximum);
    char limits[32];
    std::snprintf(limits, sizeof limits, "%d-%d", minimum, maximum);
    AddRow(m_pList, {cls->m_name, cls->m_pvType == 0 ? "PvP" : "PvE", limits}, cls->m_bOpen ? kOnline : kGrey);
  }
  m_pList->UpdateLayout();
}

void CUiDungeonSelect::OnEnterClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsDungeonClt* system = GetGsDungeonClt();
  CGameUser* user = GetUser();
  if (!system || !user) return;
  if (!m_pList || m_pList->GetSelection().empty()) {
    Notice(LanFind("msg_dungeon_selamap"));
    return;
  }
  if (user->m_bInBattle) {
    Notice(LanFind("dteam_enter_battle_error"));
    return;
  }
  const std::string name = m_pList->GetItemText(m_pList->GetSelection().front(), 0);
  CDungeonClass* cls = name.empty() ? nullptr : system->FindDungeonClassByName(name.c_str());
  if (!cls) return;
  if (!cls->m_bOpen) {
    Notice(LanFind("msg_dungeon_notopen"));
    return;
  }
  int32_t minimum = 1, maximum = 1;
  cls->GetActorCountLimits(&minimum, &maximum);
  if (GetUserTeamMember(user)) {
    std::vector<int64_t> ready;
    const int32_t count = GetCreatureDungeonTeam(user)->CollectJoiners(ready);
    if (count >= minimum && count <= maximum) {
      system->SendEnter(cls->m_id, m_mode);
    } else {
      TypedFormatter f(LanFind("dteam_enter_actorcount_invalid"));
      f.PutCharPtr(cls->m_name.c_str()).PutInt(minimum).PutInt(maximum);
      Notice(Bounded(f.str()));
    }
    return;
  }
  if (m_mode == 1) system->SendEnter(cls->m_id, 1);
}

void CUiDungeonSelect::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

// ---- the operator ---------------------------------------------------------------------------

CDungeonTeamOperator_Clt::~CDungeonTeamOperator_Clt() { CloseWindows(); }

bool CDungeonTeamOperator_Clt::Init() {
  CloseWindows();
  m_pTeamWindow = new CUiDungeonTeam();
  if (!m_pTeamWindow->Init()) return false;
  m_pRankWindow = new CUiDungeonRank();
  if (!m_pRankWindow->Init()) return false;
  m_pSelectWindow = new CUiDungeonSelect();
  if (!m_pSelectWindow->Init()) return false;
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CDungeonTeamOperator_Clt::OnCreEnterWorld));
      events->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CDungeonTeamOperator_Clt::OnPopmenuAddItem));
      events->Subscribe(&g_evPopmenuAddOfflineItem, this, EV_HANDLER(&CDungeonTeamOperator_Clt::OnPopmenuAddItem));
      m_bSubscribed = true;
    }
  }
  m_filter.clear();
  return CParse::LoadBannedChain(m_filter, "banned_chat_and_name.csv");
}

void CDungeonTeamOperator_Clt::CloseWindows() {
  delete m_pTeamWindow;
  delete m_pRankWindow;
  delete m_pSelectWindow;
  m_pTeamWindow = nullptr;
  m_pRankWindow = nullptr;
  m_pSelectWindow = nullptr;
}

std::string CDungeonTeamOperator_Clt::Filtered(const std::string& text) const {
  std::string out;
  CParse::Render(m_filter, text, out);
  return out;
}

void CDungeonTeamOperator_Clt::OnCreEnterWorld(void* creature) {
  CGameUser* user = GetUser();
  if ((!user || creature == user) && DungeonDebug)
    DungeonNotice("The Dungeon System is Running in DebugMode Now!", 18);
}

void CDungeonTeamOperator_Clt::OnPopmenuAddItem(void*) {}
