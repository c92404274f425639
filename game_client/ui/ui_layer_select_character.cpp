#include "ui/ui_layer_select_character.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/data/ev_dict.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_main.h"
#include "ui/ui_pin_pad.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_listbox.h"

namespace {

// The offer to create a role on an empty list, once per run.
bool s_bOfferCreateRole = true;

SelectCharStageOps s_defaultOps;
SelectCharStageOps* s_pOps = nullptr;

CGameStageSelectChar* FindSelectStage() {
  CGameClient* client = GetGameClient();
  return client ? dynamic_cast<CGameStageSelectChar*>(client->FindStage("gs_select_char")) : nullptr;
}

// The highlight image is the widget's own; this reads it without a getter.
struct HighlightAccess : public ui::EvUiWidget {
  static ui::IUiImage* Get(ui::EvUiWidget* widget) { return widget->*(&HighlightAccess::m_pHighlightImage); }
};

void Tint(ui::IUiImage* image, uint32_t rgb) {
  if (image) image->m_dwColor = (image->m_dwColor & 0xFF000000u) | (rgb & 0x00FFFFFFu);
}

// The 64-bit role id of a role record, whatever integer kind it was stored as.
uint64_t ReadDbid(const ev_base::EvDict& dict) {
  const ev_base::EvDictValue* v = dict.Find("dbid");
  if (!v) return 0;
  switch (v->m_iType) {
    case ev_base::EVDICT_INT64: return static_cast<uint64_t>(v->m_data.i64);
    case ev_base::EVDICT_INT:
    case ev_base::EVDICT_BOOL: return static_cast<uint32_t>(v->m_data.i);
    case ev_base::EVDICT_BLOCK8: {
      uint64_t id = 0;
      memcpy(&id, v->m_data.block, sizeof id);
      return id;
    }
    default: return 0;
  }
}

void SetSelectChecked(ui::EvUiWidget* button, bool on) {
  if (button && button->GetType() == ui::UITYPE_CHECKBUTTON) static_cast<ui::EvUiCheckButton*>(button)->SetChecked(on);
}

int32_t Key(ui::SUiEvent* event) { return event ? static_cast<int32_t>(event->Arg1) : 0; }

}  // namespace

// ---- the stage's operations ------------------------------------------------------

const std::list<SGameServerInfo>* SelectCharStageOps::GetServerList() {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage ? &stage->GetServerList() : nullptr;
}
bool SelectCharStageOps::HasStage() { return FindSelectStage() != nullptr; }
bool SelectCharStageOps::SelectServer(int32_t index) {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage && stage->SelectServer(index);
}
bool SelectCharStageOps::LoginGameServer() {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage && stage->SendEnterWorld();
}
bool SelectCharStageOps::SelectRole(int32_t index) {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage && stage->SelectRole(index);
}
const SRoleInfo* SelectCharStageOps::GetSelectedRoleInfo() {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage ? stage->GetSelectedRoleInfo() : nullptr;
}
bool SelectCharStageOps::EnterGame() {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage && stage->EnterGame();
}
bool SelectCharStageOps::DeleteRole() {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage && stage->DeleteSelectedRole();
}
void SelectCharStageOps::ClearRoles() {
  if (CGameStageSelectChar* stage = FindSelectStage()) stage->Reset();
}
void SelectCharStageOps::ChangeTurn(int32_t delta) {
  if (CGameStageSelectChar* stage = FindSelectStage()) stage->ChangeTurn(delta);
}
void SelectCharStageOps::StopTurn() {
  if (CGameStageSelectChar* stage = FindSelectStage()) stage->StopTurn();
}
int32_t SelectCharStageOps::GetTurn() {
  CGameStageSelectChar* stage = FindSelectStage();
  return stage ? stage->GetTurn() : 0;
}
SelectCharStageOps* SelectCharStageOps::Get() { return s_pOps ? s_pOps : &s_defaultOps; }
void SelectCharStageOps::Set(SelectCharStageOps* ops) { s_pOps = ops; }

