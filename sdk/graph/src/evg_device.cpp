// The device base: start-up and shut-down, events, camera and picking, the
// console commands, texture forwarding, creation on a window and the
// render-parameter rules.
#include "graph/evg_device.h"
#include "graph/evg_geometry.h"

#include <evplat/win32/user.h>

#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "base/math/ev_math.h"
#include "graph/evg_texture.h"
#include "graph/window.h"

EvEvent g_evDeviceInit("DeviceInit", "", ED_LOCAL);
EvEvent g_evDeviceShutdown("DeviceShutdown", "", ED_LOCAL);
EvEvent g_evDeviceCreate("DeviceCreate", "p", ED_LOCAL);
EvEvent g_evDeviceReset("DeviceReset", "p", ED_LOCAL);
EvEvent g_evDeviceLost("DeviceLost", "p", ED_LOCAL);
EvEvent g_evDeviceDestroy("DeviceDestroy", "p", ED_LOCAL);
EvEvent g_evRenderBegin("RenderBegin", "", ED_LOCAL);
EvEvent g_evRenderEnd("RenderEnd", "", ED_LOCAL);
EvEvent g_evRenderScene("RenderScene", "", ED_LOCAL);
EvEvent g_evRenderClearZ("RenderClearZ", "", ED_LOCAL);
EvEvent g_evFrameMove("FrameMove", "f", ED_LOCAL);
EvEvent g_evFrameRender("FrameRender", "f", ED_LOCAL);

