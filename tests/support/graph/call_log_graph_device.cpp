#include "call_log_graph_device.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <cstring>

#include "graph/window.h"
#include "../call_log.h"

uint32_t CCallLogTextures::CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels,
                                         int32_t format, bool qualityManaged) {
  LogCall("Device::CreateTexture %s %d %d %d %d %d -> %u", name ? name : "", alphaClass, loadNow ? 1 : 0,
              mipLevels, format, qualityManaged ? 1 : 0, m_dwNextId);
  return m_dwNextId++;
}

bool CCallLogTextures::ReleaseTexture(uint32_t id) {
  LogCall("Device::ReleaseTexture %u", id);
  return id != 0;
}

bool CCallLogTextures::UseTexture(int32_t stage, uint32_t id) {
  LogCall("Device::UseTexture %d %u", stage, id);
  return true;
}

EV_OBJECT_IMPLEMENT(CCallLogGraphDevice, ev_graph::EvgDevice, 0, nullptr)

CCallLogGraphDevice::CCallLogGraphDevice() : m_dwLastTime(0), m_fElapsed(0.0f), m_fTime(0.0f) {
  m_pTextures = &m_textures;
  memset(m_adwStates, 0, sizeof m_adwStates);
  m_Ability.iMaxMultiTextures = 8;
  m_Ability.iMaxBlendStages = 8;
}

CCallLogGraphDevice::~CCallLogGraphDevice() { m_pTextures = nullptr; }

void CCallLogGraphDevice::UpdateTime() {
  const uint32_t now = timeGetTime();
  m_fElapsed = m_dwLastTime ? static_cast<float>(now - m_dwLastTime) / 1000.0f : 0.0f;
  m_fTime += m_fElapsed;
  m_dwLastTime = now;
}

int CCallLogGraphDevice::Tick() {
  if (!IsCreated()) return 0;
  UpdateTime();
  FireFrameMove(m_fElapsed);
  return 0;
}

int CCallLogGraphDevice::RenderScene() {
  if (!IsCreated()) return 0;
  FireRenderBegin();
  FireRenderScene();
  FireRenderEnd();
  if (m_iClearDepthAfterRender) FireRenderClearZ();
  return 0;
}

void CCallLogGraphDevice::Redraw() { LogCall("Device::Redraw"); }

bool CCallLogGraphDevice::SaveRenderTargetToFile(const char* fileName, bool jpeg) {
  LogCall("Device::SaveRenderTargetToFile %s %d", fileName ? fileName : "", jpeg ? 1 : 0);
  return false;
}

bool CCallLogGraphDevice::SetRenderState(int32_t state, uint32_t value) {
  if (state < 0 || state >= ev_graph::EVGRS_COUNT) return false;
  m_adwStates[state] = value;
  return true;
}

uint32_t CCallLogGraphDevice::GetRenderState(int32_t state) {
  return state >= 0 && state < ev_graph::EVGRS_COUNT ? m_adwStates[state] : 0;
}

int32_t CCallLogGraphDevice::GetTransform(ev_graph::EvgTransformMode mode, EvMatrix4& m) {
  m.Copy(mode == ev_graph::EVGTS_VIEW ? m_matView : m_matProjection);
  return 0;
}

bool CCallLogGraphDevice::DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                                        int32_t primitiveCount) {
  LogCall("Device::DrawPrimitive %d %d %d format %u", static_cast<int>(type), vertexCount, primitiveCount,
              m_dwVertexFormat);
  // A screen quad is written vertex by vertex, so the tests can read it back.
  if (vertices && m_dwVertexFormat == (ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1)) {
    const ev_graph::EvgScreenVertex* v = static_cast<const ev_graph::EvgScreenVertex*>(vertices);
    for (int32_t i = 0; i < vertexCount && i < 16; ++i)
      LogCall("  vertex %g %g %g %g %08X %g %g", v[i].x, v[i].y, v[i].z, v[i].rhw, v[i].diffuse, v[i].u, v[i].v);
  }
  return true;
}

int32_t CCallLogGraphDevice::DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) {
  LogCall("Device::DrawText %g %g %08X \"%s\" %u", x, y, colour, text ? text : "", flags);
  return 0;
}

int32_t CCallLogGraphDevice::BeginRenderParam(ev_graph::EvRenderParam& param) {
  LogCall("Device::BeginRenderParam stages %d blend %d texture %u op %d alpha %d", static_cast<int>(param.stageCount),
              static_cast<int>(param.blend),
              param.stages[0].texture, param.stages[0].colorOp, param.stages[0].alphaOp);
  m_pCurrentRenderParam = &param;
  return 0;
}

void CCallLogGraphDevice::EndRenderParam(ev_graph::EvRenderParam&) { LogCall("Device::EndRenderParam"); }

bool CCallLogGraphDevice::CreateDevice() {
  RECT rc = {0, 0, 0, 0};
  ev_graph::EvWindow* window = GetSlotWindow(0);
  if (window && window->GetHandle()) GetClientRect(window->GetHandle(), &rc);
  m_iDisplayWidth = rc.right - rc.left > 0 ? rc.right - rc.left : 1024;
  m_iDisplayHeight = rc.bottom - rc.top > 0 ? rc.bottom - rc.top : 768;
  m_iDisplayBits = 32;
  FireDeviceCreate();
  FireDeviceReset();
  return true;
}

bool CCallLogGraphDevice::DestroyDevice() {
  if (IsCreated()) FireDeviceDestroy();
  m_dwCreated = 0;
  return true;
}
