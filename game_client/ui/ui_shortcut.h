// The action bar: the main bar's 2 x 18 slots of the world layout and a grid
// of 16 x 12 slots whose buttons it makes itself (four grid bars of them can
// be shown), each holding a skill, an item or a character action that a
// click or a bound key fires through "OnShortcut". The bar is saved to the
// server (message 1120) every minute while changed and loaded from it
// ("s2c_shortcut", 1117). One global object.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/core/ev_command.h"
#include "shared/misc/game_object.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
class IUiImage;
}  // namespace ui

// What a slot holds; 16 bytes in the saved block.
struct SShortcutData {
  uint16_t id = 0;
  uint16_t kind = 0;  // 0 empty, 1 skill, 2 item, 4 character action
  uint32_t value = 0;
  uint32_t value2 = 0;
  uint8_t flag = 0;
  uint16_t source = 0;  // 4 an action-bar slot, 6 the temporary slot
};

struct SUiShortcut {
  SShortcutData data;
  ui::EvUiWidget* pBtnShortcut = nullptr;
  ui::IUiImage* pNormalImage = nullptr;
  ui::IUiImage* pDisabledImage = nullptr;
  int visible = 0;  // grid slots: shown by the settings
  int mainBar = 0;
  int line = 0;
  int column = 0;
};

enum {
  MAX_SHORTCUT_LINE = 16,
  MAX_SHORTCUT_COLUMN = 12,
  MAIN_SHORTCUT_LINES = 2,
  MAIN_SHORTCUT_COLUMNS = 18,
  SHORTCUT_SLOTS = MAX_SHORTCUT_LINE * MAX_SHORTCUT_COLUMN + MAIN_SHORTCUT_LINES * MAIN_SHORTCUT_COLUMNS,
  SHORTCUT_SOURCE_BAR = 4,
  SHORTCUT_SOURCE_TEMP = 6,
  MSG_C2S_SHORTCUT = 1120,
  SHORTCUT_SAVE_MS = 60000,
  SHORTCUT_HINT_TIMER = 211,
  SHORTCUT_HINT_MS = 1000,
};

// The cool-down cover of a remaining time over a cool-down length: 0 to 1;
// a length of 0 has nothing to cover (rather than a division by zero).
float ShortcutCoverFraction(uint32_t now, uint32_t end, uint32_t length);

class CUiShortcut : public CGameObject, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CUiShortcut)

 public:
  CUiShortcut();
  ~CUiShortcut() override;

  bool Init();
  void Release();
  // The hint refresh (object timer 211) of the bar button under the mouse.
  void OnTimer(int32_t id) override;
  // The console's "shortcut type id page index": a type beginning with "s",
  // "i" or "m" places a skill, an item or an action; missing numbers are 0.
  static bool ConsoleShortcut(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
  // Every frame: each slot's cool-down cover, hint flag and count by its
  // kind (now: the system millisecond clock).
  void Tick(uint32_t frame, uint32_t now);
  void _TickSkillShortcut(SUiShortcut* slot, uint32_t now);
  void _TickItemShortcut(SUiShortcut* slot, uint32_t now);
  void _TickMiscShortcut(SUiShortcut* slot, uint32_t now);
  void HideGrid();
  void RefreshGrid();
  void ShowSideBars();

  SUiShortcut* FindShortcut(uint16_t id);
  SUiShortcut* GetMainSlot(int line, int column) { return &m_aMain[line][column]; }
  SUiShortcut* GetGridSlot(int line, int column) { return &m_aShortcut[line][column]; }
  SUiShortcut* GetTempSlot() { return &m_Temp; }
  bool _MakeShortcut(SUiShortcut* slot, const SShortcutData& data);
  void _ClearShortcut(SUiShortcut* slot);
  void ClearAll();
  void _UpdateKeyText(SUiShortcut* slot);
  void UpdateAllKeyText();

  int SetSkillShortcut(uint16_t skillId, int page, int index);
  int SetItemShortcut(uint16_t itemId, int page, int index);
  int SetMiscShortcut(uint16_t actionId, int page, int index);
  int SetSkillShortcutAt(uint16_t skillId, int line, int column);
  int SetItemShortcutAt(uint16_t itemId, int line, int column);

  bool Save();
  bool _MakeShortcutPacket(ev_base::EvMemPacket* packet);
  bool Load(ev_base::EvMemPacket* packet);

  void SetBarsVisible(int right1, int right2, int leftDown, int rightDown, int always);
  // The grid's sizes and gaps for the "Graph" settings' screen size, its
  // buttons anchored so the toolkit keeps them in place: both right bars at
  // the right edge, the bottom row 87 above the screen's bottom split at its
  // centre, neighbours 4 apart (at 1024 x 768).
  void Relayout();
  void _LayoutGrid(float sx, float sy);
  void LoadSettings();
  void _FireShortcut(int clickType, SUiShortcut* slot);

  // Engine events.
  void Event_MainShortcut(int32_t phase, int32_t n);
  void Event_MainShortcutS(int32_t phase, int32_t n);
  void Event_Shortcut(int32_t phase, int32_t line, int32_t column);
  void Event_ToggelShortcut(int32_t right1, int32_t right2, int32_t leftDown, int32_t rightDown, int32_t always);
  void OnConfigChange(const char* section);
  void OnKeySettingChange();
  void OnReturnToSelChar();
  // The save timer.
  void OnProcTimerStart(uint32_t id, uintptr_t value);
  void OnProcTimerTick(uint32_t id, uintptr_t value, uint32_t ms);
  void OnProcTimerEnd(uint32_t id, uintptr_t value);

  // Button events.
  void OnLClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLDClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDragIn_Shortcut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDragOut_Shortcut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDragNull_Shortcut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnToggleTopBar(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The desktop-wide drag lists.
  void OnAnyDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAnyDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAnyDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);

  bool IsDirty() const { return m_bDirty != 0; }
  void SetDirty(bool dirty) { m_bDirty = dirty ? 1 : 0; }
  uint32_t GetSaveTimer() const { return m_dwSaveShortcutTimer; }
  int GetAlwaysShow() const { return m_iAlwaysShow; }
  ui::EvUiWidget* GetTopBar() const { return m_pTopBar; }
  // While a "MainShortcutS" fires its slot: skills aim at the player.
  static bool IsSelfCast() { return s_bSelfCast; }

 private:
  SUiShortcut* _SlotOf(ui::EvUiWidget* button) const;
  void _BindButton(ui::EvUiWidget* button, SUiShortcut* slot);
  int _PutAt(SUiShortcut* slot, const SShortcutData& data);
  int _PutItem(SUiShortcut* slot, uint16_t itemId);
  SUiShortcut* _MainPosition(int page, int index);
  static bool _InGridBar(int line, int column);

  ui::EvUiWidget* m_pTopBar = nullptr;
  ui::EvUiWidget* m_pChangeButton = nullptr;
  SUiShortcut m_aMain[MAIN_SHORTCUT_LINES][MAIN_SHORTCUT_COLUMNS];
  SUiShortcut m_aShortcut[MAX_SHORTCUT_LINE][MAX_SHORTCUT_COLUMN];
  SUiShortcut m_Temp;
  std::map<uint16_t, SUiShortcut*> m_mapShortcut;
  int m_iAlwaysShow = 0;
  uint32_t m_dwSaveShortcutTimer = 0;
  int m_bDirty = 0;
  static bool s_bSelfCast;
};

extern CUiShortcut g_uiShortcut;
CUiShortcut* GetUiShortcut();