namespace ev_graph {
namespace {

// The device the console commands act on: the last one started.
EvgDevice* g_pCommandDevice = nullptr;
// The desktop mode was changed and must be restored.
bool g_bModeChanged = false;

ev_base::EvLog* GraphLog() {
  ev_base::EvLog* root = EvGetBase()->GetRootLog();
  return root ? root->GetChild("Graph").Get() : nullptr;
}

ev_base::EvEventBroadcast* Broadcast() {
  ev_base::EvEventBroadcast* b = GetEventBroadcast();
  return b && b->IsInitialized() ? b : nullptr;
}

bool GstatCommand(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log) {
  if (args->count == 2 && g_pCommandDevice) {
    const char* sw = args->args[1];
    bool on = strcasecmp(sw, "on") == 0 || strcasecmp(sw, "true") == 0 || strcasecmp(sw, "1") == 0;
    bool known = g_pCommandDevice->EnableStat(args->args[0], on);
    if (!log.IsNull()) log->Info("%s", known ? " set OK!" : " set FAILED!");
  }
  if (!log.IsNull()) log->Info("%s", " gstat [option] [on/off]\n   option = [fps/vmem/vbuf/render/tex/coll/mem/file/all");
  return true;
}

bool DumptexCommand(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog>) {
  if (g_pCommandDevice && g_pCommandDevice->GetTextureManager()) g_pCommandDevice->GetTextureManager()->Dump(true);
  return true;
}

}  // namespace

EV_OBJECT_IMPLEMENT_ABSTRACT(EvgDevice, ev_base::EvObject, 0, nullptr)

EvgDevice::EvgDevice()
    : m_szName{},
      m_dwCreated(0),
      m_pCamera(nullptr),
      m_pTextures(nullptr),
      m_Ability(),
      m_pVertexStreams(nullptr),
      m_pIndexStreams(nullptr),
      m_iDisplayWidth(0),
      m_iDisplayHeight(0),
      m_iDisplayBits(0),
      m_iDisplayFormat(0),
      m_iDisplayRefresh(0),
      m_iCullingOn(1),
      m_iNormalCullMode(0),
      m_dwVertexFormat(0),
      m_dwPlatformVertexFormat(0),
      m_iVertexStride(0),
      m_renderParamCache{0, 0, 1, 0, 0xFFFFFFFFu},
      m_pCurrentRenderParam(nullptr),
      m_aiStageAvailable{},
      m_adwStageTransformOn{},
      m_iMipFilter(2),
      m_iMinFilter(2),
      m_iMagFilter(2),
      m_dwBorderColor(0),
      m_iAddressMode(0),
      m_iStagesApplied(0),
      m_iPassesNeeded(1),
      m_iClearDepthAfterRender(0),
      m_dwClearColor(0x3030A030u),
      m_dwDefaultDrawColor(0xCFCF5FCFu),
      m_iRedrawMode(0),
      m_dwFogEnabled(0),
      m_dwFogColor(0xFFFFFFFFu),
      m_fFogStart(50.0f),
      m_fFogEnd(500.0f),
      m_bPostEffectOn(0),
      m_bPostEffectRequest(0),
      m_aRenderTargetColor{},
      m_aRenderTargetDepth{},
      m_iRenderTargetStackSize(0),
      m_hInstance(nullptr),
      m_iCurrentSlot(0),
      m_iPrimitivesDrawn(0) {
  m_matView.SetIdentity();
  m_matProjection.SetIdentity();
  m_matInverseView.SetIdentity();
  m_matBillboard.SetIdentity();
  m_matViewProjection.SetIdentity();
  m_matIdentity.SetIdentity();
  for (int i = 0; i < EVG_MAX_TEXTURE_STAGES; ++i) m_adwStageTransformFlags[i] = 2;
  for (int i = 0; i < SLOT_COUNT; ++i) {
    memset(&m_aDisplaySlots[i], 0, sizeof m_aDisplaySlots[i]);
    m_aDisplaySlots[i].index = i;
    m_aDisplaySlots[i].width = m_aDisplaySlots[i].height = -1;
    m_aDisplaySlots[i].bits = 16;
    m_aDisplaySlots[i].refresh = 60;
  }
  m_pGeometry = new EvgGeometry();
}

EvgDevice::~EvgDevice() {
  if (g_pCommandDevice == this) g_pCommandDevice = nullptr;
  delete m_pGeometry;
  m_pGeometry = nullptr;
}

// ---- start-up and shut-down --------------------------------------------------------

bool EvgDevice::Init(ev_base::EvIni& ini) {
  m_hInstance = nullptr;
  if (m_pTextures) m_pTextures->Init(this, ini);
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent0(&g_evDeviceInit);
  g_pCommandDevice = this;
  if (ev_base::EvCommandMgrInst* commands = EvGetBase()->GetCommandMgr()) {
    commands->RegisterCommand("gstat", GstatCommand, "图形系统的统计", 0);
    commands->RegisterCommand("dumptex", DumptexCommand, "dump texture info", 0);
  }
  bool autoCreate = false;
  ini.GetBool("graph.device", "AutoCreate", autoCreate);
  if (!autoCreate) return true;
  EvWindowMgr* windows = GetWindowMgr();
  EvWindow* window = windows ? windows->GetMainWindow() : nullptr;
  if (!window) {
    if (ev_base::EvLog* log = GraphLog()) log->Error("EvgDevice: no main window to create the device on.\n");
    return false;
  }
  return Create(window);
}

void EvgDevice::Shutdown() {
  EV_ASSERT(m_iRenderTargetStackSize==0);
  if (m_pTextures) m_pTextures->ReleaseAll();
  DestroyDevice();
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent0(&g_evDeviceShutdown);
  ResumeDefaultDisplayMode();
}

// ---- defaults of the implemented slots ---------------------------------------------

bool EvgDevice::SaveRenderTargetToFile(const char*, bool) {
  if (ev_base::EvLog* log = GraphLog()) log->Warn("错误: 当前设备不支持保存渲染对象到文件的功能.\n");
  return false;
}

bool EvgDevice::SaveRenderTargetToStream(ev_base::EvArchive*, bool) {
  if (ev_base::EvLog* log = GraphLog()) log->Warn("错误: 当前设备不支持保存渲染对象到流的功能.\n");
  return false;
}

uint32_t EvgDevice::GetAvailableTextureMem() { return 0; }
bool EvgDevice::IsStatEnabled(const char*) { return false; }
bool EvgDevice::EnableStat(const char*, bool) { return false; }

bool EvgDevice::ReportError(const char* text) {
  if (ev_base::EvLog* log = GraphLog()) log->Error("错误: %s.\n", text ? text : "");
  return true;
}

// ---- events ------------------------------------------------------------------------

void EvgDevice::FireDeviceCreate() {
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent1(&g_evDeviceCreate, EvArg('p', this));
}

void EvgDevice::FireDeviceReset() {
  if (m_pTextures) m_pTextures->ComputeMemoryBudget();
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent1(&g_evDeviceReset, EvArg('p', this));
}

void EvgDevice::FireDeviceLost() {
  if (m_pTextures) m_pTextures->ReleaseUnmanagedDeviceTextures();
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent1(&g_evDeviceLost, EvArg('p', this));
}

void EvgDevice::FireDeviceDestroy() {
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent1(&g_evDeviceDestroy, EvArg('p', this));
}

void EvgDevice::FireRenderBegin() {
  if (m_pTextures) m_pTextures->BeginFrame();
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent0(&g_evRenderBegin);
}

void EvgDevice::FireRenderScene() {
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent0(&g_evRenderScene);
}

void EvgDevice::FireRenderEnd() {
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent0(&g_evRenderEnd);
  if (m_pTextures) m_pTextures->EndFrame();
}

void EvgDevice::FireRenderClearZ() {
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent0(&g_evRenderClearZ);
}

void EvgDevice::FireFrameRender(float time) {
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent1(&g_evFrameRender, EvArg('f', time));
}

void EvgDevice::FireFrameMove(float time) {
  if (ev_base::EvEventBroadcast* b = Broadcast()) b->BroadcastEvent1(&g_evFrameMove, EvArg('f', time));
}

// ---- vertex format and material ------------------------------------------------------

bool EvgDevice::SetVertexShader(uint32_t code) {
  m_dwVertexFormat = code;
  return ApplyVertexFormat();
}

bool EvgDevice::SetMaterialColor(float r, float g, float b, float a) {
  uint32_t colour = MakeArgb(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f),
                             static_cast<int>(b * 255.0f), static_cast<int>(a * 255.0f));
  m_material.diffuse = colour;
  m_material.ambient = colour;
  m_material.specular = 0;
  m_material.emissive = 0;
  return SetMaterial(m_material);
}

