#include "ui/ui_layer_create_character.h"

#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_random.h"
#include "base/data/ev_dict.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_create_char.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/misc/gs_localize.h"
#include "present/present_tables.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_events.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"

namespace {

// Icons by party x 2 + gender; null keeps the layout's images.
const char* const kJobIcons[MAX_PARTY * MAX_SEX] = {"xl_s",  nullptr, "xj_s", "wxj_s", "ty_s",  nullptr,
                                                     "mt_s",  nullptr, "mzy_s", "zy_s", nullptr, nullptr};

const uint32_t kJobIconColour = 0xFF999999u;

ui::EvUiCheckButton* AsCheck(ui::EvUiWidget* widget) {
  return widget && widget->GetType() == ui::UITYPE_CHECKBUTTON ? static_cast<ui::EvUiCheckButton*>(widget) : nullptr;
}

void SetChecked(ui::EvUiWidget* widget, bool on) {
  if (ui::EvUiCheckButton* check = AsCheck(widget)) check->SetChecked(on);
}

// The faction-closed flags of the selection stage; 0 without that stage.
uint8_t ClosedFactions() {
  CGameClient* client = GetGameClient();
  CGameStageSelectChar* select =
      client ? dynamic_cast<CGameStageSelectChar*>(client->FindStage("gs_select_char")) : nullptr;
  return select ? select->GetForbidFactionMask() : 0;
}

}  // namespace

EV_OBJECT_IMPLEMENT(UiLayerCreateCharacter, IUiGameWidget, 0, nullptr)

IUiGameWidget* MakeUiLayerCreateCharacter() {
  ev_base::EvObject* made = UiLayerCreateCharacter::CreateObject();
  return made ? static_cast<UiLayerCreateCharacter*>(made) : nullptr;
}

UiLayerCreateCharacter::UiLayerCreateCharacter()
    : m_bShown(0),
      m_pLayCreateChar(nullptr),
      m_pPhyleIndex(nullptr),
      m_pPIndex(nullptr),
      m_pPIndexFaction(nullptr),
      m_pLbHairName(nullptr),
      m_pBtCharLeft(nullptr),
      m_pBtCharRight(nullptr),
      m_pLbHeadName(nullptr),
      m_pBtFaceChangeLeft(nullptr),
      m_pBtFaceChangeRight(nullptr),
      m_pLbChangSexyName(nullptr),
      m_pLbChangeSexy(nullptr),
      m_pBtChangeMan(nullptr),
      m_pBtChangWomen(nullptr),
      m_pEdbCharName(nullptr),
      m_pEdbCharPassword(nullptr),
      m_pBtRandomRole(nullptr),
      m_pBtAccept(nullptr),
      m_pBtReturn(nullptr),
      m_pBtTurnLeft(nullptr),
      m_pBtTurnRight(nullptr),
      m_pFrNewChar(nullptr),
      m_pLblTitle(nullptr),
      m_pLbkaiguan(nullptr),
      m_pChkFactionXian(nullptr),
      m_pChkFactionMo(nullptr),
      m_apCBJob{},
      m_apBtnJob{},
      m_p1566(nullptr),
      m_p1598(nullptr),
      m_dwPage(PAGE_FACTION),
      m_nChosenFaction(0) {}

UiLayerCreateCharacter::~UiLayerCreateCharacter() { ReleaseWidgets(); }

