// The display adapter and mode listing over the window system's display
// settings: one call of the adapter callback per display, in order.
#include <evplat/win32/user.h>

#include <cstdio>
#include <cstring>

#include "graph/window_win32.h"

namespace {

EvDisplayModeRecord* FindSize(EvDisplayAdapter* adapter, int32_t width, int32_t height) {
  for (EvDisplayModeRecord& m : adapter->modes)
    if (m.width == width && m.height == height) return &m;
  return nullptr;
}

}  // namespace

BOOL EvEnumAdapterCallback(const GUID* identifier, const char* description, const char* driverName,
                           void* adapterList) {
  std::vector<EvDisplayAdapter>* list = static_cast<std::vector<EvDisplayAdapter>*>(adapterList);
  if (!list) return TRUE;
  // Opening the adapter: its mode in force must be readable.
  DEVMODEA current = {};
  current.dmSize = sizeof current;
  if (!EnumDisplaySettingsA(driverName, ENUM_CURRENT_SETTINGS, &current)) return TRUE;
  EvDisplayAdapter adapter;
  memset(adapter.identifier, 0, sizeof adapter.identifier);
  if (identifier) memcpy(adapter.identifier, identifier, sizeof adapter.identifier);
  snprintf(adapter.description, sizeof adapter.description, "%s", description ? description : "");
  snprintf(adapter.driverName, sizeof adapter.driverName, "%s", driverName ? driverName : "");
  list->push_back(adapter);
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsA(driverName, i, &mode); ++i) EvEnumModeCallback(&mode, &list->back());
  return TRUE;
}

BOOL EvEnumModeCallback(const DEVMODEA* mode, void* adapter) {
  EvDisplayAdapter* a = static_cast<EvDisplayAdapter*>(adapter);
  if (!a || !mode) return TRUE;
  int32_t width = static_cast<int32_t>(mode->dmPelsWidth);
  int32_t height = static_cast<int32_t>(mode->dmPelsHeight);
  if (!FindSize(a, width, height)) a->modes.push_back(EvDisplayModeRecord{width, height, {}});
  return TRUE;
}

BOOL EvEnumModeDepthCallback(const DEVMODEA* mode, void* adapter) {
  EvDisplayAdapter* a = static_cast<EvDisplayAdapter*>(adapter);
  if (!a || !mode) return TRUE;
  EvDisplayModeRecord* m =
      FindSize(a, static_cast<int32_t>(mode->dmPelsWidth), static_cast<int32_t>(mode->dmPelsHeight));
  if (!m) return TRUE;
  int32_t bits = static_cast<int32_t>(mode->dmBitsPerPel);
  EvDisplayDepth* depth = nullptr;
  for (EvDisplayDepth& d : m->depths)
    if (d.bits == bits) depth = &d;
  if (!depth) {
    m->depths.push_back(EvDisplayDepth{bits, {}});
    depth = &m->depths.back();
  }
  depth->refreshRates.push_back(static_cast<int32_t>(mode->dmDisplayFrequency));
  return TRUE;
}

void EvEnumDisplayAdapters(std::vector<EvDisplayAdapter>& adapters, bool withDepths) {
  adapters.clear();
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof device;
  for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &device, 0); ++i) {
    // The primary display has no identifier; the others are numbered.
    GUID id = {};
    id.Data1 = i;
    bool primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
    EvEnumAdapterCallback(primary ? nullptr : &id, device.DeviceString, device.DeviceName, &adapters);
  }
  if (!withDepths) return;
  for (EvDisplayAdapter& a : adapters) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsA(a.driverName, i, &mode); ++i) EvEnumModeDepthCallback(&mode, &a);
  }
}
