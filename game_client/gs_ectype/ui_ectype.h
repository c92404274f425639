// The instance client's windows in the world layer. CEctypeUi: the instance
// message frame (its text, the result, the quit button), the camp-battle
// button with its participant list, score and elapsed time, and the protect
// and escort frames, hidden once the player is outside every instance.
// CUiEctypeJoin: the team's join window with twenty member slots, which the
// team master submits once every member is online and has pushed the entry
// item. CUiEctypeJoinAsk: the question, on using an entry item, whether to
// enter alone or with the team.
//
// Failure rule: every frame path is start-up critical: a missing one is
// logged and fails Init. Missing items, unknown instances and a missing team
// end an operation without a message, except the refusal inside an instance.
// The frames of the message panel are shared with the dungeon panels: each
// window holds its own references. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_ectype/gs_ectype.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiListBox;
}  // namespace ui

// The widgets a window bound, released together.
class CEctypeWidgets {
 public:
  ~CEctypeWidgets() { ReleaseAll(); }
  bool Bind(const std::string& path, ui::EvUiWidget** out);
  void ReleaseAll();

 private:
  std::vector<ui::EvUiWidget**> m_bound;
};

class CEctypeUi : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CEctypeUi)

 public:
  enum { PANEL_TIMER = 101, PANEL_TIMER_MS = 1000, CAMP_BATTLE_ECTYPE = 26, QUIT_GAP_SECONDS = 2 };
  static constexpr uint32_t kHeaderColour = 0xffe0e020;
  static constexpr uint32_t kRowColour = 0xff20e020;
  static constexpr uint32_t kAttackInfoColour = 0xFFFFFF00;

  CEctypeUi();
  ~CEctypeUi() override;

  using IUiGameWidget::Init;
  bool Init() override;
  bool IsFormsVisible() const;
  void Show() override {}
  void Hide() override {}
  bool IsVisible() const override { return true; }
  void OnTimer(int32_t id) override;

  void SetMessageText(const char* text);
  void ShowMessage(bool modal, bool quitButton, int32_t result);
  void RefreshScore();

  void OnQuitClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDropDownClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // The time of the last accepted quit click, for the whole program.
  static uint32_t s_lastQuitClick;

  ui::EvUiWidget* m_pMsgFrame = nullptr;
  ui::EvUiWidget* m_pMsgState = nullptr;
  ui::EvUiWidget* m_pMsgName = nullptr;
  ui::EvUiWidget* m_pMsgContent = nullptr;
  ui::EvUiWidget* m_pMsgQuit = nullptr;
  ui::EvUiWidget* m_pProtectFrame = nullptr;
  ui::EvUiWidget* m_pProtectNpcLev = nullptr;
  ui::EvUiWidget* m_pProtectAtcInfo = nullptr;
  ui::EvUiWidget* m_pProtectQuit = nullptr;
  ui::EvUiWidget* m_pEscortFrame = nullptr;
  ui::EvUiWidget* m_pEscortTime = nullptr;
  ui::EvUiWidget* m_pEscortName = nullptr;
  ui::EvUiWidget* m_pEscortQuit = nullptr;
  ui::EvUiWidget* m_pBtn3C = nullptr;
  ui::EvUiWidget* m_pFrm3C = nullptr;
  ui::EvUiWidget* m_pInfoList = nullptr;
  ui::EvUiWidget* m_pChkSelf = nullptr;
  ui::EvUiWidget* m_pChkOther = nullptr;
  ui::EvUiWidget* m_pLabScore = nullptr;
  ui::EvUiWidget* m_pLabTime = nullptr;
  ui::EvUiWidget* m_pDropDown = nullptr;
  ui::EvUiWidget* m_pLabKiller = nullptr;

 private:
  CEctypeWidgets m_widgets;
};

class CUiEctypeJoin : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiEctypeJoin)

 public:
  enum { SLOTS = 20, SLOT_FLAGS = 8194, DRAG_KIND_ITEM = 2 };

  CUiEctypeJoin();
  ~CUiEctypeJoin() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void OnItemDrop(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnJoinClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  void SetJoinState(const SEctypeJoinState& state) { m_join = state; }
  const SEctypeJoinState& GetJoinState() const { return m_join; }

  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiWidget* m_pBtnJoin = nullptr;
  ui::EvUiWidget* m_pRaid = nullptr;
  ui::EvUiWidget* m_pChkRaid = nullptr;
  ui::EvUiWidget* m_pNames[SLOTS] = {};
  ui::EvUiWidget* m_pItems[SLOTS] = {};

 private:
  void ClearSlot(int index);
  SEctypeJoinState m_join;
  CEctypeWidgets m_widgets;
};

class CUiEctypeJoinAsk : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiEctypeJoinAsk)

 public:
  CUiEctypeJoinAsk();
  ~CUiEctypeJoinAsk() override;

  using IUiGameWidget::Init;
  bool Init() override;
  bool IsFormsVisible() const;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void OnOkClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCheckClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  void SetItemSerial(uint32_t serial) { m_itemSerial = serial; }
  uint32_t GetItemSerial() const { return m_itemSerial; }

  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiWidget* m_pChkSingle = nullptr;
  ui::EvUiWidget* m_pChkTeam = nullptr;
  ui::EvUiWidget* m_pBtnOk = nullptr;
  ui::EvUiWidget* m_pBtnCancel = nullptr;

 private:
  uint32_t m_itemSerial = 0;
  CEctypeWidgets m_widgets;
};

// The battle panel's time text: "msg_ectype_limits" with the hours and the
// minutes of the elapsed seconds.
std::string EctypeElapsedText(uint32_t elapsed);

// The instance id an entry item names: the decimal number of its class's
// "InitValue"; false when the item or the text is missing.
bool EctypeIdOfItem(uint32_t serial, uint16_t* ectypeId);
