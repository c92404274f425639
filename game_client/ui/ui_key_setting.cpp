#include "ui/ui_key_setting.h"

#include <evplat/win32/user.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

EV_OBJECT_IMPLEMENT(CUiKeySetting, ev_base::EvObject, 0, nullptr)

CUiKeySetting g_uiKeySetting;

const char* const kVirtualKeyFile = "misc/virtual_key.dat";
const char* const kDefaultKeySettingFile = "misc/default_key_setting.dat";

namespace {

const char* const kUnset = "UNSET";
const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kRed = 0xFFFF0000u;
// Lines longer than this are cut by the lexer.
const int kLineMax = 1024;

ev_base::EvFile* Files() { return g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr; }

// A description beginning with "$" names a message key.
std::string ShownDescription(const std::string& description) {
  if (!description.empty() && description[0] == '$') return LanFind(description.c_str() + 1);
  return description;
}

bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// ---- paths --------------------------------------------------------------------------

std::string KeySettingUserPath(int configType, const std::string& account, const std::string& server,
                               const std::string& role) {
  // The server sends the server and role names: each must stay one folder
  // below the account's, or no user file is touched at all.
  std::string folder;
  if (configType == key_setting_config_account) folder = UserFolderPath(account, "", "");
  if (configType == key_setting_config_role && !server.empty() && !role.empty())
    folder = UserFolderPath(account, server, role);
  if (folder.empty()) {
    if (ev_base::EvLog* log = GameUiLog())
      log->Error("key setting: refused the user folder of account [%s] server [%s] role [%s]", account.c_str(),
                 server.c_str(), role.c_str());
    return "";
  }
  return folder + (configType == key_setting_config_account ? "/account_key_setting.dat" : "/role_key_setting.dat");
}

// ---- scrolling ----------------------------------------------------------------------

SKeyScroll KeySettingScrollFor(int32_t count, int32_t top, int32_t min, int32_t max) {
  SKeyScroll s;
  const int32_t range = max - min;
  s.lineStep = count >= 7 ? range * 7 / count : range;
  s.ratio = count > 0 ? 1.0 / count : 0.0;
  s.position = count > 0 ? range * top / count : min;
  return s;
}

int32_t KeySettingTopFor(int32_t count, int32_t position, int32_t min, int32_t max) {
  // An empty range has no position to read a line from.
  if (max == min || count <= 0) return 0;
  int32_t top = count * position / (max - min);
  if (top > count - 1) top = count - 1;
  if (top < 0) top = 0;
  return top;
}

// ---- the table ----------------------------------------------------------------------

CUiKeySetting::CUiKeySetting() {
  for (SKeySettingLine*& line : m_apKeySettingLine) line = nullptr;
  for (int i = 0; i < KEY_SETTING_ROWS; ++i) {
    m_apLabel[i] = nullptr;
    for (int j = 0; j < MAX_KEY_SETTING_SHOW_COL; ++j) {
      m_apButton[i][j] = nullptr;
      m_apShownItem[i][j] = nullptr;
    }
  }
}

CUiKeySetting::~CUiKeySetting() { _ClearAll(); }

void CUiKeySetting::_ClearAll() {
  for (auto& entry : m_mapEventToLine) {
    if (!entry.second) EvAssertFailed("pKeySettingLine", "ui_key_setting", 462);
    delete entry.second;
  }
  m_mapEventToLine.clear();
  m_mapKeyToLine.clear();
  for (SKeySettingLine*& line : m_apKeySettingLine) line = nullptr;
  m_nKeySettingLineCnt = 0;
  m_nCurShowTopLine = 0;
  m_pCurLineItem = nullptr;
  for (auto& row : m_apShownItem)
    for (SKeySettingItem*& item : row) item = nullptr;
}

bool CUiKeySetting::_LoadVirtualKey(const char* pcszFileName) {
  if (!pcszFileName) EvAssertFailed("pcszFileName", "ui_key_setting", 363);
  m_mapVirtualKey.clear();
  ev_base::EvFile* files = Files();
  ev_base::EvArchive* ar = files ? files->OpenRead(pcszFileName, ev_base::EVFILE_READ_QUIET) : nullptr;
  if (!ar) {
    LogProcessError("pArchive != NULL && \"Can't find the virtual key file.\"", 368,
                    "CUiKeySetting::_LoadVirtualKey");
    return false;
  }
  ev_base::EvLexical lexer(ar);
  char line[kLineMax];
  while (lexer.ReadLine(line, kLineMax)) {
    char name[kLineMax];
    unsigned code = 0;
    // A name without a readable code names nothing.
    if (std::sscanf(line, "%1023s %x", name, &code) != 2) continue;
    m_mapVirtualKey.emplace(static_cast<int>(code), name);
  }
  files->CloseArchive(ar);
  return true;
}

SKeySettingLine* CUiKeySetting::_InsertNewKeySettingLine(int type, int configType, const std::string& description,
                                                         const std::string& eventText) {
  if (m_nKeySettingLineCnt >= MAX_KEY_SETTING_LINE) {
    LogProcessError("m_nKeySettingLineCnt < MAX_KEY_SETTING_LINE", 501, "CUiKeySetting::_InsertNewKeySettingLine");
    return nullptr;
  }
  SKeySettingLine* line = new SKeySettingLine();
  line->eType = type;
  line->eConfigType = configType;
  line->strDescription = description;
  line->strEvent = eventText;
  for (SKeySettingItem& item : line->aItem) item.pLine = line;
  // A multimap keeps equal keys in insertion order when inserted at the end.
  m_mapEventToLine.insert(m_mapEventToLine.upper_bound(eventText), std::make_pair(eventText, line));
  m_apKeySettingLine[m_nKeySettingLineCnt++] = line;
  return line;
}

SKeySettingItem* CUiKeySetting::_FindFreeKeyItem(const std::string& eventText) {
  auto range = m_mapEventToLine.equal_range(eventText);
  for (auto it = range.first; it != range.second; ++it)
    for (SKeySettingItem& item : it->second->aItem)
      if (item.eConfigType == key_setting_config_none || item.eConfigType == key_setting_config_default)
        return &item;
  return nullptr;
}

SKeySettingItem* CUiKeySetting::GetEventKey(const std::string& eventText) {
  auto range = m_mapEventToLine.equal_range(eventText);
  for (auto it = range.first; it != range.second; ++it)
    for (SKeySettingItem& item : it->second->aItem)
      if (item.strKey != kUnset) return &item;
  return nullptr;
}

std::string CUiKeySetting::GetEventKeyText(const std::string& eventText) {
  SKeySettingItem* item = GetEventKey(eventText);
  return item ? item->strKey : std::string();
}

SKeySettingLine* CUiKeySetting::FindKeyLine(const std::string& key) const {
  auto it = m_mapKeyToLine.find(key);
  return it == m_mapKeyToLine.end() ? nullptr : it->second;
}

int CUiKeySetting::_SetKeySetting(SKeySettingItem* item, const std::string& key, int configType, bool showMessages) {
  if (!item) EvAssertFailed("pLineItem", "ui_key_setting", 544);
  if (key.empty()) EvAssertFailed("cstrKeySetting.size()", "ui_key_setting", 545);
  std::string message;
  uint32_t colour = kWhite;
  auto found = key != kUnset ? m_mapKeyToLine.find(key) : m_mapKeyToLine.end();
  if (found == m_mapKeyToLine.end()) {
    if (key != kUnset) {
      const bool added = m_mapKeyToLine.emplace(key, item->pLine).second;
      if (!added) EvAssertFailed("pairRet.second", "ui_key_setting", 608);
    }
    if (showMessages) message = LanFind("key_setting_successful");
  } else {
    SKeySettingLine* previous = found->second;
    if (!previous) EvAssertFailed("pPreKeySettingLine", "ui_key_setting", 556);
    found->second = item->pLine;
    int i = 0;
    for (; i < MAX_KEY_SETTING_SHOW_COL; ++i)
      if (previous->aItem[i].strKey == key) break;
    if (i == MAX_KEY_SETTING_SHOW_COL) EvAssertFailed("i != MAX_KEY_SETTING_SHOW_COL", "ui_key_setting", 564);
    previous->aItem[i].eConfigType = key_setting_config_none;
    previous->aItem[i].strKey = kUnset;
    if (showMessages) {
      if (previous->aItem[0].eConfigType == key_setting_config_none &&
          previous->aItem[1].eConfigType == key_setting_config_none) {
        message = ShownDescription(previous->strDescription) + LanFind("key_setting_unset2");
        colour = kRed;
      } else {
        message = LanFind("key_setting_successful");
      }
    }
  }
  // The item's own earlier key is free again, unless the key just moved onto
  // this very item (then the map already points here).
  if (item->strKey != kUnset && item->strKey != key) m_mapKeyToLine.erase(item->strKey);
  item->eConfigType = configType;
  item->strKey = key;
  SKeySettingLine* own = item->pLine;
  if (own && own->aItem[0].eConfigType == key_setting_config_none &&
      own->aItem[1].eConfigType == key_setting_config_none) {
    message = ShownDescription(own->strDescription) + LanFind("key_setting_unset2");
    colour = kRed;
  }
  if (showMessages) _ShowInformation(message, colour);
  return 1;
}

bool CUiKeySetting::_LoadKeySettingFile(const char* pcszFileName, int configType) {
  if (!pcszFileName) EvAssertFailed("pcszFileName", "ui_key_setting", 764);
  ev_base::EvFile* files = Files();
  ev_base::EvArchive* ar = files ? files->OpenRead(pcszFileName, ev_base::EVFILE_READ_QUIET) : nullptr;
  if (!ar) return false;
  ev_base::EvLexical lexer(ar);
  char line[kLineMax];
  while (lexer.ReadLine(line, kLineMax)) {
    if (line[0] == '#') {
      if (line[1]) _InsertNewKeySettingLine(key_setting_line_title, configType, line + 1, "EmptyEvent");
      continue;
    }
    char t1[kLineMax], t2[kLineMax], t3[kLineMax];
    if (std::sscanf(line, "%1023s %1023s %1023s", t1, t2, t3) != 3) continue;
    if (strcasecmp(t1, "bind") == 0) {
      SKeySettingItem* item = _FindFreeKeyItem(t3);
      if (!item) continue;
      _SetKeySetting(item, t2, configType, false);
    } else {
      SKeySettingLine* added = _InsertNewKeySettingLine(key_setting_line_description, configType, t1, t3);
      if (!added) continue;
      _SetKeySetting(&added->aItem[0], t2, configType, false);
    }
  }
  for (int i = m_nKeySettingLineCnt; i < MAX_KEY_SETTING_LINE; ++i) m_apKeySettingLine[i] = nullptr;
  _UpdateScrollBar();
  files->CloseArchive(ar);
  return true;
}

std::string CUiKeySetting::_UserFilePath(int configType) {
  CGameClient* client = GetGameClient();
  if (!client) return "";
  return KeySettingUserPath(configType, client->GetSessionText(CGameClient::SESSION_ACCOUNT),
                            client->GetSessionText(CGameClient::SESSION_SERVER_NAME),
                            client->GetSessionText(CGameClient::SESSION_ROLE_NAME));
}

int CUiKeySetting::_LoadAll() {
  _LoadKeySettingFile(kDefaultKeySettingFile, key_setting_config_default);
  const int type = _EditConfigType();
  const std::string path = _UserFilePath(type);
  // A refused name reads and writes nothing (the path maker logged it).
  if (path.empty()) return 1;
  if (!_LoadKeySettingFile(path.c_str(), type)) _SaveKeySetting(type, path.c_str());
  return 1;
}

bool CUiKeySetting::Load() {
  _ClearAll();
  _LoadAll();
  return true;
}

bool CUiKeySetting::_SaveKeySetting(int configType, const char* path) {
  if (configType != key_setting_config_account && configType != key_setting_config_role)
    EvAssertFailed("(eConfigType == key_setting_config_account) || (eConfigType == key_setting_config_role)",
                   "ui_key_setting", 1003);
  const std::string target = path ? std::string(path) : _UserFilePath(configType);
  if (target.empty()) return false;
  ev_base::EvFile* files = Files();
  if (!files) return false;
  const size_t slash = target.rfind('/');
  if (slash != std::string::npos) files->MakeDirTree(target.substr(0, slash).c_str(), true);
  ev_base::EvArchive* ar = files->OpenWrite(0, target.c_str(), ev_base::EVFILE_WRITE_QUIET);
  if (!ar) return false;
  std::string text;
  for (int i = 0; i < m_nKeySettingLineCnt; ++i) {
    SKeySettingLine* line = m_apKeySettingLine[i];
    if (!line) EvAssertFailed("pKeySettingLine", "ui_key_setting", 1033);
    if (line->eType == key_setting_line_description) {
      for (const SKeySettingItem& item : line->aItem)
        if (item.eConfigType == configType) text += "bind " + item.strKey + " " + line->strEvent + "\r\n";
    } else if (line->eConfigType == configType) {
      text += "#" + line->strDescription + "\r\n";
    }
  }
  bool ok = text.empty() || ar->Serialize(&text[0], static_cast<int>(text.size())) == static_cast<int>(text.size());
  if (!ar->Close()) ok = false;
  files->CloseArchive(ar);
  return ok;
}

std::string CUiKeySetting::_VirtualKeyTranslate(uint32_t code, bool shift, bool control, bool alt) {
  std::string text;
  if (shift && code != 16) text += "SHIFT+";
  if (control && code != 17) text += "CTRL+";
  if (alt && code != 18) text += "ALT+";
  auto it = m_mapVirtualKey.find(static_cast<int>(code));
  if (it == m_mapVirtualKey.end()) {
    LogProcessError("it != m_mapVirtualKey.end()", 1205, "CUiKeySetting::_VirtualKeyTranslate");
    return text;
  }
  return text + it->second;
}

// ---- the world dispatch ---------------------------------------------------------------

bool CUiKeySetting::OnKeyDown(uint32_t virtualKey) {
  const std::string key = _VirtualKeyTranslate(virtualKey, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL), KeyDown(VK_MENU));
  bool result = false;
  auto it = m_mapKeyToLine.find(key);
  if (it != m_mapKeyToLine.end()) {
    if (!it->second) EvAssertFailed("pKeySettingLine", "ui_key_setting", 1130);
    UiLayerWorld* world = GetUiLayerWorld();
    if (!world) EvAssertFailed("pWorldLayer", "ui_key_setting", 1133);
    result = world->ExecuteEvent(1, it->second->strEvent.c_str()) != 0;
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evAddonsShortcut, EvArg('i', static_cast<int32_t>(virtualKey)));
  return result;
}

