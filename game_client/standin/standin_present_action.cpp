#include "present/present_scene.h"
#include "standin/standin_present_action.h"

#include <map>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_process.h"
#include "gs_loginsession/stage_script_render.h"
#include "present/present_creature.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "standin/standin_calls.h"

void CPresentPoseFollower::Shutdown(int32_t flag) { StandInCall("%s::Shutdown %d", m_strTag.c_str(), flag); }
void CPresentPoseFollower::Tick(uint32_t) {}
void CPresentPoseFollower::Render(void*, ev_graph::EvgDevice*, int32_t pass) {
  StandInCall("%s::Render %d", m_strTag.c_str(), pass);
}
void CPresentPoseFollower::OnPoseStart(const SPose* pose) {
  StandInCall("%s::OnPoseStart %s", m_strTag.c_str(), pose ? pose->m_name.c_str() : "");
}
void CPresentPoseFollower::OnPoseEnd(const SPose* pose) {
  StandInCall("%s::OnPoseEnd %s", m_strTag.c_str(), pose ? pose->m_name.c_str() : "");
}
void CPresentPoseFollower::OnPoseChange(const SPose*, const SPose* newPose) {
  StandInCall("%s::OnPoseChange %s", m_strTag.c_str(), newPose ? newPose->m_name.c_str() : "");
}
void CPresentPoseFollower::OnPoseEvent(const SPose*, const SPoseEvent*) {
  StandInCall("%s::OnPoseEvent", m_strTag.c_str());
}

CPresentWeapon::~CPresentWeapon() { DestroyActorInstance(m_pGraph); }

bool CPresentWeapon::Init(CPresent*, CPresentScene*, CPresentCreature*, const char* model, const char* link) {
  m_strModel = model ? model : "";
  m_strLink = link ? link : "";
  m_strTag = "weapon(" + m_strModel + ")";
  StandInCall("%s::Init %s", m_strTag.c_str(), m_strLink.c_str());
  m_pGraph = MakeActorInstance(m_strModel.c_str());
  return m_pGraph != nullptr;
}
void CPresentWeapon::Shutdown(int32_t flag) {
  CPresentPoseFollower::Shutdown(flag);
  DestroyActorInstance(m_pGraph);
}
void CPresentWeapon::DrawOut() {
  m_bDrawnOut = true;
  StandInCall("%s::DrawOut", m_strTag.c_str());
}
void CPresentWeapon::DrawIn() {
  m_bDrawnOut = false;
  StandInCall("%s::DrawIn %s", m_strTag.c_str(), m_strDrawInLink.c_str());
}
void CPresentWeapon::Show() {
  m_bShown = true;
  StandInCall("%s::Show", m_strTag.c_str());
}
void CPresentWeapon::Hide() {
  m_bShown = false;
  StandInCall("%s::Hide", m_strTag.c_str());
}
void CPresentWeapon::OnPlayPose(const char* name, bool loop, float speed) {
  StandInCall("%s::OnPlayPose %s %d %g", m_strTag.c_str(), name, loop ? 1 : 0, speed);
}
void CPresentWeapon::OnPlayPoseInTime(const char* name, uint32_t ms, bool loop) {
  StandInCall("%s::OnPlayPoseInTime %s %u %d", m_strTag.c_str(), name, ms, loop ? 1 : 0);
}
void CPresentWeapon::OnStopPose(const char* name) { StandInCall("%s::OnStopPose %s", m_strTag.c_str(), name); }
CPresentWeapon* CPresentWeapon::SetDrawInLink(const char* link) {
  m_strDrawInLink = link ? link : "";
  return this;
}

bool CPresentSoulFlash::Init(CPresent*, CPresentScene*, CPresentCreature*, const char* model) {
  StandInCall("soulflash::Init %s", model ? model : "");
  return model && *model;
}
void CPresentSoulFlash::Show() { StandInCall("soulflash::Show"); }
void CPresentSoulFlash::Hide() { StandInCall("soulflash::Hide"); }
void CPresentSoulFlash::OnPlayPose(const char* name, bool loop, float speed) {
  StandInCall("soulflash::OnPlayPose %s %d %g", name, loop ? 1 : 0, speed);
}
void CPresentSoulFlash::OnPlayPoseInTime(const char* name, uint32_t ms, bool loop) {
  StandInCall("soulflash::OnPlayPoseInTime %s %u %d", name, ms, loop ? 1 : 0);
}
void CPresentSoulFlash::OnStopPose(const char* name) { StandInCall("soulflash::OnStopPose %s", name); }

