// The player's inventory window ("layWorld.frmItem"): the bags as a grid of
// slot buttons on two pages (the common page with bag 0 and the rows of bags
// 2..6, the task page with bag 1), the 13 equipment buttons of the character
// frame, both kinds of money and the head icon, with the split dialog
// "layWorld.frmItemBreak". It is a view: every change is a request to the
// server sent through the item system, and the server's answers come back
// through the item system's handlers, which call the refreshes here. Widget
// handlers return quietly on any failed precondition (no player, no item, a
// locked or invalid position).
#pragma once

#include <cstdint>

#include "shared/misc/game_object.h"
#include "ui/ui_money.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
}  // namespace ui
class CItemInstance;
struct SItemPos;

class CUiItem : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiItem)

 public:
  enum { BAGS = 7, ROWS = 5, COLUMNS = 6, PAGES = 2, BAG_ROWS = 5, EQUIP_PARTS = 13, SLOT = 36,
         TIMER_REFRESH = 101, TIMER_HINT = 102 };

  CUiItem();
  ~CUiItem() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return IsShown(); }
  bool IsShown() const;
  void Update(uint32_t elapsedMs) override;
  void OnTimer(int32_t id) override;

  void PlaceWindow();
  void RefreshSlot(int bag, int row, int column);
  void RefreshEquipSlot(int part);
  void RefreshHoverHint();
  void RefreshSoulFlashFace();
  void RefreshMoney();
  // {bag, row, column} of a slot button, {-1, -1, -1} for another widget.
  void FindGridOfWidget(const ui::EvUiWidget* widget, int* bag, int* row, int* column) const;
  int FindEquipSlotOfWidget(const ui::EvUiWidget* widget) const;
  void CancelDrag();
  // The frame's height for n bags.
  static int32_t FrameHeight(int bags);

  // ---- handlers ----
  void OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotLClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipLClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCommonPage(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTaskPage(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDeleteDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnModelDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFrameHide(ui::EvUiWidget* sender, ui::SUiEvent* event) { (void)sender, (void)event; }
  void OnBreakLess(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakMore(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAnyDrop(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Shift held for the clicks (tests set it).
  static bool (*s_pfnShiftDown)();

  // ---- engine events ----
  void OnToggleItem(int32_t kind);
  void OnShowAttribChanged(void* creature, int32_t value);
  void OnSetUser(void* creature);

  // The split steps a Shift-click starts.
  bool BeginSplit(int bag, int row, int column);
  void UpdateBreakCount();
  void CancelSplit();

  ui::EvUiWidget* GetFrame() const { return m_pFrmItem; }
  ui::EvUiWidget* GetSlotButton(int bag, int row, int column) const;
  ui::EvUiWidget* GetEquipButton(int part) const {
    return part >= 0 && part < EQUIP_PARTS ? m_apEquipBtn[part] : nullptr;
  }
  ui::EvUiWidget* GetPageForm(int i) const { return i >= 0 && i < PAGES ? m_apPageForm[i] : nullptr; }
  ui::EvUiWidget* GetBagRowForm(int i) const { return i >= 0 && i < BAG_ROWS ? m_apBagRowForm[i] : nullptr; }
  ui::EvUiWidget* GetBreakDialog() const { return m_pFrmItemBreak; }
  EvUiMoney& GetFreeMoney() { return mpUIFreeMoney; }
  EvUiMoney& GetBindMoney() { return mpUIBindMoney; }

  ui::EvUiWidget* m_pFrmItem;
  ui::EvUiWidget* m_pFrChat;
  ui::EvUiWidget* m_pFrmItemBreak;
  ui::EvUiCheckButton* m_pBtnCommon;
  ui::EvUiCheckButton* m_pBtnTask;
  ui::EvUiWidget* m_apPageForm[PAGES];
  ui::EvUiWidget* m_apBagRowForm[BAG_ROWS];
  ui::EvUiWidget* m_apSlotBtn[BAGS][ROWS][COLUMNS];
  ui::EvUiWidget* m_apEquipBtn[EQUIP_PARTS];
  ui::EvUiWidget* m_pBtnDelete;
  EvUiMoney mpUIFreeMoney;
  EvUiMoney mpUIBindMoney;
  ui::EvUiWidget* m_pHeadIcon;
  ui::EvUiWidget* m_pBreakLess;
  ui::EvUiWidget* m_pBreakMore;
  ui::EvUiWidget* m_pBreakCountText;
  ui::EvUiWidget* m_pBreakOk;
  ui::EvUiWidget* m_pBreakClose;
  int32_t m_BreakCount;
  uint32_t m_BreakSerial;

 private:
  void Bind(const char* path, ui::EvUiWidget** out);
  void SetPage(bool common);
  void ReleaseWidgets();
  void SetDragItem(CItemInstance* item, ui::EvUiWidget* source);
  // Widgets of other panels the window binds (model, soul-flash face and
  // container, point-shop preview, money change), kept with one reference.
  std::vector<ui::EvUiWidget*> m_others;
  bool m_bSubscribed = false;
  bool m_bHandlersBound = false;
};
