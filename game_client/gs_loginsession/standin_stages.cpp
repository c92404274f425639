#include "gs_loginsession/standin_stages.h"

#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "standin/standin_calls.h"

namespace {

const EvClassHandlerEntry kCreateCharHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CGameStageCreateChar::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CGameStageCreateChar::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CGameStageCreateChar::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

}  // namespace

const char* CGameStageStandIn::s_szFailInit = nullptr;

bool CGameStageStandIn::Init(ev_base::EvIni*) {
  StandInCall("%s Init", GetName());
  return !(s_szFailInit && strcmp(s_szFailInit, GetName()) == 0);
}
void CGameStageStandIn::Tick(uint32_t elapsedMs) { StandInCall("%s Tick %u", GetName(), elapsedMs); }
void CGameStageStandIn::Render(ev_graph::EvgDevice*) { StandInCall("%s Render", GetName()); }
void CGameStageStandIn::Uninit() { StandInCall("%s Uninit", GetName()); }
void CGameStageStandIn::Enter() { StandInCall("%s Enter", GetName()); }
void CGameStageStandIn::Leave() { StandInCall("%s Leave", GetName()); }
void CGameStageStandIn::Activate(bool active) { StandInCall("%s Activate %d", GetName(), active ? 1 : 0); }
void CGameStageStandIn::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("%s OnMouseMove %d %d %d %d", GetName(), x, y, dx, dy);
}
void CGameStageStandIn::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  StandInCall("%s OnMouseWheel %d %d %d", GetName(), delta, x, y);
}
void CGameStageStandIn::OnLButtonDown(int32_t x, int32_t y) { StandInCall("%s OnLButtonDown %d %d", GetName(), x, y); }
void CGameStageStandIn::OnLButtonUp(int32_t x, int32_t y) { StandInCall("%s OnLButtonUp %d %d", GetName(), x, y); }
void CGameStageStandIn::OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("%s OnLDrag %d %d %d %d", GetName(), x, y, dx, dy);
}
void CGameStageStandIn::OnMButtonDown(int32_t x, int32_t y) { StandInCall("%s OnMButtonDown %d %d", GetName(), x, y); }
void CGameStageStandIn::OnMButtonUp(int32_t x, int32_t y) { StandInCall("%s OnMButtonUp %d %d", GetName(), x, y); }
void CGameStageStandIn::OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("%s OnMDrag %d %d %d %d", GetName(), x, y, dx, dy);
}
void CGameStageStandIn::OnRButtonDown(int32_t x, int32_t y) { StandInCall("%s OnRButtonDown %d %d", GetName(), x, y); }
void CGameStageStandIn::OnRButtonUp(int32_t x, int32_t y) { StandInCall("%s OnRButtonUp %d %d", GetName(), x, y); }
void CGameStageStandIn::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("%s OnRDrag %d %d %d %d", GetName(), x, y, dx, dy);
}
void CGameStageStandIn::OnKeyDown(uint8_t key) { StandInCall("%s OnKeyDown %u", GetName(), key); }
void CGameStageStandIn::OnKeyUp(uint8_t key) { StandInCall("%s OnKeyUp %u", GetName(), key); }
void CGameStageStandIn::OnChar(uint8_t code) { StandInCall("%s OnChar %u", GetName(), code); }

EV_OBJECT_IMPLEMENT(CGameStageCreateChar, CGameStage, 0, kCreateCharHandlers)

void CGameStageCreateChar::OnProcTimerStart(int32_t, int32_t) {}
void CGameStageCreateChar::OnProcTimerTick(int32_t, int32_t, int32_t) {}
void CGameStageCreateChar::OnProcTimerEnd(int32_t, int32_t) {}
