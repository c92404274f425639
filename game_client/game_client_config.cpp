// The client's settings files, read in their order with their defaults, and
// saved when they change and at exit.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/core/ev_base.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_file.h"
#include "game_client.h"
#include "graph/evg_device.h"
#include "graph/evg_texture.h"
#include "gs_loginsession/get_gate_list.h"
#include "game_main.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

namespace {

const char kCommonSettings[] = "config/client_user_common.ini";
const char kSettingsFile[] = "config.ini";
const char* const kRemovedGraphKeys[] = {"ScreenWidth", "ScreenHeight", "ColorDepth", "RefreshRate",
                                         "TextureQuality", "EffectQuality", "ShadowQuality"};

// The whole text as a decimal integer of the given range, else false.
bool ParseInteger(const char* text, long low, long high, long* value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (errno != 0 || !end || *end != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseReal(const char* text, double* value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  double v = strtod(text, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (errno != 0 || !end || *end != 0) return false;
  *value = v;
  return true;
}

// A key that is there but is not a number leaves the setting as it was,
// with one line naming the file, section and key.
bool ReadInt(ev_base::EvIni& ini, const char* section, const char* key, int32_t* value) {
  const char* text = ini.GetString(section, key);
  if (!text) return false;
  long v = 0;
  if (!ParseInteger(text, -2147483647L - 1, 2147483647L, &v)) {
    if (ev_base::EvLog* log = RootLog())
      log->Warn("%s [%s] %s = '%s' is not a number\n", ini.GetFileName(), section, key, text);
    return false;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

bool ReadReal(ev_base::EvIni& ini, const char* section, const char* key, double* value) {
  const char* text = ini.GetString(section, key);
  if (!text) return false;
  if (!ParseReal(text, value)) {
    if (ev_base::EvLog* log = RootLog())
      log->Warn("%s [%s] %s = '%s' is not a number\n", ini.GetFileName(), section, key, text);
    return false;
  }
  return true;
}

// Makes the folders of a file path through the engine's file system.
void MakeParentFolders(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos || slash == 0) return;
  if (ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr)
    files->MakeDir(path.substr(0, slash).c_str(), true);
}

}  // namespace

bool CGameClient::LoadSettings() {
  // 1. The language's own textures, searched after the common ones.
  if (const char* path = CGsLocalize::GetInstance()->GetIni().GetString("path", "path")) {
    m_strLocalTexturePath = std::string("local/") + path + "/texture";
    ev_graph::EvgDevice* device = GetDevice();
    if (ev_graph::EvgTextureImp* textures = device ? device->GetTextureManager() : nullptr)
      textures->AddSearchPath(m_strLocalTexturePath.c_str());
  }

  // 2. and 3. The common settings of the language, then "config.ini" over them.
  const std::string common = GetLanguageDir() + kCommonSettings;
  m_settings.Clear();
  if (!m_settings.LoadFile(common.c_str())) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s FAILED\n", common.c_str());
    return false;
  }
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (files && files->Exists(kSettingsFile, true)) m_settings.MergeFile(kSettingsFile);

  // 4. Display keys the client no longer reads from here.
  for (const char* key : kRemovedGraphKeys) m_settings.DeleteItem("Graph", key, true);

  // 5. to 7. The list server: the command line wins over the settings.
  const char* ip = nullptr;
  if (GetCommandLineOptions().GetOption("ip", &ip) && ip) {
    m_strServerAddress = ip;
  } else if (const char* address = m_settings.GetString("network", "ServerIp")) {
    m_strServerAddress = address;
  } else {
    m_strServerAddress.clear();
  }
  m_wServerPort = DEFAULT_SERVER_PORT;
  const char* portText = nullptr;
  long port = 0;
  bool portFromCommandLine = false;
  if (GetCommandLineOptions().GetOption("port", &portText)) {
    if (ParseInteger(portText, 0, 65535, &port)) {
      m_wServerPort = static_cast<uint16_t>(port);
      portFromCommandLine = true;
    } else if (ev_base::EvLog* log = RootLog()) {
      log->Warn("option port '%s' is not a port number\n", portText ? portText : "");
    }
  }
  if (!portFromCommandLine) {
    int32_t value = 0;
    if (ReadInt(m_settings, "network", "ServerPort", &value)) {
      if (value >= 0 && value <= 65535) {
        m_wServerPort = static_cast<uint16_t>(value);
      } else if (ev_base::EvLog* log = RootLog()) {
        log->Warn("%s [network] ServerPort = %d is not a port number\n", m_settings.GetFileName(), value);
      }
    }
  }
  m_strConnectAddress = m_strServerAddress;
  m_nConnectPort = static_cast<int16_t>(m_wServerPort);

  // 8. The skip-login switch.
  ReadInt(m_settings, "network", "skiplogin", &GetClientSwitches().iSkipLogin);
  int32_t retry = 0;
  GetClientSwitches().iListRetrySeconds = CGetGateList::RETRY_DEFAULT_S;
  if (ReadInt(m_settings, "network", "ListRetrySeconds", &retry)) {
    if (retry >= 1 && retry <= 3600) {
      GetClientSwitches().iListRetrySeconds = retry;
    } else if (ev_base::EvLog* log = RootLog()) {
      log->Warn("%s [network] ListRetrySeconds = %d is not 1 to 3600\n", m_settings.GetFileName(), retry);
    }
  }

  // The budget of server scripts; a value below 1 keeps the default.
  SClientSwitches& switches = GetClientSwitches();
  for (auto key : {std::make_pair("ServerScriptSteps", &switches.iServerScriptSteps),
                   std::make_pair("ServerScriptMemoryKB", &switches.iServerScriptMemoryKB)}) {
    int32_t value = 0;
    if (!ReadInt(m_settings, "script", key.first, &value)) continue;
    if (value > 0) {
      *key.second = value;
    } else if (ev_base::EvLog* log = RootLog()) {
      log->Warn("%s [script] %s = %d is below 1; keeping %d\n", m_settings.GetFileName(), key.first, value,
                *key.second);
    }
  }

  // 9. Folders the client writes into.
  if (files) {
    files->MakeDir("misc", true);
    files->MakeDir("misc/account", true);
    files->MakeDir("screenshots", true);
  }

  // 10. The display mode the settings ask for.
  SClientDisplayMode mode;
  m_settings.GetBool("Graph", "FullScreen", mode.m_bFullScreen);
  ReadInt(m_settings, "Graph", "W", &mode.m_iWidth);
  ReadInt(m_settings, "Graph", "H", &mode.m_iHeight);
  ReadInt(m_settings, "Graph", "ColorBits", &mode.m_iColorBits);
  ReadInt(m_settings, "Graph", "Refresh", &mode.m_iRefresh);
  m_displayMode = mode;
  ApplyDisplayMode();
  return true;
}

void CGameClient::ApplyDisplayMode() {
  ev_graph::EvgDevice* device = GetDevice();
  if (!device) return;
  const SClientDisplayMode& mode = m_displayMode;
  // Without a size in the settings the window keeps the one it was made
  // with: a switch to 0 x 0 would leave nothing to draw into.
  if (mode.m_iWidth <= 0 || mode.m_iHeight <= 0) return;
  // Slot 1 is the full-screen window, slot 0 the window; the settings
  // dialog switches between the same two.
  device->SwitchDisplayMode(mode.m_bFullScreen ? 1 : 0, mode.m_iWidth, mode.m_iHeight, mode.m_iColorBits,
                            mode.m_iRefresh);
}

bool CGameClient::LoadVersionAndSpecial() {
  // The resource version.
  ev_base::EvIni version;
  const char* res = nullptr;
  if (version.LoadFile("local/common/config/res_version.txt") &&
      (res = version.GetString("res_version", "Version")) != nullptr)
    m_astrSession[SESSION_RES_VERSION] = res;
  m_astrSession[SESSION_MAJOR_VERSION] = "1";
  m_astrSession[SESSION_MINOR_VERSION] = "2";

  // The version tag: the first line as it stands, line break included.
  if (FILE* tag = fopen("version.tag", "r")) {
    char line[VERSION_TAG_SIZE] = {};
    if (!fgets(line, sizeof line, tag)) line[0] = 0;
    fclose(tag);
    if (line[0]) m_astrSession[SESSION_VERSION_TAG] = line;
  }

  // The special switches of the language.
  const std::string special = GetLanguageDir() + "game_special.ini";
  m_specialSettings.Clear();
  if (!m_specialSettings.LoadFile(special.c_str())) return Fail("Can not find the game special file.\r\n");
  SClientSwitches& s = GetClientSwitches();
  m_specialSettings.GetBool("game", "DeleteCharacter", s.bDeleteCharacter);
  ReadInt(m_specialSettings, "game", "ChatImageNum", &s.iChatImageNum);
  if (m_specialSettings.FindItem("game", "HealthyPlay")) m_specialSettings.GetBool("game", "HealthyPlay", s.bHealthyPlay);
  ReadReal(m_specialSettings, "game", "NimbusMaxRate", &s.dNimbusMaxRate);
  double rate = 0.0;
  if (ReadReal(m_specialSettings, "game", "ConvertToBindMoneyRate", &rate)) s.fConvertToBindMoneyRate = static_cast<float>(rate);
  if (s.fConvertToBindMoneyRate < 1.0f) s.fConvertToBindMoneyRate = 1.0f;
  if (s.fConvertToBindMoneyRate > 1.5f) s.fConvertToBindMoneyRate = 1.5f;
  ReadInt(m_specialSettings, "game", "ForbidTradeInterval", &s.iForbidTradeInterval);
  // The shared game rules (fatigue, nimbus cap, bound-money conversion, the
  // trade ban after entering the world) read their own copies of these.
  g_bHealthyPlay = s.bHealthyPlay;
  g_fNimbusMaxRate = static_cast<float>(s.dNimbusMaxRate);
  g_fConvertToBindMoneyRate = s.fConvertToBindMoneyRate;
  g_nForbidTradeInterval = s.iForbidTradeInterval;
  const char* name = m_specialSettings.GetString("game", "name");
  m_astrSession[SESSION_GAME_NAME] = name ? name : "";
  // The window caption's own texts: caption, region and suffix.
  const char* caption = m_specialSettings.GetString("game", "Caption");
  m_astrSession[SESSION_TITLE1] = caption ? caption : m_astrSession[SESSION_GAME_NAME];
  const char* region = m_specialSettings.GetString("game", "Region");
  m_astrSession[SESSION_TITLE2] = region ? region : "";
  const char* suffix = m_specialSettings.GetString("game", "CaptionSuffix");
  m_astrSession[SESSION_TITLE3] = suffix ? suffix : "";
  return true;
}

void CGameClient::SaveSettings() {
  const std::string& userPath = m_astrSession[SESSION_USER_SETTINGS_PATH];
  if (!userPath.empty()) {
    MakeParentFolders(userPath);
    m_userSettings.SaveFile(userPath.c_str());
  }
  if (!m_settings.SaveFile(kSettingsFile)) {
    // The player's settings are lost when this fails: say so once.
    if (ev_base::EvLog* log = RootLog()) log->Warn("save %s FAILED\n", kSettingsFile);
  }
}
