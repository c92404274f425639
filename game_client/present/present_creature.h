// The present creature: the visible model of one game creature in the present
// scene. The present system makes one (a CPresentUser for a player, a
// CPresentNpc for any other creature) when its creature enters the scene,
// ticks it every frame and deletes it once IsFinished says so, after
// Shutdown. It owns its body and mount actor instances, the effects hung on
// them, its two weapons, its soul-flash companion, its HUD and the present
// action playing on it; the game creature is only pointed at. Alpha and scale
// fade towards their targets on a 30 ms graph timer, not per frame.
//
// Contract: every operation that misses a part (no body, no model, no game
// creature, a null name) writes one "LOG_PROCESS_ERROR(expr) at line N in
// Op" line under the "Present" log and answers 0/false/null without touching
// anything; bad rows or missing actor and effect files never crash and never
// leave half-built instances behind. Effect ids are never 0. Main thread
// only: the timer fires from the engine tick, and the shadow resources and
// ground-mesh buffers are shared by every creature because drawing is
// sequential.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "actor/ev_actor_instance.h"
#include "base/core/ev_event.h"
#include "base/math/ev_math.h"
#include "base/math/evm_vertex.h"
#include "scene/tsl_obj_actor.h"

class CPresent;
class CPresentScene;
class CGameCreature;
class CItemInstance;
struct SModel;
class CPresentWeapon;
class CPresentSoulFlash;
class CSoulFlashClass;
class CHud;
class CPresentAction;
class CBuffClass;
struct SReleaseParam;
struct SSkillPresentParam;
struct SActionResult;
namespace ev_graph {
class EvgDevice;
}
namespace ev_base {
class EvCamera;
}

enum {
  weapon_equip_main_hand = 0,
  weapon_equip_second_hand = 1,
  weapon_equip_part_total = 2,
};
enum {
  equip_None = -1,
  equip_Count = 13,
};

// Fired with the present creature ("p") when it has entered the scene (end of
// Init) and when, once entered, it lets its model go (Release).
extern EvEvent g_evPresentCreatureEnterScene;
extern EvEvent g_evPresentCreatureLeaveScene;
// Fired with the creature id ("d") when its life is to be shown again (the
// present system refreshes its HUD), and when it dies.
extern EvEvent g_evPresentBloodRefresh;
extern EvEvent g_evPresentDie;

// MakeArgb (clamped 0..255 components) is the engine's, in base/math/ev_math.h.
uint32_t MakeArgbF(float r, float g, float b, float a);
uint32_t MakeArgbV(const EvVector3& colour, float a);

class CPresentCreature : public TslObjAgentShadow, public EV_PoseNotify {
  EV_OBJECT_DECLARE(CPresentCreature)

 public:
  enum { GRAPH_TIMER = 1, GRAPH_TIMER_MS = 30, MAX_SKIN = 5 };
  enum { SKIN_HAIR = 0, SKIN_HEAD = 1, SKIN_BODY = 2, SKIN_HAND = 3, SKIN_FOOT = 4 };
  enum { EFFECT_HIT = 1, EFFECT_START = 1, EFFECT_POSE = 4, EFFECT_BUFF = 8 };

  // One effect hung on the model (nested: the showcase roles have a record
  // of that name too).
  struct SEffectData {
    int32_t id = 0;
    EV_ActorInstance* pGraph = nullptr;  // owned by the creature
    uint32_t flags = 0;                  // 1 hit effects, 4 end at a pose change, 8 buffs
    int32_t loop = 0;
    std::string scheme = "none";  // the tag; "none" when the adder gave none
  };

  CPresentCreature();
  ~CPresentCreature() override;

