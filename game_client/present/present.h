// The present system: one present creature for every game creature that has
// entered the shown scene, the present scene itself, and the frame's tick and
// drawing of both. Creatures arrive through "cre enter scene" (a second entry
// of the same creature replaces its present creature) and leave through
// "cre leave scene" with a fade; Tick deletes a creature once its fade has
// finished, and SetScene drops them all at once, with the damage and deaths
// held for them. There is one present system, reached through GetPresent().
//
// Failure rule: a failed step writes one "LOG_PROCESS_ERROR(expression) at
// line N in method" line on the "Present" log and stops the operation without
// touching the creature map; Init undoes, in reverse, every step it made
// before the one that failed. A null entry in the creature map and a failed
// insert are assertions.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "base/core/ev_command.h"
#include "base/core/ev_object.h"
#include "base/math/evm_vertex.h"

namespace ev_base {
class EvIni;
class EvLog;
}
namespace ev_graph {
class EvgDevice;
}
class CAction;
class CGameCreature;
class CPresentCreature;
class CPresentScene;
class CSceneMinimap;
class EV_ActorInstance;
class EV_ObjectInst;
struct SReleaseParam;
struct SSkillPresentParam;
struct SActionResult;

// One damage waiting for its missile or weapon, or about to be shown.
struct SDelayedDamage {
  uint32_t dwLauncherId;
  uint32_t dwTargetId;
  uint32_t dwFlags;
  int32_t nValue;
  uint32_t dwTime;  // ms, when the damage list arrived
};

// The overhead display options the HUDs test, one bit per key of section
// "interface.basic.display"; bit 12 is set at start and kept.
enum EPresentDisplayOption : uint32_t {
  PDO_SHOW_NAME = 0x1,
  PDO_SHOW_SELF_NAME = 0x2,
  PDO_SHOW_NPC_NAME = 0x8,
  PDO_SHOW_LEVEL = 0x10,
  PDO_SHOW_BLOOD = 0x20,
  PDO_SHOW_FACTION = 0x40,
  PDO_SHOW_FACTION_ICON = 0x80,
  PDO_SHOW_FACTION_DUTY = 0x100,
  PDO_SHOW_TALK = 0x200,
  PDO_SHOW_PET_MASTER_NAME = 0x400,
  PDO_SHOW_NPC_BLOOD = 0x800,
  PDO_INITIAL = 0x1000,
};
uint32_t GetPresentDisplayOptions();
// The overhead display's option mask: the same bits, by the HUD's name.
inline uint32_t HudDisplayFlags() { return GetPresentDisplayOptions(); }
// The 3-D HUD switch read from "Use3DHud" (kept, though nothing consults it).
bool GetPresentUse3DHud();
// The creature and scene render switches of the "present" command.
bool GetPresentRenderCreature();
bool GetPresentRenderScene();
// Puts the display options and the switches back to their start values.
void ResetPresentDisplayState();
// Sets the display options as a whole (bit 12 stays set).
void SetPresentDisplayOptions(uint32_t bits);
// The device camera's right axis and negated up axis, copied by the last
// HUD pass for the HUDs to face the camera.
void GetPresentHudAxes(EvVector3& right, EvVector3& down);

// Broadcast when the creature under the mouse goes away (its game creature).
extern EvEvent g_evMouseMoveLeaveCre;
// Broadcast when a creature comes under the mouse (its game creature).
extern EvEvent g_evMouseMoveOnCre;
// A button on a creature (kind 1, its game creature) or on the ground (kind 2,
// the point, valid during the broadcast): (button, kind, target).
extern EvEvent g_evMouse;

