// The key script: unattended input for a run on the null window back end.
// EVPLAT_KEY_SCRIPT names a text file (UTF-8) of plain lines, one command a
// line, that the back end plays into the first visible top-level window as
// scripted input (user_null.h) while the program pumps its messages; a wait
// holds the lines after it until it is met. The back end knows windows, not
// what the program shows in them: stages and widgets are answered by one
// resolver the program registers (EvPlatKeyScriptSetResolver).
//
//   # anything          a comment; blank lines are skipped too
//   type TEXT           TEXT (the rest of the line) typed, one WM_CHAR per UTF-16 unit
//   key NAME            a key pressed and released: RETURN, TAB, ESCAPE, BACK, SPACE,
//                       LEFT, UP, RIGHT, DOWN, F1 ... F12, one letter or digit, or 0xNN
//   hold MOD            MOD pressed and kept down: ALT, SHIFT or CONTROL (CTRL); the
//                       keys, clicks and the program's key state (GetKeyState,
//                       GetAsyncKeyState) see it held until it is released; a `key`
//                       types no character under ALT or CONTROL, a capital under SHIFT
//   release MOD         MOD let go; a release of a key the lines before did not hold,
//                       or a hold of one already held, is a malformed line
//   click X,Y           the pointer moves to client position X,Y, the left button clicks
//   click NAME          the same at the centre of what the resolver places under NAME
//   rclick X,Y          the same with the right button (talking to an NPC, a loot)
//   rclick here         the right button clicks where the pointer stands now
//   click here          the left button clicks where the pointer stands now, the
//                       pointer kept still (no move comes first): a hand resting on
//                       the mouse while a window opens under the pointer
//   press X,Y           the pointer moves to X,Y and the left button goes down and
//                       stays down; a press while one is down is a malformed line
//   move X,Y            the pointer moves to X,Y (with the button held, a drag)
//   lift                the left button goes up where the pointer is; a lift with
//                       no press before it is a malformed line
//   seek CURSOR X1,Y1 X2,Y2 [MS]
//                       the pointer looks over the rectangle, where it rests first
//                       when that is inside it, then from its centre out in
//                       steps of EVPLAT_KEY_SCRIPT_SEEK_STEP pixels, resting on each
//                       point for two presented frames and at least
//                       EVPLAT_KEY_SCRIPT_SEEK_REST_MS, until the window's cursor is
//                       the one loaded from the file CURSOR ("158.cursor"); the pointer
//                       stays there (what lies under the loot cursor, say). The
//                       points are gone over again while the time lasts.
//   wait stage NAME [MS]   until the resolver says stage NAME is current
//   wait widget NAME [MS]  until the resolver says NAME is shown
//   sleep MS            the lines after it wait MS milliseconds
//   quit                the window's close button
//
// Keys and the button still held when the script ends, or when it stops,
// are let go then: a run never goes on with a modifier stuck down.
//
// A wait or a seek gives up after MS milliseconds (EVPLAT_KEY_SCRIPT_WAIT_MS when not
// given); a seek's MS count the rests of the points it looked at, so that a
// loaded machine, whose frames come late, looks over as many points as a
// fast one before it gives up. Each met wait and the script's end are one line on stderr
// ("evplat: key script: line 7: stage gs_game shown"; a seek's "cursor
// 158.cursor at 530,402"), so a log tells how far a run came.
//
// Failure rule: a script that is missing or malformed is one line on stderr
// ("evplat: key script FILE: line N: reason") and none of it runs: the
// program goes on as if no script was given. A wait or a seek that gives up, or a
// click on a name the resolver cannot place, is one line and ends the
// script and the run: the window's close button, as `quit` (a headless run
// has nobody to go on by hand).
#pragma once

#include <string>
#include <vector>

#include "evplat/win32/user_defs.h"

enum {
  EVPLAT_KEY_SCRIPT_WAIT_MS = 20000,
  // Longer lines are refused: nothing a script says needs more.
  EVPLAT_KEY_SCRIPT_LINE_MAX = 1024,
  EVPLAT_KEY_SCRIPT_SEEK_STEP = 16,
  EVPLAT_KEY_SCRIPT_SEEK_REST_MS = 120,
};

// One command of a key script.
struct EvPlatKeyCommand {
  enum Kind { TYPE, KEY, HOLD, RELEASE, CLICK_AT, CLICK_ON, WAIT_STAGE, WAIT_WIDGET, SLEEP, QUIT, PRESS, MOVE, LIFT, RCLICK_AT, RCLICK_HERE,
              SEEK, CLICK_HERE };
  Kind kind = QUIT;
  int line = 0;             // 1-based line in the file
  std::u16string text;      // TYPE
  int vk = 0;               // KEY, HOLD, RELEASE
  int x = 0, y = 0;         // CLICK_AT, RCLICK_AT, PRESS, MOVE; SEEK: the rectangle's corner
  int x2 = 0, y2 = 0;       // SEEK: the rectangle's other corner
  std::string name;         // CLICK_ON, WAIT_STAGE, WAIT_WIDGET; SEEK: the cursor's file
  DWORD ms = 0;             // WAIT_*, SLEEP, SEEK
};

// Whether the thing the program calls `name` is shown now: kind "stage" (the
// current stage's name) or "widget" (a widget that is shown and takes input;
// `where` receives its rectangle in client coordinates). `where` may be null.
typedef bool (*EvPlatKeyScriptResolver)(const char* kind, const char* name, RECT* where);

// The program's resolver; null takes it away (waits then never meet).
void EvPlatKeyScriptSetResolver(EvPlatKeyScriptResolver resolver);

// Reads a script's text; false with "line N: reason" for the first bad line.
bool EvPlatKeyScriptParse(const std::string& text, std::vector<EvPlatKeyCommand>* commands, std::string* error);

// Loads a script file as the one to play, from its first line; false, with
// its one line on stderr, when it is missing or malformed (no script then).
// The null back end loads EVPLAT_KEY_SCRIPT by itself on its first pump.
bool EvPlatKeyScriptLoad(const char* path);
// Plays what is due now into the window (the back end's pump calls it).
void EvPlatKeyScriptStep(HWND hwnd);
// Whether a script is loaded and has lines left to play.
bool EvPlatKeyScriptRunning();
// Drops the script and the resolver (for tests that share one process).
void EvPlatKeyScriptReset();
