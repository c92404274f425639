#include "gs_war/gs_war_clt.h"

#include <algorithm>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/gs_war/war_events.h"
#include "shared/misc/gs_common.h"
#include "gs_guild/gs_guild_clt.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_widget.h"
#include "ui/evui_desktop.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

namespace {

const EvClassHandlerEntry kWarHandlers[] = {
    {&g_evS2CWarAreaInfoShow, EV_HANDLER(&CGameSystemWar_Clt::Event_WarAreaInfoShow)},
    {&g_evS2CUpdateUserWarState, EV_HANDLER(&CGameSystemWar_Clt::Event_UpdateUserWarState)},
    {nullptr, EvEventHandler()},
};

// More war areas than this in one list is a lie: the table holds a handful.
const uint32_t kMaxActiveWarAreas = 4096;

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemWar_Clt, CGameSystemWar, 0, kWarHandlers)

CGameSystemWar_Clt::CGameSystemWar_Clt() : m_Sender(this), m_nShownWarArea(0) { m_pRemoteSender = &m_Sender; }

CGameSystemWar_Clt::~CGameSystemWar_Clt() { m_pRemoteSender = nullptr; }

bool CGameSystemWar_Clt::Init(ev_base::EvIni* ini) {
  if (!CGameSystemWar::Init(ini)) return false;
  if (!m_pWindow) m_pWindow.reset(new CWarViewForm());
  return m_pWindow->Init();
}

void CGameSystemWar_Clt::Exit() {
  m_activeWarAreas.clear();
  m_nShownWarArea = 0;
  CGameSystemWar::Exit();
}

// ---- queries ----

bool CGameSystemWar_Clt::IsCityInWar(int32_t cityId) const {
  return std::find(m_activeWarAreas.begin(), m_activeWarAreas.end(), cityId) != m_activeWarAreas.end();
}

bool CGameSystemWar_Clt::IsWarZone(uint16_t areaId) const {
  if (!m_pWarAreas) return false;
  for (int32_t id : m_activeWarAreas) {
    const SWarAreaInfo* info = m_pWarAreas->Find(id);
    if (info && std::find(info->areas.begin(), info->areas.end(), static_cast<int32_t>(areaId)) != info->areas.end())
      return true;
  }
  return false;
}

bool CGameSystemWar_Clt::IsInWar(const CGameCreature* creature) const {
  if (!creature || !creature->IsKindOf(&CGameUser::ms_classType)) return false;
  if (static_cast<const CGameUser*>(creature)->m_sideFlag == 0) return false;
  const int32_t area = AreaOf(creature);
  return area >= 0 && area <= 0xFFFF && IsWarZone(static_cast<uint16_t>(area));
}

int32_t CGameSystemWar_Clt::AreaOf(const CGameCreature* creature) const {
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  CSceneAreaMgr* areas = scene ? scene->GetSceneAreaMgr() : nullptr;
  const SSceneArea* area = areas ? areas->FindArea(creature->m_position.x, creature->m_position.y) : nullptr;
  return area ? area->id : -1;
}

CGameUser* CGameSystemWar_Clt::LocalUser() const { return GetUser(); }

// ---- the active list ----

int32_t CGameSystemWar_Clt::ReadActiveWarAreas(ev_base::EvMemPacket* packet) {
  uint32_t count = 0;
  bool ok = packet && packet->ReadBytes(&count, 4);
  const int left = ok ? packet->GetByteLimit() - packet->GetBytePosition() : 0;
  ok = ok && count <= kMaxActiveWarAreas && count <= static_cast<uint32_t>(left / 4);
  std::vector<int32_t> ids;
  for (uint32_t i = 0; ok && i < count; ++i) {
    int32_t id = 0;
    ok = packet->ReadBytes(&id, 4);
    ids.push_back(id);
  }
  if (!ok) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("s2c_war_area_state_update: list of %u war areas cut short or too long\n", count);
    return 1;
  }
  for (int32_t id : ids)
    if (m_pWarAreas && !m_pWarAreas->Find(id))
      if (ev_base::EvLog* log = RootLog()) log->Warn("s2c_war_area_state_update: unknown war area %d\n", id);
  m_activeWarAreas.swap(ids);
  return 0;
}

void CGameSystemWar_Clt::SetActiveWarAreas(const std::vector<int32_t>& ids) { m_activeWarAreas = ids; }

// ---- requests ----

