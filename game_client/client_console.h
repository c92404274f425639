// The console commands the client framework registers at start-up:
// "display", "ps", "pshl", "psbl", "setscale", "setfreeze" and
// "shownotfoundstr" ("net_stat" is the presentation's). Each answers true when it ran and false when its
// argument count is wrong or, for the player commands, when there is no
// local player to act on.
#pragma once

#include "base/core/ev_command.h"

void RegisterClientConsoleCommands();

bool ConsoleDisplay(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsolePs(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsolePshl(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsolePsbl(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleSetScale(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleSetFreeze(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleShowNotFoundStr(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);

// The message key of the quit confirmation, from what the player has.
const char* QuitConfirmKey(bool illusionEnable, uint32_t illusionItem, int32_t illusionItemsInBags,
                           int32_t sceneId, int32_t worldSceneId, bool inScene);
// The screenshot's file name for a local time: "screenshots/ScrnShot_YYYYMMDD_hhmmss.jpg".
std::string SnapShotFileName(int year, int month, int day, int hour, int minute, int second);