bool CUiKeySetting::OnKeyUp(uint32_t virtualKey) {
  const std::string key = _VirtualKeyTranslate(virtualKey, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL), KeyDown(VK_MENU));
  auto it = m_mapKeyToLine.find(key);
  if (it == m_mapKeyToLine.end()) return false;
  if (!it->second) EvAssertFailed("pKeySettingLine", "ui_key_setting", 1170);
  UiLayerWorld* world = GetUiLayerWorld();
  if (!world) EvAssertFailed("pWorldLayer", "ui_key_setting", 1173);
  return world->ExecuteEvent(2, it->second->strEvent.c_str()) != 0;
}

// ---- the window -------------------------------------------------------------------------

bool CUiKeySetting::Init() {
  // Whatever an earlier start bound goes first.
  Release();
  char number[15];
  UiFindWidget("layWorld.frmKeySetting", &m_pForm);
  ui::EvUiWidget* check = nullptr;
  UiFindWidget("layWorld.frmKeySetting.ckbRoleSpecify", &check);
  m_pRoleSpecify = dynamic_cast<ui::EvUiCheckButton*>(check);
  if (!m_pRoleSpecify) {
    ui::UiSafeRelease(check);
    EvAssertFailed("layWorld.frmKeySetting.ckbRoleSpecify", "ui_key_setting", 96);
  }
  int roleSpecify = 0;
  if (CGameClient* client = GetGameClient()) client->GetUserSettings().GetInt("keysetting", "RoleSpecify", roleSpecify);
  m_pRoleSpecify->SetChecked(roleSpecify != 0);
  for (int i = 0; i < KEY_SETTING_ROWS; ++i) {
    if (std::snprintf(number, sizeof number, "%d", i) < 0) {
      LogProcessError("nRetCode != -1", 108, "CUiKeySetting::Init");
      Release();
      return false;
    }
    UiFindWidget((std::string("layWorld.frmKeySetting.lbLine") + number).c_str(), &m_apLabel[i]);
  }
  for (int i = 0; i < KEY_SETTING_ROWS; ++i) {
    for (int j = 0; j < MAX_KEY_SETTING_SHOW_COL; ++j) {
      if (std::snprintf(number, sizeof number, "%dCol%d", i, j) < 0) {
        LogProcessError("nRetCode != -1", 121, "CUiKeySetting::Init");
        Release();
        return false;
      }
      UiFindWidget((std::string("layWorld.frmKeySetting.btLine") + number).c_str(), &m_apButton[i][j]);
      m_apButton[i][j]->m_OnLClick.Add(ui::UiHandler(&CUiKeySetting::OnLClick_Line, this));
      m_apButton[i][j]->SetParam1(0);
    }
  }
  UiFindWidget("layWorld.frmKeySetting.sbScrollBar", &m_pScrollBarWidget);
  m_pScrollBar = dynamic_cast<ui::EvUiScrollBarBase*>(m_pScrollBarWidget);
  if (!m_pScrollBar) {
    EvAssertFailed("layWorld.frmKeySetting.sbScrollBar", "ui_key_setting", 131);
  }
  UiFindWidget("layWorld.frmKeySetting.lbInformation", &m_pInformation);
  UiFindWidget("layWorld.frmKeySetting.btRestoreDefault", &m_pRestore);
  UiFindWidget("layWorld.frmKeySetting.btCancelKeySetting", &m_pClear);
  UiFindWidget("layWorld.frmKeySetting.btOK", &m_pOK);
  UiFindWidget("layWorld.frmKeySetting.btCancel", &m_pCancel);
  ui::EvUiWidget* edit = nullptr;
  UiFindWidget("layWorld.frmKeySetting.edtNewKey", &edit);
  m_pNewKey = dynamic_cast<ui::EvUiEditBox*>(edit);
  if (!m_pNewKey) {
    ui::UiSafeRelease(edit);
    EvAssertFailed("layWorld.frmKeySetting.edtNewKey", "ui_key_setting", 140);
  }
  // The capture box takes the keys but shows nothing of them.
  m_pNewKey->m_CursorColor = 0;
  m_pNewKey->SetTextColorValue(0);
  m_pNewKey->m_MaxChar = 1;
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);

  m_nCurShowTopLine = 0;
  if (!_LoadVirtualKey(kVirtualKeyFile)) {
    LogProcessError("nLoadVirtualKeyFlag", 151, "CUiKeySetting::Init");
    // The world layer releases only what started: the widgets go here.
    Release();
    return false;
  }
  // Once per broadcast: a broadcast that goes takes its records along.
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  if (events && m_subscriptions.IsEmptyList()) events->Subscribe(&g_evSetUser, this, EV_HANDLER(&CUiKeySetting::OnSetUser));
  m_pNewKey->m_OnKeyDownList.Add(ui::UiHandler(&CUiKeySetting::OnNewKeyDown, this));
  m_pNewKey->m_OnKeyUpList.Add(ui::UiHandler(&CUiKeySetting::OnNewKeyUp, this));
  m_pClear->m_OnLClick.Add(ui::UiHandler(&CUiKeySetting::OnLClick_CancelKeySetting, this));
  m_pRestore->m_OnLClick.Add(ui::UiHandler(&CUiKeySetting::RestoreDefault, this));
  m_pOK->m_OnLClick.Add(ui::UiHandler(&CUiKeySetting::OnLClick_OK, this));
  m_pCancel->m_OnLClick.Add(ui::UiHandler(&CUiKeySetting::OnLClick_Cancel, this));
  m_pRoleSpecify->m_OnLClick.Add(ui::UiHandler(&CUiKeySetting::OnLClick_RoleSpecify, this));
  m_pScrollBar->m_OnScroll.Add(ui::UiHandler(&CUiKeySetting::OnScroll, this));
  return true;
}