// ---- the layer ------------------------------------------------------------------------

EV_OBJECT_IMPLEMENT(UiLayerSelectCharacter, IUiGameWidget, 0, nullptr)

IUiGameWidget* MakeUiLayerSelectCharacter() {
  ev_base::EvObject* made = UiLayerSelectCharacter::CreateObject();
  return made ? static_cast<UiLayerSelectCharacter*>(made) : nullptr;
}

void UiLayerSelectCharacter::ResetCreateRoleOffer() { s_bOfferCreateRole = true; }

UiLayerSelectCharacter::UiLayerSelectCharacter()
    : m_eState(ui_layer_select_character_hide),
      m_pLaySelectChar(nullptr),
      m_pLbServerName(nullptr),
      m_pBtSelectServer(nullptr),
      m_pBtCreateRole(nullptr),
      m_pBtDelRole(nullptr),
      m_pBtEnterGame(nullptr),
      m_pBtReturn(nullptr),
      m_pLbMask(nullptr),
      m_pFrServies(nullptr),
      m_pLstServers(nullptr),
      m_pBtServiesOk(nullptr),
      m_pBtServiesCancel(nullptr),
      m_pBtLeft(nullptr),
      m_pBtRight(nullptr),
      m_pFrmGameWatting(nullptr),
      m_pBtWattingClose(nullptr),
      m_pLbWaitNumber(nullptr),
      m_pFrmPin(nullptr),
      m_pPinPad(nullptr) {}

UiLayerSelectCharacter::~UiLayerSelectCharacter() {
  StopPinTimer();
  delete m_pPinPad;
  ReleaseWidgets();
}

namespace {

// Every handler list the layer joined, so that it leaves them when it goes.
struct SBound {
  ui::EvUiWidget* widget;
  ui::EvUiEventHandlers* list;
  ui::SUiEventHandler entry;
  const void* owner;
};
std::vector<SBound>& Bound() {
  static std::vector<SBound> bound;
  return bound;
}

void BindSelect(const void* owner, ui::EvUiWidget* widget, ui::EvUiEventHandlers& list, const ui::SUiEventHandler& entry) {
  list.Add(entry);
  Bound().push_back(SBound{widget, &list, entry, owner});
}

}  // namespace

void UiLayerSelectCharacter::ReleaseWidgets() {
  std::vector<SBound>& bound = Bound();
  for (size_t i = 0; i < bound.size();) {
    if (bound[i].owner != this) {
      ++i;
      continue;
    }
    bound[i].list->Remove(bound[i].entry);
    bound.erase(bound.begin() + static_cast<std::ptrdiff_t>(i));
  }
  ui::EvUiWidget** all[] = {&m_pLaySelectChar, &m_pLbServerName,    &m_pBtSelectServer, &m_pBtCreateRole,
                            &m_pBtDelRole,     &m_pBtEnterGame,     &m_pBtReturn,       &m_pLbMask,
                            &m_pFrServies,     &m_pLstServers,      &m_pBtServiesOk,    &m_pBtServiesCancel,
                            &m_pBtLeft,        &m_pBtRight,         &m_pFrmGameWatting, &m_pBtWattingClose,
                            &m_pLbWaitNumber,  &m_pFrmPin};
  for (ui::EvUiWidget** w : all) ui::UiSafeRelease(*w);
  for (SSlot& slot : m_aSlots) {
    for (ui::EvUiWidget** w : {&slot.pCheck, &slot.pName, &slot.pLevel, &slot.pCamp, &slot.pPosition})
      ui::UiSafeRelease(*w);
  }
}

bool UiLayerSelectCharacter::Find(const char* path, ui::EvUiWidget** out) {
  // The finder logs the missing path and raises its assertion; a screen
  // without its layout stops its Init instead of the program.
  try {
    return UiFindWidget(path, out) && *out;
  } catch (const char*) {
    *out = nullptr;
    return false;
  }
}

void UiLayerSelectCharacter::EnableAndFocus(ui::EvUiWidget* widget) {
  if (!widget) return;
  widget->Enable();
  widget->SetFocus();
}

