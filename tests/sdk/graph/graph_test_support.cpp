#include "graph_test_support.h"

#include <cstdarg>

namespace graphtest {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}

std::string Fmt(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// ---- TestDevice ------------------------------------------------------------------

EV_OBJECT_IMPLEMENT(TestDevice, ev_graph::EvgDevice, 0, nullptr)

bool TestDevice::s_createResult = true;

TestDevice::TestDevice() : RecordDeviceBase(0, 0, "test device") {
  m_pTextures = &m_textures;
  m_iNormalCullMode = 3;
  m_Ability.iMaxMultiTextures = 2;
}

TestDevice::~TestDevice() { Calls().push_back("~TestDevice"); }

int TestDevice::Tick() {
  Calls().push_back("Tick");
  FireFrameMove(0.016f);
  return 0;
}

int TestDevice::RenderScene() {
  Calls().push_back("RenderScene");
  Clear(false, true, true, m_dwClearColor, 1.0f, 0);
  FireRenderBegin();
  FireRenderScene();
  FireRenderEnd();
  if (m_iClearDepthAfterRender) FireRenderClearZ();
  return 0;
}

bool TestDevice::Clear(bool, bool colour, bool depth, uint32_t value, float, uint32_t) {
  Calls().push_back(Fmt("Clear %d %d %08X", colour ? 1 : 0, depth ? 1 : 0, value));
  return true;
}

bool TestDevice::ApplyVertexFormat() {
  Calls().push_back(Fmt("ApplyVertexFormat %u", m_dwVertexFormat));
  return true;
}

bool TestDevice::SetRenderState(int32_t state, uint32_t value) {
  if (state < 0 || state >= 24) return false;
  Calls().push_back(Fmt("SetRenderState %d %u", state, value));
  m_states[state] = value;
  return true;
}

int32_t TestDevice::SetTransform(ev_graph::EvgTransformMode mode, const EvMatrix4&) {
  EV_ASSERT(mode != ev_graph::EVGTS_TEXTURE);
  Calls().push_back(Fmt("SetTransform %d", mode));
  return 0;
}

int32_t TestDevice::GetTransform(ev_graph::EvgTransformMode mode, EvMatrix4& m) {
  EV_ASSERT(mode != ev_graph::EVGTS_TEXTURE);
  m.Copy(mode == ev_graph::EVGTS_VIEW ? m_matView : m_matProjection);
  return 0;
}

namespace {

// Sends what the render parameter decides into the call list.
class CallTarget : public ev_graph::EvgRenderParamTarget {
 public:
  explicit CallTarget(TestDevice* device) : m_device(device) {}
  void SetState(int32_t state, uint32_t value) override { m_device->SetRenderState(state, value); }
  void SetTextureFactor(uint32_t colour) override { Calls().push_back(Fmt("TextureFactor %08X", colour)); }
  void SetStageState(int32_t stage, ev_graph::EvgStageState state, uint32_t value) override {
    Calls().push_back(Fmt("Stage %d %d %u", stage, state, value));
  }
  void SetStageTransform(int32_t stage, const EvMatrix4& m) override {
    Calls().push_back(Fmt("StageTransform %d %g", stage, m.m[0]));
  }
  void UseTexture(int32_t stage, uint32_t texture) override {
    m_device->GetTextureManager()->UseTexture(stage, texture);
  }

 private:
  TestDevice* m_device;
};

}  // namespace

bool TestDevice::DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t count,
                               int32_t primitives) {
  m_lastDrawType = type;
  m_lastDrawFormat = GetVertexShader();
  m_lastDrawPrimitives = primitives;
  // Four-byte values per vertex of the engine's vertex-format code.
  const uint32_t f = m_lastDrawFormat;
  size_t perVertex = (f & ev_graph::EVGVF_XYZ ? 3 : 0) + (f & ev_graph::EVGVF_XYZRHW ? 4 : 0) +
                     (f & ev_graph::EVGVF_NORMAL ? 3 : 0) + (f & ev_graph::EVGVF_DIFFUSE ? 1 : 0) +
                     (f & ev_graph::EVGVF_SPECULAR ? 1 : 0);
  switch (f & 0xF0) {
    case ev_graph::EVGVF_TEX1: perVertex += 2; break;
    case ev_graph::EVGVF_TEX2: perVertex += 4; break;
    case ev_graph::EVGVF_TEX3: perVertex += 6; break;
    case ev_graph::EVGVF_TEX4: perVertex += 8; break;
    default: break;
  }
  const size_t floats = perVertex * static_cast<size_t>(count > 0 ? count : 0);
  const float* v = static_cast<const float*>(vertices);
  m_lastDrawVertices.assign(v, v + (vertices ? floats : 0));
  return true;
}

