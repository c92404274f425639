// The actor engine: the one engine (class "EvEngineActor", name "actor")
// through which every animated definition is loaded and kept alive. It pools
// definitions by key with reference counts, keeps up to CACHE_LIMIT
// unreferenced ones in a release cache before deleting them, makes instances,
// updates the active actor instances once per tick and keeps the per-frame
// statistics. A file that is not found or does not read gives null with a
// line on the root log; bad counts or kinds passed to Unload are logged and
// change nothing.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "actor/ev_object_data.h"
#include "base/core/ev_engine.h"

class EV_ActorInstance;

namespace ev_graph {
class EvgDevice;
}

// Types of definition: they choose the extensions and the search prefixes.
enum {
  EV_DATA_ACTOR = 0,
  EV_DATA_SKIN = 1,
  EV_DATA_MATERIAL_LIB = 2,
  EV_DATA_EFFECT = 3,
  EV_DATA_TYPE_COUNT = 4,
};

// Per-frame times (performance-counter ticks) and counts, cleared every tick.
struct ActorStats {
  double m_boneTime;
  double m_skinTime;
  double m_updateTime;
  double m_renderTime;
  double m_coreRenderTime;
  double m_shadowTime;
  double m_bufferFillTime;
  int32_t m_vaSkinVertices;
  int32_t m_skelBones;
  int32_t m_skelSkinVertices;
  int32_t m_actorTriangles;
  int32_t m_skinTriangles;
  int32_t m_effectTriangles;
  int32_t m_particleTriangles;
  int32_t m_projectorTriangles;
  int32_t m_ribbonTriangles;
  int32_t m_instancesUpdated;
  int32_t m_instancesParked;
};

extern ActorStats g_actorStats;

// The performance counter as a floating value, and seconds per counter tick.
double ActorCounter();
double ActorSecondsPerTick();

// Receives one statistics line at a time (the device's debug-text output).
typedef void (*ActorStatsSink)(void* context, const char* line);

// The projector's ground query: area (half extents then centre), positions
// out, vertex count in/out, 16-bit indices out, index count in/out, 1.0.
typedef bool (*ActorGroundHook)(const float* area, float* positions, int* vertexCount,
                                uint16_t* indices, int* indexCount, float one);

class EvEngineActor : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EvEngineActor)

 public:
  enum { CACHE_LIMIT = 20, GROUND_POINTS = 3072 };

  EvEngineActor();
  ~EvEngineActor() override;

  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override { return true; }
  // An open query of its own; nothing asks it.
  virtual bool Query(uintptr_t a, uintptr_t b);

  static const char* GetExtension(int type);
  static const char* GetFallbackExtension(int type);

  // Instances: loaded or referenced by name, given back with DestroyInstance.
  EV_ObjectInst* CreateInstance(int type, const char* name);
  void DestroyInstance(EV_ObjectInst* instance);
  EV_ObjectInst* CreateInstanceFromData(int type, EV_ObjectData* data);

  // A definition with one more reference, given back with Unload.
  EV_ObjectData* LoadObject(const char* name, int type);
  void Unload(EV_ObjectData* data);
  // The entry point for callers outside the actor engine; the same as Unload.
  void UnloadObject(EV_ObjectData* data) { Unload(data); }

  EV_ObjectData* Load(const char* key, int type);
  EV_ObjectData* LoadFromFile(const char* path);
  EV_ObjectData* FindLoaded(const char* key) const;

  void AddSearchPath(const char* prefix, int type);
  const std::vector<std::string>& GetSearchPaths(int type) const { return m_searchPaths[type]; }

  void FlushCache();
  void DumpPool();
  // The statistics as debug-text lines of the device (AddStatLine).
  void PrintStats(ev_graph::EvgDevice* device);
  void PrintStats(ActorStatsSink sink, void* context);
  void SetTimeScale(float scale) { m_fTimeScale = scale; }
  float GetTimeScale() const { return m_fTimeScale; }
  void UpdateInstances(int ms);

  EV_ActorInstance* GetUpdateRoot() const { return m_pUpdateRoot; }
  EV_ActorInstance* GetParkedRoot() const { return m_pParkedRoot; }
  size_t GetPoolSize() const { return m_pool.size(); }
  const std::list<EV_ObjectData*>& GetReleaseCache() const { return m_cache; }

  ActorGroundHook m_pfnGroundHook;
  bool m_bRender;
  bool m_bShadow;
  bool m_bProjectorDebug;
  bool m_bHiddenSkins;
  bool m_bUpdateBoxes;
  bool m_bShowBones;
  int32_t m_iDetail;

 private:
  float m_fTimeScale;

 public:
  bool m_bShowBoxes;

 private:
  EV_ObjectData* LoadByName(const char* name, int type);
  void CacheRelease(EV_ObjectData* data);
  void DeleteObject(EV_ObjectData* data);

  std::unordered_map<std::string, EV_ObjectData*> m_pool;
  std::vector<std::string> m_searchPaths[EV_DATA_TYPE_COUNT];
  std::list<EV_ObjectData*> m_cache;  // oldest first
  int32_t m_iCacheLimit;
  EV_ActorInstance* m_pUpdateRoot;
  EV_ActorInstance* m_pParkedRoot;
};

// The started actor engine; null before Init and after Shutdown.
EvEngineActor* EvEngineActor_Get();

// The output buffer of the projector ground hook (GROUND_POINTS points).
extern float g_actorGroundPoints[EvEngineActor::GROUND_POINTS * 3];
