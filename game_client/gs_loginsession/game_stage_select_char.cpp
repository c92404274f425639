#include "gs_loginsession/game_stage_select_char.h"

#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"

namespace {

const EvClassHandlerEntry kSelectCharHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CGameStageSelectChar::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CGameStageSelectChar::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CGameStageSelectChar::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

}  // namespace

EV_OBJECT_IMPLEMENT(CGameStageSelectChar, CGameStage, 0, kSelectCharHandlers)

CGameStageSelectChar::CGameStageSelectChar()
    : m_wRedirPort(0),
      m_dwToken1(0),
      m_dwToken2(0),
      m_llToken3(0),
      m_nRememberedIndex(-1),
      m_pSelectedRole(nullptr),
      m_nSelectedIndex(-1),
      m_fRotation(0.0f),
      m_nMouseX(0),
      m_nMouseY(0),
      m_cForbidFaction(0),
      m_nShowcaseCounter(0),
      m_nTimerId(0) {}

CGameStageSelectChar::~CGameStageSelectChar() {}

bool CGameStageSelectChar::Init(ev_base::EvIni* gameConfig) { return CGameStage::Init(gameConfig); }
void CGameStageSelectChar::Tick(uint32_t elapsedMs) { m_render.Tick(elapsedMs); }
void CGameStageSelectChar::Render(ev_graph::EvgDevice* device) { m_render.Render(device); }
void CGameStageSelectChar::Uninit() {}
void CGameStageSelectChar::Enter() {}
void CGameStageSelectChar::Leave() {}
void CGameStageSelectChar::Activate(bool) {}
void CGameStageSelectChar::OnMouseMove(int32_t, int32_t, int32_t, int32_t) {}
void CGameStageSelectChar::OnMouseWheel(int32_t delta, int32_t, int32_t) { m_render.OnMouseWheel(delta); }
void CGameStageSelectChar::OnLButtonDown(int32_t x, int32_t y) { m_render.OnMouseLDown(x, y); }
void CGameStageSelectChar::OnLButtonUp(int32_t x, int32_t y) { m_render.OnMouseLUp(x, y); }
void CGameStageSelectChar::OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { m_render.OnMouseLDrag(x, y, dx, dy); }
void CGameStageSelectChar::OnRButtonDown(int32_t x, int32_t y) { m_render.OnMouseRDown(x, y); }
void CGameStageSelectChar::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { m_render.OnMouseRDrag(x, y, dx, dy); }
void CGameStageSelectChar::OnKeyDown(uint8_t key) { m_render.OnKeyDown(key); }
void CGameStageSelectChar::OnClickCreateRoleStart() { m_render.OnClickCreateRoleStart(); }
void CGameStageSelectChar::OnClickCreateRoleEnd() { m_render.OnClickCreateRoleEnd(); }

bool CGameStageSelectChar::SendPin(const char*) { return false; }
bool CGameStageSelectChar::SelectServer(int32_t) { return false; }
bool CGameStageSelectChar::LoginGameServer() { return false; }
bool CGameStageSelectChar::SelectRole(int32_t) { return true; }
const SRoleInfo* CGameStageSelectChar::GetSelectedRoleInfo() { return nullptr; }
bool CGameStageSelectChar::EnterGame() { return false; }
bool CGameStageSelectChar::DeleteRole() { return false; }
void CGameStageSelectChar::ClearRoles() {}
bool CGameStageSelectChar::ReadLoginResult(ev_base::EvMemPacket* packet) {
  uint8_t kind = 0;
  packet->SerializeValue(kind);
  return !packet->IsError();
}
bool CGameStageSelectChar::ReadServerList(ev_base::EvMemPacket*) { return false; }
bool CGameStageSelectChar::ReadRoleList(ev_base::EvMemPacket*) { return false; }
void CGameStageSelectChar::OnRenameOk(const char*) {}
void CGameStageSelectChar::PickRole() {}
bool CGameStageSelectChar::_AddRole(const SRoleInfo&) { return false; }
int32_t CGameStageSelectChar::AddEffect(SSelectRole*, const char*, bool, const char*, int32_t, bool, const char*) {
  return 0;
}
SEffectData CGameStageSelectChar::GetEffect(SSelectRole*, const char*, int32_t) { return SEffectData(); }
int32_t CGameStageSelectChar::RemoveEffect(SSelectRole*, const char*, int32_t) { return 0; }
int32_t CGameStageSelectChar::AddEquipEffect(SSelectRole*, const SRoleInfo*, int32_t, int32_t, const char*, const char*,
                                             const SModel*) {
  return 0;
}
void CGameStageSelectChar::OnProcTimerStart(int32_t, int32_t) {}
void CGameStageSelectChar::OnProcTimerTick(int32_t, int32_t, int32_t) {}
void CGameStageSelectChar::OnProcTimerEnd(int32_t, int32_t) {}

int32_t CGameStageSelectChar::OnLoginRet(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnServerList(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnSelectWorldRet(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnRedir(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnGameLoginRet(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnListChar(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnEnterGame(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnCloseReason(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnWaiting(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnCheckSecurityPwd(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnCheckSecurityPwdRet(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnDelActorRet(ev_base::EvMemPacket*) { return 1; }
int32_t CGameStageSelectChar::OnCharChgNameRet(ev_base::EvMemPacket*) { return 1; }

void CGameStageSelectChar::RebuildRoles() {}
void CGameStageSelectChar::DrawRole(SSelectRole&) {}
void CGameStageSelectChar::SetRotateButtonsVisible(bool) {}

void SSelectRole::OnPoseEvent(const SPose*, const SPoseEvent*) {}
void SSelectRole::HandlePoseEvent(const char*, const char*) {}

bool IsSafeRoleFolder(const std::string& name) {
  if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
  return name.find_first_of("/\\:") == std::string::npos;
}
