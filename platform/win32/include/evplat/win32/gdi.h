// The Windows GDI in our own shape: device contexts and bitmaps, with the
// DIB calls that move rows between a caller's memory and a bitmap, DIB
// sections whose rows the caller reads in place, and fonts that draw text
// into the bitmap selected in a context. Bitmaps are 32-bit pixels in memory;
// nothing is drawn to a screen here. Text is rasterised with FreeType; face
// names are mapped to installed fonts by the resource file "fonts.ini" and
// found with fontconfig. A face that is not mapped is replaced by the file's
// default face, and the context then reports that face's name, as GDI does
// when it substitutes a font.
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

// A bitmap whose rows live in memory the caller reads and writes at *bits
// (32 bits, BI_RGB, bytes blue, green, red, 0; positive height: bottom row
// first). The section
// handle and offset must be null and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// Makes a bitmap or a font the context's current one and returns the one it
// replaces (a stock token the first time), or null for a handle of neither
// kind. Passing a returned stock token back restores the context's default.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// ---- fonts and text ----------------------------------------------------------------
typedef HGDIOBJ HFONT;
typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))

#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

#define TRANSPARENT 1
#define OPAQUE 2
#define MM_TEXT 1
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define TA_LEFT 0u
#define TA_RIGHT 2u
#define TA_CENTER 6u
#define TA_TOP 0u
#define TA_BOTTOM 8u
#define TA_BASELINE 24u

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu

typedef struct tagLOGFONTA {
  LONG lfHeight;  // negative: character height in pixels; positive: cell height
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA;

// Null (last error ERROR_INVALID_PARAMETER) when no installed font at all can
// stand for the face.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);

// The face of the context's font, at most count - 1 bytes and a zero; the
// bytes copied without the zero, 0 on failure.
int GetTextFaceA(HDC dc, int count, LPSTR faceName);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
int SetMapMode(HDC dc, int mode);
int GetDeviceCaps(HDC dc, int index);

// Text in the ANSI code page (936) or UTF-16; bytes or units beyond count are
// never read. Characters the font lacks draw its missing-glyph box; bytes that
// are no GBK character draw as '?'.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);

#define WHITE_BRUSH 0
// Fills with a stock brush (BLACK_BRUSH, WHITE_BRUSH); other brushes fail.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL GdiFlush();
int MulDiv(int number, int numerator, int denominator);
