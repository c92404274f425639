#include "team_finder/team_build_clt.h"

#include <cstdint>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "game_main.h"
#include "local_user.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

const char kForm[] = "layWorld.frmNewTeam";
const uint32_t kTeamBuildHeaderColour = 0xFFE0E020;
// The scratch size of the result count text.
const size_t kStatusText = 2047;

void* AsValue(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

template <class T>
void Put(ev_base::EvMemPacket* packet, T value) {
  packet->WriteBytes(&value, static_cast<int>(sizeof value));
}

uint32_t FrameSeconds() { return EvNowTime; }

// The player's task record, or null.
CUserTask* PlayerTasks(CGameUser* user) {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindByName("task") : nullptr;
  return user && system ? static_cast<CUserTask*>(user->GetSystemData(system->GetSystemId())) : nullptr;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemTeamBuildClt, CGameSystemTeamBuild, 0, nullptr)

std::string TeamBuildTypeText(int32_t type) {
  if (type == TEAM_BUILD_TYPE_ECTYPE) return LanFind("msg_tb_type_fb");
  if (type == TEAM_BUILD_TYPE_TASK) return LanFind("msg_tb_type_task");
  return std::string();
}

int32_t TeamBuildTypeFromText(const std::string& text) {
  for (int32_t type = TEAM_BUILD_TYPE_ECTYPE; type <= TEAM_BUILD_TYPE_TASK; ++type)
    if (text == TeamBuildTypeText(type)) return type;
  return 0;
}

bool STeamBuildEntry::Read(ev_base::EvMemPacket* packet) {
  const char* nameText = nullptr;
  const char* areaText = nullptr;
  packet->ReadBytes(&objectId, 4);
  packet->ReadBytes(&secondId, 8);
  packet->ReadString(&nameText);
  packet->ReadString(&areaText);
  packet->ReadBytes(&level, 2);
  packet->ReadBytes(&party, 1);
  if (packet->IsError()) return false;
  name = nameText ? nameText : "";
  area = areaText ? areaText : "";
  return true;
}

CGameSystemTeamBuildClt* FindGsTeamBuildClt() {
  return FindGameSystemAs<CGameSystemTeamBuildClt>("teambuild");
}

CGameSystemTeamBuildClt::CGameSystemTeamBuildClt() : m_now(&FrameSeconds) {}

CGameSystemTeamBuildClt::~CGameSystemTeamBuildClt() {
  ReleaseWidgets();
  delete m_pOwnPacket;
}

template <class T>
T* CGameSystemTeamBuildClt::Hold(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  T* typed = dynamic_cast<T*>(widget);
  if (!typed) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Widget [%s] is not of the kind the team finder needs.\n", path.c_str());
    widget->Release();
    return nullptr;
  }
  m_held.push_back(widget);
  return typed;
}

void CGameSystemTeamBuildClt::ReleaseWidgets() {
  m_bindings.UnbindAll();
  const bool live = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget* widget : m_held)
    if (live) widget->Release();
  m_held.clear();
  m_pForm = m_pSearchPage = m_pPostPage = m_pStatus = nullptr;
  m_pSearchTab = m_pPostTab = m_pMoveButton = nullptr;
  m_pPost = m_pDelete = m_pSearch = m_pMessage = m_pAddTeam = nullptr;
  for (int n = 0; n < WISHES; ++n) m_pWishType[n] = m_pWishTarget[n] = nullptr;
  m_pSearchType = m_pSearchTarget = nullptr;
  m_pList = nullptr;
}

