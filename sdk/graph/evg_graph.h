// The graph engine: makes the device (by class name or from a device
// library) and the application framework named in [graph.device], connects
// them to each other and to the main window, starts the device, publishes it
// process-wide and ticks it every frame. The window engine must stand before
// it in [base.engine]: the framework gets the first window of the window list.
//
// Failure rule: every start-up failure returns false from Init after at most
// one error line on the "Graph" log (the library's and the device's own
// failures carry their own lines).
#pragma once

#include <cstdint>

#include "base/core/ev_engine.h"
#include "base/core/ev_log.h"
#include "base/core/ev_smartptr.h"
#include "base/math/ev_dynamic_lib.h"

namespace ev_graph {

class EvgDevice;
class EvFramework;
class EvWindow;

// A device library's creation function.
typedef EvgDevice* (*EvCreateDeviceFn)();

class EvGraph : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EvGraph)

 public:
  EvGraph();
  // Shut-down should have run; a destructor cannot throw its assertion, so
  // a forgotten shut-down is logged and done here.
  ~EvGraph() override;

  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override;

  // For configurations whose device does not create itself in Init.
  bool CreateDevice(EvWindow* window);
  EvgDevice* GetDevice() const { return m_pGraphDevice; }
  EvFramework* GetFramework() const { return m_pDefFramework; }

  bool m_bDynamic;
  EvgDevice* m_pGraphDevice;
  EvFramework* m_pDefFramework;
  ev_base::EvDynamicLib m_library;

 private:
  bool Fail();
};

}  // namespace ev_graph

// The current device: null until the device has started and after shut-down.
ev_graph::EvgDevice* EvGraph_GetDevice();
// The current device where one must exist (asserts "没有初始化图形引擎").
ev_graph::EvgDevice* EvGraph_GetDeviceChecked();

namespace ev_graph {

// A texture id held in one word; Create releases what it held first.
class EvgTextureId {
 public:
  EvgTextureId() : m_id(0) {}
  uint32_t Get() const { return m_id; }
  uint32_t Set(uint32_t id) { return m_id = id; }
  uint32_t Create(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels, int32_t format,
                  bool qualityManaged);

 private:
  uint32_t m_id;
};

}  // namespace ev_graph
