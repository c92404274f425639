#include "gs_loginsession/game_stage_create_char.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "base/math/evm_vertex.h"
#include "graph/evg_device.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_create_character.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"

namespace {

// The stage the message handlers speak for (the one whose Init ran last).
CGameStageCreateChar* s_pStage = nullptr;

const uint8_t kDefaultGenders[MAX_PARTY] = {0, 0, 1, 0, 1, 0};
const char* const kPartyKeys[MAX_PARTY] = {"xiuluo", "xingjun", "tianyin", "motong", "zhaoyue", "sazhenren"};
const char* const kPartyIndexKeys[MAX_PARTY] = {"xlIndex", "xjIndex", "tyIndex", "mtIndex", "zyIndex", "szrIndex"};

int32_t OnCreateCharRet(ev_base::EvMemPacket* packet) { return s_pStage ? s_pStage->OnCreateCharRet(packet) : 1; }
int32_t OnSysCloseReason(ev_base::EvMemPacket* packet) { return s_pStage ? s_pStage->OnSysCloseReason(packet) : 1; }

const EvClassHandlerEntry kCreateCharHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CGameStageCreateChar::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CGameStageCreateChar::OnProcTimer)},
    {&g_evProcTimerEnd, EV_HANDLER(&CGameStageCreateChar::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

// The creation screen when slot 3 holds the real one.
UiLayerCreateCharacter* Screen() {
  return g_pUiMain ? dynamic_cast<UiLayerCreateCharacter*>(g_pUiMain->GetLayer(UiMain::LAYER_CREATE)) : nullptr;
}

// The creation screen's widget at a path under "layCreateChar", with one
// reference the caller releases; null (quietly) when the layout lacks it.
ui::EvUiWidget* FindScreenWidget(const std::string& name) { return FindStageWidget("layCreateChar." + name); }

void ShowWidget(const std::string& name, bool show) { ShowStageWidget("layCreateChar." + name, show); }

void EnableWidget(const std::string& name) {
  if (ui::EvUiWidget* widget = FindScreenWidget(name)) {
    widget->Enable();
    widget->Release();
  }
}

void SetWidgetText(const std::string& name, const char* text) {
  if (ui::EvUiWidget* widget = FindScreenWidget(name)) {
    widget->SetText(text ? text : "");
    widget->Release();
  }
}

void SetChecked(const std::string& name, bool on) { SetStageChecked("layCreateChar." + name, on); }

void UncheckJobs() {
  for (int party = 0; party < MAX_PARTY; ++party) SetChecked("Lbkaiguan.CBJob" + std::to_string(party), false);
}

}  // namespace

std::string CreateRoleName(int faction, int party, int gender) {
  std::string name = faction == 0 ? "x" : "m";
  name += static_cast<char>('0' + party);
  name += gender == 0 ? "_nan" : "_nv";
  return name;
}

EV_OBJECT_IMPLEMENT(CGameStageCreateChar, CGameStage, 0, kCreateCharHandlers)

CGameStageCreateChar::CGameStageCreateChar()
    : CGameStageShowcase(UiMain::LAYER_CREATE, "layCreateChar.btTurnLeft", "layCreateChar.btTurnRight"),
      m_pSelectRole(nullptr),
      m_cCurSelFaction(-1),
      m_cFactionLock(-1),
      m_abCreatable{},
      m_acDefaultGender{},
      m_dwStep(0),
      m_bBuilt(false) {}

CGameStageCreateChar::~CGameStageCreateChar() {
  ReleaseRoles();
  if (s_pStage == this) s_pStage = nullptr;
}

// ---- stage slots ---------------------------------------------------------------

bool CGameStageCreateChar::Init(ev_base::EvIni* gameConfig) {
  CGameStage::Init(gameConfig);
  m_strScript = GetLocalizeCommonFile("loginsession/create_role.lua");
  if (!LoadModelTable()) return false;
  LoadCreateParty();
  for (int party = 0; party < MAX_PARTY; ++party) m_acDefaultGender[party] = kDefaultGenders[party];
  s_pStage = this;
  RegisterCmd(MSG_CREATE_CHAR_RET, &::OnCreateCharRet, "s2c_create_char_ret", "");
  RegisterCmd(MSG_CLOSE_REASON, &::OnSysCloseReason, "sys_close_reason", "");
  StartTimer(TIMER_USER_VALUE);
  return true;
}

void CGameStageCreateChar::LoadCreateParty() {
  CGameClient* client = GetGameClient();
  for (int gender = 0; gender < MAX_SEX; ++gender) {
    for (int party = 0; party < MAX_PARTY; ++party) {
      int value = 0;
      const std::string key = std::string(kPartyKeys[party]) + (gender == 0 ? "_nan" : "_nv");
      if (client && !client->GetSpecialSettings().GetInt("create_party", key.c_str(), value)) value = 0;
      m_abCreatable[party][gender] = value != 0;
    }
  }
}

void CGameStageCreateChar::Render(ev_graph::EvgDevice* device) {
  if (m_pSelectRole && m_pSelectRole->pRole) m_pSelectRole->pRole->SetRotation(0.0f, 0.0f, m_fTurnAngle);
  m_render.Render(device);
}

void CGameStageCreateChar::Enter() {
  if (!m_bBuilt) BuildRoles();
  m_cFactionLock = -1;
  if (CGameClient* client = GetGameClient(); client && !client->GetRoleList().empty()) {
    SRoleInfo info;
    RoleInfoFromDict(client->GetRoleList().front().m_dict, info, nullptr);
    m_cFactionLock = info.cFaction;
  }
  StartScene();
  PlayWaitSelect();
  if (LayerExists()) ResetTurn();
  m_dwStep = 0;
  // The renderer draws the stage and its models only on the pages it is told of.
  m_render.m_cRenderStep = 0;
  m_render.OnEnterStep(0, 0);
}

void CGameStageCreateChar::Leave() {
  m_cCurSelFaction = -1;
  m_render.m_cCurSelFaction = -1;
  SetHair(0);
  SetFace(0);
  if (m_dwStep != 0) {
    HideRoleForms();
    m_pSelectRole = nullptr;
  }
  // The scene stops with the stage, so its actors do not outlive the visit.
  StopScene();
  ReleaseRoles();
}

void CGameStageCreateChar::Activate(bool active) {
  if (!g_pUiMain) return;
  if (active) g_pUiMain->ShowLayer(UiMain::LAYER_CREATE);
  else g_pUiMain->HideLayer(UiMain::LAYER_CREATE);
}

void CGameStageCreateChar::ResetTurn() {
  m_fTurnAngle = 0.0f;
  ShowTurnButtons(false);
}

void CGameStageCreateChar::HideRoleForms() {
  ShowWidget("frNewChar", false);
  ShowWidget("PhyleIndex", false);
}

// ---- input ---------------------------------------------------------------------

void CGameStageCreateChar::OnRButtonDown(int32_t x, int32_t y) {
  m_render.OnMouseRDown(x, y);
  if (!LayerExists()) return;
  ResetTurn();
  UncheckJobs();
  HideRoleForms();
}

void CGameStageCreateChar::PickRole() {
  if (m_cCurSelFaction < 0 || m_cCurSelFaction >= MAX_FACTION) return;
  EvVector3 origin, end;
  if (!PickSegment(origin, end)) return;
  SCreateRole* winner = PickNearest(origin, end);
  if (!winner) return;
  if (winner != m_pSelectRole && m_pSelectRole) PlayWaitSelect();
  SelectRole(winner->party, winner->sex);
}

SCreateRole* CGameStageCreateChar::PickNearest(const EvVector3& from, const EvVector3& to) {
  if (m_cCurSelFaction < 0 || m_cCurSelFaction >= MAX_FACTION) return nullptr;
  return NearestBody(m_Roles[m_cCurSelFaction], from, to, [](const SCreateRole& role) { return role.linked != 0; });
}

// ---- what the screen calls ----------------------------------------------------------

bool CGameStageCreateChar::GetPartyGenders(int32_t party, int32_t* mode) const {
  if (party < 0 || party >= MAX_PARTY) return false;
  const bool male = m_abCreatable[party][0], female = m_abCreatable[party][1];
  if (!male && !female) return false;
  if (mode) *mode = male && female ? 2 : (male ? 0 : 1);
  return true;
}

int8_t CGameStageCreateChar::SetFaction(int8_t faction) {
  if (faction == 0 || faction == 1) {
    m_cCurSelFaction = faction;
    m_render.m_cCurSelFaction = faction;
  }
  return m_cCurSelFaction;
}

int8_t CGameStageCreateChar::GetOtherGender() const {
  EV_ASSERT(m_pSelectRole);
  return m_pSelectRole->sex == 0 ? 1 : 0;
}

void CGameStageCreateChar::SetStep(uint32_t step, int8_t faction) {
  if (LayerExists()) ResetTurn();
  if (step == 0) {
    m_dwStep = 0;
    m_render.m_cRenderStep = 0;
    m_render.OnEnterStep(0, faction);
  } else if (step == 1) {
    m_dwStep = 1;
    m_render.m_cRenderStep = 1;
    SetFaction(faction);
    HideRoleForms();
    m_pSelectRole = nullptr;
    m_render.OnEnterStep(1, faction);
  }
}

SCreateRole* CGameStageCreateChar::SelectRole(int32_t party, int32_t gender) {
  if (m_dwStep == 0) return nullptr;
  if (party == -1 || gender == -1) {
    HideRoleForms();
    m_pSelectRole = nullptr;
    return nullptr;
  }
  ShowWidget("frNewChar", true);
  if (gender == 2) gender = 0;
  if (m_cCurSelFaction < 0 || m_cCurSelFaction >= MAX_FACTION) return nullptr;
  SCreateRole* found = nullptr;
  for (SCreateRole& role : m_Roles[m_cCurSelFaction]) {
    // Only built records carry a combination; unbuilt ones keep party 0,
    // gender 0 and no body.
    if (role.pRole && role.party == party && role.sex == gender) {
      found = &role;
      break;
    }
  }
  if (!found) return nullptr;
  m_pSelectRole = found;
  if (m_render.FindRole(found->name) == found) m_render.OnSelectRole(found);
  if (LayerExists()) {
    const bool both = m_abCreatable[party][0] && m_abCreatable[party][1];
    for (const char* name : {"frNewChar.lbChangSexyName", "frNewChar.lbChangeSexy", "frNewChar.btChangeMan",
                             "frNewChar.btChangWomen"})
      ShowWidget(name, both);
    if (both) SetWidgetText("frNewChar.lbChangeSexy", GetSexName(gender));
    for (const char* name : {"frNewChar.btFaceChangeLeft", "frNewChar.btFaceChangeRight", "frNewChar.btCharLeft",
                             "frNewChar.btCharRight", "frNewChar.edbCharName", "frNewChar.btRandomRole", "btAccept"})
      EnableWidget(name);
    if (UiLayerCreateCharacter* screen = Screen()) {
      screen->SetHairName(found->hair);
      screen->SetFaceName(found->face);
    }
    ShowWidget("PhyleIndex", true);
    if (ui::EvUiWidget* form = FindScreenWidget("PhyleIndex")) {
      SetCreateFormTitle(form, GetPartyName(party));
      form->Release();
    }
    SetWidgetText("PhyleIndex.PIndex", LanFind(kPartyIndexKeys[party]));
    UncheckJobs();
    if (UiLayerCreateCharacter* screen = Screen())
      screen->SetJobIcons(static_cast<uint32_t>(party), static_cast<uint32_t>(gender));
    SetChecked("Lbkaiguan.CBJob" + std::to_string(party), true);
    ResetTurn();
    ShowTurnButtons(true);
  } else {
    m_fTurnAngle = 0.0f;
  }
  return found;
}

bool CGameStageCreateChar::SendCreateRole(std::string name) {
  if (!m_pSelectRole) return false;
  ev_base::EvMemPacket* packet = GetNetPacket();
  CGameClient* client = GetGameClient();
  if (!packet || !client) return false;
  packet->BeginWrite();
  uint16_t id = REQ_CREATE_ROLE;
  packet->SerializeValue(id);
  packet->WriteString(name.c_str());
  for (int8_t value : {m_cCurSelFaction, static_cast<int8_t>(m_pSelectRole->party),
                       static_cast<int8_t>(m_pSelectRole->sex), m_pSelectRole->face, m_pSelectRole->hair}) {
    uint8_t byte = static_cast<uint8_t>(value);
    packet->SerializeValue(byte);
  }
  if (packet->IsError()) return false;
  return client->SendPacket(packet);
}

// ---- messages -----------------------------------------------------------------------

int32_t CGameStageCreateChar::OnCreateCharRet(ev_base::EvMemPacket* packet) {
  uint8_t code = 0;
  if (!packet || !packet->ReadBytes(&code, 1) || packet->IsError()) return 1;
  if (code == 0) {
    if (CGameClient* client = GetGameClient()) client->SetStage("gs_select_char");
  }
  GetEventBroadcast()->BroadcastEvent1(&g_evCreateRole, EvArg('c', static_cast<int32_t>(static_cast<int8_t>(code))));
  return 0;
}

int32_t CGameStageCreateChar::OnSysCloseReason(ev_base::EvMemPacket* packet) {
  return packet ? BroadcastCloseReason(*packet) : 1;
}
