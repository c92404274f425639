// The graph engine: device and framework from [graph.device], start-up,
// ticks and shut-down in the order the framework relies on.
#include "graph/evg_graph.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "graph/evg_device.h"
#include "graph/evg_framework.h"
#include "graph/evg_texture.h"
#include "graph/window.h"

namespace {

ev_graph::EvgDevice* g_pCurrentDevice = nullptr;
// The window engine, made only by name, comes in with the graph engine.
__attribute__((used)) EvClassType* const kWindowEngineClass = &ev_graph::EvWindowMgr::ms_classType;
// The "Graph" category, held from Init to the end of Shutdown.
ev_base::SmartPtr<ev_base::EvLog> g_graphLog;

}  // namespace

ev_graph::EvgDevice* EvGraph_GetDevice() { return g_pCurrentDevice; }

ev_graph::EvgDevice* EvGraph_GetDeviceChecked() {
  if (!g_pCurrentDevice) EvAssertFailed("没有初始化图形引擎", __FILE__, __LINE__);
  return g_pCurrentDevice;
}

namespace ev_graph {

EV_OBJECT_IMPLEMENT(EvGraph, ev_base::EvEngine, 0, nullptr)

EvGraph::EvGraph() : m_bDynamic(false), m_pGraphDevice(nullptr), m_pDefFramework(nullptr) {
  strcpy(m_szName, "Graph");
}

EvGraph::~EvGraph() {
  if (m_pGraphDevice || m_pDefFramework) {
    if (ev_base::EvLog* root = EvGetBase()->GetRootLog())
      root->Error("EvGraph destroyed without shut-down (m_pGraphDevice==NULL, m_pDefFramework==NULL)\n");
    if (m_pGraphDevice) {
      if (g_pCurrentDevice == m_pGraphDevice) g_pCurrentDevice = nullptr;
      delete m_pGraphDevice;
      m_pGraphDevice = nullptr;
    }
    delete m_pDefFramework;
    m_pDefFramework = nullptr;
  }
  m_library.Free();
}

bool EvGraph::Fail() {
  // What was made so far goes: the engine base never lists a failed engine,
  // so nothing else would free it.
  if (m_pGraphDevice && g_pCurrentDevice == m_pGraphDevice) g_pCurrentDevice = nullptr;
  delete m_pDefFramework;
  m_pDefFramework = nullptr;
  delete m_pGraphDevice;
  m_pGraphDevice = nullptr;
  m_library.Free();
  g_graphLog = ev_base::SmartPtr<ev_base::EvLog>();
  return false;
}

bool EvGraph::Init(ev_base::EvIni& ini) {
  if (ev_base::EvLog* root = EvGetBase()->GetRootLog()) g_graphLog = root->GetChild("Graph");
  ev_base::EvLog* log = g_graphLog.Get();
  m_bDynamic = false;
  ini.GetBool("graph.device", "IsDynamic", m_bDynamic);
  if (m_bDynamic) {
    const char* lib = ini.GetString("graph.device", "DynamicLib");
    const char* func = ini.GetString("graph.device", "CreateFunc");
    if (!lib) lib = "device_dx8.dll";
    if (!func) func = "CreateDeviceInst";
    if (!m_library.Load(lib)) return Fail();
    EvCreateDeviceFn create = reinterpret_cast<EvCreateDeviceFn>(m_library.GetProc(func));
    if (!create) return Fail();
    m_pGraphDevice = create();
    if (!m_pGraphDevice) {
      if (log) log->Error("Create device [%s] failed from DLL\n", lib);
      return Fail();
    }
  } else {
    const char* cls = ini.GetString("graph.device", "ClassName");
    if (!cls) cls = "EvDeviceInst";
    ev_base::EvObject* object = EvClassType::CreateInstanceByName(cls);
    // Only a device may stand as the device.
    if (object && !object->IsKindOf(&EvgDevice::ms_classType)) {
      delete object;
      object = nullptr;
    }
    m_pGraphDevice = static_cast<EvgDevice*>(object);
    if (!m_pGraphDevice) {
      if (log) log->Error("Create class '%s' failed\n", cls);
      return Fail();
    }
  }
  if (const char* fw = ini.GetString("graph.device", "Framework")) {
    ev_base::EvObject* object = EvClassType::CreateInstanceByName(fw);
    if (object && !object->IsKindOf(&EvFramework::ms_classType)) {
      delete object;
      object = nullptr;
    }
    m_pDefFramework = static_cast<EvFramework*>(object);
    if (!m_pDefFramework) {
      if (log) log->Error("Create framework '%s' failed, class not found\n", fw);
      return Fail();
    }
    m_pDefFramework->SetDevice(m_pGraphDevice);
    m_pDefFramework->SetWindow(GetFirstWindow());
    m_pDefFramework->SubscribeEvents();
  }
  if (!m_pGraphDevice->Init(ini)) return Fail();
  g_pCurrentDevice = m_pGraphDevice;
  if (m_pGraphDevice->IsCreated() && m_pDefFramework && !m_pDefFramework->OnInit()) {
    // The device started: it is shut down before it goes.
    m_pGraphDevice->Shutdown();
    return Fail();
  }
  return true;
}

void EvGraph::Shutdown() {
  if (m_pDefFramework) m_pDefFramework->OnShutdown();
  EV_ASSERT(m_pGraphDevice!=NULL);
  m_pGraphDevice->Shutdown();
  delete m_pGraphDevice;
  m_pGraphDevice = nullptr;
  g_pCurrentDevice = nullptr;
  m_library.Free();
  if (m_pDefFramework) {
    m_pDefFramework->OnExit();
    delete m_pDefFramework;
    m_pDefFramework = nullptr;
  }
  g_graphLog = ev_base::SmartPtr<ev_base::EvLog>();
}

void EvGraph::Tick(int) {
  if (m_pGraphDevice) m_pGraphDevice->Tick();
}

bool EvGraph::WantsTick() { return true; }

bool EvGraph::CreateDevice(EvWindow* window) {
  EV_ASSERT(m_pGraphDevice!=NULL);
  if (m_pDefFramework) m_pDefFramework->SetWindow(window);
  if (!m_pGraphDevice->Create(window)) return false;
  return m_pDefFramework ? m_pDefFramework->OnInit() : true;
}

uint32_t EvgTextureId::Create(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels, int32_t format,
                              bool qualityManaged) {
  EvgDevice* device = EvGraph_GetDevice();
  if (!device) return m_id = 0;
  if (m_id) device->ReleaseTexture(m_id);
  m_id = device->CreateTexture(name, alphaClass, loadNow, mipLevels, format, qualityManaged);
  return m_id;
}

}  // namespace ev_graph