int CUiKeySetting::Release() {
  _ClearAll();
  // A desktop already shut down took its widgets with it.
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  auto drop = [desktopAlive](auto*& widget) {
    if (desktopAlive && widget) ui::UiSafeRelease(widget);
    widget = nullptr;
  };
  drop(m_pForm);
  drop(m_pRoleSpecify);
  for (int i = 0; i < KEY_SETTING_ROWS; ++i) {
    drop(m_apLabel[i]);
    for (int j = 0; j < MAX_KEY_SETTING_SHOW_COL; ++j) drop(m_apButton[i][j]);
  }
  drop(m_pScrollBarWidget);
  m_pScrollBar = nullptr;
  drop(m_pInformation);
  drop(m_pRestore);
  drop(m_pClear);
  drop(m_pOK);
  drop(m_pCancel);
  drop(m_pNewKey);
  m_mapVirtualKey.clear();
  m_setPressedKey.clear();
  m_strNewKeySetting.clear();
  return 1;
}

void CUiKeySetting::Show() {
  if (!m_pForm) return;
  m_pForm->ShowAndFocus();
  if (m_pInformation) {
    m_pInformation->SetText("");
    m_pInformation->SetTextColorValue(0x00FFFFFFu);
  }
  _RefreshLines();
}

void CUiKeySetting::Hide() {
  if (m_pForm) m_pForm->Hide();
  _HideCapture();
}

