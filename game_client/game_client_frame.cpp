// The client's frame: the timed tick, the drawing order and the routing of
// input to the UI first and then to the stage and the presentation.
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "game_client.h"
#include "game_cursor.h"
#include "game_main.h"
#include "graph/evg_device.h"
#include "game_stage.h"
#include "shared/misc/game_object.h"
#include "present/input_monitor.h"
#include "present/present.h"
#include "ui/ui_layer_login.h"
#include "ui/ui_main.h"
#include "ui/evui_desktop.h"

namespace {

// The milliseconds lost by rounding frame times down, carried on.
float g_fTickRemainder = 0.0f;
// The longest tick logged so far.
uint32_t g_dwSlowestTick = 0;
uint32_t g_dwFramesRun = 0;

// EV_CLIENT_FRAME_TIMES names a file that gets the time from one frame's
// tick to the next, in microseconds, one a line: the soak script reads it.
class CFrameTimes {
 public:
  void Tick() {
    if (!m_bOpened) {
      m_bOpened = true;
      const char* path = getenv("EV_CLIENT_FRAME_TIMES");
      if (path && *path) m_pFile = fopen(path, "w");
    }
    if (!m_pFile) return;
    const auto now = std::chrono::steady_clock::now();
    if (m_bHasLast)
      fprintf(m_pFile, "%lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now - m_last).count()));
    m_last = now;
    m_bHasLast = true;
  }
  ~CFrameTimes() {
    if (m_pFile) fclose(m_pFile);
  }

 private:
  FILE* m_pFile = nullptr;
  bool m_bOpened = false;
  bool m_bHasLast = false;
  std::chrono::steady_clock::time_point m_last;
};
CFrameTimes g_frameTimes;

}  // namespace

void ResetClientTickState() {
  g_fTickRemainder = 0.0f;
  g_dwSlowestTick = 0;
  g_dwFramesRun = 0;
}

void CGameClient::Tick(float seconds) {
  if (!m_bInitialized) return;
  g_frameTimes.Tick();
  uint32_t ms = static_cast<uint32_t>(seconds * 1000.0f);
  g_fTickRemainder += seconds - static_cast<float>(ms) / 1000.0f;
  if (g_fTickRemainder > 0.01f) {
    g_fTickRemainder -= 0.01f;
    ms += 10;
  }
  m_dwLastTickMs = ms;

  const uint32_t t0 = timeGetTime();
  CGameObject::TickAllTimers(static_cast<int32_t>(ms));
  const uint32_t t1 = timeGetTime();
  if (m_pCurrentStage) m_pCurrentStage->Tick(ms);
  const uint32_t t2 = timeGetTime();
  GetPresent()->Tick(ms);
  const uint32_t t3 = timeGetTime();
  if (g_pUiMain) g_pUiMain->Tick(ms);
  const uint32_t t4 = timeGetTime();

  const uint32_t total = t4 - t0;
  bool log = false;
  if (total > SLOW_TICK_MS) {
    log = true;
  } else if (total > g_dwSlowestTick) {
    log = true;
    g_dwSlowestTick = total;
  }
  if (log && g_pEvBase && g_pEvBase->GetRootLog())
    g_pEvBase->GetRootLog()->Info("client tick time = %d Timer[%d] World[%d] Present[%d] UI[%d]\n",
                                  static_cast<int>(total), static_cast<int>(t1 - t0), static_cast<int>(t2 - t1),
                                  static_cast<int>(t3 - t2), static_cast<int>(t4 - t3));

  // A headless run ends by itself after its frames: the same road as a
  // player's quit request.
  const uint32_t limit = GetClientFrameLimit();
  if (limit && ++g_dwFramesRun == limit) GetEventBroadcast()->BroadcastEvent0(&g_evRequestQuitGame);
}

namespace {
// A pre-transformed screen vertex (position with rhw, colour, one texture
// coordinate pair), the layout of vertex format 26.
struct SLoadingVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
  SLoadingVertex(float px, float py, uint32_t colour, float tu, float tv)
      : x(px), y(py), z(0.0f), rhw(1.0f), diffuse(colour), u(tu), v(tv) {}
};
}  // namespace

void CGameClient::RenderLoadingPicture() {
  ev_graph::EvgDevice* device = GetDevice();
  if (!device || !g_pEvBase) return;
  const float cx = static_cast<float>(device->m_iDisplayWidth) / 2.0f;
  const float cy = static_cast<float>(device->m_iDisplayHeight) / 2.0f;
  const uint32_t colour = 0xFF303030u;
  const float lo = 0.004f, hi = 0.996f;
  SLoadingVertex quad[4] = {
      SLoadingVertex(cx - 256.0f, cy - 256.0f, colour, lo, lo),
      SLoadingVertex(cx - 256.0f, cy + 256.0f, colour, lo, hi),
      SLoadingVertex(cx + 256.0f, cy + 256.0f, colour, hi, hi),
      SLoadingVertex(cx + 256.0f, cy - 256.0f, colour, hi, lo),
  };
  ev_graph::EvRenderParam* saved = device->m_pCurrentRenderParam;
  ev_graph::EvRenderParam param;
  param.stageCount = 1;
  param.blend = 0;
  param.stages[0].texture = GetLoadingPicture();
  param.stages[0].colorOp = ev_graph::EVGTOP_SELECTARG1;
  device->BeginRenderParam(param);
  device->SetVertexShader(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1);
  device->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, quad, 4, 2);
  device->EndRenderParam(param);
  if (saved) {
    device->BeginRenderParam(*saved);
  } else {
    device->m_pCurrentRenderParam = nullptr;
  }
}

