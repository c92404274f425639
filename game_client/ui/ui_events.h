// The engine events of the UI's screens and panels, declared once at program
// start in this order. Key commands (ED_KEY_COMMAND) carry a trigger value
// first: 1 key down, 2 key up, 4 a click on a system button; the others are
// plain local events.
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evTargetNearestEnemy;   // "TargetNearestEnemy" i, key command
extern EvEvent g_evTargetSelf;           // "TargetSelf" i, key command
extern EvEvent g_evClearTarget;          // "ClearTarget" i, key command
extern EvEvent g_evFollowTarget;         // "FollowTarget" i, key command
extern EvEvent g_evToggleNpcNearby;      // "ToggleNpcNearby" i, key command
extern EvEvent g_evRestoreUIWindow;      // "RestoreUIWindow"
extern EvEvent g_evKeySettingChange;     // "KeySettingChange"
extern EvEvent g_evSI;                   // "SI" c
extern EvEvent g_evToggleAttribute;      // "ToggleAttribute" i, key command
extern EvEvent g_evToggleSkill;          // "ToggleSkill" i, key command
extern EvEvent g_evToggleTalent;         // "ToggleTalent" i, key command
extern EvEvent g_evToggleTask;           // "ToggleTask" i, key command
extern EvEvent g_evToggleItem;           // "ToggleItem" i, key command
extern EvEvent g_evToggleSystem;         // "ToggleSystem" i, key command
extern EvEvent g_evToggleConnection;     // "ToggleConnection" i, key command
extern EvEvent g_evToggleGuild;          // "ToggleGuild" i, key command
extern EvEvent g_evTogglePet;            // "TogglePet" i, key command
extern EvEvent g_evESCKeyDown;           // "ESCKeyDown" p: the escape chain's handled flag
// "ButtonEnable" i: a submitting button's widget id, posted 3000 ms after the
// button was disabled so that it comes back.
extern EvEvent g_evButtonEnable;
extern EvEvent g_evAddMapNote;           // "AddMapNote" iis
extern EvEvent g_evDelMapNote;           // "DelMapNote" iis
extern EvEvent g_evClearAllMapNote;      // "ClearAllMapNote"
extern EvEvent g_evPopPopmenu;           // "PopPopmenu" p
extern EvEvent g_evPopmenuAddItem;       // "PopmenuAddItem" p
extern EvEvent g_evPopmenuAddOfflineItem;  // "PopmenuAddOfflineItem" p
extern EvEvent g_evReflashPopmenu;       // "ReflashPopmenu" p
extern EvEvent g_evMainShortcut;         // "MainShortcut" ii, key command
extern EvEvent g_evMainShortcutS;        // "MainShortcutS" ii, key command
extern EvEvent g_evShortcut;             // "Shortcut" iii, key command
extern EvEvent g_evToggelShortcut;       // "ToggelShortcut" iiiii, key command
extern EvEvent g_evPetShortcut;          // "PetShortcut" ii, key command
extern EvEvent g_evAddonsShortcut;       // "Addons shortcut" i, key command
extern EvEvent g_evOnShortcut;           // "OnShortcut" iipp
extern EvEvent g_evToggleWorldMap;       // "ToggleWorldMap" i, key command

// The definitions above, in declaration order.
enum { UI_EVENT_COUNT = 34 };
EvEvent* const* GetUiEventDefinitions();