bool CUiKeySetting::IsRoleSpecific() const { return m_pRoleSpecify && m_pRoleSpecify->GetChecked(); }

int CUiKeySetting::_EditConfigType() const {
  return IsRoleSpecific() ? key_setting_config_role : key_setting_config_account;
}

void CUiKeySetting::_ShowInformation(const std::string& text, uint32_t colour) {
  if (!m_pInformation) return;
  m_pInformation->SetTextString(text);
  m_pInformation->SetTextColorValue(colour);
}

void CUiKeySetting::_HideCapture() {
  if (m_pNewKey) m_pNewKey->Hide();
}

void CUiKeySetting::_RefreshWorldKeyLabels() {
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RefreshKeyLabels();
}

void CUiKeySetting::_UpdateScrollBar() {
  if (!m_pScrollBar) return;
  const int32_t min = m_pScrollBar->m_iMinimum;
  const int32_t max = m_pScrollBar->m_iMaximum;
  if (m_nCurShowTopLine > m_nKeySettingLineCnt - 1) m_nCurShowTopLine = m_nKeySettingLineCnt - 1;
  if (m_nCurShowTopLine < 0) m_nCurShowTopLine = 0;
  const SKeyScroll s = KeySettingScrollFor(m_nKeySettingLineCnt, m_nCurShowTopLine, min, max);
  m_pScrollBar->SetLineStep(s.lineStep);
  m_pScrollBar->SetPageRatio(static_cast<float>(s.ratio));
  m_pScrollBar->SetScrollPos(s.position);
}

