// The present creature's life cycle, showing and fading, freezing and forced
// colour, body position, hits, death and its companions.
#include "present/present_scene.h"
#include "present/present_creature.h"

#include <evplat/win32/kernel.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_process.h"
#include "local_user.h"
#include "present/actor_instance.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/soul_flash_class.h"
#include "present/present.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "present/present_internal.h"
#include "present/track_missile.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "present/hud.h"

EvEvent g_evPresentCreatureEnterScene("present creature enter scene", "p", ED_LOCAL);
EvEvent g_evPresentCreatureLeaveScene("present creature leave scene", "p", ED_LOCAL);
EvEvent g_evPresentBloodRefresh("PresentBloodRefresh", "d", ED_LOCAL);
EvEvent g_evPresentDie("PresentDie", "d", ED_LOCAL);

using present_detail::Broadcast1;

namespace {

const EvClassHandlerEntry kPresentCreatureHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CPresentCreature::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CPresentCreature::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CPresentCreature::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

ev_base::EvLog* PresentLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  return root ? root->GetChild("Present").Get() : nullptr;
}

void DeleteFollower(CPresentWeapon*& weapon) {
  if (!weapon) return;
  weapon->Shutdown(0);
  delete weapon;
  weapon = nullptr;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CPresentCreature, TslObjAgentShadow, 0, kPresentCreatureHandlers)

void PresentLogError(const char* expression, int line, const char* function) {
  if (ev_base::EvLog* log = PresentLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s\n", expression, line, function);
}

void PresentLogInfo(const char* format, ...) {
  ev_base::EvLog* log = PresentLog();
  if (!log) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log->Info("%s\n", text);
}

void PresentLogErrorText(const char* text) {
  if (ev_base::EvLog* log = PresentLog()) log->Error("%s", text);
}

// ---- colours and small helpers ----------------------------------------------

uint32_t MakeArgbF(float r, float g, float b, float a) {
  return MakeArgb(static_cast<int32_t>(r * 255.0f), static_cast<int32_t>(g * 255.0f),
                  static_cast<int32_t>(b * 255.0f), static_cast<int32_t>(a * 255.0f));
}

uint32_t MakeArgbV(const EvVector3& colour, float a) { return MakeArgbF(colour.x, colour.y, colour.z, a); }

// ---- construction -----------------------------------------------------------

CPresentCreature::CPresentCreature()
    : m_nPresentType(0), m_pPresent(nullptr), m_pScene(nullptr), m_dwCreatureId(0), m_pGameCre(nullptr),
      m_pModel(nullptr), m_pGraph(nullptr), m_pRideGraph(nullptr), m_pSoulFlash(nullptr), m_pHud(nullptr),
      m_vPos(0, 0, 0), m_vDir(0, 0, 0), m_vUp(0, 0, 1), m_bActive(0), m_fAlpha(0), m_fAlphaTarget(0),
      m_fScale(1.0f), m_fScaleTarget(1.0f), m_bFrozen(0), m_bForceColor(0), m_vForceColor(0, 0, 0),
      m_dwPoseChangeTime(0), m_nEffectId(0), m_pAction(nullptr), m_dwGraphTimer(0),
      m_dwWaitPickTime(static_cast<uint32_t>(std::time(nullptr))), m_nDeadState(0), m_dwLoopPoseTime(0),
      m_fLoopPoseSpeed(1.0f), m_dwResumeDelay(64), m_bLoopPoseLoop(0), m_vGroundNormal(0, 0, 0),
      m_bFightStance(0), m_bPeaceStance(0),
      m_nValue(1), m_bSoulAbsorbReady(0), m_bEntered(false) {
  m_apWeapon[0] = m_apWeapon[1] = nullptr;
}

// Shutdown must have run: the instances went with Release. Whatever is left
// (a creature deleted without Shutdown) is still given back rather than lost.
CPresentCreature::~CPresentCreature() {
  if (m_dwGraphTimer) EvKillTimer(m_dwGraphTimer);
  m_listSoulTarget.clear();
  m_strLoopPose.clear();
  EvEngineActor* engine = EvEngineActor_Get();
  for (auto& entry : m_mapEffect)
    if (engine && entry.second.pGraph) engine->DestroyInstance(entry.second.pGraph);
  m_mapEffect.clear();
  DestroyWeapons();
  delete m_pSoulFlash;
  delete m_pAction;
  delete m_pHud;
  DestroyActorInstance(m_pGraph);
  DestroyActorInstance(m_pRideGraph);
}

void CPresentCreature::DestroyWeapons() {
  for (CPresentWeapon*& weapon : m_apWeapon) DeleteFollower(weapon);
}

// ---- life cycle -------------------------------------------------------------

int32_t CPresentCreature::Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre) {
  static const char* const kOp = "CPresentCreature::Init";
  if (!PRESENT_CHECK(present, "pPresent", kOp) || !PRESENT_CHECK(gameCre, "pGameCre", kOp)) return 0;
  m_pPresent = present;
  m_pScene = scene;
  m_pGameCre = gameCre;
  m_dwCreatureId = static_cast<uint32_t>(gameCre->GetObjectId());
  if (!OnDataChange()) {
    PresentLogError("nOnDataChangeFlag", __LINE__, kOp);
    // What a partial build made goes now (nothing entered, so no leave is
    // announced): the present system drops us.
    Release();
    return 0;
  }
  m_dwGraphTimer = EvSetTimer(GRAPH_TIMER_MS, -1, this, GRAPH_TIMER);
  if (!m_dwGraphTimer) {
    PresentLogError("m_dwGraphTimer", __LINE__, kOp);
    Release();
    return 0;
  }
  if (!m_bActive) SetVisible(1.0f);
  m_bActive = 1;
  m_bEntered = true;
  Broadcast1(&g_evPresentCreatureEnterScene, EvArg('p', this));
  return 1;
}