bool CGameSystemTeamBuildClt::Init(ev_base::EvIni* ini) {
  (void)ini;
  ReleaseWidgets();
  const std::string form = kForm;
  if ((m_pForm = Hold<ui::EvUiWidget>(form))) {
    m_pForm->Hide();
    m_bindings.Bind(m_pForm->m_OnShow, ui::UiHandler(&CGameSystemTeamBuildClt::OnFormShow, this));
    m_bindings.Bind(m_pForm->m_OnHide, ui::UiHandler(&CGameSystemTeamBuildClt::OnFormHide, this));
  }
  if ((m_pSearchPage = Hold<ui::EvUiWidget>(form + ".frmFindPlayer"))) {
    m_pSearchPage->Enable();
    m_pSearchPage->Hide();
  }
  if ((m_pPostPage = Hold<ui::EvUiWidget>(form + ".frmNeedTeam"))) {
    m_pPostPage->Enable();
    m_pPostPage->Show();
  }
  m_pSearchTab = Hold<ui::EvUiCheckButton>(form + ".btUser");
  m_pPostTab = Hold<ui::EvUiCheckButton>(form + ".btGod");
  if ((m_pMoveButton = Hold<ui::EvUiCheckButton>("layWorld.frMove.History4")))
    m_pMoveButton->SetTextString(LanFind("msg_tb_name"));
  const std::string post = form + ".frmNeedTeam";
  const std::string search = form + ".frmFindPlayer";
  m_pPost = Hold<ui::EvUiButton>(post + ".btSendInfo");
  m_pDelete = Hold<ui::EvUiButton>(post + ".btAllDelt");
  m_pSearch = Hold<ui::EvUiButton>(search + ".btRenovate");
  for (ui::EvUiButton* button : {m_pPost, m_pDelete, m_pSearch})
    if (button) button->Enable();
  if (m_pPostTab) m_pPostTab->SetChecked(true);
  if (m_pSearchTab) m_pSearchTab->SetChecked(false);
  if (m_pMoveButton) m_pMoveButton->SetChecked(false);
  m_pMessage = Hold<ui::EvUiButton>(search + ".btSendMessage");
  m_pAddTeam = Hold<ui::EvUiButton>(search + ".btAddTeam");
  if ((m_pStatus = Hold<ui::EvUiWidget>(search + ".lbSearchNumber"))) m_pStatus->SetTextString("");
  if ((m_pList = Hold<ui::EvUiListBox>(search + ".lstNeed"))) {
    const uint32_t align = 0;
    const struct {
      const char* key;
      int32_t width;
    } columns[] = {{"GUILD_LIST_NAME", 60}, {"GUILD_LIST_LEVEL", 40}, {"GUILD_LIST_PARTY", 60}, {"GUILD_LIST_AREA", 70}};
    for (const auto& column : columns)
      m_pList->InsertColumn(LanFind(column.key), column.width, kTeamBuildHeaderColour, m_pList->GetColumnCount(), align, false);
    m_pList->UpdateLayout();
  }
  if ((m_pSearchType = Hold<ui::EvUiComboBox>(search + ".cmbTeamNeed")))
    m_bindings.Bind(m_pSearchType->m_OnUpdateText,
                    ui::UiHandler(&CGameSystemTeamBuildClt::OnSearchTypeChanged, this));
  for (int n = 0; n < WISHES; ++n) {
    const std::string number = std::to_string(n + 1);
    m_pWishType[n] = Hold<ui::EvUiComboBox>(post + ".cmbNeed" + number);
    m_pWishTarget[n] = Hold<ui::EvUiComboBox>(post + ".cmbInfo" + number);
    if (m_pWishType[n])
      m_bindings.Bind(m_pWishType[n]->m_OnUpdateText,
                      ui::UiHandler(&CGameSystemTeamBuildClt::OnWishTypeChanged, this));
    for (ui::EvUiComboBox* combo : {m_pWishType[n], m_pWishTarget[n]}) {
      if (!combo) continue;
      combo->SetEnableInput(false);
      combo->RemoveAllItems();
    }
    if (m_pWishType[n])
      for (int32_t type = TEAM_BUILD_TYPE_ECTYPE; type <= TEAM_BUILD_TYPE_TASK; ++type)
        m_pWishType[n]->AddItemString(TeamBuildTypeText(type), AsValue(type));
  }
  m_pSearchTarget = Hold<ui::EvUiComboBox>(search + ".cmbCaseName");
  for (ui::EvUiComboBox* combo : {m_pSearchType, m_pSearchTarget}) {
    if (!combo) continue;
    combo->SetEnableInput(false);
    combo->RemoveAllItems();
  }
  if (m_pSearchType)
    for (int32_t type = TEAM_BUILD_TYPE_ECTYPE; type <= TEAM_BUILD_TYPE_TASK; ++type)
      m_pSearchType->AddItemString(TeamBuildTypeText(type), AsValue(type));
  RegisterCmd(MSG_LIST, this, &CGameSystemTeamBuildClt::OnMsgList, "s2c_tb_list", "");
  RegisterCmd(MSG_FINISH, this, &CGameSystemTeamBuildClt::OnMsgFinish, "s2c_tb_finish", "");
  if (m_pPostTab)
    m_bindings.Bind(m_pPostTab->m_OnLClick, ui::UiHandler(&CGameSystemTeamBuildClt::OnPostTab, this));
  if (m_pSearchTab)
    m_bindings.Bind(m_pSearchTab->m_OnLClick, ui::UiHandler(&CGameSystemTeamBuildClt::OnSearchTab, this));
  if (m_pPost) m_bindings.Bind(m_pPost->m_OnLClick, ui::UiHandler(&CGameSystemTeamBuildClt::OnPost, this));
  if (m_pDelete)
    m_bindings.Bind(m_pDelete->m_OnLClick, ui::UiHandler(&CGameSystemTeamBuildClt::OnDeletePost, this));
  if (m_pSearch) m_bindings.Bind(m_pSearch->m_OnLClick, ui::UiHandler(&CGameSystemTeamBuildClt::OnSearch, this));
  for (ui::EvUiButton* button : {m_pMessage, m_pAddTeam})
    if (button) m_bindings.Bind(button->m_OnLClick, ui::UiHandler(&CGameSystemTeamBuildClt::OnResultButton, this));
  if (m_pList) {
    // A right press selects the row under it, so the menu names that player
    // and not the row selected before.
    m_pList->m_RightSelect = true;
    m_bindings.Bind(m_pList->m_OnMouseRDown, ui::UiHandler(&CGameSystemTeamBuildClt::OnResultRightDown, this));
  }
  SetTimer(SEARCH_TIMER, SEARCH_TIMER_MS);
  return true;
}

