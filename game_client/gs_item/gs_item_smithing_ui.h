// The smithing dialog "layWorld.frmCreate" with its automatic form
// "layWorld.frmAutoCreate": the target, one stone and up to four luck items
// dropped from the bags, the success rate and fee they give, a turning model,
// the request with its two-second bar and the sound of the outcome. The
// automatic run repeats the request, taking stones and luck stones from the
// bags in bag order, until the chosen level or until something is missing.
//
// Slots hold runtime serials; every use looks the item up again, so an item
// that left the bags reads as an empty slot. The server decides everything:
// refusals found here are chat notices and nothing is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gs_item/gs_item_clt_ui_role_view.h"
#include "gs_item/gs_item_dialogs_ui.h"

class CItemInstance;

class CUiItemSmithing : public CUiItemDialog {
  EV_OBJECT_DECLARE(CUiItemSmithing)

 public:
  // Indices into the bound widgets, in the order of Paths.
  enum EWidget {
    WID_FRAME,
    WID_LUZI,
    WID_PROGRESS,
    WID_RATE,
    WID_CANCEL,
    WID_TARGET,
    WID_STONE,
    WID_LUCK1,
    WID_LUCK2,
    WID_LUCK3,
    WID_LUCK4,
    WID_OK,
    WID_AUTO,
    WID_MONEY,
    WID_TIP,
    WID_ENDLEV,
    WID_NOWLEV,
    WID_AUTOFORM,
    WID_LUCKCAPTION,
    WID_AUTOCANCEL,
    WID_AUTOOK,
    WID_LEVEL,
    WID_LUCKCOUNT,
    WID_MESSAGE,
    WID_BLESSING,
    WID_AUTOUSE,
    WID_COUNT
  };
  enum { LUCK_SLOTS = 4, LEFT = 150, TOP = 200, RUN_MS = 2000 };
  // Kinds of item templates the dialog tells apart.
  enum { KIND_WEAPON = 1, KIND_LUCK_STONE = 46, KIND_MOUNT = 52 };

  CUiItemSmithing();
  ~CUiItemSmithing() override;

  std::vector<std::string> Paths() const override;
  bool Init() override;
  void Show() override;
  void Hide() override;
  void Refresh() override;
  void Update(uint32_t elapsedMs) override;
  void OnSmithingResult(bool success);

  bool CanUseLuckItem(CItemInstance* target, CItemInstance* luck, bool quiet);
  void StartSmithing(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void StopSmithing(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void StartAuto(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  bool PrepareAutoStep();
  void PlaceLuckItem(ui::EvUiWidget* slot, uint32_t serial);

  // ---- widget handlers ----
  void OnAutoClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAutoCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAutoFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFrameHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTargetDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnStoneDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLuckDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFrameDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLuckConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // ---- local events ----
  void OnBagItemUpdate(void* owner, int32_t bag, int32_t row, int32_t column);
  void OnBagItemRemoved();

  ui::EvUiWidget* W(EWidget which) const {
    return static_cast<size_t>(which) < m_widgets.size() ? m_widgets[which] : nullptr;
  }
  // The slot's serial by its button (target, stone, luck 1..4); null for
  // another widget.
  uint32_t* SerialOf(const ui::EvUiWidget* button);
  CRoleView& GetRoleView() { return m_role; }
  EV_ActorInstance* GetModel() const { return m_role.m_pRole; }

  // The engine clock in ms; tests set their own.
  static uint32_t (*s_pfnClock)();

  float m_ModelAngle = 0.0f;
  uint32_t m_TargetSerial = 0;
  uint32_t m_StoneSerial = 0;
  uint32_t m_LuckSerials[LUCK_SLOTS] = {0, 0, 0, 0};
  uint32_t m_StartTime = 0;
  uint32_t m_AutoTargetLevel = 0;
  uint32_t m_AutoLuckCount = 0;
  bool m_bAuto = false;
  uint32_t m_AttemptLevel = 0;
  // The luck item waiting for the player's OK, and its slot.
  ui::EvUiWidget* m_pConfirmSlot = nullptr;
  uint32_t m_ConfirmSerial = 0;

 private:
  void SetupModel();
  void EmptySlot(EWidget button, uint32_t& serial);
  void SetSlotImage(EWidget button, CItemInstance* item);
  CItemInstance* ItemAtDrop(ui::SUiEvent* event, int* bag, int* row, int* column);
  void NoticeWornDrop(ui::SUiEvent* event);
  void ShowRate(CItemInstance* target, double rate);
  void SendStop();
  void PlayPose(const char* pose, bool loop);

  CRoleView m_role{"CUiItemSmithing", 100.0f, 0.0f, false};
  bool m_bSubscribed = false;
};