void CGameClient::Render() { RenderFrame(); }

void CGameClient::KeepLastFrame() {
  // The render target still holds the frame drawn last.
  if (m_bInitialized && !m_bQuitFrameKept && strcmp(EvPlatWindowBackend(), "null") == 0) OnSnapShot(0);
}

void CGameClient::RenderFrame() {
  if (!m_bInitialized) {
    if (GetLoadingPicture()) RenderLoadingPicture();
    return;
  }
  ev_graph::EvgDevice* device = GetDevice();
  if (!device) return;
  device->SetCamera(&m_camera);
  if (m_pCurrentStage) m_pCurrentStage->Render(device);
  GetPresent()->Render(device);
  device->Redraw();
  ui::EvUiGetDesktop().Draw();
  if (g_pUiMain) g_pUiMain->Render(device);
  device->DrawText(0.0f, 0.0f, 0, ".", 0);
}

// ---- input -------------------------------------------------------------------------

namespace {
// The desktop presses what lay under its pointer at the last move: a window
// that opened under a resting pointer (the system menu Escape brought up)
// must take the press, not the world behind it, so the pointer is placed
// at the press first.
void PointerAtPress(int32_t x, int32_t y) { ui::EvUiGetDesktop().OnMouseMove(x, y); }
}  // namespace

void CGameClient::OnLButtonDown(int32_t x, int32_t y) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnLButtonDown();
  PointerAtPress(x, y);
  if (ui::EvUiGetDesktop().OnMouseDown(1)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnLButtonDown(x, y);
  GetPresent()->_OnMouse(1, x, y);
}

void CGameClient::OnLButtonUp(int32_t x, int32_t y) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnLButtonUp();
  if (ui::EvUiGetDesktop().OnMouseUp(1)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnLButtonUp(x, y);
  GetPresent()->_OnMouse(2, x, y);
}

void CGameClient::OnRButtonDown(int32_t x, int32_t y) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnRButtonDown();
  PointerAtPress(x, y);
  if (ui::EvUiGetDesktop().OnMouseDown(2)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnRButtonDown(x, y);
  GetPresent()->_OnMouse(3, x, y);
}

void CGameClient::OnRButtonUp(int32_t x, int32_t y) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnRButtonUp();
  CGameCursor* cursor = GetGameCursor();
  if (cursor->GetCurrentKind() != game_cursor_keep_walk) cursor->SetCursor(game_cursor_normal, nullptr, 0);
  if (ui::EvUiGetDesktop().OnMouseUp(2)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnRButtonUp(x, y);
  GetPresent()->_OnMouse(4, x, y);
}

void CGameClient::OnMButtonDown(int32_t x, int32_t y) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnMButtonDown();
  PointerAtPress(x, y);
  if (ui::EvUiGetDesktop().OnMouseDown(4)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnMButtonDown(x, y);
  GetPresent()->_OnMouse(5, x, y);
}

void CGameClient::OnMButtonUp(int32_t x, int32_t y) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnMButtonUp();
  if (ui::EvUiGetDesktop().OnMouseUp(4)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnMButtonUp(x, y);
  GetPresent()->_OnMouse(6, x, y);
}

void CGameClient::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnMouseMove();
  // Moves never stop at the UI: the world under a widget still follows them.
  ui::EvUiGetDesktop().OnMouseMove(x, y);
  if (m_pCurrentStage) m_pCurrentStage->OnMouseMove(x, y, dx, dy);
  GetPresent()->OnMouseMove(x, y, dx, dy);
}

void CGameClient::OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnLDrag();
  ui::EvUiGetDesktop().OnMouseMove(x, y);
  if (m_pCurrentStage) m_pCurrentStage->OnLDrag(x, y, dx, dy);
  GetPresent()->OnMouseMove(x, y, dx, dy);
}

void CGameClient::OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnMDrag();
  ui::EvUiGetDesktop().OnMouseMove(x, y);
  if (m_pCurrentStage) m_pCurrentStage->OnMDrag(x, y, dx, dy);
  GetPresent()->OnMouseMove(x, y, dx, dy);
}

void CGameClient::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnRDrag();
  ui::EvUiGetDesktop().OnMouseMove(x, y);
  if (m_pCurrentStage) m_pCurrentStage->OnRDrag(x, y, dx, dy);
  GetPresent()->OnMouseRDrag(x, y, dx, dy);
}

void CGameClient::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnMouseWheel();
  if (ui::EvUiGetDesktop().OnMouseWheel(delta, x, y)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnMouseWheel(delta, x, y);
  GetPresent()->OnMouseWheel(delta, x, y);
}

void CGameClient::OnKeyDown(uint8_t key) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnKeyDown();
  if (ui::EvUiGetDesktop().OnKeyDown(key)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnKeyDown(key);
  GetPresent()->OnKeyDown(key);
}

void CGameClient::OnKeyUp(uint8_t key) {
  if (!m_bInitialized) return;
  GetInputMonitor()->OnKeyUp();
  if (ui::EvUiGetDesktop().OnKeyUp(key)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnKeyUp(key);
  GetPresent()->OnKeyUp(key);
}

void CGameClient::OnChar(uint8_t code) {
  if (!m_bInitialized) return;
  if (ui::EvUiGetDesktop().OnChar(code)) return;
  if (m_pCurrentStage) m_pCurrentStage->OnChar(code);
}

void CGameClient::OnSetCursor() { GetGameCursor()->Refresh(); }