int32_t CPresentCreature::Shutdown(int32_t) {
  if (m_dwGraphTimer) EvKillTimer(m_dwGraphTimer);
  m_dwGraphTimer = 0;
  if (m_pScene) m_pScene->RemoveFromDrawList(this);
  if (m_bActive) {
    m_fAlphaTarget = 0.0f;
    m_pGameCre = nullptr;
  }
  m_bActive = 0;
  if (m_pHud) m_pHud->Hide();
  Release();
  return 1;
}

int32_t CPresentCreature::Release() {
  if (m_bEntered) Broadcast1(&g_evPresentCreatureLeaveScene, EvArg('p', this));
  ClearPresentAction();
  RemoveAllEffects();
  DestroyWeapons();
  if (m_pSoulFlash) {
    m_pSoulFlash->Shutdown(0);
    delete m_pSoulFlash;
    m_pSoulFlash = nullptr;
  }
  for (std::string& skin : m_astrPartSkin) {
    if (!skin.empty() && m_pGraph) m_pGraph->RemoveSkin(skin.c_str());
    skin.clear();
  }
  if (m_pGraph) m_pGraph->SetPoseNotify(nullptr);
  DestroyActorInstance(m_pRideGraph);
  m_strRideModel.clear();
  DestroyActorInstance(m_pGraph);
  return 1;
}

bool CPresentCreature::IsFinished() const { return m_bActive == 0 && m_fAlpha == 0.0f; }

int32_t CPresentCreature::SetShow(bool show) {
  if (show && !m_bActive) {
    SetVisible(1.0f);
  } else if (!show && m_bActive) {
    m_fAlphaTarget = 0.0f;
    m_pGameCre = nullptr;
  }
  m_bActive = show ? 1 : 0;
  if (!show && m_pHud) m_pHud->Hide();
  return 1;
}

int32_t CPresentCreature::SetVisible(float alpha) {
  if (!PRESENT_CHECK(m_pModel, "m_pModel", "CPresentCreature::SetVisible")) return 0;
  if (alpha > m_pModel->visible) alpha = m_pModel->visible;
  if (alpha < 0.0f) alpha = 0.0f;
  m_fAlphaTarget = alpha;
  return 1;
}

void CPresentCreature::ApproachValue(float& current, float target, uint32_t elapsed) {
  const float d = target - current;
  if (d == 0.0f) return;
  const float step = (d > 0 ? 1.0f : -1.0f) * static_cast<float>(elapsed > 30 ? elapsed : 30) * 0.001f;
  if (std::fabs(d) <= std::fabs(step) + 0.01f)
    current = target;
  else
    current += step;
}

void CPresentCreature::OnProcTimerStart(int32_t, int32_t) {}
void CPresentCreature::OnProcTimerEnd(int32_t, int32_t) {}

void CPresentCreature::OnProcTimerTick(int32_t, int32_t user, int32_t elapsed) {
  OnTimer(0, static_cast<uint32_t>(user), static_cast<uint32_t>(elapsed < 0 ? 0 : elapsed));
}