namespace {
const EvClassHandlerEntry kHudHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CHud::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CHud::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CHud::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};
}  // namespace

EV_OBJECT_IMPLEMENT(CHud, ev_base::EvObject, 0, kHudHandlers)
EV_OBJECT_IMPLEMENT(CHudNpc, CHud, 0, kHudHandlers)
EV_OBJECT_IMPLEMENT(CHudPet, CHud, 0, nullptr)
EV_OBJECT_IMPLEMENT(CHudUser, CHud, 0, nullptr)

bool CHud::s_bFailInit = false;

bool CHud::Init(CPresentCreature* owner, int32_t flag) {
  StandInCall("%s::Init %d", Tag(), flag);
  if (m_bFailInit || s_bFailInit || !owner) return false;
  m_pOwner = owner;
  m_iOwnerId = static_cast<int32_t>(owner->m_dwCreId);
  return true;
}
void CHud::Shutdown(int32_t flag) {
  StandInCall("%s::Shutdown %d", Tag(), flag);
  m_pOwner = nullptr;
}
void CHud::Tick(uint32_t) {}
void CHud::Show() {
  m_bVisible = true;
  StandInCall("%s::Show", Tag());
}
void CHud::Hide() {
  m_bVisible = false;
  StandInCall("%s::Hide", Tag());
}
void CHud::Render3D(const ev_base::EvCamera*, ev_graph::EvgDevice*, int32_t pass) {
  StandInCall("%s::Render3D %d %d", Tag(), m_iOwnerId, pass);
}

bool CHud::RefreshBlood() {
  StandInCall("%s::RefreshBlood %d", Tag(), m_iOwnerId);
  return !m_bFailRefreshBlood;
}

bool CHud::SetSpeakContent(const char* text) {
  StandInCall("%s::SetSpeakContent %s", Tag(), text ? text : "");
  if (m_bRefuseSpeak || !text) return false;
  m_vecSpeak.push_back(text);
  return true;
}

bool CHud::SetSpeakContentLine(const void* line) {
  StandInCall("%s::SetSpeakContentLine", Tag());
  if (m_bRefuseSpeak || !line) return false;
  m_vecSpeak.push_back("(line)");
  return true;
}

void CHud::OnProcTimerStart(int32_t, int32_t) {}
void CHud::OnProcTimerTick(int32_t, int32_t, int32_t) {}
void CHud::OnProcTimerEnd(int32_t, int32_t) {}

// ---- present actions ----------------------------------------------------------

bool CPresentAction::s_bFailInit = false;

CPresentAction::CPresentAction(int32_t kind) : m_nKind(kind) { m_strTag = "action"; }

CPresentAction::~CPresentAction() { StandInCall("%s::Delete", m_strTag.c_str()); }

int32_t CPresentAction::Init(CPresent* present, CPresentScene* scene, CPresentCreature* creature, CAction* action) {
  StandInCall("%s::Init %d", m_strTag.c_str(), action ? static_cast<int>(action->m_nKind) : -1);
  if (s_bFailInit || !creature || !action) return 0;
  m_pPresent = present;
  m_pScene = scene;
  m_pCreature = creature;
  m_pAction = action;
  m_nActionKind = action->m_nKind;
  m_nActionSerial = action->m_nSerial;
  m_strPose = StartPose(m_bLoop);
  PlayStartPose();
  return 1;
}

std::string CPresentAction::StartPose(bool& loop) {
  loop = false;
  return std::string();
}

void CPresentAction::PlayStartPose() {
  m_bPosePlaying = false;
  if (m_strPose.empty() || !m_pCreature || !m_pCreature->GetActor()) return;
  const bool played = m_pCreature->PlayPose(m_strPose.c_str(), m_bLoop ? 1 : 0, 1.0f, false) != 0;
  m_bPosePlaying = played && !m_bLoop;
}

// Actions live in pools and are handed out again: a serial or kind that
// changed means the one shown has gone.
bool CPresentAction::GameActionRuns() const {
  return m_pAction && m_pAction->m_bAlive && !m_pAction->m_bDeleted && m_pAction->m_nKind == m_nActionKind &&
         m_pAction->m_nSerial == m_nActionSerial;
}

void CPresentAction::Tick(uint32_t) {
  if (!m_bAlive) return;
  // A one-shot pose carries the action to its end; without one the action
  // lasts as long as its game action and not past an End.
  if (m_bPosePlaying) return;
  if (m_bEnding || !GameActionRuns() || (!m_bLoop && !m_strPose.empty())) m_bAlive = false;
}

