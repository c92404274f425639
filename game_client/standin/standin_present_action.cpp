#include "present/present_scene.h"
#include "standin/standin_present_action.h"


#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_process.h"
#include "gs_loginsession/stage_script_render.h"
#include "present/present_creature.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "standin/standin_calls.h"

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