bool CGameSystemWar_Clt::KnownWarArea(int32_t warAreaId, const char* request) const {
  if (FindWarArea(warAreaId)) return true;
  if (ev_base::EvLog* log = RootLog()) log->Warn("%s: unknown war area %d\n", request, warAreaId);
  return false;
}

bool CGameSystemWar_Clt::LeaderOnly(const char* request) const {
  const CGameUser* user = LocalUser();
  if (user && user->m_bGuildLeader) return true;
  if (ev_base::EvLog* log = RootLog()) log->Info("%s: only a guild leader may ask\n", request);
  return false;
}

bool CGameSystemWar_Clt::RegAttacker(int32_t warAreaId) {
  if (!KnownWarArea(warAreaId, "RegAttacker") || !LeaderOnly("RegAttacker")) return false;
  return ProcessRemoteEvent1(0, &g_evC2SRegAttacker, EvArg('d', static_cast<uint32_t>(warAreaId)));
}

bool CGameSystemWar_Clt::RegDefender(int32_t warAreaId) {
  if (!KnownWarArea(warAreaId, "RegDefender") || !LeaderOnly("RegDefender")) return false;
  return ProcessRemoteEvent1(0, &g_evC2SRegDefender, EvArg('d', static_cast<uint32_t>(warAreaId)));
}

bool CGameSystemWar_Clt::AllowDefender(int32_t warAreaId, uint64_t guildId) {
  if (!KnownWarArea(warAreaId, "AllowDefender") || !LeaderOnly("AllowDefender") || guildId == 0) return false;
  return ProcessRemoteEvent2(0, &g_evC2SAllowDefender, EvArg('d', static_cast<uint32_t>(warAreaId)),
                             EvArg('I', static_cast<const void*>(&guildId)));
}

bool CGameSystemWar_Clt::GetWarAttackerFlag() { return ProcessRemoteEvent0(0, &g_evC2SGetWarAttackerFlag); }

bool CGameSystemWar_Clt::CancelRegAttacker(int32_t warAreaId) {
  if (!KnownWarArea(warAreaId, "CancelRegAttacker")) return false;
  return ProcessRemoteEvent1(0, &g_evC2SCancelRegAttacker, EvArg('d', static_cast<uint32_t>(warAreaId)));
}

bool CGameSystemWar_Clt::CancelRegDefender(int32_t warAreaId) {
  if (!KnownWarArea(warAreaId, "CancelRegDefender")) return false;
  return ProcessRemoteEvent1(0, &g_evC2SCancelRegDefender, EvArg('d', static_cast<uint32_t>(warAreaId)));
}

// ---- server events ----

void CGameSystemWar_Clt::Event_WarAreaInfoShow(uint32_t warAreaId) {
  const int32_t id = static_cast<int32_t>(warAreaId);
  if (!KnownWarArea(id, "EV_S2C_WarAreaInfoShow")) return;
  m_nShownWarArea = id;
  if (m_pWindow) m_pWindow->ShowWarArea(id);
}

void CGameSystemWar_Clt::Event_UpdateUserWarState(uint32_t objectId, int32_t city, int32_t side) {
  CGameUser* user = LocalUser();
  if (!user || user->GetObjectId() != static_cast<int32_t>(objectId)) {
    if (ev_base::EvLog* log = RootLog()) log->Warn("EV_S2C_UpdateUserWarState: no user %u\n", objectId);
    return;
  }
  user->m_sideFlag = city;
  user->m_sideId = side;
}

CGameSystemWar_Clt* GetGsWarClt() {
  CGameSystemWar* war = GetGsWar();
  return war && war->IsKindOf(&CGameSystemWar_Clt::ms_classType) ? static_cast<CGameSystemWar_Clt*>(war) : nullptr;
}

// ---- the war window ----

EV_OBJECT_IMPLEMENT(CWarViewForm, IUiGameWidget, 0, nullptr)

namespace {

const char kWarForm[] = "layWorld.frmWar";

void WarNotice(const std::string& text) { ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr); }

}  // namespace

CWarViewForm::CWarViewForm() {}

CWarViewForm::~CWarViewForm() { ReleaseWidgets(); }

void CWarViewForm::ReleaseWidgets() {
  // Widgets are released only while the desktop that owns them runs.
  const bool alive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget* w : m_held)
    if (w && alive) w->Release();
  m_held.clear();
  m_leaderButtons.clear();
  m_pForm = m_pName = m_pDuration = m_pState = m_pGuild = nullptr;
}