void CPresentCreature::OnTimer(uintptr_t, uint32_t timerId, uint32_t elapsed) {
  if (timerId != GRAPH_TIMER) return;
  ApproachValue(m_fAlpha, m_fAlphaTarget, elapsed);
  ApproachValue(m_fScale, m_fScaleTarget, elapsed);
}

bool CPresentCreature::IsRiding() const { return m_pRideGraph && m_pGameCre && m_pGameCre->IsRide(); }
bool CPresentCreature::IsInAir() const { return m_pRideGraph && m_pGameCre && m_pGameCre->m_airRouteId != 0; }

int32_t CPresentCreature::Tick(uint32_t dt) {
  static const char* const kOp = "CPresentCreature::Tick";
  const uint32_t now = timeGetTime();
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) || !PRESENT_CHECK(m_pModel, "m_pModel", kOp)) return 0;
  if (m_bActive) {
    if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp)) return 0;
    PlacedGraph()->SetScale(m_fScale, m_fScale, m_fScale);
    _MakePosDir();
    TickEffects();
    for (CPresentWeapon*& weapon : m_apWeapon) {
      if (!weapon) continue;
      weapon->Tick(dt);
      if (!weapon->m_nActiveFlag) DeleteFollower(weapon);
    }
    if (m_pSoulFlash) {
      m_pSoulFlash->Tick(dt);
      if (!m_pSoulFlash->m_nActiveFlag) {
        m_pSoulFlash->Shutdown(0);
        delete m_pSoulFlash;
        m_pSoulFlash = nullptr;
      }
    }
    if (m_pHud) m_pHud->Tick(dt);
    if (m_pAction) {
      m_pAction->Tick(dt);
      if (!m_pAction->m_bActive) ClearPresentAction();
    }
    if (m_nDeadState > 0 && m_dwPoseChangeTime) {
      if (!IsCurPose("die") && !IsCurPose("dead")) {
        if (m_pModel->vanishType == 4 && m_nDeadState < 3) {
          m_nDeadState = 2;
        } else {
          m_nDeadState = 3;
          PlayPose("dead", 1, 1.0f, false);
        }
      }
      m_dwPoseChangeTime = 0;
    }
    if (m_nDeadState == 2) {
      if (!_OnModelChange()) {
        PresentLogError("nRetCode", __LINE__, kOp);
        return 0;
      }
      PlayPose("die", 0, 1.0f, false);
    }
    if (m_dwPoseChangeTime) {
      if (m_strLoopPose.empty()) {
        m_dwPoseChangeTime = 0;
      } else if (static_cast<int32_t>(now - (m_dwPoseChangeTime + m_dwResumeDelay)) > 0) {
        const std::string name = m_strLoopPose;
        if (m_dwLoopPoseTime)
          PlayPoseInTime(name.c_str(), m_dwLoopPoseTime, m_bLoopPoseLoop, false);
        else
          PlayPose(name.c_str(), m_bLoopPoseLoop, m_fLoopPoseSpeed, false);
        m_dwPoseChangeTime = 0;
      }
    }
  }
  // The models above may have been rebuilt: look again.
  if (EV_ActorInstance* placed = PlacedGraph())
    if (!placed->GetCurrentPose()) PlayPose("wait", 0, 1.0f, false);
  return 1;
}

bool CPresentCreature::IsNeedHitTest() {
  return m_bActive && m_pGameCre != static_cast<CGameCreature*>(GetUser());
}

// ---- freezing and colour ----------------------------------------------------

void CPresentCreature::SetFreeze(bool on) {
  m_bFrozen = on ? 1 : 0;
  EV_ActorInstance* targets[2] = {m_pGraph, (IsRiding() || IsInAir()) ? m_pRideGraph : nullptr};
  for (EV_ActorInstance* instance : targets) {
    if (!instance) continue;
    // The engine's pose clock stop is its freeze.
    if (on)
      instance->Pause();
    else
      instance->Resume();
  }
}

void CPresentCreature::SetForceColor(bool on, float r, float g, float b) {
  m_bForceColor = on ? 1 : 0;
  m_vForceColor.Set(r, g, b);
  EV_ActorInstance* targets[2] = {m_pGraph, (IsRiding() || IsInAir()) ? m_pRideGraph : nullptr};
  for (EV_ActorInstance* instance : targets)
    if (instance) instance->SetColorOverride(on, r, g, b);
}

// ---- body position ----------------------------------------------------------