bool UiLayerSelectCharacter::Init() {
  if (!Find("laySelectChar", &m_pLaySelectChar) ||
      !Find("laySelectChar.frmSelectCharacter.lbServerName", &m_pLbServerName) ||
      !Find("laySelectChar.frmSelectCharacter.btSelectServer", &m_pBtSelectServer))
    return false;
  m_pBtSelectServer->Hide();

  for (int32_t i = 0; i < SLOTS; ++i) {
    char path[15 + 17];
    char digits[3];
    // The slot's two digits; a failed write stops the layer.
    if (FormatBufInt(digits, sizeof digits, "%02d", i) == -1) {
      LogProcessError("nRetCode != -1", __LINE__, "UiLayerSelectCharacter::Init");
      return false;
    }
    snprintf(path, sizeof path, "laySelectChar.ckbSelectChar%s", digits);
    SSlot& slot = m_aSlots[i];
    if (!Find(path, &slot.pCheck)) return false;
    slot.nIndex = i;
    slot.pCheck->Hide();
    SetSelectChecked(slot.pCheck, false);
    const std::string base = path;
    if (!Find((base + ".lbName").c_str(), &slot.pName) || !Find((base + ".lbLevel").c_str(), &slot.pLevel) ||
        !Find((base + ".lbCamp").c_str(), &slot.pCamp) || !Find((base + ".lbPosition").c_str(), &slot.pPosition))
      return false;
    BindSelect(this, slot.pCheck, slot.pCheck->m_OnLClick,
         ui::UiHandler(&UiLayerSelectCharacter::OnClick_SelectCharacter, this));
    slot.pCheck->SetParam1(static_cast<uint32_t>(i));
  }

  if (!Find("laySelectChar.btCreateRole", &m_pBtCreateRole) || !Find("laySelectChar.btDelRole", &m_pBtDelRole))
    return false;
  m_pBtDelRole->Disable();
  if (GetClientSwitches().bDeleteCharacter) m_pBtDelRole->Show();
  else m_pBtDelRole->Hide();
  if (!Find("laySelectChar.btEnterGame", &m_pBtEnterGame)) return false;
  m_pBtEnterGame->ModifyFlag(ui::UIFLAG_KEYBOARDEVENT, 0);
  m_pBtEnterGame->Disable();
  if (!Find("laySelectChar.btReturn", &m_pBtReturn) || !Find("laySelectChar.lbMask", &m_pLbMask) ||
      !Find("laySelectChar.frServies", &m_pFrServies))
    return false;
  m_pFrServies->ModifyFlag(ui::UIFLAG_KEYBOARDEVENT, 0);
  if (!Find("laySelectChar.frServies.lstServers", &m_pLstServers)) return false;
  if (m_pLstServers->GetType() != ui::UITYPE_LISTBOX) {
    LogProcessError("lstServers is a list box", __LINE__, "UiLayerSelectCharacter::Init");
    return false;
  }
  if (!Find("laySelectChar.frServies.btServiesOk", &m_pBtServiesOk)) return false;
  m_pBtServiesOk->Disable();
  if (!Find("laySelectChar.frServies.btServiesCancel", &m_pBtServiesCancel) ||
      !Find("laySelectChar.btLeft", &m_pBtLeft) || !Find("laySelectChar.btRight", &m_pBtRight) ||
      !Find("laySelectChar.frmGameWatting", &m_pFrmGameWatting) ||
      !Find("laySelectChar.frmGameWatting.btWattingClose", &m_pBtWattingClose) ||
      !Find("laySelectChar.frmGameWatting.lbWaitNumber", &m_pLbWaitNumber))
    return false;

  ui::EvUiListBox* list = static_cast<ui::EvUiListBox*>(m_pLstServers);
  list->m_ColorSelectedText = true;
  const char* const titles[] = {"server_list_msg1", "server_list_msg2", "server_list_msg3"};
  const uint32_t align = 0x10001;
  for (int32_t c = 0; c < 3; ++c) {
    list->InsertColumn(LanFind(titles[c]), 150, 0xFFFFFF00u, -1, align, true);
    if (ui::EvUiButton* header = list->GetColumnButton(list->GetColumnCount() - 1)) {
      header->SetFontName(LanFind("font_title"));
      header->SetTextSize(static_cast<int32_t>(strtol(LanFind("font_s_17"), nullptr, 10)));
    }
  }

  auto h = [this](void (UiLayerSelectCharacter::*m)(ui::EvUiWidget*, ui::SUiEvent*)) {
    return ui::UiHandler(m, this);
  };
  BindSelect(this, m_pBtServiesOk, m_pBtServiesOk->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_SelSvrOk));
  BindSelect(this, m_pBtServiesCancel, m_pBtServiesCancel->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_Return));
  BindSelect(this, m_pBtSelectServer, m_pBtSelectServer->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_Nothing));
  BindSelect(this, m_pBtCreateRole, m_pBtCreateRole->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_CreateRole));
  BindSelect(this, m_pBtDelRole, m_pBtDelRole->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_DelRole));
  BindSelect(this, m_pBtEnterGame, m_pBtEnterGame->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_EnterGame));
  BindSelect(this, m_pBtEnterGame, m_pBtEnterGame->m_OnKeyCharList, h(&UiLayerSelectCharacter::OnKeyChar_EnterGame));
  BindSelect(this, m_pBtReturn, m_pBtReturn->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_Return));
  BindSelect(this, m_pBtLeft, m_pBtLeft->m_OnMouseLDown, h(&UiLayerSelectCharacter::OnMouseDown_TurnLeft));
  BindSelect(this, m_pBtLeft, m_pBtLeft->m_OnMouseLUp, h(&UiLayerSelectCharacter::OnMouseUp_Turn));
  BindSelect(this, m_pBtRight, m_pBtRight->m_OnMouseLDown, h(&UiLayerSelectCharacter::OnMouseDown_TurnRight));
  BindSelect(this, m_pBtRight, m_pBtRight->m_OnMouseLUp, h(&UiLayerSelectCharacter::OnMouseUp_Turn));
  BindSelect(this, m_pFrServies, m_pFrServies->m_OnKeyCharList, h(&UiLayerSelectCharacter::OnKeyChar_Servers));
  BindSelect(this, m_pBtWattingClose, m_pBtWattingClose->m_OnLClick, h(&UiLayerSelectCharacter::OnClick_Return));
  // The queue form is left only through btWattingClose.
  if (m_pFrmGameWatting->GetType() == ui::UITYPE_FORM) {
    if (ui::EvUiButton* close = static_cast<ui::EvUiForm*>(m_pFrmGameWatting)->GetCloseButton()) close->Hide();
  }

  if (!InitPinPad()) return false;

  ev_base::EvEventBroadcast* broadcast = GetEventBroadcast();
  if (broadcast) {
    broadcast->Subscribe(&g_evConnectFailed, this, EV_HANDLER(&UiLayerSelectCharacter::Event_ConnectFailed));
    broadcast->Subscribe(&g_evConnectServer, this, EV_HANDLER(&UiLayerSelectCharacter::Event_ConnectServer));
    broadcast->Subscribe(&g_evDisconnectServer, this, EV_HANDLER(&UiLayerSelectCharacter::Event_DisconnectServer));
    broadcast->Subscribe(&g_evRedirection, this, EV_HANDLER(&UiLayerSelectCharacter::Event_Redirection));
    broadcast->Subscribe(&g_evReceiveServerInfoList, this,
                         EV_HANDLER(&UiLayerSelectCharacter::Event_ReceiveServerInfoList));
    broadcast->Subscribe(&g_evReceivePP, this, EV_HANDLER(&UiLayerSelectCharacter::Event_ReceivePP));
    broadcast->Subscribe(&g_evReceiveRoleInfoList, this,
                         EV_HANDLER(&UiLayerSelectCharacter::Event_ReceiveRoleInfoList));
    broadcast->Subscribe(&g_evButtonEnable, this, EV_HANDLER(&UiLayerSelectCharacter::Event_ButtonEnable));
    broadcast->Subscribe(&g_evGameWaitting, this, EV_HANDLER(&UiLayerSelectCharacter::Event_GameWaitting));
  }
  return true;
}

