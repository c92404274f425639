// The guild warehouse window ("layWorld.frmGuildBank"): the bank of the
// player's guild territory, three bags of 4 x 6 shown one at a time, its
// money, and the moves between it and the character's bags, which leave as
// "cev_update_guildbank_item" through the guild client. An item dragged
// from a slot of this window onto a bag slot is taken from the inventory's
// drop broadcast. Its history button shows the bank history
// ("layWorld.frmGuildBankHistory") and asks the server for it again.
//
// Failure rule: without a guild, a territory or a bag the window shows
// empty slots and sends nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_item/item_bags.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiListBox;
class EvUiWidget;
}  // namespace ui
struct SGuildBankHistoryEntry;

class CUiGuildBank : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiGuildBank)

 public:
  enum { BAGS = 3, ROWS = 4, COLUMNS = 6, CONTAINER_BAGS = 0, CONTAINER_GUILD_BANK = 2 };

  CUiGuildBank();
  ~CUiGuildBank() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Uninit();
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  // The guild warehouse position of a slot widget ({shown bag, row,
  // column}); {-1, -1, -1} for another widget.
  SItemPos GetSlotPos(const ui::EvUiWidget* widget) const;
  ui::EvUiWidget* GetSlotButton(int row, int column) const;
  ui::EvUiWidget* GetBagButton(int bag) const { return bag >= 0 && bag < BAGS ? m_apBag[bag] : nullptr; }
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetMoney() const { return m_pMoney; }
  int GetShownBag() const { return m_nShownBag; }
  void ShowBag(int bag);

  // Handlers.
  void OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBagClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHistoryClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHistoryCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The history list from the territory's history; only while it shows.
  void RefreshHistory();
  bool IsHistoryVisible() const;
  ui::EvUiListBox* GetHistoryList() const { return m_pHistoryList; }
  // What one history line moved: money as gold, silver and copper, or the
  // item's name with its count.
  static std::string HistoryWhatText(const SGuildBankHistoryEntry& entry);
  // The inventory's drop on a bag slot: a slot of this window dragged there
  // moves its item out.
  void OnItemDragIn(int32_t bag, int32_t row, int32_t column, void* handled);

 private:
  ui::EvUiWidget* m_pForm;
  ui::EvUiWidget* m_pMoney;
  ui::EvUiWidget* m_pClose;
  ui::EvUiWidget* m_pHistoryButton = nullptr;
  ui::EvUiWidget* m_pHistoryForm = nullptr;
  ui::EvUiWidget* m_pHistoryClose = nullptr;
  ui::EvUiWidget* m_pHistoryListWidget = nullptr;
  ui::EvUiListBox* m_pHistoryList = nullptr;
  ui::EvUiWidget* m_apBag[BAGS];
  ui::EvUiWidget* m_apSlot[ROWS][COLUMNS];
  int m_nShownBag;
  bool m_bSubscribed;
};