  // ---- scene object ----
  void Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) override;
  void* GetDrawable() override { return m_pGraph; }
  EV_ActorInstance* GetActor() const { return m_pGraph; }

  // ---- virtual operations, in table order ----
  virtual int32_t Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre);
  virtual int32_t Shutdown(int32_t flag);
  virtual int32_t Tick(uint32_t dt);
  virtual int32_t OnDataChange();
  virtual int32_t AddEquipEffect(int32_t party, int32_t sex, const char* descriptor, const char* partName);
  virtual int32_t RemoveEquipEffect(const char* scheme);
  virtual bool GetRealPoseName(std::string& name);
  virtual EV_ActorInstance* GetRideGraph() const { return m_pRideGraph; }
  virtual void OnTimerNotify(uintptr_t a, uintptr_t b) { (void)a, (void)b; }
  virtual void OnTimer(uintptr_t source, uint32_t timerId, uint32_t elapsed);
  virtual void OnTimerNotify2(uintptr_t a, uintptr_t b) { (void)a, (void)b; }
  virtual bool IsNeedHitTest();
  virtual int32_t _OnModelChange();

  // ---- pose listener ----
  void OnPoseStart(const SPose* pose) override;
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;

  // The engine's timer delivery (timer id, user value, elapsed ms); the
  // start and the end carry nothing the creature needs.
  void OnProcTimerStart(int32_t id, int32_t user);
  void OnProcTimerTick(int32_t id, int32_t user, int32_t elapsed);
  void OnProcTimerEnd(int32_t id, int32_t user);

  // ---- life cycle and showing ----
  bool IsFinished() const;
  bool IsActive() const { return m_bActive != 0; }
  int32_t SetShow(bool show);
  int32_t Release();
  int32_t SetVisible(float alpha);
  void SetFreeze(bool on);
  void SetForceColor(bool on, float r, float g, float b);
  EvVector3 GetBodyPos(float ratio, bool useHitBox);
  bool IsRiding() const;
  bool IsInAir() const;
  // Flying along an air route on a mount.
  bool IsAirRiding() const { return IsInAir(); }
  static void ApproachValue(float& current, float target, uint32_t elapsed);

  // ---- effects ----
  int32_t AddEffect(const char* name, int32_t loop, const char* bone, uint32_t flags, bool replace,
                    const char* scheme, float scale);
  SEffectData GetEffect(const char* name, int32_t id);
  int32_t ShutdownEffect(const char* name, int32_t id);
  int32_t RemoveEffect(const char* name, int32_t id);
  int32_t RemoveSchemeEffect(const char* scheme);
  int32_t RemoveReleaseEffects();
  // The same: every effect whose name begins with "reff".
  int32_t RemoveReffEffects() { return RemoveReleaseEffects(); }
  int32_t RemoveAllEffects();
  int32_t RemoveEffectsByFlag(uint32_t mask);
  void TickEffects();
  void RenderEffects(void* frame, ev_graph::EvgDevice* device, int32_t pass);

  // ---- hits, death, companions ----
  bool OnAction(uint32_t launcherId, const SReleaseParam* releaseParam, const SSkillPresentParam* graphParam,
                const SActionResult* hit);
  int32_t OnDie();
  int32_t OnRevive();
  void EmitSoulAbsorb();
  void RebuildSoulFlash();
  void RefreshSoulFlash();
  void ReleaseSoulFlash();
  // The companion of the held soul-flash item: made when missing or of
  // another template, kept otherwise (data changes come often).
  void ShowSoulFlash();
  void RemoveSoulFlash() { ReleaseSoulFlash(); }
  // The template of the soul-flash item the creature holds, or null.
  const CSoulFlashClass* HeldSoulFlashClass() const;
  int32_t SetPresentAction(CPresentAction* action);
  int32_t EndPresentAction();
  int32_t ClearPresentAction();
  // The present actions' names of the same three: take a new action (the
  // old one shut down and deleted), let the current one play its closing
  // part, or shut it down and delete it at once.
  int32_t SetAction(CPresentAction* action) { return SetPresentAction(action); }
  int32_t StopAction() { return EndPresentAction(); }
  int32_t EndAction() { return ClearPresentAction(); }
  int32_t GetPresentActionType() const;
  CPresentWeapon* GetWeapon(int32_t hand) const;
  CPresentWeapon* GetPathWeapon() const;
  CPresentSoulFlash* GetSoulFlash() const { return m_pSoulFlash; }

  // ---- model, equipment, riding, buffs ----
  int32_t Equip(int32_t part);
  int32_t EquipChange(int32_t part);
  // Attaches the wearer's skin of the item's "other" descriptor in the
  // part-skin slot (0..4); 0 for a bad party, sex, slot or no entry.
  int32_t SetPartSkinFromItem(int32_t party, int32_t sex, const CItemInstance* item, int32_t slot);
  int32_t Ride();
  int32_t UnRide();
  int32_t AirRide();
  int32_t OnBuffer(const CBuffClass* buffClass, int32_t isNew);
  int32_t _BufferRefresh();
  int32_t OnGraphOpt();

  // ---- poses and weapons ----
  int32_t PlayPose(const char* name, uint8_t loop, float speed, bool remember);
  int32_t PlayPoseInTime(const char* name, uint32_t time, uint8_t loop, bool remember);
  bool IsCurPose(const char* name);
  int32_t StopPose(const char* name);
  int32_t ClearLoopPose(const char* name);
  int32_t _DrawOutWeapon(int32_t part, int32_t weaponKind);
  int32_t _DrawInWeapon(int32_t part);
  int32_t ShowWeapons();
  int32_t HideWeapons();
  int32_t SetStance(int32_t first, int32_t second, bool playWait);
  // The present actions' name of SetStance: weapons in hand, weapons
  // stowed, and whether "wait" is played.
  int32_t SetWeaponState(int32_t inHand, int32_t stowed, bool playWait) { return SetStance(inHand, stowed, playWait); }
  void Dismount();
  int32_t Unequip(int32_t part);

  // ---- placement, drawing, shadow ----
  int32_t _MakePosDir();
  void Render(void* frame, ev_graph::EvgDevice* device, int32_t pass);
  int32_t RenderShadow(ev_graph::EvgDevice* device);
  int32_t BuildShadowMesh(const EvVector3& half, const EvVector3& centre);

  // The shared ground-mesh buffers of the shadow.
  enum { SHADOW_MESH_POINTS = 3072, SHADOW_TARGET_SIZE = 256 };
  static EvVector3 s_aShadowVertex[SHADOW_MESH_POINTS];
  static uint16_t s_aShadowIndex[SHADOW_MESH_POINTS];
  static int32_t s_nShadowVertexCount;
  static int32_t s_nShadowIndexCount;

  // ---- fields ----
  std::string m_astrModelName[3];
  int32_t m_nPresentType;
  CPresent* m_pPresent;
  CPresentScene* m_pScene;
  uint32_t m_dwCreatureId;
  CGameCreature* m_pGameCre;
  const SModel* m_pModel;
  EV_ActorInstance* m_pGraph;
  EV_ActorInstance* m_pRideGraph;
  std::string m_strRideModel;
  CPresentWeapon* m_apWeapon[weapon_equip_part_total];
  std::string m_astrPartSkin[MAX_SKIN];
  CPresentSoulFlash* m_pSoulFlash;
  CHud* m_pHud;
  EvVector3 m_vPos, m_vDir, m_vUp;
  int32_t m_bActive;
  float m_fAlpha, m_fAlphaTarget;
  float m_fScale, m_fScaleTarget;
  uint8_t m_bFrozen;
  uint8_t m_bForceColor;
  EvVector3 m_vForceColor;
  uint32_t m_dwPoseChangeTime;
  int32_t m_nEffectId;
  std::multimap<std::string, SEffectData> m_mapEffect;
  // The appearance effect of the complete suit it wears; empty: none.
  std::string m_strSuitEffect;
  CPresentAction* m_pAction;
  uint32_t m_dwGraphTimer;
  uint32_t m_dwWaitPickTime;
  int32_t m_nDeadState;
  // The pose to resume after a one-shot pose.
  std::string m_strLoopPose;
  uint32_t m_dwLoopPoseTime;  // ms when stretched to a time, else 0
  float m_fLoopPoseSpeed;
  uint32_t m_dwResumeDelay;
  uint8_t m_bLoopPoseLoop;
  EvVector3 m_vGroundNormal;
  int32_t m_bFightStance;  // weapons forced out
  int32_t m_bPeaceStance;  // weapons forced in; set while riding
  int32_t m_nValue;
  std::list<uint32_t> m_listSoulTarget;
  uint8_t m_bSoulAbsorbReady;

 protected:
  // Set when Init announced the creature: a release before that (a model
  // built during Init, or a failed Init) has no leave to announce.
  bool m_bEntered;

  // The instance placed in the world: the mount when there is one.
  EV_ActorInstance* PlacedGraph() const { return m_pRideGraph ? m_pRideGraph : m_pGraph; }
  // Destroys both weapons (shut down first) and clears their slots.
  void DestroyWeapons();
  // Places an instance at m_vPos facing m_vDir with the given up.
  void PlaceInstance(EV_ActorInstance* instance, const EvVector3& up);
  // Destroys the effect entry's instance and erases it.
  std::multimap<std::string, SEffectData>::iterator EraseEffect(std::multimap<std::string, SEffectData>::iterator it);
};

// The "Present" log and the process-error line written on it.
void PresentLogError(const char* expression, int line, const char* function);
void PresentLogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line of its own at error level under "Present".
void PresentLogErrorText(const char* text);
// True when cond holds; otherwise the process-error line for text, false.
#define PRESENT_CHECK(cond, text, func) ((cond) ? true : (PresentLogError(text, __LINE__, func), false))