void UiLayerSelectCharacter::Show() {
  m_eState = ui_layer_select_character_show;
  if (m_pLaySelectChar) m_pLaySelectChar->Show();
}

void UiLayerSelectCharacter::Hide() {
  for (ui::EvUiWidget* w : {m_pFrmGameWatting, m_pLbMask, m_pFrServies})
    if (w) w->Hide();
  HidePinPad();
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  if (m_pLaySelectChar) m_pLaySelectChar->Hide();
  m_eState = ui_layer_select_character_hide;
  StopPinTimer();
}

// ---- servers ------------------------------------------------------------------------

uint32_t UiLayerSelectCharacter::StatusColor(uint8_t status) {
  switch (status) {
    case 1: return 0xFFFF0000u;
    case 2: return 0xFFFFFF00u;
    case 9: return 0xFF8F8F8Fu;
    default: return 0xFF00FF00u;
  }
}

const char* UiLayerSelectCharacter::StatusKey(uint8_t status) {
  switch (status) {
    case 0: return "server_list_msg_hide";
    case 1: return "server_list_msg6";
    case 2: return "server_list_msg7";
    case 9: return "server_list_msg9";
    default: return "server_list_msg8";
  }
}

void UiLayerSelectCharacter::Event_ReceiveServerInfoList(const void* key) {
  if (!key) return;
  uint32_t halves[2];
  memcpy(halves, key, sizeof halves);
  RefreshServerList(halves[0], halves[1]);
}

