#include "standin/standin_present.h"

#include "shared/gs_creature/game_creature.h"
#include "standin/standin_calls.h"

bool CPresentCreature::s_bFailInit = false;

// ---- scene ---------------------------------------------------------------------

int32_t CPresentScene::Tick(uint32_t dt) {
  StandInCall("CPresentScene::Tick %u", dt);
  return 1;
}
void CPresentScene::AddMouseEffect(const char* effect, int32_t range, int32_t value) {
  StandInCall("CPresentScene::AddMouseEffect %s %d %d", effect, range, value);
}
void CPresentScene::RemoveMouseEffect() { StandInCall("CPresentScene::RemoveMouseEffect"); }
void CPresentScene::UpdateFrame(uint32_t elapsedMs) { StandInCall("CPresentScene::UpdateFrame %u", elapsedMs); }
void CPresentScene::TickAmbientSound(uint32_t elapsedMs) {
  StandInCall("CPresentScene::TickAmbientSound %u", elapsedMs);
}
void CPresentScene::UpdateViewer(const EvVector3& centre) {
  StandInCall("CPresentScene::UpdateViewer %g %g %g", centre.x, centre.y, centre.z);
}
void CPresentScene::UpdateListener(const EvVector3& position) {
  StandInCall("CPresentScene::UpdateListener %g %g %g", position.x, position.y, position.z);
}
bool CPresentScene::GetGroundHeight(float, float, float& height, bool) {
  if (!m_bHasGround) return false;
  height = m_fGroundHeight;
  return true;
}
bool CPresentScene::Render(const ev_base::EvCamera*, ev_graph::EvgDevice*, uint32_t pass) {
  StandInCall("CPresentScene::Render %u", pass);
  return true;
}
bool CPresentScene::BuildGroundMesh(const float*, float*, int*, uint16_t*, int*, float) {
  StandInCall("CPresentScene::BuildGroundMesh");
  return false;
}
void CPresentScene::AddDrawObject(const EvVector3&, CPresentCreature* object, bool focus) {
  StandInCall("CPresentScene::AddDrawObject %u %d", object ? object->m_dwCreId : 0u, focus ? 1 : 0);
}
void CPresentScene::ApplyViewDistances(int32_t level) { StandInCall("CPresentScene::ApplyViewDistances %d", level); }
bool CPresentScene::IsBlocked(float x, float y, uint32_t) {
  return x <= m_fWalkHalfSize && x >= -m_fWalkHalfSize && y <= m_fWalkHalfSize && y >= -m_fWalkHalfSize;
}
bool CPresentScene::WorldToTile(float x, float y, int32_t& tx, int32_t& ty) {
  tx = static_cast<int32_t>(x / 20.0f);
  ty = static_cast<int32_t>(y / 20.0f);
  return true;
}
void CPresentScene::ResetFrameObjectCount() { StandInCall("CPresentScene::ResetFrameObjectCount"); }
void CPresentScene::PeriodicCall() { StandInCall("CPresentScene::PeriodicCall"); }

// ---- HUD -----------------------------------------------------------------------

bool CHud::RefreshBlood() { return true; }
void CHud::Show() {
  m_bVisible = true;
  StandInCall("CHud::Show %d", m_iOwnerId);
}
void CHud::Hide() {
  m_bVisible = false;
  StandInCall("CHud::Hide %d", m_iOwnerId);
}
void CHud::Tick(uint32_t) {}
void CHud::Render3D(const ev_base::EvCamera*, ev_graph::EvgDevice*, int32_t pass) {
  StandInCall("CHud::Render3D %d %d", m_iOwnerId, pass);
}

// ---- creatures -----------------------------------------------------------------

CPresentCreature::~CPresentCreature() {
  StandInCall("CPresentCreature::Delete %u", m_dwCreId);
  delete m_pHud;
}

int32_t CPresentCreature::Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre) {
  StandInCall("CPresentCreature::Init %d %d", m_nPresentType, gameCre ? gameCre->GetObjectId() : 0);
  if (s_bFailInit || !gameCre) return 0;
  m_pPresent = present;
  m_pScene = scene;
  m_pGameCre = gameCre;
  m_dwCreId = static_cast<uint32_t>(gameCre->GetObjectId());
  m_vPos = gameCre->m_position;
  m_bShow = 1;
  m_fAlpha = 1.0f;
  return 1;
}

int32_t CPresentCreature::Shutdown(int32_t flag) {
  StandInCall("CPresentCreature::Shutdown %u %d", m_dwCreId, flag);
  return 1;
}

int32_t CPresentCreature::Tick(uint32_t dt) {
  StandInCall("CPresentCreature::Tick %u %u", m_dwCreId, dt);
  if (!m_bShow) m_fAlpha = 0.0f;
  return 1;
}

int32_t CPresentCreature::SetShow(int32_t show) {
  StandInCall("CPresentCreature::SetShow %u %d", m_dwCreId, show);
  if (!show && m_bShow) {
    m_pGameCre = nullptr;
    if (m_pHud) m_pHud->Hide();
  }
  m_bShow = show;
  return 1;
}

EvVector3 CPresentCreature::GetBodyPos(float ratio, bool) {
  return EvVector3(m_vPos.x, m_vPos.y, m_vPos.z + ratio * 2.0f + 2.0f);
}

int32_t CPresentCreature::RemoveEffect(const char* name, int32_t id) {
  StandInCall("CPresentCreature::RemoveEffect %u %s %d", m_dwCreId, name, id);
  return 1;
}

void CPresentCreature::StopPose(const char* name) { StandInCall("CPresentCreature::StopPose %u %s", m_dwCreId, name); }

void CPresentCreature::RefreshShadowEffect() { StandInCall("CPresentCreature::RefreshShadowEffect %u", m_dwCreId); }

void CPresentCreature::SetForceColor(bool on, float r, float g, float b) {
  StandInCall("CPresentCreature::SetForceColor %d %g %g %g", on ? 1 : 0, r, g, b);
}

// ---- input monitor -------------------------------------------------------------

void CInputMonitor::Report(const char* kind) { StandInCall("CInputMonitor::Report %s", kind); }

CInputMonitor* GetInputMonitor() {
  static CInputMonitor s_monitor;
  return &s_monitor;
}
