// The window system of the Windows user interface on our own window objects:
// window classes and procedures, one message queue per thread, geometry,
// styles and placement, focus, capture, key state, cursors and icons from our
// own files, display settings and the CF_TEXT clipboard. Two back ends, chosen
// once per process by EVPLAT_WINDOW: "glfw" (a real window on X11) and "null"
// (a virtual 1024x768 screen fed by scripted input, see user_null.h); without
// the variable, glfw is taken when DISPLAY is set and null otherwise.
//
// Failure rule: a call that cannot do its work returns FALSE, 0 or null and
// sets the last error (ERROR_INVALID_WINDOW_HANDLE for a handle that names no
// live window); nothing here throws or aborts on a bad handle.
#pragma once

#include "evplat/win32/kernel.h"
#include "evplat/win32/user_defs.h"

#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#define ERROR_CLASS_DOES_NOT_EXIST 1411u
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#define ERROR_CLIPBOARD_NOT_OPEN 1418u

// ---- classes and windows -----------------------------------------------------
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// x, y and the size are those of the outer window; CW_USEDEFAULT is accepted.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// The text in the ANSI code page (936); bytes it cannot read fail the call.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
// The pointer-sized forms; GWL_WNDPROC only goes through these here.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HINSTANCE GetModuleHandleA(LPCSTR name);

// ---- messages ------------------------------------------------------------------
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; 0 for WM_QUIT, -1 for a bad window.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Adds WM_CHAR for Enter, Backspace, Tab, Escape and Ctrl+letter key-downs;
// printable characters arrive from the back end as WM_CHAR of their own.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
DWORD GetMessageTime();

// ---- geometry and placement ----------------------------------------------------
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
int GetSystemMetrics(int index);
UINT GetDoubleClickTime();

// ---- focus, capture and keys ---------------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
// The pop-up of the window that was active last, or the window itself. Owned
// pop-ups are not told apart from children here: every window belongs to its
// top-level one, which is the only kind ever active, so this is the window
// itself (null for a handle that names no live window).
HWND GetLastActivePopup(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// High bit (0x8000) while the key is down, bit 0 toggled by each press; as of
// the messages this thread has taken.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* keys);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// Keeps the pointer inside a screen rectangle (right and bottom outside it);
// null frees it. A pointer that leaves the rectangle is put back on its edge
// as it moves. GetClipCursor gives the rectangle, or the whole screen when free.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);

// ---- cursors and icons -------------------------------------------------------
// Cursors and icons come from our own picture files in platform/res (see
// platform/res/README); a stock id (IDC_ARROW, ...) reads the stock file.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorFromFileA(LPCSTR path);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// The program's icon: index 0 gives the application icon, any other null.
HICON ExtractIconA(HINSTANCE instance, LPCSTR exePath, UINT index);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
// Size and hot spot of a cursor or icon loaded above; false for null.
BOOL EvPlatGetIconInfo(HICON icon, int* width, int* height, int* hotX, int* hotY);
// The 0xAARRGGBB pixels, rows top first, or null.
const uint32_t* EvPlatGetIconPixels(HICON icon);
// The name of the file a cursor or icon was loaded from, without its folders
// ("158.cursor"); empty for null or a picture of no file.
const char* EvPlatGetIconSource(HICON icon);
HGDIOBJ GetStockObject(int index);

// ---- display settings ------------------------------------------------------------
// Adapters: "\\.\DISPLAY1" and on; null names the primary display.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD flags);
// Modes by index, or ENUM_CURRENT_SETTINGS / ENUM_REGISTRY_SETTINGS.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, LPDEVMODEA devMode);
// A null mode restores the desktop's own mode. The glfw back end cannot change
// an X11 desktop: only the mode in force is accepted there.
LONG ChangeDisplaySettingsA(LPDEVMODEA devMode, DWORD flags);

// ---- input method ----------------------------------------------------------------
// No input method runs here: a window only keeps which context it is
// associated with (its own default one until that changes), and every call
// writes a line to the back end's call log ("imm get", "imm associate none",
// "imm associate context", "imm release").
typedef struct EvPlatImc* HIMC;
// The context associated with the window; null when none is or for a handle
// that names no live window.
HIMC ImmGetContext(HWND hwnd);
// Associates the context (null detaches) and answers the one before.
HIMC ImmAssociateContext(HWND hwnd, HIMC context);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);

// ---- clipboard -------------------------------------------------------------------
// CF_TEXT holds GBK bytes in the program and UTF-8 at the X11 boundary.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
HANDLE GetClipboardData(UINT format);
// Takes ownership of the memory block on success.
HANDLE SetClipboardData(UINT format, HANDLE data);
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);

// ---- the OpenGL seam of the window -----------------------------------------------
// The glfw back end gives each window an OpenGL compatibility-profile context
// (2.1 or later). On the null back end these fail (false/null): the device then
// draws through EGL without a window.
bool EvPlatGlMakeCurrent(HWND hwnd);
void EvPlatGlSwapBuffers(HWND hwnd);
void* EvPlatGlGetProcAddress(const char* name);
bool EvPlatGlGetDrawableSize(HWND hwnd, int* width, int* height);

// ---- back end ------------------------------------------------------------------
// "glfw" or "null": the back end this process uses (chosen on first use).
const char* EvPlatWindowBackend();
