// The sample utilities the Direct3D 8 framework uses: the application timer
// and the device's hardware cursor made from a window cursor.
//
// DXUtil_Timer keeps one process-wide timer in seconds on the performance
// counter: it can be reset, started, stopped (application time then stands
// still), advanced by 0.1 s while stopped, and asked for the absolute time,
// the application time and the time since the previous elapsed-time query.
// D3DUtil_SetDeviceCursor fails with E_FAIL and one "d3d8" log line when the
// cursor's pixels cannot be had. Cursors are the window layer's: their
// pictures come from it unless a test names another source.
#pragma once

#include "evplat/d3d8/d3d8.h"
#include "evplat/win32/user_defs.h"

enum TIMER_COMMAND {
  TIMER_RESET,
  TIMER_START,
  TIMER_STOP,
  TIMER_ADVANCE,
  TIMER_GETABSOLUTETIME,
  TIMER_GETAPPTIME,
  TIMER_GETELAPSEDTIME
};

FLOAT DXUtil_Timer(TIMER_COMMAND command);

// Tests drive the timer's clock: a function giving seconds, or null for the
// performance counter.
typedef double (*EvDxUtilClock)();
void EvDxUtilSetClock(EvDxUtilClock clock);

// ---- the device cursor ------------------------------------------------------

// A cursor's picture: A8R8G8B8 rows, top row first, at most 32x32.
struct EvDxCursorImage {
  UINT width;
  UINT height;
  UINT hotX;
  UINT hotY;
  DWORD pixels[32 * 32];
};
// Where the cursors' pictures come from; null restores the window layer.
typedef bool (*EvDxCursorSource)(HCURSOR cursor, EvDxCursorImage* image);
void EvDxUtilSetCursorSource(EvDxCursorSource source);
// The window layer's source: the picture of a cursor it loaded, cut to 32x32.
bool EvDxUtilWindowCursorSource(HCURSOR cursor, EvDxCursorImage* image);

// Gives the device a 32x32 hardware cursor with the cursor's picture and hot
// spot; with bAddWatermark the top-left 4x4 corner is marked opaque white.
HRESULT D3DUtil_SetDeviceCursor(LPDIRECT3DDEVICE8 pd3dDevice, HCURSOR hCursor, BOOL bAddWatermark);
