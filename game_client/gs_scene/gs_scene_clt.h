// The client's scene system (CGsSceneClt, "scene" in [game system], last of
// the list): it owns the one scene the player stands in and answers the
// server's scene commands: the player enters or leaves a scene, creatures
// enter, change or leave the player's view grid, walk blocks. A creature that
// leaves the view stays a while (3 s, or 5 s while it still acts) before it
// is destroyed, so one that comes back keeps its game and shown objects.
//
// Failure rule: the server's texts never become paths of their own. The
// scene file of "s2c_user_enter_scene" must be the "File" of the scene
// table's row that its scene id names; anything else is refused with a line.
// A command that is cut short answers 1 where it ran out; what it changed
// before stays. A second entry while a scene is loaded, an entry without the
// player and a grid record without a scene are refused with a line.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/core/ev_event.h"
#include "shared/gs_scene/gs_scene.h"

namespace ev_base {
class EvMemPacket;
}
class CGameScene;
class CPresentScene;
class CSceneCache;
struct EvVector3;

enum {
  SCENE_CLT_TIMER = 101,
  SCENE_CLT_TIMER_MS = 500,
  // A creature out of view waits this long before it is destroyed ...
  SCENE_LEAVE_VIEW_KEEP_MS = 3000,
  // ... or this long while it still performs an action.
  SCENE_LEAVE_VIEW_ACTING_MS = 5000,
  // The largest walk-block radius read: (2 * 64 + 1)^2 cells.
  SCENE_WALK_BLOCK_MAX_RADIUS = 64,
};

class CGsSceneClt : public CGsScene {
  EV_OBJECT_DECLARE(CGsSceneClt)

 public:
  CGsSceneClt();
  ~CGsSceneClt() override;

  using CGsScene::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return 0;
  }
  void OnTimer(int32_t id) override;

  // ---- server commands ----
  int32_t OnUserEnterScene(ev_base::EvMemPacket* packet);  // 101
  int32_t OnGridEnter(ev_base::EvMemPacket* packet);       // 102
  int32_t OnGridChanged(ev_base::EvMemPacket* packet);     // 103
  int32_t OnGridLeave(ev_base::EvMemPacket* packet);       // 104
  int32_t OnUserLeaveScene(ev_base::EvMemPacket* packet);  // 105
  int32_t OnWalkBlock(ev_base::EvMemPacket* packet);       // 106

  // "cre_leave_view": the creature starts its wait, or goes at once when it
  // was waiting already.
  void Event_CreatureLeaveView(int32_t objectId);
  // Destroys the scene. The wait list is emptied without destroying its
  // creatures one by one: the scene's own clearing destroys every creature
  // in it but the player, waiting or not.
  void UnloadScene();
  // "SceneGetRebornPos" of the loaded scene: the revive point of the shown
  // scene's areas nearest to the position ("pppp": user, position, out
  // position, out direction); nothing without areas.
  void OnSceneGetRebornPos(void* user, void* from, EvVector3* position, EvVector3* direction);

  CGameScene* GetGameScene() const { return m_pGameScene; }
  // The scene library's scene of the loaded scene, null without one.
  CPresentScene* GetPresentScene() const;
  CSceneCache* GetSceneCache() const { return m_pSceneCache; }
  const std::map<uint32_t, uint32_t>& GetWaitDelete() const { return m_mapWaitDelete; }
  // A copy of the cells of the last walk block (the shown scene owns the
  // block itself).
  const std::vector<uint8_t>& GetWalkBlockCells() const { return m_walkBlockCells; }

 private:
  CGameScene* m_pGameScene;
  CSceneCache* m_pSceneCache;
  std::map<uint32_t, uint32_t> m_mapWaitDelete;  // object id -> time it left the view
  std::vector<uint8_t> m_walkBlockCells;
};

// The "scene" system as the client's class; null when there is none.
CGsSceneClt* GetGsSceneClt();
// Forgets the cached system (a test that makes a new manager calls it).
void ResetGsSceneCltCache();
// Makes the present scene engine the scene documents' loader.
void InstallSceneDocLoader();
