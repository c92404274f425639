// The client's team finder ("teambuild" in [game system]): a player without
// a team posts up to three wishes (a team for an instance or for a task),
// any player searches the posted wishes by instance or task and opens the
// player pop-up menu on a result. The window is "layWorld.frmNewTeam" with
// a search page and a post page; the move bar's "History4" button gets the
// finder's caption. Requests go out as commands of this system; the server
// answers with the result list (101) and the end of a post (102).
//
// Failure rule: a result list cut short shows the entries read before the
// cut; nothing is sent or changed without a player; a second post or search
// within the same or the next second is ignored. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/gs_team/team_build.h"
#include "ui/evui_event.h"
#include "ui/ui_game_setting.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base
namespace ui {
class EvUiWidget;
class EvUiButton;
class EvUiCheckButton;
class EvUiComboBox;
class EvUiListBox;
struct SUiEvent;
}  // namespace ui

enum { TEAM_BUILD_TYPE_ECTYPE = 1, TEAM_BUILD_TYPE_TASK = 2 };

// The localised text of a wish type; empty for other numbers.
std::string TeamBuildTypeText(int32_t type);
// The wish type a text names (0 for any other text).
int32_t TeamBuildTypeFromText(const std::string& text);

// One row of the result list, in its wire order.
struct STeamBuildEntry {
  uint32_t objectId = 0;
  uint64_t secondId = 0;
  std::string name;
  std::string area;
  uint16_t level = 0;
  uint8_t party = 0;
  // False when the packet ended inside the entry.
  bool Read(ev_base::EvMemPacket* packet);
};

class CGameSystemTeamBuildClt : public CGameSystemTeamBuild, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGameSystemTeamBuildClt)

 public:
  enum { SEARCH_TIMER = 1, SEARCH_TIMER_MS = 1000, SEARCH_GUARD_SECONDS = 3, WISHES = 3, ECTYPE_IDS = 50 };
  enum { MSG_LIST = 101, MSG_FINISH = 102 };
  enum { REQ_OPENED = 101, REQ_CLOSED = 102, REQ_POST = 103, REQ_SEARCH = 104, REQ_DELETE = 105 };

  CGameSystemTeamBuildClt();
  ~CGameSystemTeamBuildClt() override;

  using CGameSystemTeamBuild::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, 0; }
  void OnTimer(int32_t id) override;

  // ---- the server's messages ----
  int32_t OnMsgList(ev_base::EvMemPacket* packet);
  int32_t OnMsgFinish(ev_base::EvMemPacket* packet);

  // ---- the window's actions ----
  void OnFormShow(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPostTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSearchTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnWishTypeChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSearchTypeChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPost(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDeletePost(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSearch(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnResultButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnResultRightDown(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // Fills a target combo with the instances (1) or the player's tasks (2).
  void FillTargets(ui::EvUiComboBox* combo, int32_t type);
  void ResetPostPage();
  // Whether the list has a selected row that names an entry.
  bool HasValidSelection() const;

  ui::EvUiWidget* GetFinderForm() const { return m_pForm; }
  const std::vector<STeamBuildEntry>& GetEntries() const { return m_entries; }
  ui::EvUiComboBox* GetWishType(int n) const { return m_pWishType[n]; }
  ui::EvUiComboBox* GetWishTarget(int n) const { return m_pWishTarget[n]; }
  ui::EvUiComboBox* GetSearchType() const { return m_pSearchType; }
  ui::EvUiComboBox* GetSearchTarget() const { return m_pSearchTarget; }
  ui::EvUiListBox* GetResultList() const { return m_pList; }
  ui::EvUiWidget* GetStatusLabel() const { return m_pStatus; }
  ui::EvUiButton* GetPostButton() const { return m_pPost; }
  ui::EvUiButton* GetSearchButton() const { return m_pSearch; }
  ui::EvUiWidget* GetSearchPage() const { return m_pSearchPage; }
  ui::EvUiWidget* GetPostPage() const { return m_pPostPage; }

  // The game clock in seconds (the frame's time); tests set their own.
  std::function<uint32_t()> m_now;

 protected:
  // Hands a finished request to the game client; tests record it instead.
  virtual bool SendRequest(ev_base::EvMemPacket* packet);

 private:
  template <class T>
  T* Hold(const std::string& path);
  void ReleaseWidgets();
  ev_base::EvMemPacket* StartRequest(uint16_t cmd);
  void ShowNotice(const char* key);
  static int32_t SelectedValue(const ui::EvUiComboBox* combo);

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pSearchPage = nullptr;
  ui::EvUiWidget* m_pPostPage = nullptr;
  ui::EvUiCheckButton* m_pSearchTab = nullptr;
  ui::EvUiCheckButton* m_pPostTab = nullptr;
  ui::EvUiCheckButton* m_pMoveButton = nullptr;
  ui::EvUiButton* m_pPost = nullptr;
  ui::EvUiButton* m_pDelete = nullptr;
  ui::EvUiButton* m_pSearch = nullptr;
  ui::EvUiButton* m_pMessage = nullptr;
  ui::EvUiButton* m_pAddTeam = nullptr;
  ui::EvUiWidget* m_pStatus = nullptr;
  ui::EvUiComboBox* m_pWishType[WISHES] = {};
  ui::EvUiComboBox* m_pWishTarget[WISHES] = {};
  ui::EvUiComboBox* m_pSearchType = nullptr;
  ui::EvUiComboBox* m_pSearchTarget = nullptr;
  ui::EvUiListBox* m_pList = nullptr;
  std::vector<ui::EvUiWidget*> m_held;
  game_setting::CBindings m_bindings;

  std::vector<STeamBuildEntry> m_entries;
  uint32_t m_lastSearch = 0;
  uint32_t m_lastPost = 0;
  ev_base::EvMemPacket* m_pOwnPacket = nullptr;
};

// The listed team finder, or null.
CGameSystemTeamBuildClt* FindGsTeamBuildClt();