void UiLayerCreateCharacter::ReleaseWidgets() {
  // After a failed start-up the UI engine may be gone before the root: the
  // widgets are then dropped, not touched.
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  if (desktopAlive)
    for (SBound& bound : m_bound) bound.list->Remove(bound.entry);
  m_bound.clear();
  ui::EvUiWidget** all[] = {
      &m_pLayCreateChar,  &m_pPhyleIndex,      &m_pPIndex,          &m_pPIndexFaction,    &m_pLbHairName,
      &m_pBtCharLeft,     &m_pBtCharRight,     &m_pLbHeadName,      &m_pBtFaceChangeLeft, &m_pBtFaceChangeRight,
      &m_pLbChangSexyName, &m_pLbChangeSexy,   &m_pBtChangeMan,     &m_pBtChangWomen,     &m_pEdbCharName,
      &m_pEdbCharPassword, &m_pBtRandomRole,   &m_pBtAccept,        &m_pBtReturn,         &m_pBtTurnLeft,
      &m_pBtTurnRight,    &m_pFrNewChar,       &m_pLblTitle,        &m_pLbkaiguan,        &m_pChkFactionXian,
      &m_pChkFactionMo,   &m_p1566,            &m_p1598};
  for (ui::EvUiWidget** w : all) {
    if (desktopAlive) ui::UiSafeRelease(*w);
    *w = nullptr;
  }
  for (int i = 0; i < JOBS; ++i) {
    for (ui::EvUiWidget** w : {&m_apCBJob[i], &m_apBtnJob[i]}) {
      if (desktopAlive) ui::UiSafeRelease(*w);
      *w = nullptr;
    }
  }
}

bool UiLayerCreateCharacter::Find(const std::string& path, ui::EvUiWidget** out) {
  // The finder logs the missing path and raises its assertion; a layout
  // without a widget stops this Init instead of leaving a hole that a later
  // click would fall into.
  try {
    return UiFindWidget(path.c_str(), out) && *out;
  } catch (const char*) {
    *out = nullptr;
    return false;
  }
}

void UiLayerCreateCharacter::Bind(ui::EvUiWidget* widget, ui::EvUiEventHandlers& list,
                                  void (UiLayerCreateCharacter::*method)(ui::EvUiWidget*, ui::SUiEvent*)) {
  (void)widget;
  const ui::SUiEventHandler entry = ui::UiHandler(method, this);
  list.Add(entry);
  m_bound.push_back(SBound{&list, entry});
}