EvVector3 CPresentCreature::GetBodyPos(float ratio, bool useHitBox) {
  EvVector3 point(0, 0, 0);
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", "CPresentCreature::GetBodyPos")) return point;
  m_pGraph->UpdateMatrices();
  m_pGraph->UpdateBoxes();
  const EvMatrix43& world = m_pGraph->GetWorldMatrix();
  point.x = world.row[3].x;
  point.y = world.row[3].y;
  const bool hit = useHitBox || (m_pRideGraph && (IsRiding() || IsInAir()));
  const SActorBox& box = hit ? m_pGraph->GetWorldHitBox() : m_pGraph->GetWorldBoundBox();
  const float bottom = box.m_centre.z - box.m_half.z;
  point.z = bottom + ratio * 2.0f * box.m_half.z + 2.0f;
  return point;
}

// ---- hits and death ---------------------------------------------------------

bool CPresentCreature::OnAction(uint32_t launcherId, const SReleaseParam* releaseParam,
                                const SSkillPresentParam* graphParam, const SActionResult* hit) {
  static const char* const kOp = "CPresentCreature::OnAction";
  if (!PRESENT_CHECK(releaseParam, "pReleaseParam", kOp) || !PRESENT_CHECK(m_pScene, "m_pScene", kOp))
    return false;
  if (m_pGameCre) {
    // A beneficial release (a heal) never hurts.
    std::string pose = hit && (hit->result & 1) && releaseParam->Benefit == 0 ? "hurt" : "";
    if ((m_pAction && !m_pAction->CanPlayHurtPose()) || m_pGameCre->IsDead() || IsRiding() ||
        m_pGameCre->m_lockedPose != 0)
      pose.clear();
    if (CObjectAction* slot = m_pGameCre->GetObjectAction())
      slot->ApplyPendingBeatenDown(static_cast<int32_t>(launcherId));
    if (!pose.empty()) PlayPose(pose.c_str(), 0, 1.0f, false);
  }
  if (graphParam && !graphParam->graph_HitEff.empty()) {
    const std::string& bone = graphParam->graph_HitEffLink;
    const char* effect = graphParam->graph_HitEff.c_str();
    if (bone.empty()) {
      if (m_pModel && !m_pModel->hitPoint.empty())
        AddEffect(effect, 0, m_pModel->hitPoint.c_str(), EFFECT_HIT, true, nullptr, 1.0f);
    } else if (bone == "ground") {
      m_pScene->AddEffect(effect, 0, m_vPos, EvVector3(0, 1, 0), false);
    } else {
      AddEffect(effect, 0, bone.c_str(), EFFECT_HIT, true, nullptr, 1.0f);
    }
  }
  return true;
}

int32_t CPresentCreature::OnDie() {
  m_nDeadState = 1;
  PlayPose("die", 0, 1.0f, false);
  const SPose* fell = m_pGraph ? m_pGraph->GetCurrentPose() : nullptr;
  PresentLogInfo("present: %s falls: pose %s", m_pGameCre ? m_pGameCre->m_data.m_name.c_str() : "?",
                 fell ? fell->m_name.c_str() : "none");
  EmitSoulAbsorb();
  Broadcast1(&g_evPresentBloodRefresh, EvArg('d', m_dwCreatureId));
  Broadcast1(&g_evPresentDie, EvArg('d', m_dwCreatureId));
  return 1;
}

int32_t CPresentCreature::OnRevive() {
  m_nDeadState = 0;
  RemoveEffectsByFlag(EFFECT_HIT);
  if (m_pGraph) {
    std::string pose = "wait";
    GetRealPoseName(pose);
    // A model without the wait the name is mapped to (a fight's wait, say)
    // stands up in its plain wait: left to its looping death pose, the
    // revived creature would lie on as if dead.
    if (!pose.empty() && !m_pGraph->PlayPose(pose.c_str(), false, 1.0f, false, false, false) && pose != "wait")
      m_pGraph->PlayPose("wait", false, 1.0f, false, false, false);
  }
  return 1;
}

