// Display adapters and modes, the mode change and restore, and the screen
// metrics, over the displays the back end reports.
#include <cstdio>
#include <cstring>

#include "user_internal.h"

namespace evplat {
namespace {

DisplayDevice* FindDisplay(LPCSTR device) {
  std::vector<DisplayDevice>& displays = Backend()->Displays();
  for (DisplayDevice& d : displays) {
    if (!device ? d.primary : d.name == device) return &d;
  }
  // Without a primary, the first one stands for it.
  if (!device && !displays.empty()) return &displays[0];
  return nullptr;
}

void FillMode(const DisplayDevice& d, const DisplayMode& m, LPDEVMODEA dm) {
  memset(dm, 0, sizeof *dm);
  snprintf(reinterpret_cast<char*>(dm->dmDeviceName), sizeof dm->dmDeviceName, "%s", d.name.c_str());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  dm->dmBitsPerPel = static_cast<DWORD>(m.bits);
  dm->dmPelsWidth = static_cast<DWORD>(m.width);
  dm->dmPelsHeight = static_cast<DWORD>(m.height);
  dm->dmDisplayFrequency = static_cast<DWORD>(m.refresh);
}

}  // namespace
}  // namespace evplat

using namespace evplat;

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD) {
  if (!info || device) {
    // Monitors of an adapter are not listed separately: each display is one.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<DisplayDevice>& displays = Backend()->Displays();
  if (index >= displays.size()) return FALSE;
  const DisplayDevice& d = displays[index];
  DWORD cb = info->cb;
  memset(info, 0, sizeof *info);
  info->cb = cb;
  snprintf(info->DeviceName, sizeof info->DeviceName, "%s", d.name.c_str());
  snprintf(info->DeviceString, sizeof info->DeviceString, "%s", d.description.c_str());
  info->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (d.primary ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
  return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, LPDEVMODEA devMode) {
  if (!devMode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DisplayDevice* d = FindDisplay(device);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mode == ENUM_CURRENT_SETTINGS) {
    FillMode(*d, d->current, devMode);
  } else if (mode == ENUM_REGISTRY_SETTINGS) {
    FillMode(*d, d->desktop, devMode);
  } else {
    if (mode >= d->modes.size()) return FALSE;
    FillMode(*d, d->modes[mode], devMode);
  }
  return TRUE;
}

LONG ChangeDisplaySettingsA(LPDEVMODEA devMode, DWORD flags) {
  DisplayDevice* d = FindDisplay(nullptr);
  if (!d) return DISP_CHANGE_FAILED;
  if (!devMode) return Backend()->ChangeMode(nullptr) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
  DisplayMode want = d->current;
  if (devMode->dmFields & DM_PELSWIDTH) want.width = static_cast<int>(devMode->dmPelsWidth);
  if (devMode->dmFields & DM_PELSHEIGHT) want.height = static_cast<int>(devMode->dmPelsHeight);
  if (devMode->dmFields & DM_BITSPERPEL) want.bits = static_cast<int>(devMode->dmBitsPerPel);
  bool anyRefresh = !(devMode->dmFields & DM_DISPLAYFREQUENCY) || devMode->dmDisplayFrequency == 0;
  if (!anyRefresh) want.refresh = static_cast<int>(devMode->dmDisplayFrequency);
  const DisplayMode* match = nullptr;
  for (const DisplayMode& m : d->modes) {
    if (m.width != want.width || m.height != want.height || m.bits != want.bits) continue;
    if (!anyRefresh && m.refresh != want.refresh) continue;
    // Without a frequency, the one in force is kept when the mode has it.
    if (!match || (anyRefresh && m.refresh == d->current.refresh)) match = &m;
  }
  if (!match) return DISP_CHANGE_BADMODE;
  if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
  DisplayMode chosen = *match;
  return Backend()->ChangeMode(&chosen) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      DisplayDevice* d = FindDisplay(nullptr);
      if (!d) return 0;
      return index == SM_CXSCREEN ? d->current.width : d->current.height;
    }
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
  }
  return 0;
}
