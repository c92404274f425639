// The present scene: the scene graph of one map with what the game draws on
// top of terrain, sky, water and models. It keeps named scene effects (actor
// instances playing "effect", told apart by ids that are never 0), the one
// ground-cursor effect that follows the mouse, the free scene objects
// (missiles, area effects), the player's named area and PK area with their
// enter and leave events and area music, and the server's walk-block
// overlay. The present system ticks it once a frame; the scene graph asks it
// for its draw objects and draws its overlay after each pass. The scene
// engine "Tessaline" of the client, CPresentSceneMgr, makes these scenes.
//
// Failure rule: a failed step returns 0 or false and writes one
// "LOG_PROCESS_ERROR(...)" line on the "Present" log naming the failed
// expression and the operation; an effect that cannot be made leaves the
// effect map as it was and gives back every instance it made. Main thread
// only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "actor/ev_actor_instance.h"
#include "base/core/ev_event.h"
#include "base/math/evm_vertex.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_scene_graph_mgr.h"

class CPresent;
class CGameCreature;
class CSceneObject;
class CSceneAreaMgr;
class CPkAreaMgr;
struct SSceneArea;

// Fired with the area record the controlled creature left / entered ("p").
extern EvEvent g_evUserLeaveArea;
extern EvEvent g_evUserEnterArea;
// Fired by the scene client with the server's walk-block map: centre tile x,
// centre tile y, radius in tiles, grid ("iiip"); the grid is EvMalloc'ed and
// passes to whoever handles the event.
extern EvEvent g_evWalkBlock;

// Lets the area managers read the present scenes' documents and the battle
// rules' PK switch (the present scene does it before it loads its areas).
void InstallPresentAreaReader();

// The per-frame model-load budget of a scene past its first seconds: the
// scene system's "LoadObjMaxNumPreFrame" once it has read it, else the one
// set here (2 at start).
enum { SCENE_MODEL_LOAD_BUDGET_DEFAULT = 2 };
int32_t GetSceneModelLoadBudget();
void SetSceneModelLoadBudget(int32_t budget);

// The scene library's scene the player stands in: whether there is one, its
// walk tile of a world position and back, and its ground height there (false without
// a scene, and for the height also where there is no ground).
bool CurrentSceneExists();
bool CurrentSceneWorldToTile(float x, float y, int32_t* tx, int32_t* ty);
bool CurrentSceneTileToWorld(int32_t tx, int32_t ty, float* x, float* y);
bool CurrentSceneGroundHeight(float x, float y, float* height);
// The scene client answers these and the budget: it holds the loaded scene
// and the scene settings.

// One scene effect: an actor instance playing its "effect" pose at a world
// position, facing along a direction.
class CSceneEffect : public TslObjAgentShadow {
  EV_OBJECT_DECLARE(CSceneEffect)

 public:
  CSceneEffect();
  ~CSceneEffect() override;
  void Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) override;
  void* GetDrawable() override { return m_pGraph; }
  // Draws the instance for the pass when there is one.
  void Render(ev_graph::EvgDevice* device, uint32_t pass);
  EV_ActorInstance* GetActor() const { return m_pGraph; }

  uint32_t m_nId;
  EV_ActorInstance* m_pGraph;  // destroyed by the scene, not by the effect
  EvVector3 m_vPos;
  EvVector3 m_vDir;
};

class CPresentScene : public TslSceneGraph, public EV_PoseNotify {
  EV_OBJECT_DECLARE(CPresentScene)

 public:
  // While the first seconds after a load last, scene models load without a
  // per-frame limit.
  enum { SCENE_MODEL_LOAD_UNLIMITED = 12345678, LOAD_WINDOW_SECONDS = 5 };
  // Area and PK checks run every AREA_TICKS-th tick.
  enum { AREA_TICKS = 10 };
  // Pick mask of the ground under the mouse.
  enum : uint32_t { GROUND_PICK_MASK = 257 };
  // Bytes of the remembered area music path, terminating zero included.
  enum { MUSIC_PATH_SIZE = 128 };
  // Area music starts again this many seconds (from, below) after a piece ends.
  enum { MUSIC_RESTART_MIN = 30, MUSIC_RESTART_MAX = 90 };

  CPresentScene();
  ~CPresentScene() override;

  // ---- the scene graph's slots ----
  // Open: the graph's own set-up, then the sky and focus fading switched
  // on, the present system bound and the events subscribed.
  bool OnInit() override;
  // Close: areas, mouse effect, effects and scene objects go, then the
  // graph's own close.
  void OnClose() override;
  // The scene file has loaded: the area managers are made and loaded.
  void OnLoaded() override;
  // The draw list of a frame is built: the scene's own objects join it.
  void AfterCull(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t frame) override;
  // A pass has been drawn: the mouse effect and the walk-block overlay.
  void AfterDraw(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags,
                 uint32_t frame) override;

