// The value-statistics window "layWorld.frmValueStatistics": a system page
// (the chat's system information) and a value page with the player's own
// per-skill figures or one of the team's four tables, rebuilt every frame
// from the creature's figures, and the buttons that switch the view, clear
// the figures and report them to a chat channel ("user_damage_stat").
#pragma once

#include <cstdint>
#include <string>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiListBox;
class EvUiComboBox;
}  // namespace ui
class CGameCreature;

class CUiDamageStat : public ui::IUiEventReceiver, public CGameObject {
  EV_OBJECT_DECLARE(CUiDamageStat)

 public:
  enum StatType { STAT_PERSONAL = 0, STAT_TEAM = 1 };
  enum Page { PAGE_SYSTEM = 0, PAGE_VALUE = 1 };
  enum Command { CMD_STOP = 0, CMD_RESUME = 1, CMD_CLEAR = 2, CMD_REPORT_PERSONAL = 3, CMD_REPORT_TEAM = 4 };

  CUiDamageStat();
  ~CUiDamageStat() override;

  bool Init();
  // Every frame of the world: refreshes while the player and its skills exist.
  void Tick(uint32_t elapsedMs);
  void Release();
  void Refresh();

  // The cells of a figure: an amount up to 999 as "%5d", above as thousands
  // with two decimals and "k"; a share of the total in percent.
  static std::string AmountText(int32_t amount);
  static std::string ShareText(int32_t amount, int32_t total);

  void OnStatButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCountChange(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnReport(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClear(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClearConfirmed(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnChannel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTypeTeam(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTypePersonal(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSystemPage(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnValuePage(ui::EvUiWidget* sender, ui::SUiEvent* event);

  int GetStatType() const { return m_iStatType; }
  int GetPage() const { return m_iPage; }
  ui::EvUiWidget* GetForm() const { return m_apWidgets[W_FORM]; }
  ui::EvUiEditBox* GetGameInfoBox() const;
  ui::EvUiListBox* GetListBox() const;
  ui::EvUiComboBox* GetTableCombo() const;
  enum Widget {
    W_FORM, W_STAT_BUTTON, W_COUNT_CHANGE, W_CLEAR, W_REPORT, W_TABLE, W_LIST, W_DETAILS, W_DETAILS_LIST,
    W_TYPE_PANEL, W_TYPE_TEAM, W_TYPE_PERSONAL, W_CHANNEL_PANEL, W_CHANNEL_NORMAL, W_CHANNEL_TEAM,
    W_CHANNEL_GUILD, W_INFO, W_SYSTEM, W_VALUE, W_COUNT
  };
  static const char* const kWidgetPaths[W_COUNT];
  ui::EvUiWidget* GetWidget(Widget w) const { return m_apWidgets[w]; }

 private:
  void Send(int32_t command, int32_t second, int32_t third);
  void SetStatType(int type);
  void FillTeam(CGameCreature* user);
  void FillPersonal(CGameCreature* user);

  ui::EvUiWidget* m_apWidgets[W_COUNT];
  int m_iStatType;
  int m_iPage;
};
extern CUiDamageStat g_uiDamageStat;