bool EvgDevice::SetMaterialPower(float power) {
  m_material.power = power;
  return SetMaterial(m_material);
}

// ---- camera and picking ----------------------------------------------------------------

int32_t EvgDevice::SetCamera(ev_base::EvCamera* camera) {
  EV_ASSERT(camera != NULL);
  m_pCamera = camera;
  m_matView.Copy(camera->m_matView);
  m_matProjection.Copy(camera->m_matProj);
  m_matView.Inverse(m_matInverseView);
  m_matBillboard.Copy(m_matInverseView);
  m_matBillboard.m[12] = m_matBillboard.m[13] = m_matBillboard.m[14] = 0.0f;
  m_matView.Multiply(m_matViewProjection, m_matProjection);
  SetTransform(EVGTS_VIEW, m_matView);
  return SetTransform(EVGTS_PROJECTION, m_matProjection);
}

void EvgDevice::ProjectPoint(const EvVector3& p, int32_t* screenX, int32_t* screenY, float* depth) const {
  const float* m = m_matViewProjection.m;
  float X = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  float Y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  float Z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  float W = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  if (screenX) *screenX = static_cast<int32_t>((X / W * 0.5f + 0.5f) * static_cast<float>(m_iDisplayWidth));
  if (screenY) *screenY = static_cast<int32_t>((0.5f - Y / W * 0.5f) * static_cast<float>(m_iDisplayHeight));
  if (depth) {
    float n = m_pCamera ? m_pCamera->m_fNear : 0.0f;
    float f = m_pCamera ? m_pCamera->m_fFar : 1.0f;
    *depth = (-2.0f * f * n / (f - n)) * (1.0f / Z) + (n + f) / (f - n);
  }
}