bool UiLayerCreateCharacter::Init() {
  const std::string root = "layCreateChar";
  if (!Find(root, &m_pLayCreateChar) || !Find(root + ".PhyleIndex", &m_pPhyleIndex) ||
      !Find(root + ".frNewChar", &m_pFrNewChar))
    return false;
  m_pFrNewChar->Hide();
  const std::string form = root + ".frNewChar.";
  struct Entry {
    std::string path;
    ui::EvUiWidget** out;
  } const entries[] = {
      {root + ".lblTitle", &m_pLblTitle},
      {form + "lbHairName", &m_pLbHairName},
      {form + "btCharLeft", &m_pBtCharLeft},
      {form + "btCharRight", &m_pBtCharRight},
      {form + "lbHeadName", &m_pLbHeadName},
      {form + "btFaceChangeLeft", &m_pBtFaceChangeLeft},
      {form + "btFaceChangeRight", &m_pBtFaceChangeRight},
      {form + "lbChangSexyName", &m_pLbChangSexyName},
      {form + "lbChangeSexy", &m_pLbChangeSexy},
      {form + "btChangeMan", &m_pBtChangeMan},
      {form + "btChangWomen", &m_pBtChangWomen},
      {form + "edbCharName", &m_pEdbCharName},
      {form + "edbCharPassword", &m_pEdbCharPassword},
      {form + "btRandomRole", &m_pBtRandomRole},
      {root + ".btAccept", &m_pBtAccept},
      {root + ".btReturn", &m_pBtReturn},
      {root + ".chkFactionXian", &m_pChkFactionXian},
      {root + ".chkFactionMo", &m_pChkFactionMo},
      {root + ".btTurnLeft", &m_pBtTurnLeft},
      {root + ".btTurnRight", &m_pBtTurnRight},
      {root + ".1566", &m_p1566},
      {root + ".1598", &m_p1598},
      {root + ".PhyleIndex.PIndex", &m_pPIndex},
      {root + ".PhyleIndex.PIndexFaction", &m_pPIndexFaction},
      {root + ".Lbkaiguan", &m_pLbkaiguan},
  };
  for (const Entry& e : entries)
    if (!Find(e.path, e.out)) return false;
  // The two faction pictures answer clicks like the check buttons.
  m_p1566->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
  m_p1598->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);

  for (int i = 0; i < JOBS; ++i) {
    const std::string digit = std::to_string(i);
    if (!Find(root + ".Lbkaiguan.CBJob" + digit, &m_apCBJob[i]) ||
        !Find(root + ".Lbkaiguan.btnJob" + digit, &m_apBtnJob[i]))
      return false;
    for (ui::EvUiWidget* job : {m_apCBJob[i], m_apBtnJob[i]}) {
      Bind(job, job->m_OnLClick, &UiLayerCreateCharacter::OnClick_Job);
      job->SetParam1(static_cast<uint32_t>(i));
    }
  }
  m_apCBJob[JOBS - 1]->Hide();
  m_apBtnJob[JOBS - 1]->Hide();
  m_pLbkaiguan->Hide();

  Bind(m_pBtAccept, m_pBtAccept->m_OnLClick, &UiLayerCreateCharacter::OnClick_Accept);
  Bind(m_pBtReturn, m_pBtReturn->m_OnLClick, &UiLayerCreateCharacter::OnClick_Return);
  Bind(m_pBtCharLeft, m_pBtCharLeft->m_OnLClick, &UiLayerCreateCharacter::OnClick_PrevHair);
  Bind(m_pBtCharRight, m_pBtCharRight->m_OnLClick, &UiLayerCreateCharacter::OnClick_NextHair);
  Bind(m_pBtFaceChangeLeft, m_pBtFaceChangeLeft->m_OnLClick, &UiLayerCreateCharacter::OnClick_PrevFace);
  Bind(m_pBtFaceChangeRight, m_pBtFaceChangeRight->m_OnLClick, &UiLayerCreateCharacter::OnClick_NextFace);
  Bind(m_pBtChangeMan, m_pBtChangeMan->m_OnLClick, &UiLayerCreateCharacter::OnClick_ChangeGender);
  Bind(m_pBtChangWomen, m_pBtChangWomen->m_OnLClick, &UiLayerCreateCharacter::OnClick_ChangeGender);
  Bind(m_pBtRandomRole, m_pBtRandomRole->m_OnLClick, &UiLayerCreateCharacter::OnClick_RandomRole);
  for (ui::EvUiWidget* faction : {m_pChkFactionXian, m_pChkFactionMo, m_p1566, m_p1598})
    Bind(faction, faction->m_OnLClick, &UiLayerCreateCharacter::OnClick_Faction);
  Bind(m_pEdbCharName, m_pEdbCharName->m_OnKeyCharList, &UiLayerCreateCharacter::OnKeyChar_Name);

  if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast()) {
    broadcast->Subscribe(&g_evDisconnectServer, this, EV_HANDLER(&UiLayerCreateCharacter::Event_DisconnectServer));
    broadcast->Subscribe(&g_evCreateRole, this, EV_HANDLER(&UiLayerCreateCharacter::Event_CreateRole));
    broadcast->Subscribe(&g_evButtonEnable, this, EV_HANDLER(&UiLayerCreateCharacter::Event_ButtonEnable));
  }
  m_nChosenFaction = 0;
  return true;
}

CGameStageCreateChar* UiLayerCreateCharacter::GetCreateStage() {
  CGameClient* client = GetGameClient();
  CGameStageCreateChar* pStage =
      client ? dynamic_cast<CGameStageCreateChar*>(client->FindStage("gs_create_char")) : nullptr;
  EV_ASSERT(pStage);
  return pStage;
}

