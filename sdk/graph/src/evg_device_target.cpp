// The device base's display-mode switch between its three slots and the
// render-target stack through which render-to-texture passes nest.
#include <evplat/win32/user.h>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "graph/evg_device.h"
#include "graph/evg_texture.h"
#include "graph/window.h"

namespace ev_graph {
namespace {

ev_base::EvLog* TargetGraphLog() {
  ev_base::EvLog* root = EvGetBase() ? EvGetBase()->GetRootLog() : nullptr;
  return root ? root->GetChild("Graph").Get() : nullptr;
}

HWND HandleOf(EvWindow* window) { return window ? window->GetHandle() : nullptr; }

}  // namespace

bool EvgDevice::SwitchDisplayMode(int32_t slot, int32_t width, int32_t height, int32_t bits, int32_t refresh) {
  if (slot < 0 || slot >= SLOT_COUNT) return false;
  EvgDisplaySlot& to = m_aDisplaySlots[slot];
  if (!to.valid) return false;
  to.width = width;
  to.height = height;
  to.bits = bits;
  to.refresh = refresh;
  if (slot == m_iCurrentSlot && width == m_iDisplayWidth && height == m_iDisplayHeight && bits == m_iDisplayBits &&
      refresh == m_iDisplayRefresh)
    return true;
  int32_t current = m_iCurrentSlot >= 0 && m_iCurrentSlot < SLOT_COUNT ? m_iCurrentSlot : 0;
  EvgDisplaySlot& from = m_aDisplaySlots[current];
  if (HWND h = HandleOf(from.window)) {
    POINT corner = {0, 0};
    ClientToScreen(h, &corner);
    from.left = corner.x;
    from.top = corner.y;
  }
  HWND hwnd = HandleOf(to.window);
  if (to.fullscreen) {
    ChangeDisplayMode(to);
    if (hwnd) SetWindowPos(hwnd, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
  } else if (from.fullscreen) {
    ResumeDefaultDisplayMode();
  }
  if (hwnd && static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_STYLE)) != to.style)
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(to.style));
  int32_t x = to.fullscreen ? 0 : to.left, y = to.fullscreen ? 0 : to.top;
  if (slot == 2 || current == 2) {
    bool ok;
    if (slot == current) {
      ok = ResetDevice(true, width, height, bits);
    } else {
      if (slot == 2) SetFullscreenMode(to.width, to.height, to.bits);
      ok = ToggleFullscreen();
    }
    m_iCurrentSlot = slot;
    return ok;
  }
  if (to.resizeWindow && hwnd) {
    RECT r = {x, y, x + width, y + height};
    AdjustWindowRect(&r, to.style, FALSE);
    if (HWND parent = GetParent(hwnd)) {
      POINT a = {r.left, r.top}, b = {r.right, r.bottom};
      ScreenToClient(parent, &a);
      ScreenToClient(parent, &b);
      r = RECT{a.x, a.y, b.x, b.y};
    }
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  OnWindowResized();
  m_iCurrentSlot = slot;
  return false;
}

bool EvgDevice::PushRenderTarget(uint32_t colourId, uint32_t depthId) {
  EvgTextureImp* textures = m_pTextures;
  int32_t index = textures ? textures->IndexOf(colourId) : 0;
  if (index == 0) return false;
  ev_base::EvLog* log = TargetGraphLog();
  EvgTextureRecord* colour = textures->GetRecord(colourId);
  if (index >= textures->GetRecordListSize() || !colour) {
    if (log) log->Warn("错误: 贴图ID错误，不能找到相应的贴图.\n");
    return false;
  }
  // The stack has ten entries: an eleventh push is refused rather than
  // written past them.
  if (m_iRenderTargetStackSize >= RENDER_TARGET_STACK) {
    if (log) log->Error("PushRenderTarget: the render-target stack is full.\n");
    return false;
  }
  m_aRenderTargetColor[m_iRenderTargetStackSize] = colourId;
  m_aRenderTargetDepth[m_iRenderTargetStackSize] = depthId;
  ++m_iRenderTargetStackSize;
  textures->Touch(colour);
  void* depth;
  if (depthId == 0xFFFFFFFFu) depth = reinterpret_cast<void*>(-1);
  else if (depthId == 0) depth = nullptr;
  else depth = textures->GetRecord(depthId);
  if (!SetRenderTarget(colour, depth) && log)
    log->Warn("错误: SetRenderTarget错误.可能是RenderTarget没有创建或者无效或者没有正确的创建.\n");
  return true;
}

bool EvgDevice::PopRenderTarget() {
  // A pop without a push leaves the stack empty rather than below it.
  if (m_iRenderTargetStackSize > 0) --m_iRenderTargetStackSize;
  if (m_iRenderTargetStackSize <= 0) {
    m_iRenderTargetStackSize = 0;
    return ResetRenderTarget();
  }
  int32_t top = m_iRenderTargetStackSize - 1;
  bool ok = PushRenderTarget(m_aRenderTargetColor[top], m_aRenderTargetDepth[top]);
  --m_iRenderTargetStackSize;
  return ok;
}

}  // namespace ev_graph
