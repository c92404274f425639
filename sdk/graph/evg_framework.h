// The application framework: the base class of a program's application. The
// graph engine makes it by the class name in [graph.device] Framework, gives
// it the device and the main window and lets it subscribe to the engine
// events; from then on the application lives in the virtual handlers below.
// Its own work: the main window's idle pass (WindowTick) runs the engine base
// tick, the device renders at the end of every tick, and the in-game console
// switch (Control + the key 0xC0) stands in front of the keyboard handlers.
//
// Failure rule: none of its own; OnInit returning false fails the graph
// engine's start-up.
#pragma once

#include <cstdint>

#include "base/core/ev_log.h"
#include "base/core/ev_object.h"
#include "base/core/ev_smartptr.h"

namespace ev_graph {

class EvWindow;
class EvgDevice;

class EvFramework : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvFramework)

 public:
  // The console key of a US keyboard (VK_OEM_3).
  enum { CONSOLE_KEY = 0xC0 };

  EvFramework();
  ~EvFramework() override;

  virtual bool OnEventsSubscribed() { return true; }
  virtual void OnExit() {}
  virtual bool OnInit() { return true; }
  virtual void OnShutdown() {}
  virtual void OnKeyDown(uint8_t vk) { (void)vk; }
  virtual void OnKeyUp(uint8_t vk) { (void)vk; }
  virtual void OnChar(uint8_t c) { (void)c; }
  virtual void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  virtual void OnMouseWheel(int32_t delta, int32_t x, int32_t y) { (void)delta, (void)x, (void)y; }
  virtual void OnLButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnLButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  virtual void OnMButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  virtual void OnRButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnRButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  virtual void OnMouseHover() {}
  virtual void OnWindowCreate() {}
  virtual void OnWindowDestroy() {}
  virtual void OnShowWindow(bool shown) { (void)shown; }
  virtual void OnActivate(bool active) { (void)active; }
  virtual void OnSetFocus(EvWindow* other) { (void)other; }
  virtual void OnKillFocus(EvWindow* other) { (void)other; }
  virtual void OnWindowSize(int32_t width, int32_t height) { (void)width, (void)height; }
  virtual void OnCopyData(const void* data, int32_t bytes) { (void)data, (void)bytes; }
  virtual void OnReleaseCapture() {}
  virtual void OnSetCursor() {}
  virtual void OnTimer() {}
  virtual void OnDeviceInit() {}
  virtual void OnDeviceShutdown() {}
  virtual void OnDeviceCreate() {}
  virtual void OnDeviceReset() {}
  virtual void OnDeviceLost() {}
  virtual void OnDeviceDestroy() {}
  virtual void OnRenderBegin() {}
  virtual void OnRenderEnd() {}
  virtual void OnRenderScene() {}
  virtual void OnRenderClearZ() {}
  virtual void OnFrameRender(float elapsed) { (void)elapsed; }
  virtual void OnFrameMove(float elapsed) { (void)elapsed; }

  // Once, after the window and device are set: subscribes every handler and
  // sets up the console. Returns true.
  bool SubscribeEvents();

  void SetWindow(EvWindow* window) { m_pWindow = window; }
  void SetDevice(EvgDevice* device) { m_pDevice = device; }
  EvWindow* GetWindow() const { return m_pWindow; }
  EvgDevice* GetDevice() const { return m_pDevice; }
  bool IsConsoleOpen() const { return m_bConsoleOpen; }
  // The in-game console: text added to its output lines (split at line
  // breaks), and every line in use emptied.
  void PrintConsole(const char* text);
  void ClearConsole();

  EvWindow* m_pWindow;
  EvgDevice* m_pDevice;
  bool m_bConsoleEnabled;
  bool m_bConsoleOpen;
  ev_base::SmartPtr<ev_base::EvLog> m_pConsoleLog;

 private:
  // Event handlers: the event's arguments, passed on to the virtuals.
  void HDeviceInit();
  void HDeviceShutdown();
  void HDeviceCreate(EvgDevice*);
  void HDeviceReset(EvgDevice*);
  void HDeviceLost(EvgDevice*);
  void HDeviceDestroy(EvgDevice*);
  void HRenderBegin();
  void HRenderEnd();
  void HRenderScene();
  void HRenderClearZ();
  void HFrameMove(float elapsed);
  void HFrameRender(float elapsed);
  void HWindowCreate(EvWindow*);
  void HWindowDestroy(EvWindow*);
  void HShowWindow(EvWindow*, bool shown);
  void HActivate(EvWindow*, bool active);
  void HSetFocus(EvWindow*, EvWindow* other);
  void HKillFocus(EvWindow*, EvWindow* other);
  void HWindowSize(EvWindow*, int32_t width, int32_t height);
  void HCopyData(EvWindow*, const void* data, int32_t bytes);
  void HChar(EvWindow*, uint8_t c);
  void HKeyDown(EvWindow*, uint8_t vk);
  void HKeyUp(EvWindow*, uint8_t vk);
  void HLButtonDown(EvWindow*, int32_t x, int32_t y);
  void HLButtonUp(EvWindow*, int32_t x, int32_t y);
  void HMButtonDown(EvWindow*, int32_t x, int32_t y);
  void HMButtonUp(EvWindow*, int32_t x, int32_t y);
  void HRButtonDown(EvWindow*, int32_t x, int32_t y);
  void HRButtonUp(EvWindow*, int32_t x, int32_t y);
  void HMouseWheel(EvWindow*, int32_t delta, int32_t x, int32_t y);
  void HMouseMove(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy);
  void HLDrag(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy);
  void HMDrag(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy);
  void HRDrag(EvWindow*, int32_t x, int32_t y, int32_t dx, int32_t dy);
  void HMouseEnter(EvWindow*);
  void HMouseLeave(EvWindow*);
  void HMouseHover(EvWindow*);
  void HReleaseCapture(EvWindow*);
  void HSetCursor(EvWindow*);
  void HWindowTick(EvWindow*);
  void HTimer(EvWindow*);
  void HEnterIdle(EvWindow*);
  void HEngineTickBegin();
  void HEngineTickEnd();

  // The in-game console's set-up, drawing and typing (evg_console).
  void SetupConsole();
  void ConsoleRender();
  void ConsoleChar(uint8_t c);
};

}  // namespace ev_graph
