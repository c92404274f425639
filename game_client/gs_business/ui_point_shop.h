// The point shop window "layWorld.frmPointShop": the goods list the server
// sent (GOODS buttons, "btnGoods0".., with the goods' icons), the player's
// points ("lbPoints"), the buy button ("btnBuy") and the try-on preview
// ("Mvpreview", "Mvrotateleft", "MvrotateRight"). Choosing goods clears the
// inventory's preview and hands it the goods' records: of them, in order,
// the first whose template type is 52 alone; else the last of type 50
// alone; else, when one is equipment (use type 1) or of type 19 or 67, all
// of them; else none. The buy button asks for one of the chosen goods when
// the points cover its price.
//
// Failure rule: a layout without the window's widgets makes Init answer
// false; records of unknown templates count as none of the kinds; a buy the
// points do not cover, or without goods chosen, sends nothing.
#pragma once

#include <vector>

#include "shared/gs_business/point_shop.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
}

// The records of the goods that the preview shows, in the walk's order.
std::vector<const SCreateItem*> PickPreviewRecords(const SPointGoods& goods);

class CUiPointShop : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiPointShop)

 public:
  CUiPointShop() = default;
  ~CUiPointShop() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  enum { GOODS = 6 };

  // Opens the window with the preview cleared.
  void Open();
  // Chooses the goods: the preview is cleared, then takes its records.
  void SelectGoods(const SPointGoods& goods);
  const std::vector<SCreateItem>& GetPreviewed() const { return m_previewed; }
  ui::EvUiWidget* GetPreview() const { return m_pPreview; }

  // The goods listed, in the order given; the choice is dropped.
  void SetGoods(const std::vector<SPointGoods>& goods);
  // Replaces the listed goods of the same index; false when none is listed.
  bool UpdateGoods(const SPointGoods& goods);
  const std::vector<SPointGoods>& GetGoods() const { return m_goods; }
  // Chooses the listed goods at the index (preview included); false past
  // the list.
  bool SelectIndex(int index);
  int GetSelected() const { return m_selected; }
  void SetPoints(int32_t points, int32_t boundPoints);
  int32_t GetPoints() const { return m_points; }
  // The points one of the goods costs in the shop: its unit price times
  // the shop's discount, at least 1.
  static int32_t PriceOf(const SPointGoods& goods, float shopDiscount);
  // Asks for one of the chosen goods; false when nothing was sent.
  bool Buy();

  ui::EvUiWidget* GetGoodsButton(int index) const { return index >= 0 && index < GOODS ? m_apGoods[index] : nullptr; }
  ui::EvUiWidget* GetBuyButton() const { return m_pBuy; }
  ui::EvUiWidget* GetPointsLabel() const { return m_pPoints; }
  void OnGoodsClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBuyClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  void ReleaseWidgets();
  void RefreshGoods();

  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiWidget* m_pPreview = nullptr;
  ui::EvUiWidget* m_pRotateLeft = nullptr;
  ui::EvUiWidget* m_pRotateRight = nullptr;
  ui::EvUiWidget* m_apGoods[GOODS] = {};
  ui::EvUiWidget* m_pPoints = nullptr;
  ui::EvUiWidget* m_pBuy = nullptr;
  ui::EvUiWidget* m_pClose = nullptr;
  std::vector<SCreateItem> m_previewed;
  std::vector<SPointGoods> m_goods;
  int m_selected = -1;
  int32_t m_points = 0;
  int32_t m_boundPoints = 0;
};
