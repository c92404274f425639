// The player's attribute window "layWorld.frmAll" with its three pages: the
// user page (base attributes, damage, armour, the combat values, element
// armours, PK value and a one-line description, each attribute explained
// by its hint with the player's own numbers), the self page (experience,
// hit points, mana or energy, nimbus, honour and the custom message the
// player may change) and the illusion page (the soul-flash illusion model,
// the day's remaining transformations and the illusion item). It also
// serves the action bar's character-action shortcuts.
//
// Failure rule: Init binds every widget by path and a missing one stops the
// start-up with the finder's assertion. Later, nothing is stored: every
// value is read from the player each time; without a player or its model
// record a refresh writes one "GameUI" line and leaves the pages as they
// were.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiRichText;
}  // namespace ui
class CGameUser;
class CGameCreature;
class EvEvent;

class CUiCharacterAttrib : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiCharacterAttrib)

 public:
  enum Page { PAGE_USER = 0, PAGE_SELF = 1, PAGE_ILLUSION = 2, PAGE_COUNT = 3 };
  enum { TIMER_REFRESH = 101, TIMER_ILLUSION = 102, REFRESH_MS = 1000, ILLUSION_MS = 300, CUSTOM_MSG_BYTES = 120 };
  // The widgets, in the order Init binds them.
  enum Widget {
    W_FRAME, W_PAGE_USER, W_PAGE_SELF, W_PAGE_ILLUSION, W_BT_USER, W_BT_SELF, W_BT_ILLUSION,
    W_PK, W_HEAD, W_DESC,
    W_STR, W_DEX, W_WIT, W_CON, W_SPR, W_PHY_DMG, W_PHY_ARMOR,
    W_HIT, W_DODGE, W_PARRY, W_CRITICAL, W_TOUGH,
    W_ELE1, W_ELE2, W_ELE3, W_ELE4, W_ELE_VALUE1, W_ELE_VALUE2, W_ELE_VALUE3, W_ELE_VALUE4,
    W_CAP_STR, W_CAP_DEX, W_CAP_WIT, W_CAP_CON, W_CAP_SPR, W_CAP_3437, W_CAP_ARMOR, W_CAP_HIT, W_CAP_DODGE,
    W_CAP_PARRY, W_CAP_CRITICAL, W_CAP_TOUGH,
    W_EXP_BAR, W_HP_BAR, W_MP_BAR, W_ENERGY_BAR, W_NIMBUS, W_MP_NAME, W_HONOR_BAR,
    W_CUSTOM_MSG, W_MODIFY_CUSTOM,
    W_MODEL, W_MAKE_STONE, W_ILLUSION_ITEM, W_CURR_SOUL, W_TRANS_NUM, W_TIP,
    W_COUNT
  };
  // The attributes a hint explains.
  enum Attrib {
    A_NONE = -1, A_STR, A_DEX, A_WIT, A_CON, A_SPR, A_HIT, A_DODGE, A_PARRY, A_CRITICAL, A_TOUGH, A_ARMOR,
    A_ELE1, A_ELE2, A_ELE3, A_ELE4, A_COUNT
  };
  static const char* const kWidgetPaths[W_COUNT];

  CUiCharacterAttrib();
  ~CUiCharacterAttrib() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  // Releases every widget reference, the timers and the subscriptions.
  virtual void Uninit();
  void OnTimer(int32_t id) override;

  void SwitchPage(int page);
  void RefreshIllusionPage();
  // The hint of an attribute label or caption; nothing for any other widget
  // or when the attribute does not apply to the player's class.
  void OnAttribHint(ui::EvUiWidget* label, ui::SUiEvent* event);
  // The hint text of one attribute for the player; false (out untouched)
  // without a player or when the class condition fails.
  bool BuildAttribHint(int attrib, ui::EvUiRichText& out) const;
  static int AttribOfWidget(int widget);

  // Widget handlers.
  void OnModifyCustomMsg(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMakeStoneClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnIllusionItemDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnIllusionItemDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPageButton(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // Engine events.
  void Event_ToggleAttribute(int32_t value);
  void Event_CreEnterWorld(CGameCreature* creature);
  void Event_CreShowAttribChanged(CGameCreature* creature, int32_t kind);
  void Event_OnShortcut(int32_t clickType, int32_t kind, void* slot, void* button);

  // The remaining transformations of the day: max(0, perDay - used), where
  // "used" counts only when the last transformation and now fall on the
  // same day of the month in local time.
  static int32_t RemainingTransformations(int32_t perDay, int32_t used, uint32_t lastTime, uint32_t now);
  // A bar's value, maximum and text: a maximum of 0 (or less) shows as 1.
  static int64_t BarMaximum(int64_t maximum) { return maximum <= 0 ? 1 : maximum; }

  ui::EvUiWidget* GetWidget(int w) const { return w >= 0 && w < W_COUNT ? m_apWidgets[w] : nullptr; }
  int GetPage() const { return m_iPage; }
  const std::string& GetIllusionModelName() const { return m_strModelName; }

  // A switch for tests: Init answers false while it is set.
  static bool s_bFailInit;

 private:
  void LogError(const char* what, int line, const char* op) const;
  void RefreshUserPage(CGameUser* user);
  void RefreshSelfPage(CGameUser* user);
  void SetIllusionModel(const std::string& fileName);
  void SendCreature(const EvEvent* ev, bool withId, uint32_t itemId);

  ui::EvUiWidget* m_apWidgets[W_COUNT];
  std::string m_strModelName;
  int m_iPage;
  bool m_bStarted;
};