void EvgDevice::GetPickRay(int32_t x, int32_t y, EvVector3& origin, EvVector3& direction) const {
  float u = (2.0f * static_cast<float>(x) / static_cast<float>(m_iDisplayWidth) - 1.0f) / m_matProjection.m[0];
  float v = -((2.0f * static_cast<float>(y) / static_cast<float>(m_iDisplayHeight) - 1.0f) / m_matProjection.m[5]);
  const float* iv = m_matInverseView.m;
  float dx = u * iv[0] + v * iv[4] - iv[8];
  float dy = u * iv[1] + v * iv[5] - iv[9];
  float dz = u * iv[2] + v * iv[6] - iv[10];
  float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length > 0.0f) dx /= length, dy /= length, dz /= length;
  direction.Set(dx, dy, dz);
  origin.Set(iv[12], iv[13], iv[14]);
}

// ---- textures ---------------------------------------------------------------------------

uint32_t EvgDevice::CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels,
                                  int32_t format, bool qualityManaged) {
  return m_pTextures ? m_pTextures->CreateTexture(name, alphaClass, loadNow, mipLevels, format, qualityManaged) : 0;
}
uint32_t EvgDevice::CreateTextureFromMemory(const void* data, int32_t size, int32_t alphaClass, int32_t mipLevels,
                                            int32_t format) {
  return m_pTextures ? m_pTextures->CreateTextureFromMemory(data, size, alphaClass, mipLevels, format) : 0;
}
uint32_t EvgDevice::CreateDynamicTexture(int32_t width, int32_t height, bool createNow, int32_t format) {
  return m_pTextures ? m_pTextures->CreateDynamicTexture(width, height, createNow, format) : 0;
}
uint32_t EvgDevice::CreateBumpMap(int32_t width, int32_t height, int32_t kind) {
  return m_pTextures ? m_pTextures->CreateBumpMap(width, height, kind) : 0;
}
uint32_t EvgDevice::CreateRenderTargetTexture(int32_t width, int32_t height, bool readable) {
  return m_pTextures ? m_pTextures->CreateRenderTargetTexture(width, height, readable) : 0;
}
uint32_t EvgDevice::CreateDepthStencilTexture(bool createNow) {
  return m_pTextures ? m_pTextures->CreateDepthStencilTexture(createNow) : 0;
}
bool EvgDevice::ReleaseTexture(uint32_t id) { return m_pTextures ? m_pTextures->ReleaseTexture(id) : false; }
bool EvgDevice::UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) {
  return m_pTextures ? m_pTextures->UpdateTextureDynamic(id, pixels) : false;
}

// ---- creation, display slots, render targets -----------------------------------------------

bool EvgDevice::Create(EvWindow* pWnd) {
  EV_ASSERT(pWnd!=NULL);
  if (m_dwCreated) {
    if (ev_base::EvLog* log = GraphLog()) log->Error("重复初始化Device '已经初始化'\n");
    return true;
  }
  InitDisplaySlot(0, pWnd, true);
  InitDisplaySlot(1, pWnd, true);
  if (!CreateDevice()) return false;
  m_dwCreated = 1;
  return true;
}

void EvgDevice::InitDisplaySlot(int32_t index, EvWindow* window, bool resizeWindow) {
  if (index < 0 || index >= SLOT_COUNT) return;
  EvgDisplaySlot& s = m_aDisplaySlots[index];
  s.index = index;
  s.valid = 1;
  s.resizeWindow = resizeWindow ? 1 : 0;
  s.fullscreen = 0;
  s.left = s.top = 0;
  s.width = s.height = -1;
  s.bits = 16;
  s.refresh = 60;
  s.window = window;
  HWND hwnd = window ? window->GetHandle() : nullptr;
  s.style = static_cast<uint32_t>(hwnd ? GetWindowLongW(hwnd, GWL_STYLE) : 0) | WS_VISIBLE;
  if (index == 1) {
    s.style = 0x92800000u;  // popup, visible, clip children, border
    s.fullscreen = 1;
  }
  if (index == 2) s.exclusive = 1;
}

EvWindow* EvgDevice::GetSlotWindow(int32_t index) const { return GetDisplaySlot(index).window; }

