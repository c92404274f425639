#include "actor/actor_sys.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "actor/ev_actor_instance.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "graph/evg_device.h"

EV_OBJECT_IMPLEMENT(EvEngineActor, ev_base::EvEngine, 0, nullptr)

ActorStats g_actorStats;
float g_actorGroundPoints[EvEngineActor::GROUND_POINTS * 3];

namespace {

EvEngineActor* g_pEngineSystemActor = nullptr;

const char* const kExtensions[EV_DATA_TYPE_COUNT] = {".koa", ".kos", ".kom", ".kof"};
const char* const kFallbacks[EV_DATA_TYPE_COUNT] = {".eva", ".evs", ".evm", ".evf"};

}  // namespace

// The statistics read the counter twice around every bone evaluation of
// every instance, so it has to be cheap: the processor's time-stamp counter
// where there is one, measured once against the system's counter.
#if defined(__x86_64__) || defined(__i386__)
double ActorCounter() { return static_cast<double>(__rdtsc()); }

double ActorSecondsPerTick() {
  static double seconds = 0.0;
  if (seconds == 0.0) {
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const uint64_t tscStart = __rdtsc();
    const double span = 0.002 * static_cast<double>(frequency.QuadPart);
    do {
      QueryPerformanceCounter(&now);
    } while (static_cast<double>(now.QuadPart - start.QuadPart) < span);
    const uint64_t ticks = __rdtsc() - tscStart;
    const double elapsed =
        static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    seconds = ticks > 0 ? elapsed / static_cast<double>(ticks) : 1e-9;
  }
  return seconds;
}
#else
double ActorCounter() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart);
}

double ActorSecondsPerTick() {
  static double seconds = 0.0;
  if (seconds == 0.0) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    seconds = frequency.QuadPart > 0 ? 1.0 / static_cast<double>(frequency.QuadPart) : 1e-9;
  }
  return seconds;
}
#endif

EvEngineActor* EvEngineActor_Get() { return g_pEngineSystemActor; }

EvEngineActor::EvEngineActor()
    : m_pfnGroundHook(nullptr),
      m_bRender(true),
      m_bShadow(true),
      m_bProjectorDebug(false),
      m_bHiddenSkins(false),
      m_bUpdateBoxes(true),
      m_bShowBones(false),
      m_iDetail(2),
      m_fTimeScale(1.0f),
      m_bShowBoxes(false),
      m_iCacheLimit(CACHE_LIMIT),
      m_pUpdateRoot(nullptr),
      m_pParkedRoot(nullptr) {
  std::memset(m_szName, 0, sizeof m_szName);
  std::strcpy(m_szName, "actor");
}

EvEngineActor::~EvEngineActor() {
  if (!m_pool.empty()) {
    GetRootLog()->Info("object pool leak:");
    DumpPool();
    std::vector<EV_ObjectData*> pooled;
    for (auto& entry : m_pool) pooled.push_back(entry.second);
    for (EV_ObjectData* data : pooled)
      if (m_pool.count(data->m_key) && data->m_refCount > 0) Unload(data);
  }
  // Roots still here mean Shutdown never ran; their children keep living.
  delete m_pUpdateRoot;
  delete m_pParkedRoot;
  if (g_pEngineSystemActor == this) g_pEngineSystemActor = nullptr;
}

bool EvEngineActor::Init(ev_base::EvIni&) {
  EV_ASSERT(g_pEngineSystemActor==NULL);
  g_pEngineSystemActor = this;
  m_pUpdateRoot = new EV_ActorInstance();
  m_pParkedRoot = new EV_ActorInstance();
  return true;
}

void EvEngineActor::Shutdown() {
  FlushCache();
  delete m_pUpdateRoot;
  m_pUpdateRoot = nullptr;
  delete m_pParkedRoot;
  m_pParkedRoot = nullptr;
  DumpPool();
  if (g_pEngineSystemActor == this) g_pEngineSystemActor = nullptr;
}

void EvEngineActor::Tick(int elapsedMs) {
  std::memset(&g_actorStats, 0, sizeof g_actorStats);
  UpdateInstances(static_cast<int>(static_cast<float>(elapsedMs) * m_fTimeScale));
}

bool EvEngineActor::Query(uintptr_t, uintptr_t) { return false; }

const char* EvEngineActor::GetExtension(int type) {
  return type >= 0 && type < EV_DATA_TYPE_COUNT ? kExtensions[type] : "";
}

