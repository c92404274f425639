// The ranking window ("layWorld.frmRankList"), toggled by the minimap's
// ranking button: one ranking at a time, chosen in its kind list.
//
// - The level ranking of one party or of all parties and the teacher-point
//   ranking: the client's cached pages, asked for with their versions.
// - The whole level ranking and the god-level ranking, a hundred places a
//   page: paged by place (never past the ranking's size), and the level
//   ranking also found by a player's name.
// - The main-weapon and the armour rankings: their groups of pages, asked for
//   only when the page shown lies outside the group held.
// - The two race rankings, under their title.
//
// The window asks when a kind is chosen or a page turned, and redraws when the
// ranking client tells it an answer came, only while it shows.
//
// Failure rule: a ranking the server has not sent shows an empty list; a
// request the rules refuse sends nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiComboBox;
class EvUiListBox;
class EvUiWidget;
}  // namespace ui

class CUiRank : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiRank)

 public:
  enum EKind {
    KIND_PARTY_FIRST = 0,  // 0-5: the level ranking of one party
    KIND_ALL_PARTIES = 6,
    KIND_TEACHER_POINT = 7,
    KIND_LEVEL = 8,
    KIND_GOD_LEVEL = 9,
    KIND_MAIN_WEAPON = 10,
    KIND_ARMOUR = 11,
    KIND_RACE_1 = 12,
    KIND_RACE_2 = 13,
    KINDS = 14
  };

  CUiRank();
  ~CUiRank() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  // Chooses the ranking shown and asks the server for it.
  void SelectKind(int kind);
  int GetKind() const { return m_kind; }
  // The first place of the page shown (0, 100, ...) of the paged rankings.
  int32_t GetPosition() const { return m_position; }
  ui::EvUiListBox* GetList() const { return m_pList; }
  ui::EvUiComboBox* GetKindBox() const { return m_pKindBox; }
  ui::EvUiWidget* GetTitle() const { return m_pTitle; }
  ui::EvUiWidget* GetNameEdit() const { return m_pName; }

  void OnToggle(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKindChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPrevious(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNext(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFind(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  void ReleaseWidgets();
  ui::EvUiWidget* Hold(const std::string& path);
  void Ask();
  // The size of the paged ranking shown; 0 for the others.
  int32_t PagedSize() const;
  void Columns(const std::vector<std::pair<const char*, int32_t>>& columns);

  std::vector<ui::EvUiWidget*> m_held;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pButton = nullptr;
  ui::EvUiComboBox* m_pKindBox = nullptr;
  ui::EvUiListBox* m_pList = nullptr;
  ui::EvUiWidget* m_pTitle = nullptr;
  ui::EvUiWidget* m_pName = nullptr;
  int m_kind = KIND_ALL_PARTIES;
  int32_t m_position = 0;
  int m_columnsFor = -1;
  // A page asked for by a player's name: the next level page sets the place.
  bool m_bFindingName = false;
};