  void CollectDrawObjects();
  void RenderOverlay(ev_graph::EvgDevice* device, uint32_t pass);
  // Once a frame, dt in milliseconds; 0 without present system or
  // controlled creature.
  int32_t Tick(uint32_t dt);

  // The scene graph's view distances of a view level from the scene
  // system's tables (their defaults without the system), with the fog and
  // terrain detail distance switches on.
  void ApplyViewDistances(int32_t level);

  // ---- scene effects ----
  uint32_t AddEffect(const char* name, int32_t loop, const EvVector3& position, const EvVector3& facing,
                     bool replace);
  CSceneEffect* GetEffect(const char* name, uint32_t id);
  int32_t ShutdownEffect(const char* name, uint32_t id);
  int32_t RemoveEffect(const char* name, uint32_t id);
  int32_t RemoveAllEffects();
  size_t CountEffects() const { return m_mapEffect.size(); }
  uint32_t GetNextEffectId() const { return m_nNextEffectId; }
  void SetNextEffectId(uint32_t id) { m_nNextEffectId = id; }

  // ---- the ground cursor ----
  int32_t AddMouseEffect(const char* name, int32_t length, int32_t baseLength);
  int32_t ReleaseMouseEffect();
  // The game cursor's name for the release.
  int32_t RemoveMouseEffect() { return ReleaseMouseEffect(); }
  const std::string& GetMouseEffectName() const { return m_MouseEffect.m_strMouseEff; }
  EV_ActorInstance* GetMouseEffect() const { return m_MouseEffect.pMouseEff; }

  // ---- free scene objects ----
  int32_t AddSceneObject(CSceneObject* object);
  const std::list<CSceneObject*>& GetSceneObjects() const { return m_lstSceneObj; }

  // ---- areas ----
  void UpdateArea(float x, float y);
  void UpdatePkArea(CGameCreature* creature, float x, float y);
  CSceneAreaMgr* GetSceneAreaMgr() const { return m_pSceneAreaMgr; }
  CPkAreaMgr* GetPkAreaMgr() const { return m_pPkAreaMgr; }
  // The area under the controlled creature, and the one it entered last
  // (kept through a walk outside every area); null for none.
  const SSceneArea* GetCurArea() const { return m_pCurArea; }
  const SSceneArea* GetLastEnterArea() const { return m_pLastEnterArea; }
  uint32_t GetLoadTime() const { return m_dwLoadTime; }
  // The process-wide area music state: the path played last and when it
  // starts again (calendar seconds, 0 for never).
  static const char* GetRememberedMusic();
  static uint32_t GetMusicRestartTime();
  static void ResetMusicState();

  // ---- events ----
  void SetWalkBlock(int32_t x, int32_t y, int32_t radius, uint8_t* grid);
  void OnMusicFinished();
  const uint8_t* GetWalkBlockGrid() const { return m_WalkBlock.grid; }
  int32_t GetWalkBlockRadius() const { return m_WalkBlock.r; }

  CPresent* GetPresent() const { return m_pPresent; }

 private:
  struct SMouseEffect {
    std::string m_strMouseEff;
    EV_ActorInstance* pMouseEff = nullptr;
  };
  struct SWalkBlock {
    int32_t x = 0, y = 0, r = 0;
    uint8_t* grid = nullptr;
  };
  typedef std::multimap<std::string, CSceneEffect*> EffectMap;

  // Unlinks, destroys and deletes the effect of an entry; the caller erases.
  void DestroyEffect(CSceneEffect* effect);
  void PlaceEffects();
  void PlayAreaMusic(const std::string& music);
  void ReleaseAreaManagers();

  CSceneAreaMgr* m_pSceneAreaMgr;
  CPkAreaMgr* m_pPkAreaMgr;
  const SSceneArea* m_pCurArea = nullptr;
  const SSceneArea* m_pLastEnterArea = nullptr;
  CPresent* m_pPresent;
  std::list<CSceneObject*> m_lstSceneObj;
  uint32_t m_nNextEffectId;
  EffectMap m_mapEffect;
  SMouseEffect m_MouseEffect;
  SWalkBlock m_WalkBlock;
  uint32_t m_dwLoadTime;
};

// The client's scene engine: the graph manager whose scenes are present
// scenes.
class CPresentSceneMgr : public TslSceneGraphMgr {
  EV_OBJECT_DECLARE(CPresentSceneMgr)

 public:
  CPresentSceneMgr();
  ~CPresentSceneMgr() override;
  // The scene factory: a new present scene, or null.
  TslScene* CreateSceneObject() override;
};
