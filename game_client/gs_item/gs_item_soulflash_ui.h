// The soul-flash birth dialog "layWorld.frmSFBirth" (a seed item and the
// worn weapon) and practice dialog "layWorld.frmSFPractice" (the worn weapon
// and the held soul-flash item). Each checks its request with the player's
// own soul flash first, turns a figure, and while the server runs the
// process shows the shared bar "layWorld.SFProgress" filling over the
// configured time. A successful practice starts a 60-second wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gs_item/gs_item_clt_ui_role_view.h"
#include "gs_item/gs_item_dialogs_ui.h"

class CItemInstance;

// What the two dialogs share: the figure, the bar and the slot drawing.
class CUiSFDialog : public CUiItemDialog {
  EV_OBJECT_DECLARE(CUiSFDialog)

 public:
  enum { MODEL = 0, PROGRESS = 1, CAPTION = 2 };
  ~CUiSFDialog() override;
  void OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancel(ui::EvUiWidget* sender, ui::SUiEvent* event) { (void)sender, (void)event, Hide(); }
  ui::EvUiWidget* Progress() const { return GetWidget("layWorld.SFProgress"); }
  ui::EvUiWidget* Caption() const { return GetWidget("layWorld.SFProgress.DoWhat"); }
  ui::EvUiWidget* Model() const;
  CRoleView& GetRoleView() { return m_role; }

  // The engine clock in ms; tests set their own.
  static uint32_t (*s_pfnClock)();

  float m_ModelAngle = 0.0f;
  uint32_t m_StartTime = 0;

 protected:
  void SetupModel();
  // Turns the figure and shows its area while it lies on the screen.
  void TurnModel(uint32_t elapsedMs);
  // Shows the bar with the key's caption, filled over the seconds.
  void ShowProgress(const char* key, uint32_t seconds);
  void SetSlot(ui::EvUiWidget* button, CItemInstance* item);
  void SlotHint(ui::EvUiWidget* button, CItemInstance* item, const char* emptyKey);

  CRoleView m_role{"CUiSFDialog", 100.0f, 0.0f, false};
};

class CUiSFBirth : public CUiSFDialog {
  EV_OBJECT_DECLARE(CUiSFBirth)

 public:
  std::vector<std::string> Paths() const override;
  bool Init() override;
  void Show() override;
  void Refresh() override;
  void Update(uint32_t elapsedMs) override;
  void EndBirth(bool success);
  void StartBirth(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnFrameHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSeedDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSeedDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSeedHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnWeaponHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBagItemUpdate(void* owner, int32_t bag, int32_t row, int32_t column);
  void OnBagItemRemoved();
  ui::EvUiWidget* Seed() const { return GetWidget("layWorld.frmSFBirth.btSeed"); }
  ui::EvUiWidget* Weapon() const { return GetWidget("layWorld.frmSFBirth.btPreview"); }

  uint32_t m_SeedSerial = 0;
};

class CUiSFPractice : public CUiSFDialog {
  EV_OBJECT_DECLARE(CUiSFPractice)

 public:
  enum { WAIT_SECONDS = 60 };
  std::vector<std::string> Paths() const override;
  bool Init() override;
  void Show() override;
  void Refresh() override;
  void Update(uint32_t elapsedMs) override;
  void EndPractice(bool success);
  void StartPractice(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnWeaponHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSoulFlashHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  ui::EvUiWidget* Weapon() const { return GetWidget("layWorld.frmSFPractice.btSeed"); }
  ui::EvUiWidget* Stone() const { return GetWidget("layWorld.frmSFPractice.btStone"); }

  uint32_t m_LastSuccessTime = 0;
};
