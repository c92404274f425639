// Controls of the "record" back end (EVPLAT_D3D8=record), for unit tests of
// code that drives Direct3D 8: what the adapters offer, which caps and formats
// the devices report, which calls fail, when a device is lost, and the log of
// every call made on the Direct3D object, the devices and their resources.
//
// Call-log lines have the form "Method(arg, arg)" with decimal numbers, floats
// as %g, objects as "<kind>#<n>" (numbered per process from 1) and null as
// "null"; a failed call ends in " = 0x<hex result>". The settings are
// process-wide and read when Direct3DCreate8 and CreateDevice run.
#pragma once

#include "evplat/d3d8/d3d8.h"

// Back to the defaults: one adapter "Record adapter" with a 1024x768 X8R8G8B8
// desktop at 60 Hz; modes 640x480, 800x600 and 1024x768 in X8R8G8B8 and
// R5G6B5 at 60 and 85 Hz; full caps for HAL and REF; every format supported;
// no failure armed; the call log emptied.
void EvD3D8RecordReset();

void EvD3D8RecordSetAdapterCount(UINT count);  // 1 to 4
void EvD3D8RecordSetAdapterDescription(UINT adapter, const char* description);
void EvD3D8RecordSetDesktopMode(UINT adapter, const D3DDISPLAYMODE* mode);
void EvD3D8RecordSetModes(UINT adapter, const D3DDISPLAYMODE* modes, UINT count);
void EvD3D8RecordSetCaps(D3DDEVTYPE type, const D3DCAPS8* caps);
void EvD3D8RecordGetCaps(D3DDEVTYPE type, D3DCAPS8* caps);
// Whether CheckDeviceType, CheckDeviceFormat and CheckDepthStencilMatch accept
// the format for the given device type.
void EvD3D8RecordSetFormatSupported(D3DDEVTYPE type, D3DFORMAT format, BOOL supported);
// Whether CreateDevice works for the device type (both do by default).
void EvD3D8RecordSetDeviceAvailable(D3DDEVTYPE type, BOOL available);

// The next `count` calls of the named method ("CreateDevice", "Reset",
// "CreateTexture", "LockRect", "Present", ...) fail with `result`, on any
// object, without doing anything.
void EvD3D8RecordFailNext(const char* method, HRESULT result, UINT count);

// Device loss: after Lose, TestCooperativeLevel and Present give
// D3DERR_DEVICELOST; after AllowReset they give D3DERR_DEVICENOTRESET until a
// Reset succeeds.
void EvD3D8RecordLoseDevice(IDirect3DDevice8* device);
void EvD3D8RecordAllowReset(IDirect3DDevice8* device);

UINT EvD3D8RecordCallCount();
const char* EvD3D8RecordCall(UINT index);  // null past the end
void EvD3D8RecordClearCalls();
// The calls logged so far, one per line, each followed by '\n'.
const char* EvD3D8RecordCallText();

// Objects made by the layer and not yet freed (devices, resources, the
// Direct3D objects), for leak checks in either back end.
UINT EvD3D8LiveObjects();