void UiLayerSelectCharacter::RefreshServerList(uint32_t keyA, uint32_t keyB) {
  if (!m_pLstServers) return;
  ui::EvUiListBox* list = static_cast<ui::EvUiListBox*>(m_pLstServers);
  list->RemoveAllRows(true);
  int32_t preselected = -1;
  if (const std::list<SGameServerInfo>* servers = SelectCharStageOps::Get()->GetServerList()) {
    int32_t row = 0;
    for (const SGameServerInfo& info : *servers) {
      if (!list->InsertRow(-1, false, SERVER_ROW_HEIGHT)) break;
      if (static_cast<uint32_t>(info.llKey) == keyA && static_cast<uint32_t>(info.llKey >> 32) == keyB)
        preselected = row;
      const uint32_t colour = StatusColor(info.cValueC);
      list->SetItemText(row, 0, info.strName, colour);
      list->SetItemText(row, 1, LanFind("server_list_msg4"), colour);
      list->SetItemText(row, 2, LanFind(StatusKey(info.cValueC)), colour);
      ++row;
    }
    list->Refresh();
  }
  if (list->getLineCount() > 0) {
    list->SelectRow(preselected);
    m_pBtServiesOk->Enable();
  } else {
    list->SelectRow(-1);
    m_pBtServiesOk->Disable();
  }
  m_pBtCreateRole->Disable();
  m_pLbMask->Show();
  m_pFrServies->ShowModal();
  m_pFrServies->SetFocus();
}