void CPresentCreature::EmitSoulAbsorb() {
  CGameWorld* world = GetGameWorld();
  for (uint32_t id : m_listSoulTarget) {
    CGameUser* user = world ? world->FindUser(id) : nullptr;
    CPresentCreature* target = user && m_pPresent ? m_pPresent->FindPresentCreature(user->GetObjectId()) : nullptr;
    if (!target) continue;
    // No release stands behind the absorbed soul: nothing is reported.
    STrackMissileContext context;
    context.Result.targetId = static_cast<int32_t>(target->m_dwCreatureId);
    context.vStart = GetBodyPos(0.5f, false);
    context.fSpeed = 0.15f;
    context.fHeightFactor = 0.5f;
    CTrackMissile* missile = new CTrackMissile();
    if (!missile->Init(m_pPresent, m_pScene, this, "eff_xihun", &context)) {
      delete missile;
      continue;
    }
    if (!m_pScene || !m_pScene->AddSceneObject(missile)) {
      missile->Shutdown(0);
      delete missile;
    }
  }
}

// ---- soul flash -------------------------------------------------------------

const CSoulFlashClass* CPresentCreature::HeldSoulFlashClass() const {
  const CSoulFlash* soulFlash = m_pGameCre ? m_pGameCre->m_pSoulFlash : nullptr;
  CItemInstance* held = soulFlash ? soulFlash->m_pEquipment : nullptr;
  SSoulFlashData data;
  return held && LoadSoulFlashData(held, &data) ? data.GetClass(held->GetItemClass()) : nullptr;
}

void CPresentCreature::ShowSoulFlash() {
  const CSoulFlashClass* cls = HeldSoulFlashClass();
  if (m_pSoulFlash && cls && m_pSoulFlash->m_nSoulFlashId == static_cast<uint32_t>(cls->m_ID)) return;
  RebuildSoulFlash();
}

void CPresentCreature::RebuildSoulFlash() {
  if (!m_pGameCre || !m_pModel) return;
  // The held item's record names the companion's template: its model, or
  // its active model while the soul flash is in combat.
  const CSoulFlash* soulFlash = m_pGameCre->m_pSoulFlash;
  const CSoulFlashClass* cls = HeldSoulFlashClass();
  const std::string model = cls ? (soulFlash->m_bInCombat ? cls->m_ActiveModel : cls->m_Model) : std::string();
  // The old companion goes first: without a model for this state there is
  // none, and the old one would go on reading the links of the other state.
  ReleaseSoulFlash();
  if (model.empty()) return;
  CPresentSoulFlash* flash = new CPresentSoulFlash(static_cast<uint32_t>(cls->m_ID));
  if (!flash->Init(m_pPresent, m_pScene, this, model.c_str(), nullptr)) {
    delete flash;
    return;
  }
  m_pSoulFlash = flash;
}

void CPresentCreature::RefreshSoulFlash() {
  if (!m_pGameCre) return;
  RebuildSoulFlash();
  // The character page shows the player's soul flash too.
  if (m_pGameCre == GetUser())
    if (CGsItemClt* items = GetGsItemClt())
      if (CUiItem* inventory = items->GetUiItem()) inventory->OnSoulFlashChanged(m_pGameCre, 0);
}

void CPresentCreature::ReleaseSoulFlash() {
  if (!m_pGameCre || !m_pModel || !m_pSoulFlash) return;
  m_pSoulFlash->Shutdown(0);
  delete m_pSoulFlash;
  m_pSoulFlash = nullptr;
}

// ---- present action ---------------------------------------------------------

int32_t CPresentCreature::SetPresentAction(CPresentAction* action) {
  if (!action) return 0;
  // Handing over the running action again must not delete it under us.
  if (action == m_pAction) return 1;
  // A creature that let its model go has nothing to play an action on.
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", "CPresentCreature::SetPresentAction")) return 0;
  ClearPresentAction();
  m_pAction = action;
  return 1;
}

int32_t CPresentCreature::EndPresentAction() {
  if (m_pAction) m_pAction->End();
  return 1;
}

int32_t CPresentCreature::ClearPresentAction() {
  if (m_pAction) {
    m_pAction->Shutdown(0);
    delete m_pAction;
    m_pAction = nullptr;
  }
  return 1;
}

int32_t CPresentCreature::GetPresentActionType() const {
  return m_pAction ? m_pAction->GetType() : 0;
}

CPresentWeapon* CPresentCreature::GetWeapon(int32_t hand) const {
  return hand == 0 || hand == 1 ? m_apWeapon[hand] : nullptr;
}

CPresentWeapon* CPresentCreature::GetPathWeapon() const {
  CPresentWeapon* weapon = m_apWeapon[weapon_equip_main_hand];
  return weapon && weapon->GetType() == CSceneObject::TYPE_PATH_WEAPON ? weapon : nullptr;
}