const EvgDisplaySlot& EvgDevice::GetDisplaySlot(int32_t index) const {
  return m_aDisplaySlots[index >= 0 && index < SLOT_COUNT ? index : 0];
}

int32_t EvgDevice::ChangeDisplayMode(const EvgDisplaySlot& slot) {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(slot.width);
  mode.dmPelsHeight = static_cast<DWORD>(slot.height);
  mode.dmBitsPerPel = static_cast<DWORD>(slot.bits);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  if (slot.refresh != 0) {
    mode.dmDisplayFrequency = static_cast<DWORD>(slot.refresh);
    mode.dmFields |= DM_DISPLAYFREQUENCY;
  }
  ev_base::EvLog* log = GraphLog();
  if (log) log->Info("EvgDevice: 切换分辨率 %dx%dx%dx%d.\n", slot.width, slot.height, slot.bits, slot.refresh);
  LONG result = ChangeDisplaySettingsA(&mode, 0);
  if (result != DISP_CHANGE_SUCCESSFUL) {
    if (log) log->Warn("EvgDevice: 切换分辨率失败.\n");
    return result;
  }
  g_bModeChanged = true;
  return result;
}

void EvgDevice::ResumeDefaultDisplayMode() {
  if (!g_bModeChanged) return;
  ev_base::EvLog* log = GraphLog();
  if (log) log->Info("ResumeDefaultDisplayMode.\n");
  if (ChangeDisplaySettingsA(nullptr, 0) != DISP_CHANGE_SUCCESSFUL && log) log->Info("EvgDevice: 切换分辨率失败.\n");
  g_bModeChanged = false;
}

// ---- render parameters ----------------------------------------------------------------------