void UiLayerSelectCharacter::OnClick_SelSvrOk(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pLstServers) return;
  const std::vector<int32_t>& selection = static_cast<ui::EvUiListBox*>(m_pLstServers)->GetSelection();
  const int32_t nSelectSvrIndex = selection.empty() ? -1 : selection.front();
  if (nSelectSvrIndex == -1) {
    LogProcessError("nSelectSvrIndex != -1", __LINE__, "UiLayerSelectCharacter::OnClick_SelSvrOk");
    return;
  }
  SelectCharStageOps* ops = SelectCharStageOps::Get();
  const std::list<SGameServerInfo>* servers = ops->GetServerList();
  const SGameServerInfo* chosen = nullptr;
  if (servers) {
    int32_t i = 0;
    for (const SGameServerInfo& info : *servers) {
      if (i++ == nSelectSvrIndex) {
        chosen = &info;
        break;
      }
    }
  }
  // The stage may have replaced its list since the rows were written.
  if (!chosen) {
    LogProcessError("it != pStage->m_listGameServerInfo.end()", __LINE__,
                    "UiLayerSelectCharacter::OnClick_SelSvrOk");
    return;
  }
  m_pLbServerName->SetText(chosen->strName.c_str());
  ops->SelectServer(nSelectSvrIndex);
  m_pBtServiesOk->Disable();
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) {
    box->m_cancelHandlers.Add(ui::UiHandler(&UiLayerSelectCharacter::OnClick_Return, this));
    box->Show(LanFind("login_geting_rolelist"), "", false, true);
  }
}

void UiLayerSelectCharacter::OnKeyChar_Servers(ui::EvUiWidget*, ui::SUiEvent* event) {
  const int32_t key = Key(event);
  if (key == 27) OnClick_Return(nullptr, nullptr);
  else if (key == 13 && m_pBtServiesOk && m_pBtServiesOk->getEnable()) OnClick_SelSvrOk(nullptr, nullptr);
}

// ---- connection -------------------------------------------------------------------------

void UiLayerSelectCharacter::Event_Redirection() { m_eState = ui_layer_select_character_redir; }

void UiLayerSelectCharacter::Event_ConnectServer() {
  if (m_eState == ui_layer_select_character_hide) return;
  if (m_eState != ui_layer_select_character_redir) {
    LogProcessError("m_eState == ui_layer_select_character_redir", __LINE__,
                    "UiLayerSelectCharacter::Event_ConnectServer");
    return;
  }
  m_eState = ui_layer_select_character_connected;
  m_pLbMask->Hide();
  m_pFrServies->Hide();
  HidePinPad();
  SelectCharStageOps::Get()->LoginGameServer();
}

void UiLayerSelectCharacter::Event_ConnectFailed(int32_t) {
  if (m_eState != ui_layer_select_character_hide) ShowServerLost();
}

void UiLayerSelectCharacter::Event_DisconnectServer() {
  if (m_eState == ui_layer_select_character_show || m_eState == ui_layer_select_character_connected)
    ShowServerLost();
}

void UiLayerSelectCharacter::ShowServerLost() {
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) {
    box->m_okHandlers.Add(ui::UiHandler(&UiLayerSelectCharacter::OnClick_Return, this));
    box->Show(LanFind("server_disconnect"), "", true, false);
  }
}

void UiLayerSelectCharacter::OnClick_Return(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameClient* client = GetGameClient();
  if (client) client->Disconnect();
  SelectCharStageOps* ops = SelectCharStageOps::Get();
  if (ops->HasStage()) ops->ClearRoles();
  if (client) client->SetStage("gs_start");
  StopPinTimer();
}

void UiLayerSelectCharacter::Event_GameWaitting(int32_t number) {
  if (number == 0) return;
  m_pLbWaitNumber->SetText(std::to_string(number).c_str());
  m_pFrmGameWatting->ShowModal();
}

// ---- roles ------------------------------------------------------------------------------

std::string UiLayerSelectCharacter::LockText(uint32_t seconds) {
  std::string text = LanFind("msg_login13");
  uint32_t n = seconds / 86400u;
  const char* unit = "msg_day";
  if (n < 1) {
    n = seconds / 3600u;
    unit = "msg_hour";
    if (n < 1) {
      n = seconds / 60u;
      if (n < 1) n = 1;
      unit = "msg_minute";
    }
  }
  return text + std::to_string(n) + LanFind(unit);
}

std::string UiLayerSelectCharacter::LevelText(int32_t level, int32_t party) {
  // Two digits at most: a level that does not fit shows no number.
  char digits[3] = {0, 0, 0};
  if (FormatBufInt(digits, sizeof digits, "%d", level) == -1) digits[0] = '\0';
  return std::string(LanFind("msg_level")) + digits + " " + GetPartyName(party);
}

