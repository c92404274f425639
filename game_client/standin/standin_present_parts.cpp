#include "standin/standin_present_parts.h"

#include <algorithm>

#include "standin/standin_calls.h"

bool CCamera::s_bFailInit = false;
bool CUserOperation::s_bFailInit = false;
bool CDynamicNumber::s_bFailInit = false;

int32_t CCamera::Init(CPresent* present) {
  StandInCall("CCamera::Init");
  if (s_bFailInit || !present) return 0;
  m_pPresent = present;
  return 1;
}
int32_t CCamera::Shutdown() {
  StandInCall("CCamera::Shutdown");
  m_pPresent = nullptr;
  return 1;
}
int32_t CCamera::Tick(uint32_t dt, const EvVector3& focus) {
  StandInCall("CCamera::Tick %u %g %g %g", dt, focus.x, focus.y, focus.z);
  return 1;
}
void CCamera::LoadConfig() { StandInCall("CCamera::LoadConfig"); }
void CCamera::GetWalkDirection(EvVector3& out) const {
  // right x (0, 0, 1)
  out = EvVector3(m_vRight.y, -m_vRight.x, 0.0f);
}
CCamera* GetCamera() {
  static CCamera s_camera;
  return &s_camera;
}

int32_t CUserOperation::Init(CPresent* present) {
  StandInCall("CUserOperation::Init");
  if (s_bFailInit || !present) return 0;
  m_pPresent = present;
  return 1;
}
int32_t CUserOperation::Shutdown() {
  StandInCall("CUserOperation::Shutdown");
  m_pPresent = nullptr;
  return 1;
}
int32_t CUserOperation::Tick(uint32_t dt) {
  StandInCall("CUserOperation::Tick %u", dt);
  return 1;
}
int32_t CUserOperation::UserMoveTo(float x, float y, int32_t flags) {
  StandInCall("CUserOperation::UserMoveTo %g %g %d", x, y, flags);
  return 1;
}
CUserOperation* GetUserOperation() {
  static CUserOperation s_operation;
  return &s_operation;
}

int32_t CDynamicNumber::Init() {
  StandInCall("CDynamicNumber::Init");
  return s_bFailInit ? 0 : 1;
}
void CDynamicNumber::Shutdown() {
  StandInCall("CDynamicNumber::Shutdown");
  m_vecItems.clear();
}
void CDynamicNumber::Tick(uint32_t elapsedMs) { StandInCall("CDynamicNumber::Tick %u", elapsedMs); }
void CDynamicNumber::Render(ev_graph::EvgDevice*) { StandInCall("CDynamicNumber::Render"); }
void CDynamicNumber::Add(const SDynamicNumberItem& item) {
  StandInCall("CDynamicNumber::Add %u %08X %s", item.dwStyle, item.dwColor, item.strText.c_str());
  m_vecItems.push_back(item);
}
void SDynamicNumberItem::Reset() {
  const EvVector3 pos = vPos;
  *this = SDynamicNumberItem();
  vPos = pos;
}
CDynamicNumber* GetDynamicNumber() {
  static CDynamicNumber s_numbers;
  return &s_numbers;
}

CSceneMinimap::CSceneMinimap() { StandInCall("CSceneMinimap::New"); }
CSceneMinimap::~CSceneMinimap() { StandInCall("CSceneMinimap::Delete"); }
bool CSceneMinimap::Init(ev_base::EvIni*, ev_base::EvIni*) {
  StandInCall("CSceneMinimap::Init");
  return true;
}
void CSceneMinimap::SetMaskTexture(const char* file, float scaleU, float scaleV) {
  StandInCall("CSceneMinimap::SetMaskTexture %s %g %g", file, scaleU, scaleV);
}
void CSceneMinimap::Tick() { StandInCall("CSceneMinimap::Tick"); }
void CSceneMinimap::ReleaseData() { StandInCall("CSceneMinimap::ReleaseData"); }
void CSceneMinimap::AddMapNote(int32_t value1, int32_t value2, const char* text) {
  SMapNote note = {value1, value2, text ? text : ""};
  StandInCall("CSceneMinimap::AddMapNote %d %d %s", value1, value2, note.strText.c_str());
  if (std::find(m_vecMapNote.begin(), m_vecMapNote.end(), note) == m_vecMapNote.end())
    m_vecMapNote.push_back(note);
}
void CSceneMinimap::ClearAllMapNote() {
  StandInCall("CSceneMinimap::ClearAllMapNote");
  m_vecMapNote.clear();
}

void RenderOrderMarkers(ev_graph::EvgDevice*, int32_t pass) { StandInCall("RenderOrderMarkers %d", pass); }

void ResetPresentPartsStandIns() {
  CCamera::s_bFailInit = false;
  CPresentCache::s_bFailInit = false;
  CUserOperation::s_bFailInit = false;
  CPresentEvent::s_bFailInit = false;
  CDynamicNumber::s_bFailInit = false;
  GetCamera()->m_vRight = EvVector3(1.0f, 0.0f, 0.0f);
}