void CGameSystemTeamBuildClt::Exit() {
  KillTimer(SEARCH_TIMER);
  ReleaseWidgets();
  m_entries.clear();
}

void CGameSystemTeamBuildClt::OnTimer(int32_t id) {
  if (id != SEARCH_TIMER) return;
  if (m_pSearch && m_now() - m_lastSearch >= SEARCH_GUARD_SECONDS) m_pSearch->Enable();
}

// ---- requests -------------------------------------------------------------------------------

ev_base::EvMemPacket* CGameSystemTeamBuildClt::StartRequest(uint16_t cmd) {
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!packet) {
    if (!m_pOwnPacket) m_pOwnPacket = new ev_base::EvMemPacket(256, 16);
    packet = m_pOwnPacket;
  }
  WriteCmdHeader(packet, cmd);
  return packet;
}

bool CGameSystemTeamBuildClt::SendRequest(ev_base::EvMemPacket* packet) {
  CGameClient* client = GetGameClient();
  return client && client->SendPacket(packet);
}

void CGameSystemTeamBuildClt::ShowNotice(const char* key) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (box) box->Show(LanFind(key), "", true, false);
}

int32_t CGameSystemTeamBuildClt::SelectedValue(const ui::EvUiComboBox* combo) {
  if (!combo || combo->getSelectItemIndex() < 0) return 0;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(combo->GetSelectedValue()));
}

// ---- the window -----------------------------------------------------------------------------

void CGameSystemTeamBuildClt::OnFormShow(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!GetUser()) return;
  SendRequest(StartRequest(REQ_OPENED));
}

void CGameSystemTeamBuildClt::OnFormHide(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!GetUser()) return;
  SendRequest(StartRequest(REQ_CLOSED));
}

