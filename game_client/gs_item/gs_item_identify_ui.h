// The identify dialog "layWorld.frmBuild": the item to identify and the
// identify tool dropped from the bags, the request with its five-second bar
// beside a turning model, and the sound and notice of the outcome. Closing
// or cancelling asks the server to stop; the items are not locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gs_item/gs_item_clt_ui_role_view.h"
#include "gs_item/gs_item_dialogs_ui.h"

class CUiItemIdentify : public CUiItemDialog {
  EV_OBJECT_DECLARE(CUiItemIdentify)

 public:
  enum EWidget { IW_FRAME, IW_ITEM, IW_TOOL, IW_OK, IW_CANCEL, IW_EYE, IW_PROGRESS, IW_COUNT };
  enum { LEFT = 150, TOP = 200, RUN_MS = 5000 };

  ~CUiItemIdentify() override;
  std::vector<std::string> Paths() const override;
  bool Init() override;
  void Show() override;
  // Asks the server to stop; the form stays as it is.
  void Hide() override;
  void Refresh() override;
  void Update(uint32_t elapsedMs) override;
  void OnIdentifyResult(bool success);

  // ---- widget handlers ----
  void StartIdentify(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnFrameHide(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnToolDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFrameDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Each slot's own handlers: the shared ones above for that slot.
  void OnItemDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotDragNull(sender, event); }
  void OnToolDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotDragNull(sender, event); }
  void OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotHint(sender, event); }
  void OnToolHint(ui::EvUiWidget* sender, ui::SUiEvent* event) { OnSlotHint(sender, event); }
  void OnBagItemUpdate(void* owner, int32_t bag, int32_t row, int32_t column);
  void OnBagItemRemoved();

  ui::EvUiWidget* W(EWidget which) const {
    return static_cast<size_t>(which) < m_widgets.size() ? m_widgets[which] : nullptr;
  }
  CRoleView& GetRoleView() { return m_role; }

  // The engine clock in ms; tests set their own.
  static uint32_t (*s_pfnClock)();

  float m_ModelAngle = 0.0f;
  uint32_t m_ItemSerial = 0;
  uint32_t m_ToolSerial = 0;
  uint32_t m_StartTime = 0;

 private:
  void SetupModel();
  CRoleView m_role{"CUiItemIdentify", 100.0f, 0.0f, false};
};