void UiLayerSelectCharacter::Event_ReceiveRoleInfoList(const void* id, int32_t flag) {
  m_pFrmGameWatting->Hide();
  if (!id) return;
  uint32_t halves[2];
  memcpy(halves, id, sizeof halves);
  RefreshRoleList(halves[0], halves[1], flag);
}

void UiLayerSelectCharacter::RefreshRoleList(uint32_t idLow, uint32_t idHigh, int32_t flag) {
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  for (SSlot& slot : m_aSlots) {
    slot.nLocked = 0;
    slot.pCheck->Hide();
    SetSelectChecked(slot.pCheck, false);
  }
  m_pBtEnterGame->Disable();
  m_pBtDelRole->Disable();

  CGameClient* client = GetGameClient();
  const uint32_t now = client ? client->GetServerTime() : 0;
  size_t count = 0;
  int32_t preselected = -1;
  if (client) {
    count = client->GetRoleList().size();
    int32_t i = 0;
    for (const SRoleRecord& role : client->GetRoleList()) {
      if (i >= SLOTS) break;
      const ev_base::EvDict& dict = role.m_dict;
      SSlot& slot = m_aSlots[i];
      slot.pCheck->Show();
      const uint32_t tint = 0xA335EEu;
      Tint(HighlightAccess::Get(slot.pCheck), tint);
      if (slot.pCheck->GetType() == ui::UITYPE_BUTTON || slot.pCheck->GetType() == ui::UITYPE_CHECKBUTTON)
        Tint(static_cast<ui::EvUiButton*>(slot.pCheck)->GetPushedImage(), tint);
      if (slot.pCheck->GetType() == ui::UITYPE_CHECKBUTTON)
        Tint(static_cast<ui::EvUiCheckButton*>(slot.pCheck)->GetCheckImage(), tint);
      slot.pName->SetText(dict.GetString("name", "").c_str());

      const uint32_t lockedTime = static_cast<uint32_t>(dict.GetInt("lockedtime", 0));
      slot.nLocked = dict.GetInt("locked", 0);
      if (slot.nLocked && lockedTime < now) slot.nLocked = 0;
      if (!slot.nLocked) {
        slot.pPosition->SetText("");
        slot.pName->SetTextColorValue(0xFFFFFF00u);
      } else {
        slot.pPosition->SetText(LockText(lockedTime - now).c_str());
        for (ui::EvUiWidget* label : {slot.pName, slot.pLevel, slot.pCamp, slot.pPosition})
          label->SetTextColorValue(0xFF6F6F6Fu);
      }
      slot.pLevel->SetText(LevelText(dict.GetInt("level", 0), dict.GetInt("party", 0)).c_str());
      slot.pCamp->SetText(GetFactionName(static_cast<uint8_t>(dict.GetInt("faction", 0))));
      const uint64_t dbid = ReadDbid(dict);
      if (static_cast<uint32_t>(dbid) == idLow && static_cast<uint32_t>(dbid >> 32) == idHigh) preselected = i;
      ++i;
    }
  }

  if (count > 0) {
    m_pBtDelRole->Enable();
    if (preselected >= 0) {
      SSlot& slot = m_aSlots[preselected];
      SetSelectChecked(slot.pCheck, true);
      if (!slot.nLocked) EnableAndFocus(m_pBtEnterGame);
    }
  } else if (flag != 0 && s_bOfferCreateRole) {
    s_bOfferCreateRole = false;
    if (ui::EvUiMessageBox* box = ShowMessageBox(false)) {
      box->m_okHandlers.Add(ui::UiHandler(&UiLayerSelectCharacter::OnClick_CreateRole, this));
      box->Show(LanFind("msg_info_create_role"), "", true, true);
    }
  }
  m_pBtCreateRole->Enable();
}

