// The point shop window "layWorld.frmPointShop" with its try-on preview
// ("Mvpreview", "Mvrotateleft", "MvrotateRight"): choosing goods picks the
// item records the preview shows. Of the goods' records, in order: the
// first whose template type is 52 alone; else the last of type 50 alone;
// else, when one is equipment (use type 1) or of type 19 or 67, all of
// them; else none.
//
// Failure rule: a layout without the window's widgets makes Init answer
// false; records of unknown templates count as none of the kinds.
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

  // Opens the window with the preview cleared.
  void Open();
  // Chooses the goods: the preview is cleared, then takes its records.
  void SelectGoods(const SPointGoods& goods);
  const std::vector<SCreateItem>& GetPreviewed() const { return m_previewed; }
  ui::EvUiWidget* GetPreview() const { return m_pPreview; }

 private:
  void ReleaseWidgets();

  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiWidget* m_pPreview = nullptr;
  ui::EvUiWidget* m_pRotateLeft = nullptr;
  ui::EvUiWidget* m_pRotateRight = nullptr;
  std::vector<SCreateItem> m_previewed;
};
