// The key bindings: the table that maps key texts to event texts, loaded
// from the shipped default file and the player's account or role file and
// written back to the latter; the key-setting window that edits it; and the
// dispatch of world key presses to the bound events. One global object.
//
// User files lie under "misc/account/": a name that could leave that folder
// (the server sends the server and role names) makes no path, and then no
// user file is read or written.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "base/core/ev_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
class EvUiScrollBarBase;
class EvUiEditBox;
}  // namespace ui
class CGameUser;

enum eConfigType {
  key_setting_config_none = 0,
  key_setting_config_default = 1,
  key_setting_config_account = 2,
  key_setting_config_role = 3,
};

enum eType {
  key_setting_line_title = 1,
  key_setting_line_description = 2,
};

enum {
  MAX_KEY_SETTING_SHOW_COL = 2,
  MAX_KEY_SETTING_LINE = 256,
  KEY_SETTING_ROWS = 15,
};

struct SKeySettingLine;

struct SKeySettingItem {
  int eConfigType = key_setting_config_none;
  SKeySettingLine* pLine = nullptr;
  std::string strKey = "UNSET";
};

struct SKeySettingLine {
  int eType = key_setting_line_title;
  int eConfigType = key_setting_config_none;
  std::string strDescription;
  std::string strEvent;
  SKeySettingItem aItem[MAX_KEY_SETTING_SHOW_COL];
};

// The files' paths. The user paths are "" when a name is not a safe folder
// name (and then a line is logged).
extern const char* const kVirtualKeyFile;         // "misc/virtual_key.dat"
extern const char* const kDefaultKeySettingFile;  // "misc/default_key_setting.dat"
std::string KeySettingUserPath(int configType, const std::string& account, const std::string& server,
                               const std::string& role);

// The scroll arithmetic of the window, integer and truncating. A range of
// max == min scrolls nothing: the top line stays 0.
struct SKeyScroll {
  int32_t lineStep;
  double ratio;
  int32_t position;
};
SKeyScroll KeySettingScrollFor(int32_t count, int32_t top, int32_t min, int32_t max);
int32_t KeySettingTopFor(int32_t count, int32_t position, int32_t min, int32_t max);

class CUiKeySetting : public ev_base::EvObject, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CUiKeySetting)

 public:
  CUiKeySetting();
  ~CUiKeySetting() override;

  bool Init();
  int Release();
  void Show();
  void Hide();
  bool Load();

  // The world dispatch, modifiers from the keyboard state.
  bool OnKeyDown(uint32_t virtualKey);
  bool OnKeyUp(uint32_t virtualKey);

  SKeySettingItem* GetEventKey(const std::string& eventText);
  // The key text of GetEventKey, "" when none.
  std::string GetEventKeyText(const std::string& eventText);

  // The table.
  bool _LoadVirtualKey(const char* pcszFileName);
  bool _LoadKeySettingFile(const char* pcszFileName, int configType);
  int _LoadAll();
  bool _SaveKeySetting(int configType, const char* path);
  SKeySettingLine* _InsertNewKeySettingLine(int type, int configType, const std::string& description,
                                            const std::string& eventText);
  int _SetKeySetting(SKeySettingItem* item, const std::string& key, int configType, bool showMessages);
  SKeySettingItem* _FindFreeKeyItem(const std::string& eventText);
  std::string _VirtualKeyTranslate(uint32_t code, bool shift, bool control, bool alt);
  void _ClearAll();
  // The user file of a config type (2 account, 3 role) for the session's
  // names; "" when there is none to use.
  std::string _UserFilePath(int configType);

  // The window.
  void _RefreshLines();
  bool _OnKeySettingDown(uint32_t code);
  bool _OnKeySettingUp(uint32_t code);
  void OnLClick_Line(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNewKeyDown(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNewKeyUp(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_CancelKeySetting(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void RestoreDefault(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_OK(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_Cancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_RoleSpecify(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnScroll(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSetUser(CGameUser* user);

  // State, for the panels and tests.
  int GetLineCount() const { return m_nKeySettingLineCnt; }
  SKeySettingLine* GetLine(int index) const {
    return index >= 0 && index < m_nKeySettingLineCnt ? m_apKeySettingLine[index] : nullptr;
  }
  SKeySettingLine* FindKeyLine(const std::string& key) const;
  int GetTopLine() const { return m_nCurShowTopLine; }
  SKeySettingItem* GetCurLineItem() const { return m_pCurLineItem; }
  bool IsRoleSpecific() const;
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetRowLabel(int row) const { return m_apLabel[row]; }
  ui::EvUiWidget* GetKeyButton(int row, int column) const { return m_apButton[row][column]; }
  ui::EvUiWidget* GetInformation() const { return m_pInformation; }
  ui::EvUiEditBox* GetCaptureBox() const { return m_pNewKey; }
  ui::EvUiScrollBarBase* GetScrollBar() const { return m_pScrollBar; }
  bool HasVirtualKeys() const { return !m_mapVirtualKey.empty(); }

 private:
  void _UpdateScrollBar();
  void _ShowInformation(const std::string& text, uint32_t colour);
  void _HideCapture();
  int _EditConfigType() const;
  void _RefreshWorldKeyLabels();

  std::map<std::string, SKeySettingLine*> m_mapKeyToLine;
  std::multimap<std::string, SKeySettingLine*> m_mapEventToLine;
  SKeySettingLine* m_apKeySettingLine[MAX_KEY_SETTING_LINE];
  int m_nKeySettingLineCnt = 0;
  int m_nCurShowTopLine = 0;
  std::map<int, std::string> m_mapVirtualKey;

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiCheckButton* m_pRoleSpecify = nullptr;
  ui::EvUiWidget* m_apLabel[KEY_SETTING_ROWS];
  ui::EvUiWidget* m_apButton[KEY_SETTING_ROWS][MAX_KEY_SETTING_SHOW_COL];
  // What each key button shows: its Param1 is 1 + row x 2 + column, and
  // this holds the item (a 32-bit Param1 cannot hold an address).
  SKeySettingItem* m_apShownItem[KEY_SETTING_ROWS][MAX_KEY_SETTING_SHOW_COL];
  ui::EvUiWidget* m_pScrollBarWidget = nullptr;
  ui::EvUiScrollBarBase* m_pScrollBar = nullptr;
  ui::EvUiWidget* m_pInformation = nullptr;
  ui::EvUiWidget* m_pRestore = nullptr;
  ui::EvUiWidget* m_pClear = nullptr;
  ui::EvUiWidget* m_pOK = nullptr;
  ui::EvUiWidget* m_pCancel = nullptr;
  ui::EvUiEditBox* m_pNewKey = nullptr;

  SKeySettingItem* m_pCurLineItem = nullptr;
  std::set<uint32_t> m_setPressedKey;
  std::string m_strNewKeySetting;
};

extern CUiKeySetting g_uiKeySetting;