void UiLayerCreateCharacter::Show() {
  m_bShown = 1;
  m_pBtAccept->Disable();
  CGameStageCreateChar* stage = GetCreateStage();
  const int8_t lock = stage->GetFactionLock();
  SelectFaction(lock >= 0 ? lock : 0);
  SetPage(stage->GetStep());
  m_pLayCreateChar->Show();
  m_pLbkaiguan->Hide();
}

void UiLayerCreateCharacter::Hide() {
  if (!m_pLayCreateChar || !m_pEdbCharName || !m_pEdbCharPassword) return;
  m_pEdbCharName->SetText("");
  m_pEdbCharPassword->SetText("");
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  m_pLayCreateChar->Hide();
  m_bShown = 0;
}

void UiLayerCreateCharacter::SetPage(uint32_t page) {
  if (page == PAGE_FACTION) {
    m_pChkFactionXian->Show();
    m_pChkFactionMo->Show();
    m_pLblTitle->SetText(LanFind("MSG_SELECT_FACTION"));
  } else if (page == PAGE_ROLE) {
    m_pChkFactionXian->Hide();
    m_pChkFactionMo->Hide();
    m_pLblTitle->SetText(LanFind("MSG_CREATE_ROLE"));
  } else {
    return;
  }
  m_dwPage = page;
}

void SetCreateFormTitle(ui::EvUiWidget* widget, const char* text) {
  if (!widget) return;
  if (auto* form = dynamic_cast<ui::EvUiForm*>(widget)) {
    if (ui::EvUiButton* title = form->GetTitleBar()) {
      title->SetText(text ? text : "");
      return;
    }
  }
  widget->SetText(text ? text : "");
}

void UiLayerCreateCharacter::SelectFaction(int32_t faction) {
  SetChecked(m_pChkFactionXian, false);
  SetChecked(m_pChkFactionMo, false);
  if (faction == 0) SetChecked(m_pChkFactionXian, true);
  else if (faction == 1) SetChecked(m_pChkFactionMo, true);
  m_nChosenFaction = faction;
  m_pBtAccept->Enable();
  GetCreateStage()->SetFaction(static_cast<int8_t>(faction));
  SetCreateFormTitle(m_pPhyleIndex, GetFactionName(faction));
  m_pPIndexFaction->SetText(LanFind(faction == 0 ? "msg_faction_desc_xian" : "msg_faction_desc_mo"));
  m_pPhyleIndex->Hide();
}

void UiLayerCreateCharacter::ShowBox(const char* text) {
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) box->Show(text, "", true, false);
}

void UiLayerCreateCharacter::OnClick_Faction(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int32_t faction = -1;
  if (sender && (sender == m_pChkFactionXian || sender == m_p1566)) faction = 0;
  else if (sender && (sender == m_pChkFactionMo || sender == m_p1598)) faction = 1;
  if (faction < 0) return;
  if (ClosedFactions() & (1u << faction)) {
    Event_CreateRole(6);
    return;
  }
  CGameStageCreateChar* stage = GetCreateStage();
  const int8_t lock = stage->GetFactionLock();
  if (lock >= 0 && lock != faction) {
    ShowBox(LanFind(faction == 0 ? "msg_faction_xian_forbidden" : "msg_faction_mo_forbidden"));
    return;
  }
  SelectFaction(faction);
  if (m_dwPage != PAGE_FACTION) return;
  stage->SetStep(1, static_cast<int8_t>(m_nChosenFaction));
  m_pChkFactionXian->Hide();
  m_pChkFactionMo->Hide();
  m_pLblTitle->SetText(LanFind("MSG_CREATE_ROLE"));
  m_dwPage = PAGE_ROLE;
  m_pPIndexFaction->Hide();
  m_pPIndex->Show();
  m_pLbkaiguan->Show();
  m_pBtAccept->Show();
}

