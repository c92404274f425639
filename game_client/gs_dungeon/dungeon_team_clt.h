// The dungeon-team side of the client: the operator that owns the team's
// matching state, a banned-word filter for team names and the three windows
// (the dungeon team with its member list and buttons, the PvP and PvE team
// rankings, and the dungeon selection that sends the entry request). The
// windows redraw from the dungeon system's copies; every request leaves
// through the dungeon system.
//
// Failure rule: a widget missing from the layout is logged and stays null;
// every refused check ends as a chat notice and sends nothing; a filter table
// that does not open fails the operator's Init. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_chat/chat_parse.h"
#include "shared/misc/game_object.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiListBox;
}  // namespace ui
class CDungeonTeam;
struct SDungeonTeamMember;

class CUiDungeonTeam : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiDungeonTeam)

 public:
  CUiDungeonTeam() = default;
  ~CUiDungeonTeam() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void RefreshMembers();
  SDungeonTeamMember* GetSelectedMember() const;
  const std::string& GetPendingKick() const { return m_pendingKick; }

  void OnRankClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteNameEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKickClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKickConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnJoinStateClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSubLeaderClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLeaveClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLeaveConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNewTeamClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDismissConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCreateNameEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The name check and send of the create box, for the typed name.
  void CreateTeamNamed(const std::string& name);
  void OnMatchClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTrainMatchClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiListBox* m_pList = nullptr;
  ui::EvUiWidget* m_pTeamName = nullptr;
  ui::EvUiWidget* m_pPairState = nullptr;
  ui::EvUiWidget* m_pPvpTop = nullptr;
  ui::EvUiWidget* m_pPvpLevel = nullptr;
  ui::EvUiWidget* m_pPveTop = nullptr;
  ui::EvUiWidget* m_pPveLevel = nullptr;
  ui::EvUiWidget* m_pRankButton = nullptr;
  ui::EvUiWidget* m_pInviteButton = nullptr;
  ui::EvUiWidget* m_pKickButton = nullptr;
  ui::EvUiWidget* m_pJoinButton = nullptr;
  ui::EvUiWidget* m_pSubLeaderButton = nullptr;
  ui::EvUiWidget* m_pLeaveButton = nullptr;
  ui::EvUiWidget* m_pNewTeamButton = nullptr;
  ui::EvUiWidget* m_pMatchButton = nullptr;
  ui::EvUiWidget* m_pTrainButton = nullptr;

 private:
  std::string m_pendingKick;
  std::vector<ui::EvUiWidget*> m_held;
};

class CUiDungeonRank : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiDungeonRank)

 public:
  // The time of the last rank query (frame seconds), shared by all windows.
  static uint32_t s_lastQuery;

  CUiDungeonRank() = default;
  ~CUiDungeonRank() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void OnKindCheck(ui::EvUiWidget* sender, ui::SUiEvent* event);
  int32_t GetKind() const { return m_kind; }
  void SetKind(int32_t kind) { m_kind = kind; }

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiListBox* m_pList = nullptr;
  ui::EvUiWidget* m_pPvp = nullptr;
  ui::EvUiWidget* m_pPve = nullptr;

 private:
  int32_t m_kind = 0;
  std::vector<ui::EvUiWidget*> m_held;
};

class CUiDungeonSelect : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiDungeonSelect)

 public:
  CUiDungeonSelect() = default;
  ~CUiDungeonSelect() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void OnEnterClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void SetMode(uint8_t mode) { m_mode = mode; }
  uint8_t GetMode() const { return m_mode; }

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiListBox* m_pList = nullptr;
  ui::EvUiWidget* m_pOk = nullptr;
  ui::EvUiWidget* m_pClose = nullptr;
  ui::EvUiWidget* m_pTitle = nullptr;

 private:
  uint8_t m_mode = 1;
  std::vector<ui::EvUiWidget*> m_held;
};

class CDungeonTeamOperator_Clt : public CGameObject {
  EV_OBJECT_DECLARE(CDungeonTeamOperator_Clt)

 public:
  CDungeonTeamOperator_Clt() = default;
  ~CDungeonTeamOperator_Clt() override;

  using CGameObject::Init;
  bool Init();
  void CloseWindows();

  CUiDungeonTeam* GetTeamWindow() const { return m_pTeamWindow; }
  CUiDungeonRank* GetRankWindow() const { return m_pRankWindow; }
  CUiDungeonSelect* GetSelectWindow() const { return m_pSelectWindow; }
  const CParseChain& GetFilter() const { return m_filter; }
  // The name as the filter shows it: banned words masked.
  std::string Filtered(const std::string& text) const;

  void OnCreEnterWorld(void* creature);
  void OnPopmenuAddItem(void* target);

  int32_t m_pairState = 0;
  int32_t m_pairClass = 0;
  uint8_t m_pairMode = 1;

 private:
  CParseChain m_filter;
  CUiDungeonTeam* m_pTeamWindow = nullptr;    // owned
  CUiDungeonRank* m_pRankWindow = nullptr;    // owned
  CUiDungeonSelect* m_pSelectWindow = nullptr;  // owned
  bool m_bSubscribed = false;
};