void CPresentAction::Stop(int32_t flag) {
  StandInCall("%s::Stop %d", m_strTag.c_str(), flag);
  m_bAlive = false;
  m_bPosePlaying = false;
}

void CPresentAction::End() {
  StandInCall("%s::End", m_strTag.c_str());
  m_bEnding = true;
}

void CPresentAction::Restart() {
  StandInCall("%s::Restart", m_strTag.c_str());
  PlayStartPose();
}

void CPresentAction::OnPoseEnd(const SPose* pose) {
  CPresentPoseFollower::OnPoseEnd(pose);
  if (m_bPosePlaying && pose && pose->m_name == m_strPose) {
    m_bPosePlaying = false;
    m_bAlive = false;
  }
}

void CPresentAction::OnPoseChange(const SPose* oldPose, const SPose* newPose) {
  CPresentPoseFollower::OnPoseChange(oldPose, newPose);
  if (m_bPosePlaying && oldPose && oldPose->m_name == m_strPose && (!newPose || newPose->m_name != m_strPose)) {
    m_bPosePlaying = false;
    m_bAlive = false;
  }
}

CMoveToAction::CMoveToAction() : CPresentAction(ACT_MoveTo) { m_strTag = "CMoveToAction"; }
std::string CMoveToAction::StartPose(bool& loop) {
  loop = true;
  return "walk";
}

CPlayPoseAction::CPlayPoseAction() : CPresentAction(ACT_PlayPose) { m_strTag = "CPlayPoseAction"; }

std::string CPlayPoseAction::BuildPoseName(CPresentCreature* creature, uint16_t poseId) {
  const SPoseInfo* info = GetPoseInfoRes(poseId);
  EV_ActorInstance* body = creature ? creature->GetActor() : nullptr;
  std::string name = info ? info->name : std::string();
  if (name.empty() || !body) return "wait";
  if (body->FindPose((name + "_loop").c_str())) return name + "_loop";
  return body->FindPose(name.c_str()) ? name : "wait";
}

std::string CPlayPoseAction::StartPose(bool& loop) {
  loop = true;
  const CActionPlayPose* action = static_cast<const CActionPlayPose*>(m_pAction);
  return BuildPoseName(m_pCreature, action ? action->m_poseId : 0);
}

std::string CReleasePresentAction::StartPose(bool& loop) {
  loop = false;
  return "attack";
}

CMeleeAction::CMeleeAction() : CReleasePresentAction(ACT_Melee) { m_strTag = "CMeleeAction"; }
CRangeAction::CRangeAction() : CReleasePresentAction(ACT_Range) { m_strTag = "CRangeAction"; }
CLeadAction::CLeadAction() : CReleasePresentAction(ACT_Lead) { m_strTag = "CLeadAction"; }

int32_t CLeadAction::Init(CPresent* present, CPresentScene* scene, CPresentCreature* creature, CAction* action) {
  if (!CReleasePresentAction::Init(present, scene, creature, action)) return 0;
  m_nSerial = action->m_nSerial;
  return 1;
}

CSitAction::CSitAction() : CPresentAction(ACT_Sit) { m_strTag = "CSitAction"; }
std::string CSitAction::StartPose(bool& loop) {
  loop = true;
  return "sit";
}

CPrePoseAction::CPrePoseAction() : CPresentAction(ACT_PrePose) { m_strTag = "CPrePoseAction"; }
CSoulFlashPracticeAction::CSoulFlashPracticeAction() : CPresentAction(ACT_SoulFlashPractice) {
  m_strTag = "CSoulFlashPracticeAction";
}
CSoulFlashBirthAction::CSoulFlashBirthAction() : CPresentAction(ACT_SoulFlashBirth) {
  m_strTag = "CSoulFlashBirthAction";
}

bool CTrackMissile::Init(CPresentCreature*, CPresentCreature*, const char* effect, float x, float y, float z,
                         float a, float b) {
  StandInCall("CTrackMissile::Init %s %g %g %g %g %g", effect, x, y, z, a, b);
  return true;
}
void CTrackMissile::Shutdown(int32_t flag) { StandInCall("CTrackMissile::Shutdown %d", flag); }

std::vector<const CBuffClass*>& PresentBuffsOf(uint32_t creatureId) {
  static std::map<uint32_t, std::vector<const CBuffClass*>> s_buffs;
  return s_buffs[creatureId];
}