void CGameSystemTeamBuildClt::OnPostTab(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pSearchTab) m_pSearchTab->SetChecked(false);
  if (m_pPostTab) m_pPostTab->SetChecked(true);
  if (m_pSearchPage) m_pSearchPage->Hide();
  if (m_pPostPage) m_pPostPage->Show();
}

void CGameSystemTeamBuildClt::OnSearchTab(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pSearchTab) m_pSearchTab->SetChecked(true);
  if (m_pPostTab) m_pPostTab->SetChecked(false);
  if (m_pSearchPage) m_pSearchPage->Show();
  if (m_pPostPage) m_pPostPage->Hide();
}

void CGameSystemTeamBuildClt::FillTargets(ui::EvUiComboBox* combo, int32_t type) {
  if (!combo) return;
  combo->RemoveAllItems();
  combo->SetTextString("");
  CGameUser* user = GetUser();
  if (!user) return;
  if (type == TEAM_BUILD_TYPE_ECTYPE) {
    for (int32_t id = 0; id < ECTYPE_IDS; ++id) {
      const SEctypeInfo* info = GetEctypeInfo(id);
      if (info && info->m_reqLev <= user->GetData().m_level) combo->AddItemString(info->m_name, AsValue(id));
    }
  } else if (type == TEAM_BUILD_TYPE_TASK) {
    CUserTask* tasks = PlayerTasks(user);
    if (!tasks) return;
    for (const SUserTaskInfo& slot : tasks->slots)
      if (slot.used && slot.info) combo->AddItemString(slot.info->name.str(), AsValue(slot.taskId));
  }
}

// The type a combo's text names: the text is what changed.
void CGameSystemTeamBuildClt::OnWishTypeChanged(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int n = 0; n < WISHES; ++n)
    if (sender && sender == m_pWishType[n])
      FillTargets(m_pWishTarget[n], TeamBuildTypeFromText(m_pWishType[n]->getText()));
}

void CGameSystemTeamBuildClt::OnSearchTypeChanged(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pSearchType) FillTargets(m_pSearchTarget, TeamBuildTypeFromText(m_pSearchType->getText()));
}

void CGameSystemTeamBuildClt::OnPost(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (!user) return;
  CTeamBase* team = nullptr;
  if (GetCreatureTeam(user, &team) != TEAM_KIND_NONE) {
    ShowNotice("msg_tb_already_inteam");
    return;
  }
  int32_t types[WISHES], targets[WISHES];
  bool any = false;
  for (int n = 0; n < WISHES; ++n) {
    types[n] = SelectedValue(m_pWishType[n]);
    targets[n] = SelectedValue(m_pWishTarget[n]);
    any = any || (types[n] != 0 && targets[n] != 0);
  }
  if (!any) {
    ShowNotice("msg_tb_select_type");
    return;
  }
  const uint32_t now = m_now();
  if (now - m_lastPost <= 1) return;
  m_lastPost = now;
  ev_base::EvMemPacket* packet = StartRequest(REQ_POST);
  for (int n = 0; n < WISHES; ++n) {
    const bool pair = types[n] != 0 && targets[n] != 0;
    Put(packet, static_cast<uint32_t>(pair ? types[n] : 0));
    Put(packet, static_cast<uint32_t>(pair ? targets[n] : 0));
  }
  SendRequest(packet);
  for (int n = 0; n < WISHES; ++n)
    for (ui::EvUiComboBox* combo : {m_pWishType[n], m_pWishTarget[n]})
      if (combo) combo->Disable();
  if (m_pPost) m_pPost->Disable();
}

void CGameSystemTeamBuildClt::ResetPostPage() {
  for (int n = 0; n < WISHES; ++n) {
    for (ui::EvUiComboBox* combo : {m_pWishType[n], m_pWishTarget[n]}) {
      if (!combo) continue;
      combo->Enable();
      combo->SetTextString("");
    }
    if (m_pWishTarget[n]) m_pWishTarget[n]->RemoveAllItems();
  }
  if (m_pPost) m_pPost->Enable();
}