void CUiKeySetting::_RefreshLines() {
  if (m_nCurShowTopLine > m_nKeySettingLineCnt - 1) m_nCurShowTopLine = m_nKeySettingLineCnt - 1;
  if (m_nCurShowTopLine < 0) m_nCurShowTopLine = 0;
  int i = 0;
  for (; i < KEY_SETTING_ROWS && m_nCurShowTopLine + i < MAX_KEY_SETTING_LINE &&
         m_apKeySettingLine[m_nCurShowTopLine + i];
       ++i) {
    SKeySettingLine* line = m_apKeySettingLine[m_nCurShowTopLine + i];
    if (m_apLabel[i]) {
      m_apLabel[i]->SetTextString(ShownDescription(line->strDescription));
      m_apLabel[i]->Show();
    }
    if (line->eType == key_setting_line_title) {
      for (int j = 0; j < MAX_KEY_SETTING_SHOW_COL; ++j) {
        m_apShownItem[i][j] = nullptr;
        if (m_apButton[i][j]) m_apButton[i][j]->Hide();
      }
      continue;
    }
    if (line->eType != key_setting_line_description)
      EvAssertFailed("(m_apKeySettingLine[m_nCurShowTopLine + i])->eType == key_setting_line_description",
                     "ui_key_setting", 949);
    for (int j = 0; j < MAX_KEY_SETTING_SHOW_COL; ++j) {
      SKeySettingItem& item = line->aItem[j];
      m_apShownItem[i][j] = &item;
      ui::EvUiWidget* button = m_apButton[i][j];
      if (!button) continue;
      if (item.eConfigType != key_setting_config_none && item.strKey != kUnset)
        button->SetTextString(item.strKey);
      else
        button->SetText(LanFind("key_setting_unset1"));
      button->SetParam1(static_cast<uint32_t>(1 + i * MAX_KEY_SETTING_SHOW_COL + j));
      button->Show();
    }
  }
  for (; i < KEY_SETTING_ROWS; ++i) {
    if (m_apLabel[i]) m_apLabel[i]->Hide();
    for (int j = 0; j < MAX_KEY_SETTING_SHOW_COL; ++j) {
      m_apShownItem[i][j] = nullptr;
      if (m_apButton[i][j]) m_apButton[i][j]->Hide();
    }
  }
}

