// The in-world panels of a running dungeon: the message form (the dungeon's
// name, the server's text and, after the end, the win or loss line), the
// protect panel with the server's bulletin, the escort panel, the score form
// listing both sides' actors with kills and deaths, and the kill label that
// rises and fades above the player after a player kill. The dungeon system
// makes it and drives it; its only request is the quit.
//
// Failure rule: a widget missing from the layout is logged and stays null
// (Init still succeeds); without a player, a presentation creature or a
// dungeon of the player the operations that need them do nothing. The two
// clocks (frame milliseconds and frame seconds) can be replaced by tests.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiListBox;
}  // namespace ui
class CDungeon;

// Binds a widget by path for a window that survives a layout without it:
// the path is logged as missing and null is given. The reference goes to the
// list for release.
ui::EvUiWidget* DungeonBindWidget(const char* path, std::vector<ui::EvUiWidget*>& held);
void DungeonReleaseWidgets(std::vector<ui::EvUiWidget*>& held);
// The chat notice the dungeon windows show (system channel, kind 7).
void DungeonNotice(const std::string& text, int32_t flags);

class CUiDungeons : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiDungeons)

 public:
  // The frame clock in milliseconds and in seconds.
  static uint32_t (*s_pfnFrameMs)();
  static uint32_t (*s_pfnFrameSeconds)();
  // The last quit request time of each quit button, shared by all panels.
  static uint32_t s_lastMsgQuit, s_lastProtectQuit, s_lastEscortQuit;

  CUiDungeons();
  ~CUiDungeons() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override {}
  void Show() override {}
  void Hide() override {}
  bool IsVisible() const override { return true; }
  void OnTimer(int32_t id) override { (void)id; }

  void SetContent(const char* text);
  void ShowMessage(bool modal, bool quitButton);
  void HideMessage();
  void SetBulletin(const std::string& text, uint32_t timeMs) {
    m_bulletin = text;
    m_bulletinTime = timeMs;
  }
  void ShowBulletin();
  void Tick(uint32_t elapsedMs);
  void ShowKiller();
  // The label centred above that screen point, starting its rise.
  void PlaceKiller(int32_t screenX, int32_t screenY);
  void RefreshScoreList(CDungeon* dungeon);

  void OnMsgQuitClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnProtectQuitClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEscortQuitClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnProtectQuitConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEscortQuitConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnScoreFormShow(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnScoreToggle(ui::EvUiWidget* sender, ui::SUiEvent* event);

  const std::string& GetBulletin() const { return m_bulletin; }
  uint32_t GetBulletinTime() const { return m_bulletinTime; }
  float GetKillerAlpha() const { return m_killerAlpha; }
  float GetKillerY() const { return m_killerY; }
  bool GetScoreToggle() const { return m_bScoreToggle; }
  // How often a kill asked for the label.
  int32_t GetKillerRequests() const { return m_killerRequests; }

  ui::EvUiWidget* m_pMsgForm = nullptr;
  ui::EvUiWidget* m_pMsgState = nullptr;
  ui::EvUiWidget* m_pMsgName = nullptr;
  ui::EvUiWidget* m_pMsgContent = nullptr;
  ui::EvUiWidget* m_pMsgQuit = nullptr;
  ui::EvUiWidget* m_pProtectForm = nullptr;
  ui::EvUiWidget* m_pProtectLevel = nullptr;
  ui::EvUiWidget* m_pProtectInfo = nullptr;
  ui::EvUiWidget* m_pProtectQuit = nullptr;
  ui::EvUiWidget* m_pEscortForm = nullptr;
  ui::EvUiWidget* m_pEscortTime = nullptr;
  ui::EvUiWidget* m_pEscortName = nullptr;
  ui::EvUiWidget* m_pEscortQuit = nullptr;
  ui::EvUiWidget* m_pScoreButton = nullptr;
  ui::EvUiWidget* m_pScoreForm = nullptr;
  ui::EvUiListBox* m_pScoreList = nullptr;
  ui::EvUiWidget* m_pSelfCheck = nullptr;
  ui::EvUiWidget* m_pOtherCheck = nullptr;
  ui::EvUiWidget* m_pKiller = nullptr;
  ui::EvUiWidget* m_pDropDown = nullptr;

 private:
  // Sends the quit when the button's last request is more than 2 s old.
  void ThrottledQuit(uint32_t& last);
  void AskQuit(void (CUiDungeons::*confirm)(ui::EvUiWidget*, ui::SUiEvent*));

  std::string m_bulletin;
  uint32_t m_bulletinTime = 0;
  bool m_bScoreToggle = true;
  uint32_t m_killerStart = 0;
  float m_killerY = 0.0f;
  float m_killerAlpha = 1.0f;
  int32_t m_killerRequests = 0;
  std::vector<ui::EvUiWidget*> m_held;
};
