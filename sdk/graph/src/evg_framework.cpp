// The application framework: its subscriptions, the console switch and the
// frame path (WindowTick -> base tick -> EngineTickEnd -> device render).
#include "graph/evg_framework.h"

#include <evplat/win32/user.h>

#include "base/core/ev_base.h"
#include "base/core/ev_engine.h"
#include "base/core/ev_event.h"
#include "graph/evg_console.h"
#include "graph/evg_device.h"
#include "graph/window.h"

namespace ev_graph {

EV_OBJECT_IMPLEMENT(EvFramework, ev_base::EvObject, 0, nullptr)

EvFramework::EvFramework()
    : m_pWindow(nullptr), m_pDevice(nullptr), m_bConsoleEnabled(false), m_bConsoleOpen(false) {}

EvFramework::~EvFramework() {
  // The console's output writes through this framework: it goes first.
  if (!m_pConsoleLog.IsNull()) {
    ev_base::SmartPtr<ev_base::EvLogOutput> out = m_pConsoleLog->GetOutput("inGameConsole");
    auto* console = dynamic_cast<CLogOutputInGameConsole*>(out.Get());
    if (console && console->GetFramework() == this) m_pConsoleLog->RemoveOutput("inGameConsole");
  }
  m_pConsoleLog = ev_base::SmartPtr<ev_base::EvLog>();
}

bool EvFramework::SubscribeEvents() {
  ev_base::EvEventBroadcast* b = GetEventBroadcast();
  b->Subscribe(&g_evDeviceInit, this, EV_HANDLER(&EvFramework::HDeviceInit));
  b->Subscribe(&g_evDeviceShutdown, this, EV_HANDLER(&EvFramework::HDeviceShutdown));
  b->Subscribe(&g_evDeviceCreate, this, EV_HANDLER(&EvFramework::HDeviceCreate));
  b->Subscribe(&g_evDeviceReset, this, EV_HANDLER(&EvFramework::HDeviceReset));
  b->Subscribe(&g_evDeviceLost, this, EV_HANDLER(&EvFramework::HDeviceLost));
  b->Subscribe(&g_evDeviceDestroy, this, EV_HANDLER(&EvFramework::HDeviceDestroy));
  b->Subscribe(&g_evRenderBegin, this, EV_HANDLER(&EvFramework::HRenderBegin));
  b->Subscribe(&g_evRenderEnd, this, EV_HANDLER(&EvFramework::HRenderEnd));
  b->Subscribe(&g_evRenderScene, this, EV_HANDLER(&EvFramework::HRenderScene));
  b->Subscribe(&g_evRenderClearZ, this, EV_HANDLER(&EvFramework::HRenderClearZ));
  b->Subscribe(&g_evFrameMove, this, EV_HANDLER(&EvFramework::HFrameMove));
  b->Subscribe(&g_evFrameRender, this, EV_HANDLER(&EvFramework::HFrameRender));
  b->Subscribe(&g_evWindowCreate, this, EV_HANDLER(&EvFramework::HWindowCreate));
  b->Subscribe(&g_evWindowDestroy, this, EV_HANDLER(&EvFramework::HWindowDestroy));
  b->Subscribe(&g_evWindowShowWindow, this, EV_HANDLER(&EvFramework::HShowWindow));
  b->Subscribe(&g_evWindowActivate, this, EV_HANDLER(&EvFramework::HActivate));
  b->Subscribe(&g_evWindowSetFocus, this, EV_HANDLER(&EvFramework::HSetFocus));
  b->Subscribe(&g_evWindowKillFocus, this, EV_HANDLER(&EvFramework::HKillFocus));
  b->Subscribe(&g_evWindowSize, this, EV_HANDLER(&EvFramework::HWindowSize));
  b->Subscribe(&g_evWindowCopyData, this, EV_HANDLER(&EvFramework::HCopyData));
  b->Subscribe(&g_evWindowChar, this, EV_HANDLER(&EvFramework::HChar));
  b->Subscribe(&g_evWindowKeyDown, this, EV_HANDLER(&EvFramework::HKeyDown));
  b->Subscribe(&g_evWindowKeyUp, this, EV_HANDLER(&EvFramework::HKeyUp));
  b->Subscribe(&g_evWindowLeftButtonDown, this, EV_HANDLER(&EvFramework::HLButtonDown));
  b->Subscribe(&g_evWindowLeftButtonUp, this, EV_HANDLER(&EvFramework::HLButtonUp));
  b->Subscribe(&g_evWindowMiddleButtonDown, this, EV_HANDLER(&EvFramework::HMButtonDown));
  b->Subscribe(&g_evWindowMiddleButtonUp, this, EV_HANDLER(&EvFramework::HMButtonUp));
  b->Subscribe(&g_evWindowRightButtonDown, this, EV_HANDLER(&EvFramework::HRButtonDown));
  b->Subscribe(&g_evWindowRightButtonUp, this, EV_HANDLER(&EvFramework::HRButtonUp));
  b->Subscribe(&g_evWindowMouseWheel, this, EV_HANDLER(&EvFramework::HMouseWheel));
  b->Subscribe(&g_evWindowMouseMove, this, EV_HANDLER(&EvFramework::HMouseMove));
  b->Subscribe(&g_evWindowMouseLDrag, this, EV_HANDLER(&EvFramework::HLDrag));
  b->Subscribe(&g_evWindowMouseMDrag, this, EV_HANDLER(&EvFramework::HMDrag));
  b->Subscribe(&g_evWindowMouseRDrag, this, EV_HANDLER(&EvFramework::HRDrag));
  b->Subscribe(&g_evWindowMouseEnter, this, EV_HANDLER(&EvFramework::HMouseEnter));
  b->Subscribe(&g_evWindowMouseLeave, this, EV_HANDLER(&EvFramework::HMouseLeave));
  b->Subscribe(&g_evWindowMouseHover, this, EV_HANDLER(&EvFramework::HMouseHover));
  b->Subscribe(&g_evWindowReleaseCapture, this, EV_HANDLER(&EvFramework::HReleaseCapture));
  b->Subscribe(&g_evWindowSetCursor, this, EV_HANDLER(&EvFramework::HSetCursor));
  b->Subscribe(&g_evWindowTick, this, EV_HANDLER(&EvFramework::HWindowTick));
  b->Subscribe(&g_evWindowTimer, this, EV_HANDLER(&EvFramework::HTimer));
  b->Subscribe(&g_evWindowEnterIdle, this, EV_HANDLER(&EvFramework::HEnterIdle));
  b->Subscribe(&g_evEngineTickBegin, this, EV_HANDLER(&EvFramework::HEngineTickBegin));
  b->Subscribe(&g_evEngineTickEnd, this, EV_HANDLER(&EvFramework::HEngineTickEnd));
  OnEventsSubscribed();
  SetupConsole();
  return true;
}

void EvFramework::HDeviceInit() { OnDeviceInit(); }
void EvFramework::HDeviceShutdown() { OnDeviceShutdown(); }
void EvFramework::HDeviceCreate(EvgDevice*) { OnDeviceCreate(); }
void EvFramework::HDeviceReset(EvgDevice*) { OnDeviceReset(); }
void EvFramework::HDeviceLost(EvgDevice*) { OnDeviceLost(); }
void EvFramework::HDeviceDestroy(EvgDevice*) { OnDeviceDestroy(); }
void EvFramework::HRenderBegin() { OnRenderBegin(); }
void EvFramework::HRenderEnd() {
  ConsoleRender();
  OnRenderEnd();
}
void EvFramework::HRenderScene() { OnRenderScene(); }
void EvFramework::HRenderClearZ() { OnRenderClearZ(); }
void EvFramework::HFrameMove(float elapsed) { OnFrameMove(elapsed); }
void EvFramework::HFrameRender(float elapsed) { OnFrameRender(elapsed); }
void EvFramework::HWindowCreate(EvWindow*) { OnWindowCreate(); }
void EvFramework::HWindowDestroy(EvWindow*) { OnWindowDestroy(); }
void EvFramework::HShowWindow(EvWindow*, bool shown) { OnShowWindow(shown); }
void EvFramework::HActivate(EvWindow*, bool active) { OnActivate(active); }
void EvFramework::HSetFocus(EvWindow*, EvWindow* other) { OnSetFocus(other); }
void EvFramework::HKillFocus(EvWindow*, EvWindow* other) { OnKillFocus(other); }
void EvFramework::HWindowSize(EvWindow*, int32_t width, int32_t height) {
  if (m_pDevice) m_pDevice->OnWindowResized();
  OnWindowSize(width, height);
}
void EvFramework::HCopyData(EvWindow*, const void* data, int32_t bytes) { OnCopyData(data, bytes); }

void EvFramework::HChar(EvWindow*, uint8_t c) {
  if (m_bConsoleEnabled && m_bConsoleOpen)
    ConsoleChar(c);
  else
    OnChar(c);
}

void EvFramework::HKeyDown(EvWindow*, uint8_t vk) {
  if (!m_bConsoleEnabled) {
    OnKeyDown(vk);
    return;
  }
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (m_bConsoleOpen) {
    // Every key-down belongs to the console while it is open.
    if (vk == CONSOLE_KEY && control) m_bConsoleOpen = false;
    return;
  }
  if (vk == CONSOLE_KEY && control) {
    m_bConsoleOpen = true;
    return;
  }
  OnKeyDown(vk);
}

void EvFramework::HKeyUp(EvWindow*, uint8_t vk) {
  if (!(m_bConsoleEnabled && m_bConsoleOpen)) OnKeyUp(vk);
}

void EvFramework::HLButtonDown(EvWindow*, int32_t x, int32_t y) { OnLButtonDown(x, y); }
void EvFramework::HLButtonUp(EvWindow*, int32_t x, int32_t y) { OnLButtonUp(x, y); }
void EvFramework::HMButtonDown(EvWindow*, int32_t x, int32_t y) { OnMButtonDown(x, y); }
void EvFramework::HMButtonUp(EvWindow*, int32_t x, int32_t y) { OnMButtonUp(x, y); }
void EvFramework::HRButtonDown(EvWindow*, int32_t x, int32_t y) { OnRButtonDown(x, y); }
void EvFramework::HRButtonUp(EvWindow*, int32_t x, int32_t y) { OnRButtonUp(x, y); }
void EvFramework::HMouseWheel(EvWindow*, int32_t delta, int32_t x, int32_t y) { OnMouseWheel(delta, x, y); }
void EvFramework::HMouseMove(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy) { OnMouseMove(x, y, dx, dy); }
void EvFramework::HLDrag(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy) { OnLDrag(x, y, dx, dy); }
void EvFramework::HMDrag(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy) { OnMDrag(x, y, dx, dy); }
void EvFramework::HRDrag(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy) { OnRDrag(x, y, dx, dy); }
void EvFramework::HMouseEnter(EvWindow*) { OnMouseEnter(); }
void EvFramework::HMouseLeave(EvWindow*) { OnMouseLeave(); }
void EvFramework::HMouseHover(EvWindow*) { OnMouseHover(); }
void EvFramework::HReleaseCapture(EvWindow*) { OnReleaseCapture(); }
void EvFramework::HSetCursor(EvWindow*) { OnSetCursor(); }
void EvFramework::HWindowTick(EvWindow*) { EvGetBase()->Tick(); }
void EvFramework::HTimer(EvWindow*) { OnTimer(); }
void EvFramework::HEnterIdle(EvWindow*) {}
void EvFramework::HEngineTickBegin() {}
void EvFramework::HEngineTickEnd() {
  if (m_pDevice) m_pDevice->RenderScene();
}

}  // namespace ev_graph
