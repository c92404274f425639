// The present system's display options, graphics settings and the "present"
// console command.
#include <cstring>

#include "base/data/ev_ini.h"
#include "game_client.h"
#include "present/present_scene.h"
#include "present/camera.h"
#include "present/present.h"
#include "shared/cmd/cmd_channel.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

namespace {

uint32_t s_dwDisplayOptions = PDO_INITIAL;
bool s_bUse3DHud = false;
bool s_bRenderCreature = true;
bool s_bRenderScene = true;

const char kDisplaySection[] = "interface.basic.display";
const char kGraphSection[] = "Graph";

// The keys in the order they are read; "Use3DHud" comes first and has no
// bit of its own, but a missing "ShowName" takes its value.
const struct {
  const char* key;
  uint32_t bit;
} kDisplayKeys[] = {
    {"Use3DHud", 0},
    {"ShowName", PDO_SHOW_NAME},
    {"ShowSelfName", PDO_SHOW_SELF_NAME},
    {"ShowNpcName", PDO_SHOW_NPC_NAME},
    {"ShowLevel", PDO_SHOW_LEVEL},
    {"ShowBlood", PDO_SHOW_BLOOD},
    {"ShowTalk", PDO_SHOW_TALK},
    {"ShowPetMasterName", PDO_SHOW_PET_MASTER_NAME},
    {"ShowNpcBlood", PDO_SHOW_NPC_BLOOD},
    {"ShowFaction", PDO_SHOW_FACTION},
    {"ShowFactionIcon", PDO_SHOW_FACTION_ICON},
    {"ShowFactionDuty", PDO_SHOW_FACTION_DUTY},
};

// The common user settings the client loaded ("config\client_user_common.ini").
ev_base::EvIni* CommonSettings() {
  CGameClient* client = GetGameClient();
  return client ? &client->GetSettings() : nullptr;
}

}  // namespace

uint32_t GetPresentDisplayOptions() { return s_dwDisplayOptions; }
bool GetPresentUse3DHud() { return s_bUse3DHud; }
bool GetPresentRenderCreature() { return s_bRenderCreature; }
bool GetPresentRenderScene() { return s_bRenderScene; }

void ResetPresentDisplayState() {
  s_dwDisplayOptions = PDO_INITIAL;
  s_bUse3DHud = false;
  s_bRenderCreature = true;
  s_bRenderScene = true;
}

void SetPresentDisplayOptions(uint32_t bits) { s_dwDisplayOptions = bits | PDO_INITIAL; }

void CPresent::Event_ConfigChange(const char* section) {
  if (!section) return;
  if (section[0] == '\0' || strcmp(section, kDisplaySection) == 0) _LoadDisplayOptions();
  if (section[0] == '\0' || strcmp(section, kGraphSection) == 0) _ApplyGraphSettings();
}

int32_t CPresent::_LoadDisplayOptions() {
  if (!m_pUserSettings) return 1;
  int value = 0;
  for (const auto& entry : kDisplayKeys) {
    m_pUserSettings->GetInt(kDisplaySection, entry.key, value);
    if (!entry.bit) {
      s_bUse3DHud = value != 0;
      continue;
    }
    if (value) s_dwDisplayOptions |= entry.bit;
    else s_dwDisplayOptions &= ~entry.bit;
  }
  return 1;
}

int32_t CPresent::_ApplyGraphSettings() {
  if (ev_base::EvIni* common = CommonSettings()) {
    int level = m_nShadowLevel;
    if (common->GetInt(kGraphSection, "ShadowLevel", level)) m_nShadowLevel = level;
  }
  // Each creature puts up or takes down its blob shadow for the new level.
  for (auto& entry : m_mapPresentCre) entry.second->OnGraphOpt();
  GetCamera()->LoadConfig();
  _ApplyViewDistance();
  return 1;
}

void CPresent::_ApplyViewDistance() {
  if (!m_pScene) return;
  if (ev_base::EvIni* common = CommonSettings()) {
    int level = m_nViewDistance;
    if (common->GetInt(kGraphSection, "ViewDistance", level)) m_nViewDistance = level;
  }
  m_pScene->ApplyViewDistances(m_nViewDistance);
}

bool CPresent::OnConsoleNetStat(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (!args || args->count < 1 || !args->args[0]) {
    CmdStat::SetEnabled(!CmdStat::IsEnabled());
    return true;
  }
  static const struct {
    const char* option;
    int mode;
  } kOrders[] = {{"sortbytime", CmdStat::SORT_BY_TIME},
                 {"sortbycnt", CmdStat::SORT_BY_COUNT},
                 {"sortbysize", CmdStat::SORT_BY_SIZE}};
  for (const auto& order : kOrders) {
    if (strcmp(args->args[0], order.option) != 0) continue;
    CmdStat::SetEnabled(true);
    GetNetStat()->SetSortMode(order.mode);
    return true;
  }
  if (output.Get()) output.Get()->Info("%s", "net_stat [sortbytime/sortbycnt/sortbysize/help]");
  return true;
}

bool CPresent::OnConsolePresent(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog>) {
  if (!args || args->count < 1 || !args->args[0]) return true;
  const char* what = args->args[0];
  if (strcmp(what, "creon") == 0) {
    s_bRenderCreature = true;
    GetPresent()->m_bShowCreatureHud = 1;
  } else if (strcmp(what, "creoff") == 0) {
    s_bRenderCreature = false;
    GetPresent()->m_bShowCreatureHud = 0;
  } else if (strcmp(what, "sceneon") == 0) {
    s_bRenderScene = true;
  } else if (strcmp(what, "sceneoff") == 0) {
    s_bRenderScene = false;
  }
  return true;
}