void UiLayerCreateCharacter::OnClick_Job(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  CGameStageCreateChar* stage = GetCreateStage();
  // A check button that the click unchecked closes the role forms; the
  // plain job buttons of the layout have no check state and always choose.
  ui::EvUiCheckButton* check = AsCheck(sender);
  if (check && !check->GetChecked()) {
    stage->OnRButtonDown(-1, -1);
    return;
  }
  const int32_t party = static_cast<int32_t>(sender->getParam1());
  int32_t mode = 0;
  if (!stage->GetPartyGenders(party, &mode)) return;
  int32_t gender = mode;
  if (mode == 2) {
    const uint32_t wanted = sender->getParam2();
    gender = wanted > 2 ? 2 : static_cast<int32_t>(wanted);
  }
  stage->SelectRole(party, gender);
}

const char* UiLayerCreateCharacter::JobIconName(uint32_t party, uint32_t gender) {
  if (party >= static_cast<uint32_t>(PARTY_ALL) || gender >= static_cast<uint32_t>(MAX_SEX)) return nullptr;
  return kJobIcons[party * MAX_SEX + gender];
}

void UiLayerCreateCharacter::SetJobIcons(uint32_t party, uint32_t gender) {
  EV_ASSERT((party < PARTY_ALL) && (gender < MAX_SEX));
  const char* icon = JobIconName(party, gender);
  if (!icon) return;
  ui::IUiImageFactory* factory = ui::EvUiGetDesktop().GetImageFactory();
  ui::EvUiWidget* job = m_apCBJob[party];
  if (factory && job) {
    if (ui::IUiImage* normal = factory->CreateImage(icon)) {
      normal->m_dwColor = kJobIconColour;
      normal->m_iColorMode = 1;
      static_cast<ui::EvUiButton*>(job)->SetNormalImage(normal);
      normal->Release();
    }
    if (ui::IUiImage* checked = factory->CreateImage(icon)) {
      if (ui::EvUiCheckButton* check = AsCheck(job)) check->SetCheckImage(checked);
      checked->Release();
    }
  }
  if (job) job->SetParam2(gender);
  if (m_apBtnJob[party]) m_apBtnJob[party]->SetParam2(gender);
}

bool UiLayerCreateCharacter::SetHairName(int32_t variant) {
  const SCreateRole* role = GetCreateStage()->GetSelectedRole();
  if (!role) return false;
  const SHairInfo* hair = GetPresentTables().GetHair(role->party, role->sex, variant);
  m_pLbHairName->SetText(hair ? hair->strName.c_str() : "");
  return true;
}

bool UiLayerCreateCharacter::SetFaceName(int32_t variant) {
  const SCreateRole* role = GetCreateStage()->GetSelectedRole();
  if (!role) return false;
  const SHeadInfo* face = GetPresentTables().GetHead(role->party, role->sex, variant);
  m_pLbHeadName->SetText(face ? face->strName.c_str() : "");
  return true;
}

bool UiLayerCreateCharacter::ChangeGender(int32_t gender) {
  CGameStageCreateChar* stage = GetCreateStage();
  const SCreateRole* role = stage->GetSelectedRole();
  if (!role) return false;
  stage->SelectRole(role->party, gender);
  return true;
}

void UiLayerCreateCharacter::OnClick_PrevHair(ui::EvUiWidget*, ui::SUiEvent*) {
  SetHairName(GetCreateStage()->PrevHair());
}
void UiLayerCreateCharacter::OnClick_NextHair(ui::EvUiWidget*, ui::SUiEvent*) {
  SetHairName(GetCreateStage()->NextHair());
}
void UiLayerCreateCharacter::OnClick_PrevFace(ui::EvUiWidget*, ui::SUiEvent*) {
  SetFaceName(GetCreateStage()->PrevFace());
}
void UiLayerCreateCharacter::OnClick_NextFace(ui::EvUiWidget*, ui::SUiEvent*) {
  SetFaceName(GetCreateStage()->NextFace());
}
void UiLayerCreateCharacter::OnClick_ChangeGender(ui::EvUiWidget*, ui::SUiEvent*) {
  ChangeGender(GetCreateStage()->GetOtherGender());
}

