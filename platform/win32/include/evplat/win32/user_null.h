// Scripted input and the call log of the null window back end. Tests drive a
// window as a user would: each script call queues the messages the glfw back
// end would queue for the same act, and they arrive through PeekMessageW like
// real input. The screen is a virtual 1024x768 display at 32 bits and 60 Hz.
//
// Failure rule: a script call aimed at a handle that names no live window, or
// made while another back end is in use, does nothing and returns false.
#pragma once

#include <string>
#include <vector>

#include "evplat/win32/user_defs.h"

enum { EVPLAT_NULL_SCREEN_WIDTH = 1024, EVPLAT_NULL_SCREEN_HEIGHT = 768 };

// Key press and release of a virtual key; with a character, the WM_CHAR that
// a keyboard layout gives for it comes between them (as a UTF-16 unit).
bool EvPlatNullKey(HWND hwnd, int vk, bool down);
bool EvPlatNullKeyPress(HWND hwnd, int vk, char16_t character = 0);
// Text typed through an input method: one WM_CHAR per UTF-16 unit.
bool EvPlatNullType(HWND hwnd, const char16_t* text);
// The pointer moves to a client position (WM_MOUSEMOVE).
bool EvPlatNullMouseMove(HWND hwnd, int x, int y);
// Button 0 left, 1 right, 2 middle, pressed or released at a client position.
bool EvPlatNullMouseButton(HWND hwnd, int button, bool down, int x, int y);
// Press and release; two clicks in a row within the double-click time are a
// double click for a class with CS_DBLCLKS.
bool EvPlatNullClick(HWND hwnd, int button, int x, int y);
// Wheel notches (positive away from the user) at a client position.
bool EvPlatNullWheel(HWND hwnd, int notches, int x, int y);
// The close button of the frame.
bool EvPlatNullClose(HWND hwnd);
// A resize drag of the frame through the client sizes given, in order.
bool EvPlatNullResizeDrag(HWND hwnd, const std::vector<SIZE>& steps);
// Another application takes the input focus (false) or gives it back (true).
bool EvPlatNullActivate(HWND hwnd, bool active);
// The window is minimised (true) or restored (false) from outside.
bool EvPlatNullMinimize(HWND hwnd, bool minimized);
// The moment input is stamped with moves on by this many milliseconds (the
// double-click test reads it).
void EvPlatNullAdvanceTime(DWORD milliseconds);

// What the clipboard holds at the X11 boundary (UTF-8), as another program
// would see or set it.
std::string EvPlatNullClipboardUtf8();
void EvPlatNullSetClipboardUtf8(const std::string& text);

// The call log: one line per back-end call ("create 640x480", "title ...",
// "show 1", "move 10,20 640x480", "destroy", "cursor arrow", "display
// 800x600x32@60", ...), oldest first.
std::vector<std::string> EvPlatNullCallLog();
void EvPlatNullClearCallLog();

// A frame was presented on the window. A display waits for its next refresh
// here (a swap interval of one); the null display does so only when
// EVPLAT_NULL_VSYNC is 1, so that a headless program waiting on input or the
// network draws at the display's rate instead of back to back, and tests
// that draw frames in a row are not slowed. Returns at once otherwise.
void EvPlatNullPresented(HWND hwnd);
// How many frames were presented on any window so far.
unsigned long EvPlatNullPresentCount();

// Windows, classes, capture, focus and key state back to a fresh process
// (for tests that share one process).
void EvPlatNullReset();