void CGameSystemTeamBuildClt::OnDeletePost(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!GetUser()) return;
  ResetPostPage();
  SendRequest(StartRequest(REQ_DELETE));
}

void CGameSystemTeamBuildClt::OnSearch(ui::EvUiWidget*, ui::SUiEvent*) {
  const int32_t type = SelectedValue(m_pSearchType);
  const int32_t target = SelectedValue(m_pSearchTarget);
  if (type == 0 || target == 0) {
    ShowNotice("msg_tb_select_type");
    return;
  }
  if (!GetUser()) return;
  const uint32_t now = m_now();
  if (now - m_lastSearch <= 1) return;
  // The key holds its own double quotes.
  if (m_pStatus) m_pStatus->SetTextString(LanFind("\"msg_tbtxt_search\""));
  m_lastSearch = now;
  if (m_pSearch) m_pSearch->Disable();
  ev_base::EvMemPacket* packet = StartRequest(REQ_SEARCH);
  Put(packet, static_cast<uint32_t>(type));
  Put(packet, static_cast<uint32_t>(target));
  SendRequest(packet);
}

bool CGameSystemTeamBuildClt::HasValidSelection() const {
  if (!m_pList || m_pList->GetSelection().empty()) return false;
  const int32_t row = m_pList->GetSelection().front();
  return row >= 0 && row < static_cast<int32_t>(m_entries.size());
}

void CGameSystemTeamBuildClt::OnResultButton(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!HasValidSelection()) ShowNotice("msg_tb_nouser");
}

void CGameSystemTeamBuildClt::OnResultRightDown(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!HasValidSelection()) return;
  const STeamBuildEntry& entry = m_entries[static_cast<size_t>(m_pList->GetSelection().front())];
  SPopmenuObject object;
  object.dwObjId = entry.objectId;
  object.strName = entry.name;
  object.nKind = SPopmenuObject::KIND_PLAYER;
  object.bOnline = true;
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', static_cast<const void*>(&object)));
}

// ---- the server's messages ------------------------------------------------------------------

int32_t CGameSystemTeamBuildClt::OnMsgList(ev_base::EvMemPacket* packet) {
  if (!GetUser()) return 0;
  m_entries.clear();
  if (m_pList) m_pList->RemoveAllRows(false);
  // No count: entries run to the end of the message; one cut short is
  // dropped with a line and the ones before it stay.
  while (packet && !packet->IsError() && packet->GetBytePosition() < packet->GetByteLimit()) {
    STeamBuildEntry entry;
    if (!entry.Read(packet)) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("s2c_tb_list: entry %d is cut short; %d shown\n", static_cast<int>(m_entries.size()) + 1,
                   static_cast<int>(m_entries.size()));
      break;
    }
    m_entries.push_back(entry);
    if (!m_pList) continue;
    const int32_t row = m_pList->getLineCount();
    m_pList->InsertRow(row, false);
    m_pList->SetItemText(row, 0, entry.name, ui::SUiListRow::UNSET_COLOR);
    m_pList->SetItemText(row, 1, std::to_string(entry.level), ui::SUiListRow::UNSET_COLOR);
    const char* party = GetPartyName(entry.party);
    m_pList->SetItemText(row, 2, party ? party : "", ui::SUiListRow::UNSET_COLOR);
    m_pList->SetItemText(row, 3, entry.area, ui::SUiListRow::UNSET_COLOR);
  }
  if (m_pStatus) {
    TypedFormatter format(LanFind("msg_tbtxt_search_result"));
    format.PutInt(static_cast<int32_t>(m_entries.size()));
    std::string text = format.str();
    if (text.size() > kStatusText) text.resize(kStatusText);
    m_pStatus->SetTextString(text);
  }
  if (m_pList && !m_entries.empty()) m_pList->UpdateLayout();
  return 0;
}

int32_t CGameSystemTeamBuildClt::OnMsgFinish(ev_base::EvMemPacket*) {
  if (GetUser()) ResetPostPage();
  return 0;
}
