// The enchant dialog "layWorld.frmMakeStone": the target (kind 1..9) on the
// left, an item of kind 56 in the first centre slot and one of kind 55 on the
// right; the second centre slot previews the enchanted target while the
// shared check passes, and OK sends the request. The items are not locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gs_item/gs_item_dialogs_ui.h"

class CItemInstance;

class CUiItemEnchant : public CUiItemDialog {
  EV_OBJECT_DECLARE(CUiItemEnchant)

 public:
  enum EWidget { EW_FRAME, EW_TARGET, EW_CENTER1, EW_RIGHT, EW_PREVIEW, EW_OK, EW_CANCEL, EW_TIP, EW_COUNT };
  enum { LEFT = 150, TOP = 200, KIND_CENTER = 56, KIND_RIGHT = 55 };

  ~CUiItemEnchant() override;
  std::vector<std::string> Paths() const override;
  bool Init() override;
  void Show() override;
  void Refresh() override;
  void UpdatePreview();
  void OnEnchantResult(bool success);

  // ---- widget handlers ----
  void OnEnchantClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTargetDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCenter1DragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRightDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFrameDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Each slot's own handlers: the shared ones above for that slot.
  void OnTargetDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotDragNull(sender, event); }
  void OnCenter1DragNull(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotDragNull(sender, event); }
  void OnRightDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotDragNull(sender, event); }
  void OnTargetHint(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotHint(sender, event); }
  void OnCenter1Hint(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotHint(sender, event); }
  void OnRightHint(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotHint(sender, event); }
  void OnPreviewHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBagItemUpdate(void* owner, int32_t bag, int32_t row, int32_t column);
  void OnBagItemRemoved();

  ui::EvUiWidget* W(EWidget which) const {
    return static_cast<size_t>(which) < m_widgets.size() ? m_widgets[which] : nullptr;
  }
  uint32_t* SerialOf(const ui::EvUiWidget* button);
  CItemInstance* GetPreview() const { return m_pPreview; }

  uint32_t m_TargetSerial = 0;
  uint32_t m_Center1Serial = 0;
  uint32_t m_RightSerial = 0;

 private:
  CItemInstance* m_pPreview = nullptr;
};