void CUiKeySetting::OnLClick_Line(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const uint32_t code = sender ? sender->getParam1() : 0;
  SKeySettingItem* item = nullptr;
  if (code >= 1 && code <= KEY_SETTING_ROWS * MAX_KEY_SETTING_SHOW_COL)
    item = m_apShownItem[(code - 1) / MAX_KEY_SETTING_SHOW_COL][(code - 1) % MAX_KEY_SETTING_SHOW_COL];
  m_pCurLineItem = item;
  if (!m_pCurLineItem) EvAssertFailed("m_pCurLineItem", "ui_key_setting", 320);
  m_setPressedKey.clear();
  _ShowInformation(std::string(LanFind("key_setting_prompt")) + ShownDescription(m_pCurLineItem->pLine->strDescription),
                   kWhite);
  if (m_pNewKey) m_pNewKey->ShowAndFocus();
}

bool CUiKeySetting::_OnKeySettingDown(uint32_t code) {
  // A key repeat changes nothing.
  if (!m_setPressedKey.insert(code).second) return true;
  m_strNewKeySetting = _VirtualKeyTranslate(code, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL), KeyDown(VK_MENU));
  if (m_strNewKeySetting.empty()) {
    LogProcessError("m_strNewKeySetting.size()", 1231, "CUiKeySetting::_OnKeySettingDown");
    return false;
  }
  return true;
}