class CPresent : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CPresent)

 public:
  enum : uint32_t { HIT_TEST_TIMER_MS = 100, DRAG_TIMER_MS = 200 };
  enum : uintptr_t { HIT_TEST_TIMER_VALUE = 1, DRAG_TIMER_VALUE = 3 };
  static constexpr float WALK_STEP = 120.0f;

  CPresent();
  ~CPresent() override;

  // ---- life ----
  // The role's user settings and the special settings, handed to the minimap.
  int32_t Init(ev_base::EvIni* userSettings, ev_base::EvIni* specialSettings);
  int32_t Shutdown();
  int32_t Tick(uint32_t elapsedMs);
  void Render(ev_graph::EvgDevice* device);
  int32_t SetScene(CPresentScene* scene);
  CPresentScene* GetScene() const { return m_pScene; }

  // ---- creatures ----
  CPresentCreature* FindPresentCreature(uint32_t id);
  void CollectDrawCreatures();
  bool IsInFrontOfCamera(const EvVector3& point);
  void Event_CreatureEnterScene(CGameCreature* gameCre, void* scene);
  void Event_CreatureLeaveScene(CGameCreature* gameCre, void* scene);
  const std::map<uint32_t, CPresentCreature*>& GetPresentCreatures() const { return m_mapPresentCre; }

  // ---- hair, head and ride tables ----
  int32_t _LoadResource();
  void _ClearRideTable();

  // ---- settings and the console command ----
  void Event_ConfigChange(const char* section);
  int32_t _LoadDisplayOptions();
  int32_t _ApplyGraphSettings();
  void _ApplyViewDistance();
  static bool OnConsolePresent(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
  // "net_stat": a sort option switches the traffic statistics on in that
  // order; no option toggles them; anything else prints the usage.
  static bool OnConsoleNetStat(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
  // The statistics switch of the console's "stat char": process-wide, off at
  // start; while on, each drawn frame ends with the actor statistics.
  static bool GetStat() { return s_bStat; }
  static void SetStat(bool on) { s_bStat = on; }

  // ---- mouse (hit test and picking) ----
  enum : int32_t {
    MOUSE_LEFT_DOWN = 1,
    MOUSE_LEFT_UP,
    MOUSE_RIGHT_DOWN,
    MOUSE_RIGHT_UP,
    MOUSE_MIDDLE_DOWN,
    MOUSE_MIDDLE_UP,
  };
  enum : uint32_t { GROUND_PICK_MASK = 257, CLICK_MS = 500 };
  // How far along the pick ray a creature is looked for.
  static constexpr float HIT_RANGE = 2000.0f;
  // 1-6: left down, left up, right down, right up, middle down, middle up.
  // 0 when the creature under the mouse has lost its game creature.
  int32_t _OnMouse(int32_t event, int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy);
  void OnMouseRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy);
  void OnMouseWheel(int32_t delta, int32_t x, int32_t y);
  // The 100 ms hit test (user value 1) and the 200 ms cursor hold (3).
  void OnTimer(uint32_t timer, uintptr_t user);
  void OnProcTimerStart(int32_t timer, int32_t user);
  void OnProcTimerTick(int32_t timer, int32_t user, int32_t elapsed);
  void OnProcTimerEnd(int32_t timer, int32_t user);
  // The creature under the pointer becomes the one under the mouse.
  void _HitTest();
  // The nearest creature the world ray meets within HIT_RANGE, null for none.
  CPresentCreature* _PickCreature(const EvVector3& origin, const EvVector3& direction);
  // Moves the hover mark and sends the leave and enter events.
  void _SetMouseOnCre(CPresentCreature* candidate);
  // The device's ray through the mouse position; false without device.
  bool _GetPickRay(EvVector3& origin, EvVector3& direction);
  int32_t _RefreshCursor();
  // 1 with the point, 0 without a hit, 1 without a point while there is no scene.
  int32_t PickGround(EvVector3* point, uint32_t flags);
  // The ground point under the mouse for the pick mask, false without one.
  bool _PickGround(EvVector3* point, uint32_t mask);
  // The first point the ray meets in the scene for the mask.
  bool _PickGroundRay(const EvVector3& origin, const EvVector3& direction, EvVector3* point, uint32_t mask);
  // Tests put a ground point (none with null) under the mouse instead of
  // the scene's; override false gives the picks back to the scene.
  void SetPickPoint(const EvVector3* point, bool override = true);
  // "Mouse": a left press on walkable ground shows "eff_cursor" there.
  void Event_Mouse(int32_t button, int32_t targetKind, void* target);

  // ---- event handlers ----
  void Event_ActionBegin(CGameCreature* gameCre, CAction* action);
  void Event_ActionEnd(CGameCreature* gameCre, CAction* action);
  // The list is the skill release's std::deque<SDamageInfo>.
  void Event_SkillDamageList(int32_t skillValue, CGameCreature* launcher, void* damageList);
  void Event_CreShowAttribChanged(CGameCreature* gameCre, int32_t attribute);
  void Event_PresentBloodRefresh(uint32_t creatureId);
  void Event_CreatureDie(CGameCreature* victim, CGameCreature* killer, int32_t immediate);
  void Event_CreatureRevive(CGameCreature* gameCre, CGameCreature* reviver, int32_t kind);
  void Event_CreatureModelChanged(CGameCreature* gameCre);
  void Event_CreatureDataChange(CGameCreature* gameCre);
  int32_t _OnCreatureDataChange(uint32_t creatureId);
  void Event_SkillBuffAdded(CGameCreature* gameCre, void* effectInstance, int32_t value, bool flag);
  void Event_SkillBuffRemoved(CGameCreature* gameCre, uint32_t effectId);
  void Event_TargetCreature(uint32_t creatureId);
  void Event_ClearTarget(int32_t reason);
  void Event_AddMapNote(int32_t value1, int32_t value2, const char* text);
  void Event_ClearAllMapNote();
  void Event_OnlyShowNpc(int32_t mode);

  // ---- action presentation ----
  int32_t _soulflash_practice_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _sit_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _play_pose_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _preskill_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _lead_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _move_to_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _melee_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _range_action_begin(CGameCreature* gameCre, CAction* action);
  int32_t _soulflash_birth_action_begin(CGameCreature* gameCre, CAction* action);

  // ---- damage display ----
  int32_t _SkillDamageShow(const SDelayedDamage& damage);
  // Called by missiles and weapons when they reach their target.
  int32_t OnAction(uint32_t launcherId, const SReleaseParam* releaseParam, const SSkillPresentParam* graphParam,
                   SActionResult* hitInfo);

  // ---- keyboard walking ----
  void OnKeyDown(uint8_t key);
  void OnKeyUp(uint8_t key);
  void Event_ReturnToSelChar();
  int32_t _GetWalkDirection() const;
  bool _GetWalkPos(EvVector3& out);
  bool IsWalkable(float x, float y);

  // ---- fields ----
  std::map<uint32_t, CPresentCreature*> m_mapPresentCre;
  int32_t m_nMouseX;
  int32_t m_nMouseY;
  uint8_t m_bShowCreatureHud;
  uint8_t m_bFaceCamera;
  CPresentScene* m_pScene;
  CSceneMinimap* m_pSceneMinimap;
  CPresentCreature* m_pMouseOnCre;
  std::map<uint32_t, std::list<SDelayedDamage>> m_mapDelayedDamage;
  struct SDelayedDie {
    uint32_t dwKillerId;
    uint32_t dwTime;
  };
  std::map<uint32_t, SDelayedDie> m_mapDelayedDie;
  uint32_t m_dwHitTestTimer;
  uint32_t m_dwDragMouseTimer;
  int32_t m_nShadowLevel;
  int32_t m_nViewDistance;
  std::vector<EV_ObjectInst*> m_vecReleaseInstance;

 private:
  int32_t _CameraTick(uint32_t elapsedMs);
 public:
  int32_t _TickDelayed();
 public:
  void _TickAreaMarks();

 private:
  void _DeleteAllCreatures();
  void _ReleaseInstances();

  ev_base::EvIni* m_pUserSettings;
  static bool s_bStat;
};

CPresent* GetPresent();