int32_t EvgDevice::ApplyRenderParam(EvRenderParam& p, EvgRenderParamTarget& target) {
  m_pCurrentRenderParam = &p;
  EvgRenderParamCache& c = m_renderParamCache;
  if (c.alphaTest != p.alphaTest) {
    c.alphaTest = p.alphaTest;
    target.SetState(EVGRS_ALPHA_TEST, p.alphaTest);
  }
  if (p.twoSided && m_iCullingOn) {
    target.SetState(EVGRS_CULL_MODE, 1);
    m_iCullingOn = 0;
  } else if (!p.twoSided && !m_iCullingOn) {
    target.SetState(EVGRS_CULL_MODE, static_cast<uint32_t>(m_iNormalCullMode));
    m_iCullingOn = 1;
  }
  if (p.blend) {
    if (!c.blend) target.SetState(EVGRS_ALPHA_BLEND, 1);
    c.blend = 1;
    if (c.srcBlend != p.srcBlend) {
      c.srcBlend = p.srcBlend;
      target.SetState(EVGRS_SRC_BLEND, static_cast<uint32_t>(p.srcBlend));
    }
    if (c.destBlend != p.destBlend) {
      c.destBlend = p.destBlend;
      target.SetState(EVGRS_DEST_BLEND, static_cast<uint32_t>(p.destBlend));
    }
  } else if (c.blend) {
    c.blend = 0;
    target.SetState(EVGRS_ALPHA_BLEND, 0);
  }
  if (c.textureFactor != p.textureFactor) {
    c.textureFactor = p.textureFactor;
    target.SetTextureFactor(p.textureFactor);
  }

  // A device without a stage count still has one stage.
  int32_t deviceStages = m_Ability.iMaxMultiTextures > 0 ? m_Ability.iMaxMultiTextures : 1;
  if (deviceStages > EVG_MAX_TEXTURE_STAGES) deviceStages = EVG_MAX_TEXTURE_STAGES;
  int32_t count = p.stageCount < 0 ? 0 : (p.stageCount > EVG_MAX_TEXTURE_STAGES ? EVG_MAX_TEXTURE_STAGES : p.stageCount);
  m_iPassesNeeded = (count + deviceStages - 1) / deviceStages;
  m_iStagesApplied = count < deviceStages ? count : deviceStages;
  if (m_iStagesApplied < deviceStages) target.SetStageState(m_iStagesApplied, EVGSS_COLOROP, EVGTOP_DISABLE);

  for (int32_t s = 0; s < m_iStagesApplied; ++s) {
    EvRenderStage& st = p.stages[s];
    if (st.transformOn) {
      if (m_adwStageTransformFlags[s] != static_cast<uint32_t>(st.transformFlags)) {
        m_adwStageTransformFlags[s] = static_cast<uint32_t>(st.transformFlags);
        target.SetStageState(s, EVGSS_TRANSFORMFLAGS, static_cast<uint32_t>(st.transformFlags));
      }
      target.SetStageTransform(s, st.matrix);
      m_adwStageTransformOn[s] = 1;
    } else if (m_adwStageTransformOn[s]) {
      m_adwStageTransformFlags[s] = 0;
      target.SetStageState(s, EVGSS_TRANSFORMFLAGS, 0);
      target.SetStageTransform(s, m_matIdentity);
      m_adwStageTransformOn[s] = 0;
    }
    if (st.bumpOn) {
      const float* m = st.matrix.m;
      const float values[6] = {m[0], m[1], m[4], m[5], m[8], m[9]};
      const EvgStageState states[6] = {EVGSS_BUMPENVMAT00, EVGSS_BUMPENVMAT01, EVGSS_BUMPENVMAT10,
                                       EVGSS_BUMPENVMAT11, EVGSS_BUMPENVLSCALE, EVGSS_BUMPENVLOFFSET};
      for (int k = 0; k < 6; ++k) {
        uint32_t bits;
        memcpy(&bits, &values[k], sizeof bits);
        target.SetStageState(s, states[k], bits);
      }
    }
    if (st.colorOp == EVGTOP_DISABLE) {
      target.SetStageState(s, EVGSS_COLOROP, EVGTOP_DISABLE);
    } else {
      target.SetStageState(s, EVGSS_COLOROP, static_cast<uint32_t>(st.colorOp));
      target.SetStageState(s, EVGSS_COLORARG1, static_cast<uint32_t>(st.colorArg1));
      target.SetStageState(s, EVGSS_COLORARG2, static_cast<uint32_t>(st.colorArg2));
      target.SetStageState(s, EVGSS_COLORARG0, static_cast<uint32_t>(st.colorArg0));
      target.SetStageState(s, EVGSS_ALPHAOP, static_cast<uint32_t>(st.alphaOp));
      if (st.alphaOp != EVGTOP_DISABLE) {
        target.SetStageState(s, EVGSS_ALPHAARG1, static_cast<uint32_t>(st.alphaArg1));
        target.SetStageState(s, EVGSS_ALPHAARG2, static_cast<uint32_t>(st.alphaArg2));
        target.SetStageState(s, EVGSS_ALPHAARG0, static_cast<uint32_t>(st.alphaArg0));
      }
      target.SetStageState(s, EVGSS_RESULTARG, static_cast<uint32_t>(st.resultArg));
      // Code 0 is the stage's own set, 1..8 the sets 0..7; the camera-space
      // sources pass as they are.
      uint32_t source = st.texCoordIndex == EVGTCS_STAGE ? static_cast<uint32_t>(s)
                        : st.texCoordIndex >= EVGTCS_SET0 && st.texCoordIndex <= 8
                            ? static_cast<uint32_t>(st.texCoordIndex - 1)
                            : static_cast<uint32_t>(st.texCoordIndex);
      target.SetStageState(s, EVGSS_TEXCOORDINDEX, source);
    }
    target.UseTexture(s, st.texture);
  }
  return 0;
}

void EvgDevice::ReleaseParamTextures(EvRenderParam& p) {
  int32_t count = p.stageCount < 0 ? 0 : (p.stageCount > EVG_MAX_TEXTURE_STAGES ? EVG_MAX_TEXTURE_STAGES : p.stageCount);
  for (int32_t s = 0; s < count; ++s) {
    ReleaseTexture(p.stages[s].texture);
    p.stages[s].texture = 0;
  }
}

}  // namespace ev_graph
