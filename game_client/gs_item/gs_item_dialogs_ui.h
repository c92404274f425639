// The common part of the item dialogs beside the inventory window (identify,
// smithing, compose, inspection, enchant, soul-flash birth and practice):
// each binds every widget of its frame at Init (a missing path stops the
// start) and shows, hides and refreshes its frame. Each has its own file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
}
class CItemContainer;
class CItemInstance;
class CItemOperator_Clt;

// What the item dialogs read of the client: the local player's bags (null
// without a player), the bag item of a serial (null for 0 or none) and the
// item operator that locks items (null without the item client). Whether the
// UI desktop runs is DesktopRunning of the shared panel helpers.
CItemContainer* ItemDialogBags();
CItemInstance* ItemDialogInBags(uint32_t serial);
CItemOperator_Clt* ItemDialogLocks();

// The slot dialogs' drops: the widget dropped (the event's, else the drag
// slot's), the bag item under it (null when it is not a bag grid), and the
// notice that a worn item must come off before it is dropped on a slot.
ui::EvUiWidget* ItemDialogDragged(ui::SUiEvent* event);
CItemInstance* ItemDialogItemAtDrop(ui::SUiEvent* event);
void ItemDialogNoticeWornDrop(ui::SUiEvent* event);

// The main UI's two shared slot images on a slot button: the first as its
// highlight image (unless only the pushed one is asked for) and, on a
// button, the second as its pushed image (the first with firstAsPushed).
void ItemDialogSetSlotImages(ui::EvUiWidget* button, bool highlight = true, bool firstAsPushed = false);

// The common part: the frame and the widgets of the listed paths, each
// holding one reference, released when the dialog goes.
class CUiItemDialog : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiItemDialog)

 public:
  ~CUiItemDialog() override;
  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return IsShown(); }
  bool IsShown() const;
  void Refresh() override { ++m_nRefreshes; }
  // The frame (the first path) and a bound widget by path; null for none.
  ui::EvUiWidget* GetFrame() const { return m_widgets.empty() ? nullptr : m_widgets[0]; }
  ui::EvUiWidget* GetWidget(const std::string& path) const;
  // Every path Init binds, the frame first.
  virtual std::vector<std::string> Paths() const { return {}; }
  int m_nRefreshes = 0;

 protected:
  void ReleaseWidgets();
  std::vector<std::string> m_paths;
  std::vector<ui::EvUiWidget*> m_widgets;
};