const char* EvEngineActor::GetFallbackExtension(int type) {
  return type >= 0 && type < EV_DATA_TYPE_COUNT ? kFallbacks[type] : "";
}

EV_ObjectData* EvEngineActor::LoadByName(const char* name, int type) {
  if (!name) return nullptr;
  std::string key = std::string(name) + GetExtension(type);
  EV_ObjectData* data = Load(key.c_str(), type);
  if (!data) {
    key = std::string(name) + GetFallbackExtension(type);
    data = Load(key.c_str(), type);
  }
  return data;
}

EV_ObjectInst* EvEngineActor::CreateInstance(int type, const char* name) {
  EV_ObjectData* data = LoadByName(name, type);
  if (!data) return nullptr;
  EV_ObjectInst* instance = data->CreateInstance();
  if (!instance) {
    // A definition that makes no instances: give its reference back.
    GetRootLog()->Info("%s: [%s] makes no instance\n", "EvEngineActor::CreateInstance",
                    data->m_key.c_str());
    Unload(data);
    return nullptr;
  }
  instance->m_pData = data;
  instance->Attach();
  return instance;
}

void EvEngineActor::DestroyInstance(EV_ObjectInst* instance) {
  if (!instance) return;
  instance->Detach();
  Unload(instance->m_pData);
  delete instance;
}

EV_ObjectInst* EvEngineActor::CreateInstanceFromData(int, EV_ObjectData* data) {
  if (!data) return nullptr;
  EV_ObjectInst* instance = data->CreateInstance();
  if (!instance) return nullptr;
  instance->m_pData = data;
  instance->Attach();
  return instance;
}

EV_ObjectData* EvEngineActor::LoadObject(const char* name, int type) {
  return LoadByName(name, type);
}

EV_ObjectData* EvEngineActor::FindLoaded(const char* key) const {
  auto it = m_pool.find(key ? key : "");
  return it == m_pool.end() ? nullptr : it->second;
}

EV_ObjectData* EvEngineActor::Load(const char* key, int type) {
  auto it = m_pool.find(key);
  if (it != m_pool.end()) {
    EV_ObjectData* data = it->second;
    if (data->m_refCount == 0) m_cache.remove(data);
    ++data->m_refCount;
    return data;
  }
  if (type >= 0 && type < EV_DATA_TYPE_COUNT) {
    for (const std::string& prefix : m_searchPaths[type]) {
      const std::string path = prefix + key;
      EV_ObjectData* data = LoadFromFile(path.c_str());
      if (!data) continue;
      data->m_kind = EV_OBJKIND_POOLED;
      data->m_path = path;
      data->m_key = key;
      data->m_refCount = 0;
      m_pool[data->m_key] = data;
      data->m_refCount = 1;
      data->OnLoaded();
      GetRootLog()->Info("pool: load %s ok, ref = %d\n", key, data->m_refCount);
      return data;
    }
  }
  GetRootLog()->Info("%s: Load Failed, Can't find file [%s].\n", "EvEngineActor::Load", key);
  return nullptr;
}

EV_ObjectData* EvEngineActor::LoadFromFile(const char* path) {
  const double start = ActorCounter();
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  if (!files || !path) return nullptr;
  ev_base::EvArchive* ar = files->OpenRead(path, ev_base::EVFILE_READ_QUIET);
  if (!ar) return nullptr;
  ev_base::EvObject* object = ar->ReadObject(nullptr);
  files->CloseArchive(ar);
  if (!object) return nullptr;
  EV_ObjectData* data = nullptr;
  if (object->IsKindOf(&EV_ObjectData::ms_classType)) {
    data = static_cast<EV_ObjectData*>(object);
  } else {
    // The pool holds definitions only; anything else in a definition file
    // is refused like an unreadable file.
    GetRootLog()->Info("%s: %s holds no definition\n", "EvEngineActor::LoadFromFile", path);
    delete object;
    return nullptr;
  }
  const double seconds = (ActorCounter() - start) * ActorSecondsPerTick();
  GetRootLog()->Info("%s: load %s from disk,time used = %2.2f\n", "EvEngineActor::LoadFromFile", path,
                  seconds);
  return data;
}

