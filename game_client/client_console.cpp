#include "client_console.h"

#include <evplat/win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "game_client.h"
#include "graph/evg_device.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"

namespace {

void Answer(const ev_base::SmartPtr<ev_base::EvLog>& output, const char* text) {
  if (output.Get()) output.Get()->Info("%s", text);
}

ev_graph::EvgDevice* Device() {
  CGameClient* client = GetGameClient();
  return client ? client->GetDevice() : nullptr;
}

// The player's present creature, or null (with a line) when there is none.
CPresentCreature* PlayerCreature(const ev_base::SmartPtr<ev_base::EvLog>& output) {
  CGameUser* user = GetUser();
  CPresentCreature* creature = nullptr;
  if (user) creature = GetPresent()->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId()));
  if (!creature) Answer(output, "   No local player.");
  return creature;
}

}  // namespace

void RegisterClientConsoleCommands() {
  ev_base::EvCommandMgrInst* commands = g_pEvBase ? g_pEvBase->GetCommandMgr() : nullptr;
  if (!commands) return;
  commands->RegisterCommand("display", ConsoleDisplay, "查看当前的显示状态", 0);
  commands->RegisterCommand("ps", ConsolePs, "", 0);
  commands->RegisterCommand("pshl", ConsolePshl, "", 0);
  commands->RegisterCommand("psbl", ConsolePsbl, "", 0);
  commands->RegisterCommand("setscale", ConsoleSetScale, "", 0);
  commands->RegisterCommand("setfreeze", ConsoleSetFreeze, "", 0);
  commands->RegisterCommand("shownotfoundstr", ConsoleShowNotFoundStr, "", 0);
}


bool ConsoleDisplay(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog> output) {
  DEVMODEA mode;
  memset(&mode, 0, sizeof mode);
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
    char text[128];
    snprintf(text, sizeof text, "   Resolution %dx%d, Depth %dbit, Refresh Rate %d Hz",
             static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
             static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmDisplayFrequency));
    Answer(output, text);
  } else {
    Answer(output, "   Get Display Settings Failed.");
  }
  return true;
}

bool ConsolePs(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog>) {
  if (ev_graph::EvgDevice* device = Device()) device->m_bPostEffectOn = 0;
  return true;
}

bool ConsolePshl(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog>) {
  if (ev_graph::EvgDevice* device = Device()) {
    // The switch on asks the device for its post shaders again; the
    // number is the post-effect mode its redraw runs.
    device->m_bPostEffectOn = 1;
    device->m_bPostEffectRequest = 1;
    device->m_iRedrawMode = 0;
  }
  return true;
}

bool ConsolePsbl(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog>) {
  if (ev_graph::EvgDevice* device = Device()) {
    // The switch on asks the device for its post shaders again; the
    // number is the post-effect mode its redraw runs.
    device->m_bPostEffectOn = 1;
    device->m_bPostEffectRequest = 1;
    device->m_iRedrawMode = 1;
  }
  return true;
}

bool ConsoleSetScale(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (!args || args->count != 1) return false;
  CPresentCreature* creature = PlayerCreature(output);
  if (!creature) return false;
  creature->m_fScale = static_cast<float>(atof(args->args[0]));
  return true;
}

bool ConsoleSetFreeze(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (!args || args->count != 1) return false;
  CPresentCreature* creature = PlayerCreature(output);
  if (!creature) return false;
  const int freeze = static_cast<int>(atof(args->args[0]));
  creature->m_bFrozen = freeze != 0;
  creature->SetForceColor(freeze != 0, 0.0f, 0.0f, 255.0f);
  // The movable state is counted: each freeze takes one reference, each
  // release gives one back.
  if (CGameCreature* cre = creature->m_pGameCre) cre->ChangeSpecialState(SS_MOVE, freeze == 0, true);
  return true;
}

bool ConsoleShowNotFoundStr(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog> output) {
  const bool show = !CGsLocalize::GetShowNotFound();
  CGsLocalize::SetShowNotFound(show);
  char text[32];
  snprintf(text, sizeof text, "Set to %s", show ? "TRUE" : "FALSE");
  Answer(output, text);
  return true;
}

const char* QuitConfirmKey(bool illusionEnable, uint32_t illusionItem, int32_t illusionItemsInBags, int32_t sceneId,
                           int32_t worldSceneId, bool inScene) {
  if (!illusionEnable) return "msg_exit_game4";
  if (illusionItem == 0) return "msg_exit_game";
  if (illusionItemsInBags < 1) return "msg_exit_game2";
  if (inScene && sceneId == worldSceneId) return "msg_exit_game1";
  return "msg_exit_game3";
}

std::string SnapShotFileName(int year, int month, int day, int hour, int minute, int second) {
  char name[96];
  snprintf(name, sizeof name, "screenshots/ScrnShot_%04d%02d%02d_%02d%02d%02d.jpg", year, month, day, hour, minute,
           second);
  return name;
}
