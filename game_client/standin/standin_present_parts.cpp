#include "standin/standin_present_parts.h"

#include <algorithm>

#include "present/camera.h"
#include "present/user_operation.h"
#include "standin/standin_calls.h"

bool CDynamicNumber::s_bFailInit = false;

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
namespace {
void KeepView(CSceneMinimap::SView& view, int32_t x, int32_t y, int32_t width, int32_t height, float zoom,
              float posX, float posY) {
  const int32_t count = view.count + 1;
  view = CSceneMinimap::SView{x, y, width, height, zoom, posX, posY, count};
}
}  // namespace
void CSceneMinimap::Draw(ev_graph::EvgDevice*, int32_t x, int32_t y, int32_t width, int32_t height, float zoom,
                         float posX, float posY) {
  KeepView(m_lastDraw, x, y, width, height, zoom, posX, posY);
}
void CSceneMinimap::MouseOver(int32_t x, int32_t y, int32_t width, int32_t height, float zoom, float posX,
                              float posY) {
  KeepView(m_lastMouseOver, x, y, width, height, zoom, posX, posY);
}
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
  // The camera and the user operation are single objects of the whole run:
  // a test must not leave them a client or a view of its own.
  CCamera* camera = GetCamera();
  camera->m_pCamera = nullptr;
  camera->m_pPresent = nullptr;
  camera->m_Config = SCameraConfig();
  camera->m_vTarget = EvVector3(0.0f, 0.0f, 0.0f);
  camera->m_fRotateZ = 45.0f;
  camera->m_fRotateX = 45.0f;
  camera->m_fDistance = 300.0f;
  camera->m_fWantDistance = 0.0f;
  camera->m_dwRestoreStart = 0;
  camera->m_fRestoreGap = 0.0f;
  camera->m_bAutoRotate = 0;
  camera->m_fAutoRotateTarget = 0.0f;
  camera->m_fAutoRotateSpeed = 12.0f;
  CCamera::s_keys = CCamera::SKeys();
  CUserOperation* operation = GetUserOperation();
  operation->m_pPresent = nullptr;
  operation->m_bKeepWalk = 0;
  operation->m_dwMoveAccum = 0;
  operation->ClearActionCache();
  CUserOperation::s_click = CUserOperation::SClickState();
}