int32_t TestDevice::BeginRenderParam(ev_graph::EvRenderParam& param) {
  CallTarget target(this);
  return ApplyRenderParam(param, target);
}

bool TestDevice::EnableStat(const char* name, bool on) {
  Calls().push_back(Fmt("EnableStat %s %d", name, on ? 1 : 0));
  return strcmp(name, "fps") == 0;
}

bool TestDevice::CreateDevice() {
  Calls().push_back("CreateDevice");
  if (!s_createResult) return false;
  m_iDisplayWidth = 640;
  m_iDisplayHeight = 480;
  FireDeviceCreate();
  FireDeviceReset();
  return true;
}

bool TestDevice::DestroyDevice() {
  Calls().push_back("DestroyDevice");
  FireDeviceDestroy();
  return true;
}

// ---- TestFramework ------------------------------------------------------------------

EV_OBJECT_IMPLEMENT(TestFramework, ev_graph::EvFramework, 0, nullptr)

bool TestFramework::s_initResult = true;

bool TestFramework::OnInit() {
  Calls().push_back(Fmt("OnInit window=%d published=%d", m_pWindow ? 1 : 0, EvGraph_GetDevice() ? 1 : 0));
  return s_initResult;
}

void TestFramework::OnExit() {
  Calls().push_back(Fmt("OnExit published=%d", EvGraph_GetDevice() ? 1 : 0));
}

void TestFramework::OnShutdown() {
  Calls().push_back(Fmt("OnShutdown published=%d", EvGraph_GetDevice() ? 1 : 0));
}

// A class that is neither a window, a device nor a framework.
class NotAnything : public ev_base::EvObject {
  EV_OBJECT_DECLARE(NotAnything)
};
EV_OBJECT_IMPLEMENT(NotAnything, ev_base::EvObject, 0, nullptr)

// ---- the log tap ----------------------------------------------------------------------

namespace {

class Tap : public ev_base::EvLogOutput {
 public:
  Tap() : ev_base::EvLogOutput("graphtap") {}

 protected:
  void DoAppend(const EvLogEvent& event) override { LogLines().push_back(event.m_message); }
};

}  // namespace

EV_OBJECT_IMPLEMENT(GraphLogTap, ev_base::EvEngine, 0, nullptr)

GraphLogTap::GraphLogTap() { strcpy(m_szName, "tap"); }

bool GraphLogTap::Init(ev_base::EvIni&) {
  EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new Tap()));
  return true;
}

// ---- the fixture ----------------------------------------------------------------------

void GraphTest::SetUp() {
  ASSERT_STREQ(EvPlatWindowBackend(), "null");
  EvPlatNullReset();
  Calls().clear();
  LogLines().clear();
  TestDevice::s_createResult = true;
  TestFramework::s_initResult = true;
}

void GraphTest::TearDown() {
  if (m_started) evBaseExit();
  m_started = false;
  EvPlatNullReset();
}

bool GraphTest::Start(const std::string& ini) {
  std::string config = "+" + ini;
  m_started = evBaseInit(config.c_str(), nullptr, nullptr);
  return m_started;
}

void GraphTest::Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::string WindowEngineIni(const char* windowSection) {
  return std::string("[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n") + windowSection;
}

}  // namespace graphtest
