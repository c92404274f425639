#include "present/present_scene.h"
#include "standin/standin_present_action.h"

#include <map>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "gs_loginsession/stage_script_render.h"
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

bool CHud::Init(CPresentCreature*, int32_t flag) {
  StandInCall("CHud::Init %d", flag);
  return true;
}
void CHud::Shutdown(int32_t flag) { StandInCall("CHud::Shutdown %d", flag); }
void CHud::Tick(uint32_t) {}
void CHud::Show() {
  m_bVisible = true;
  StandInCall("CHud::Show");
}
void CHud::Hide() {
  m_bVisible = false;
  StandInCall("CHud::Hide");
}
void CHud::Render3D(const ev_base::EvCamera*, ev_graph::EvgDevice*, int32_t pass) {
  StandInCall("CHud::Render3D %d %d", m_iOwnerId, pass);
}

bool CHud::RefreshBlood() {
  StandInCall("CHud::RefreshBlood %d", m_iOwnerId);
  return !m_bFailRefreshBlood;
}

void CPresentAction::Stop(int32_t flag) { StandInCall("action::Stop %d", flag); }
void CPresentAction::End() { StandInCall("action::End"); }
void CPresentAction::Restart() { StandInCall("action::Restart"); }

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
