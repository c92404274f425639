// A window and device library for the graph tests. Its functions reach the
// classes of the test program, which exports its symbols for them.
#include <cstdint>

#include "base/core/ev_object.h"

namespace ev_base {
class EvEventBroadcast;
}
namespace ev_graph {
class EvWindow;
class EvgDevice;
}

extern "C" ev_graph::EvWindow* CreateWndInst(const char* title, int32_t x, int32_t y, int32_t width,
                                             int32_t height, ev_base::EvEventBroadcast* broadcast);

extern "C" __attribute__((visibility("default"))) ev_graph::EvWindow* EvTestCreateWnd(
    const char* title, int32_t x, int32_t y, int32_t width, int32_t height, ev_base::EvEventBroadcast* broadcast) {
  return CreateWndInst(title, x, y, width, height, broadcast);
}

extern "C" __attribute__((visibility("default"))) ev_graph::EvgDevice* EvTestCreateDevice() {
  return reinterpret_cast<ev_graph::EvgDevice*>(EvClassType::CreateInstanceByName("TestDevice"));
}

extern "C" __attribute__((visibility("default"))) ev_graph::EvgDevice* EvTestCreateNoDevice() { return nullptr; }