bool CUiKeySetting::_OnKeySettingUp(uint32_t code) {
  // A key held before the capture began commits nothing.
  if (!m_setPressedKey.count(code)) return true;
  if (!m_pCurLineItem) EvAssertFailed("m_pCurLineItem", "ui_key_setting", 1247);
  if (m_strNewKeySetting.empty()) {
    LogProcessError("m_strNewKeySetting.size()", 1248, "CUiKeySetting::_OnKeySettingUp");
    return false;
  }
  _SetKeySetting(m_pCurLineItem, m_strNewKeySetting, _EditConfigType(), true);
  _RefreshLines();
  return true;
}

void CUiKeySetting::OnNewKeyDown(ui::EvUiWidget*, ui::SUiEvent* event) {
  if (!event) EvAssertFailed("pEvent", "ui_key_setting", 1267);
  _OnKeySettingDown(static_cast<uint32_t>(event->Arg1));
}

void CUiKeySetting::OnNewKeyUp(ui::EvUiWidget*, ui::SUiEvent* event) {
  if (!event) EvAssertFailed("pEvent", "ui_key_setting", 1274);
  _OnKeySettingUp(static_cast<uint32_t>(event->Arg1));
  _HideCapture();
}

void CUiKeySetting::OnLClick_CancelKeySetting(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pCurLineItem) return;
  _SetKeySetting(m_pCurLineItem, kUnset, key_setting_config_none, true);
  _RefreshLines();
  _HideCapture();
}

void CUiKeySetting::RestoreDefault(ui::EvUiWidget*, ui::SUiEvent*) {
  _ClearAll();
  _LoadKeySettingFile(kDefaultKeySettingFile, key_setting_config_default);
  _SaveKeySetting(_EditConfigType(), nullptr);
  _RefreshLines();
}

void CUiKeySetting::OnLClick_OK(ui::EvUiWidget*, ui::SUiEvent*) {
  _SaveKeySetting(_EditConfigType(), nullptr);
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) events->BroadcastEvent0(&g_evKeySettingChange);
  Hide();
  _RefreshWorldKeyLabels();
}

void CUiKeySetting::OnLClick_Cancel(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiKeySetting::OnLClick_RoleSpecify(ui::EvUiWidget*, ui::SUiEvent*) { Load(); }

void CUiKeySetting::OnScroll(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pScrollBar) return;
  m_nCurShowTopLine = KeySettingTopFor(m_nKeySettingLineCnt, m_pScrollBar->GetScrollPos(), m_pScrollBar->m_iMinimum,
                                       m_pScrollBar->m_iMaximum);
  _RefreshLines();
}

void CUiKeySetting::OnSetUser(CGameUser* user) {
  if (user) Load();
  _RefreshWorldKeyLabels();
}