void EvEngineActor::Unload(EV_ObjectData* data) {
  if (!data) return;
  switch (data->m_kind) {
    case EV_OBJKIND_POOLED: {
      auto it = m_pool.find(data->m_key);
      if (it == m_pool.end() || it->second != data) {
        GetRootLog()->Info("unload object %s failed", data->m_path.c_str());
        return;
      }
      if (data->m_refCount <= 0) {
        // More unloads than loads: the object already sits in the cache.
        GetRootLog()->Info("unload object %s failed: no reference left\n", data->m_path.c_str());
        return;
      }
      if (--data->m_refCount == 0) CacheRelease(data);
      return;
    }
    case EV_OBJKIND_EMBEDDED:
    case EV_OBJKIND_OWNED:
      return;
    default:
      GetRootLog()->Info("unload object type error [%d]\n", data->m_kind);
      return;
  }
}

void EvEngineActor::CacheRelease(EV_ObjectData* data) {
  if (!m_cache.empty() && static_cast<int32_t>(m_cache.size()) >= m_iCacheLimit) {
    EV_ObjectData* oldest = m_cache.front();
    m_cache.pop_front();
    DeleteObject(oldest);
  }
  m_cache.push_back(data);
}

void EvEngineActor::DeleteObject(EV_ObjectData* data) {
  GetRootLog()->Info("delete obj [%s] ref = 0\n", data->m_key.c_str());
  data->OnUnload();
  m_pool.erase(data->m_key);
  delete data;
}

void EvEngineActor::FlushCache() {
  while (!m_cache.empty()) {
    EV_ObjectData* data = m_cache.front();
    m_cache.pop_front();
    DeleteObject(data);
  }
}

void EvEngineActor::DumpPool() {
  ev_base::EvLog* log = GetRootLog();
  log->Info("char pool size = %d:\n", static_cast<int>(m_pool.size()));
  for (auto& entry : m_pool)
    log->Info("\tname = %s, ref = %d\n", entry.second->m_path.c_str(), entry.second->m_refCount);
}

void EvEngineActor::AddSearchPath(const char* prefix, int type) {
  if (!prefix || type < 0 || type >= EV_DATA_TYPE_COUNT) return;
  m_searchPaths[type].push_back(prefix);
}

void EvEngineActor::UpdateInstances(int ms) {
  g_actorStats.m_updateTime -= ActorCounter();
  if (m_pUpdateRoot) {
    for (EV_ActorInstance* child = m_pUpdateRoot->GetFirstChild(); child;
         child = child->GetNextSibling())
      child->Update(ms);
  }
  if (m_pParkedRoot) {
    for (EV_ActorInstance* child = m_pParkedRoot->GetFirstChild(); child;
         child = child->GetNextSibling())
      ++g_actorStats.m_instancesParked;
  }
  g_actorStats.m_updateTime += ActorCounter();
}

void EvEngineActor::PrintStats(ev_graph::EvgDevice* device) {
  if (!device) return;
  PrintStats([](void* to, const char* line) { static_cast<ev_graph::EvgDevice*>(to)->AddStatLine(line); }, device);
}

void EvEngineActor::PrintStats(ActorStatsSink sink, void* context) {
  if (!sink) return;
  char line[1024];
  const double toMs = ActorSecondsPerTick() * 1000.0;
  const ActorStats& s = g_actorStats;
  sink(context, "Actor:\n");
  const struct {
    const char* format;
    double value;
  } times[] = {
      {"%2.2f render ms\n", s.m_renderTime},   {"%2.2f core render ms\n", s.m_coreRenderTime},
      {"%2.2f phy ms\n", s.m_updateTime},      {"%2.2f bone ms\n", s.m_boneTime},
      {"%2.2f skin ms\n", s.m_skinTime},       {"%2.2f shadow ms\n", s.m_shadowTime},
  };
  for (const auto& t : times) {
    std::snprintf(line, sizeof line, t.format, t.value * toMs);
    sink(context, line);
  }
  const struct {
    const char* format;
    int32_t value;
  } counts[] = {
      {"%d va vtx\n", s.m_vaSkinVertices},       {"%d skel vtx\n", s.m_skelSkinVertices},
      {"%d skel bone\n", s.m_skelBones},         {"%d actor tri\n", s.m_actorTriangles},
      {"%d skin tri\n", s.m_skinTriangles},      {"%d effect tri\n", s.m_effectTriangles},
      {"%d particle tri\n", s.m_particleTriangles}, {"%d projector tri\n", s.m_projectorTriangles},
      {"%d ribbon tri\n", s.m_ribbonTriangles},
  };
  for (const auto& c : counts) {
    std::snprintf(line, sizeof line, c.format, c.value);
    sink(context, line);
  }
}
