// The Windows GDI in our own shape: device contexts and bitmaps, with the
// DIB calls that move rows between a caller's memory and a bitmap. Bitmaps are
// 32-bit pixels in memory; nothing is drawn to a screen here.
//
// Failure rule: a call with a handle that names no live object of its kind, a
// size out of range or a row format it does not take returns null, 0 or FALSE
// and sets the last error (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER); it
// never crashes. Handles may be used from any thread; one object is not to be
// used by two threads at once.
#pragma once

#include "evplat/win32/kernel.h"
#include "evplat/win32/user_defs.h"

// ---- handles ---------------------------------------------------------------------
typedef struct EvPlatDc* HDC;
typedef HGDIOBJ HBITMAP;

// Largest side of a bitmap.
#define EVPLAT_GDI_MAX_SIDE 16384

// ---- device contexts -------------------------------------------------------------
// A memory context; the reference context is not looked at.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);

// ---- objects ---------------------------------------------------------------------
// Frees a bitmap; FALSE for a handle that names none.
BOOL DeleteObject(HGDIOBJ object);

// ---- bitmaps and device-independent rows ------------------------------------------
#define BI_RGB 0u
#define DIB_RGB_COLORS 0u

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;

// A bitmap of that size, every pixel black; the context must be live.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Sets `lines` rows of the bitmap from DIB rows (24 or 32 bits, BI_RGB, each
// row padded to a multiple of 4 bytes); `start` counts from the bottom row of
// the DIB. Returns the rows set, 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// Reads rows back in the same form. With null bits only the header's size
// fields are filled.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// ---- fonts and text ----------------------------------------------------------------
// (fonts, text drawing and extents come with the text layer)