void UiLayerCreateCharacter::OnClick_RandomRole(ui::EvUiWidget*, ui::SUiEvent*) {
  const int32_t hair = EvRandRange(5, 0);
  const int32_t face = EvRandRange(5, 0);
  CGameStageCreateChar* stage = GetCreateStage();
  SetHairName(stage->SetHair(static_cast<int8_t>(hair)));
  SetFaceName(stage->SetFace(static_cast<int8_t>(face)));
}

void UiLayerCreateCharacter::OnClick_Accept(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_dwPage != PAGE_ROLE) return;
  const std::string name = m_pEdbCharName->getText();
  if (name.size() < NAME_MIN_BYTES || name.size() > NAME_MAX_BYTES) {
    ShowBox(LanFind("msg_login7"));
    return;
  }
  CNameCheck* rule = GetNameCheck();
  if (!rule->Check(name.c_str())) {
    ShowBox(rule->GetHint().c_str());
    return;
  }
  CGameStageCreateChar* stage = GetCreateStage();
  if (CGameClient* client = GetGameClient()) {
    for (const SRoleRecord& role : client->GetRoleList()) {
      if (role.m_dict.GetInt("faction", 0) != stage->GetCurFaction()) {
        ShowBox(LanFind("msg_create_role_err_faction"));
        return;
      }
    }
  }
  stage->SendCreateRole(name);
  m_pBtAccept->Disable();
  if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
    broadcast->PostEventAfterMs1(&g_evButtonEnable, BUTTON_ENABLE_DELAY_MS, EvArg('i', m_pBtAccept->getId()));
}

void UiLayerCreateCharacter::OnKeyChar_Name(ui::EvUiWidget*, ui::SUiEvent* pEvent) {
  EV_ASSERT(pEvent);
  if (pEvent->Arg1 == 13 && m_pBtAccept->getEnable()) OnClick_Accept(nullptr, nullptr);
}

void UiLayerCreateCharacter::OnClick_Return(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameStageCreateChar* stage = GetCreateStage();
  if (stage->GetStep() == 0) {
    if (CGameClient* client = GetGameClient()) client->SetStage("gs_select_char");
    return;
  }
  if (stage->GetStep() != 1) return;
  SetPage(PAGE_FACTION);
  stage->SetStep(0, stage->GetCurFaction());
  const int8_t lock = stage->GetFactionLock();
  SelectFaction(lock >= 0 ? lock : stage->GetCurFaction());
  m_pPIndexFaction->Show();
  for (ui::EvUiWidget* w : {m_pPIndex, m_pFrNewChar, m_pLbkaiguan, m_pBtAccept}) w->Hide();
}

const char* UiLayerCreateCharacter::ReplyKey(int32_t code) {
  switch (code) {
    case 0: return nullptr;
    case 1: return "msg_login5";
    case 5: return "msg_login11";
    case 6: return "msg_login_faction_locked";
    default: return "msg_login6";
  }
}

void UiLayerCreateCharacter::Event_CreateRole(int32_t code) {
  if (const char* key = ReplyKey(code)) ShowBox(LanFind(key));
}

void UiLayerCreateCharacter::Event_DisconnectServer() {
  if (!m_bShown) return;
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) {
    box->m_okHandlers.Add(ui::UiHandler(&UiLayerCreateCharacter::OnClick_DisconnectOk, this));
    box->Show(LanFind("server_disconnect"), "", true, false);
  }
}

void UiLayerCreateCharacter::OnClick_DisconnectOk(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameClient* client = GetGameClient()) client->SetStage("gs_start");
}

void UiLayerCreateCharacter::Event_ButtonEnable(int32_t id) {
  if (m_pBtAccept && id == m_pBtAccept->getId()) m_pBtAccept->Enable();
}