void UiLayerSelectCharacter::OnClick_SelectCharacter(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const uint32_t index = sender ? sender->getParam1() : static_cast<uint32_t>(SLOTS);
  if (index >= static_cast<uint32_t>(SLOTS) || m_aSlots[index].pCheck != sender) {
    LogProcessError("pSelectCharacter", __LINE__, "UiLayerSelectCharacter::OnClick_SelectCharacter");
    return;
  }
  for (SSlot& slot : m_aSlots) {
    SetSelectChecked(slot.pCheck, false);
  }
  SSlot& slot = m_aSlots[index];
  SetSelectChecked(slot.pCheck, true);
  SelectCharStageOps::Get()->SelectRole(slot.nIndex);
  if (slot.nLocked) m_pBtEnterGame->Disable();
  else EnableAndFocus(m_pBtEnterGame);
}

void UiLayerSelectCharacter::OnClick_EnterGame(ui::EvUiWidget*, ui::SUiEvent*) {
  SelectCharStageOps::Get()->EnterGame();
  m_pBtEnterGame->Disable();
  if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
    broadcast->PostEventAfterMs1(&g_evButtonEnable, BUTTON_ENABLE_DELAY_MS, EvArg('i', m_pBtEnterGame->getId()));
}

void UiLayerSelectCharacter::Event_ButtonEnable(int32_t id) {
  if (m_pBtEnterGame && id == m_pBtEnterGame->getId()) EnableAndFocus(m_pBtEnterGame);
}

void UiLayerSelectCharacter::OnKeyChar_EnterGame(ui::EvUiWidget*, ui::SUiEvent* event) {
  const int32_t key = Key(event);
  if (key == 27) OnClick_Return(nullptr, nullptr);
  else if (key == 13 && m_pBtEnterGame->getEnable()) OnClick_EnterGame(nullptr, nullptr);
}

void UiLayerSelectCharacter::OnClick_CreateRole(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameClient* client = GetGameClient();
  const size_t count = client ? client->GetRoleList().size() : 0;
  if (count < SLOTS) {
    if (client) client->SetStage("gs_create_char");
    // The creation screen shows its accept button when it is ready; that
    // screen is another layer's, so a layout without it is not an error here.
    ui::EvUiWidget* accept = nullptr;
    if (ui::EvUiGetDesktop().FindWidget("layCreateChar.btAccept", &accept) && accept) accept->Hide();
    ui::UiSafeRelease(accept);
    StopPinTimer();
    return;
  }
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) box->Show(LanFind("msg_login8"), "", true, false);
}

void UiLayerSelectCharacter::OnClick_DelRole(ui::EvUiWidget*, ui::SUiEvent*) {
  const SRoleInfo* role = SelectCharStageOps::Get()->GetSelectedRoleInfo();
  if (!role) return;
  const std::string text = DeleteQuestion(*role);
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) {
    box->m_okHandlers.Add(ui::UiHandler(&UiLayerSelectCharacter::OnDeleteOk, this));
    box->Show(text.c_str(), "", true, true);
  }
}

std::string UiLayerSelectCharacter::DeleteQuestion(const SRoleInfo& role) {
  return std::string(LanFind("msg_delete_char1")) + "\r\n" + role.strName + " " + LevelText(role.nLevel, role.nParty) +
         "?";
}

void UiLayerSelectCharacter::OnDeleteOk(ui::EvUiWidget*, ui::SUiEvent*) { SelectCharStageOps::Get()->DeleteRole(); }

void UiLayerSelectCharacter::OnClick_Nothing(ui::EvUiWidget*, ui::SUiEvent*) {}

void UiLayerSelectCharacter::OnMouseDown_TurnLeft(ui::EvUiWidget*, ui::SUiEvent*) {
  SelectCharStageOps::Get()->ChangeTurn(-1);
}
void UiLayerSelectCharacter::OnMouseDown_TurnRight(ui::EvUiWidget*, ui::SUiEvent*) {
  SelectCharStageOps::Get()->ChangeTurn(1);
}
void UiLayerSelectCharacter::OnMouseUp_Turn(ui::EvUiWidget*, ui::SUiEvent*) { SelectCharStageOps::Get()->StopTurn(); }