ui::EvUiWidget* CWarViewForm::Hold(const char* name) {
  const std::string path = *name ? std::string(kWarForm) + "." + name : std::string(kWarForm);
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  m_held.push_back(widget);
  return widget;
}

bool CWarViewForm::Init() {
  ReleaseWidgets();
  m_pForm = Hold("");
  m_pName = Hold("lbName");
  m_pDuration = Hold("lbDuration");
  m_pState = Hold("lbState");
  m_pGuild = Hold("edtGuild");
  if (!m_pForm || !m_pName || !m_pDuration || !m_pState || !m_pGuild) return false;
  const struct {
    const char* name;
    void (CWarViewForm::*handler)(ui::EvUiWidget*, ui::SUiEvent*);
    bool leader;
  } buttons[] = {{"btnRegAttacker", &CWarViewForm::OnRegAttacker, true},
                 {"btnCancelAttacker", &CWarViewForm::OnCancelAttacker, false},
                 {"btnRegDefender", &CWarViewForm::OnRegDefender, true},
                 {"btnCancelDefender", &CWarViewForm::OnCancelDefender, false},
                 {"btnAllowDefender", &CWarViewForm::OnAllowDefender, true},
                 {"btnAttackerFlag", &CWarViewForm::OnAttackerFlag, false},
                 {"btnClose", &CWarViewForm::OnClose, false}};
  for (const auto& b : buttons) {
    ui::EvUiWidget* button = Hold(b.name);
    if (!button) return false;
    button->m_OnLClick.Add(ui::UiHandler(b.handler, this));
    if (b.leader) m_leaderButtons.push_back(button);
  }
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  return true;
}

bool CWarViewForm::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CWarViewForm::Show() {
  if (!m_pForm) return;
  Refresh();
  m_pForm->ShowAndFocus();
}

void CWarViewForm::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CWarViewForm::ShowWarArea(int32_t warAreaId) {
  CGameSystemWar_Clt* war = GetGsWarClt();
  if (!war || !war->FindWarArea(warAreaId)) return false;
  m_warArea = warAreaId;
  Show();
  return true;
}

void CWarViewForm::Refresh() {
  CGameSystemWar_Clt* war = GetGsWarClt();
  const SWarAreaInfo* area = war ? war->FindWarArea(m_warArea) : nullptr;
  if (!m_pForm) return;
  m_pName->SetTextString(area ? area->name : std::string());
  TypedFormatter duration(LanFind("msg_war_duration"));
  duration.PutInt(area ? area->duration : 0);
  m_pDuration->SetTextString(area ? duration.str() : std::string());
  m_pState->SetTextString(LanFind(war && area && war->IsCityInWar(m_warArea) ? "msg_war_state_on" : "msg_war_state_off"));
  const CGameUser* user = GetUser();
  const bool leader = user && user->m_bGuildLeader;
  for (ui::EvUiWidget* button : m_leaderButtons) {
    if (leader)
      button->Enable();
    else
      button->Disable();
  }
}

void CWarViewForm::OnRegAttacker(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameSystemWar_Clt* war = GetGsWarClt()) war->RegAttacker(m_warArea);
}

void CWarViewForm::OnCancelAttacker(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameSystemWar_Clt* war = GetGsWarClt()) war->CancelRegAttacker(m_warArea);
}

void CWarViewForm::OnRegDefender(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameSystemWar_Clt* war = GetGsWarClt()) war->RegDefender(m_warArea);
}

void CWarViewForm::OnCancelDefender(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameSystemWar_Clt* war = GetGsWarClt()) war->CancelRegDefender(m_warArea);
}

void CWarViewForm::OnAllowDefender(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameSystemWar_Clt* war = GetGsWarClt();
  const std::string name = m_pGuild ? m_pGuild->getText() : std::string();
  if (!war || name.empty()) return;
  // The defender is chosen by its guild's name; the request names its id.
  CGsGuildClt* guilds = GetGsGuildClt();
  const CGuild* guild = guilds ? guilds->FindGuildByName(name) : nullptr;
  if (!guild) {
    TypedFormatter unknown(LanFind("msg_war_guild_unknown"));
    unknown.PutStdString(name);
    WarNotice(unknown.str());
    return;
  }
  war->AllowDefender(m_warArea, guild->m_guildId);
}

void CWarViewForm::OnAttackerFlag(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameSystemWar_Clt* war = GetGsWarClt()) war->GetWarAttackerFlag();
}

void CWarViewForm::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }
