// Scene objects drawn with an actor instance. A model names a catalogue entry
// by its model id and loads its actor lazily, at most a per-frame number of
// loads per frame; models of a shared entry use one instance. Loaded models
// that have not been drawn for 20 seconds are unloaded one per call once 200
// or more are loaded. A model whose id the catalogue lacks is marked for
// deletion with a warning; one whose actor cannot be made stays unloaded and
// is tried again later.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/tsl_obj.h"

class EV_ActorInstance;
class EV_ObjectInst;
class EV_SkinInstance;
struct TslObjEntry;

class TslObjActor : public TslObjMatrix {
  EV_OBJECT_DECLARE(TslObjActor)

 public:
  TslObjActor();
  virtual void* GetDrawable() = 0;

  uint8_t m_byShade;   // 0 = none
  uint8_t m_bIsModel;  // 1 for models
};

class TslObjModel : public TslObjActor {
  EV_OBJECT_DECLARE(TslObjModel)

 public:
  enum { UNLOAD_THRESHOLD = 200, STALE_MS = 20000 };
  enum : uint16_t { FLAG_SEE_THROUGH_SWITCH = 4 };

  TslObjModel();
  ~TslObjModel() override;

  bool SerializeData(ev_base::EvArchive& ar) override;
  void Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) override;
  bool Load() override;
  void OnLoaded() override;
  void* GetDrawable() override;

  bool SetModelId(uint32_t id);
  uint32_t GetModelId() const { return m_dwModelId; }
  void Unload();
  float GetDrawAlpha() const;
  EV_ActorInstance* GetInstance() const { return m_pInstance; }
  // The owner of its shared entry's, for a model that has none of its own.
  EV_ActorInstance* GetDrawInstance() const;
  // The collision meshes among the instance's marked skins: 0 the first
  // ("c": sight and picks), 1 the second ("w": the walk surface); none when
  // the model has no instance of its own or no such skin.
  const EV_SkinInstance* GetCollisionMesh(int which) const;
  TslObjEntry* GetEntry() const { return m_pEntry; }
  // The far picture's texture, made on first use.
  uint32_t FarTexture(ev_graph::EvgDevice* device);
  // The catalogue entry of the model id, looked up again.
  bool ResolveEntry();

  static void UnloadOld();
  static void UnloadAllPossible();
  static void UnloadType(uint32_t modelId);
  // Models that refer to an entry about to be deleted let go of it.
  static void ForgetEntry(const TslObjEntry* entry);
  static float MeasureModel(const char* fileName);
  static void DrawBatch(const ev_base::EvCamera* view, ev_graph::EvgDevice* device,
                        const std::vector<TslObjModel*>& models);
  static int GetModelCount();
  static int GetLoadedCount();
  static void BeginFrame() { ms_loadsThisFrame = 0; }
  static void SetLoadLimit(int limit) { ms_loadLimit = limit; }
  static int GetLoadLimit() { return ms_loadLimit; }

  uint8_t m_bInBlock;
  uint8_t m_byAlphaCap;
  std::vector<uint32_t> m_colours;
  uint16_t m_wFlags;
  uint8_t m_bFar;
  uint8_t m_byDistanceAlpha;
  uint32_t m_farTexture;
  EV_ObjectInst* m_pSkinC;
  EV_ObjectInst* m_pSkinW;
  EV_ObjectInst* m_pSkinH;
  uint32_t m_dwLastUsed;
  // The light objects the scene lights this model with on the device (the
  // nearest two; none when the first is empty).
  const TslLightDesc* m_pLightRefs[2] = {nullptr, nullptr};

 private:
  // Puts an instance where this model stands, at its scale.
  void PlaceInstance(EV_ActorInstance* instance) const;
  // The instance's turned box and the object's world box (bound-box switch).
  void DrawBoxes(ev_graph::EvgDevice* device);

  uint32_t m_dwModelId;
  TslObjEntry* m_pEntry;
  EV_ActorInstance* m_pInstance;

  static int ms_modelCount;
  static int ms_loadedCount;
  static int ms_loadsThisFrame;
  static int ms_loadLimit;
};

// Base of the client's moving visuals (creatures, missiles, weapons, effects).
class TslObjAgentShadow : public TslObjActor {
  EV_OBJECT_DECLARE(TslObjAgentShadow)

 public:
  ~TslObjAgentShadow() override;
  virtual void OnShadow();
};
