// The soul-stone dialogs the server opens: making a stone of the player's
// nimbus ("layWorld.frmSoul", five seconds on a bar, cancellable until 80%),
// composing four equal stones into one ("layWorld.frmSoulStoneCompose") and
// taking the gems off an item ("layWorld.frmGemmyPickOff"). Each asks the
// player's bags first and shows their failure text instead of sending a
// request that would be refused. Items are held by serial only and looked
// up again on every use, so an item that left the bags shows as an empty
// slot.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
class EvUiProgressBar;
}  // namespace ui
class CItemInstance;

// The rich text of a cost for the dialogs' money boxes; empty for 0 or for
// 2,000,000,000 and more (no cost to show).
std::string SoulCostRichText(uint32_t amount);

class CUiSoul : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiSoul)

 public:
  enum { TYPES = 3, TIMER_REFRESH = 101, REFRESH_MS = 1000, MAKE_MS = 5000 };
  enum : uint32_t { COLOUR_SHORT = 0xFFEE1111, COLOUR_ENOUGH = 0xFF00FF00, COLOUR_COUNT = 0xFFFFFFFF };
  // The share of the making after which cancelling is refused.
  static constexpr double kCancelLimit = 0.8;

  CUiSoul();
  ~CUiSoul() override;
  using IUiGameWidget::Init;
  void OnTimer(int32_t id) override;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  // The world layer's tick: the bar of a making under way.
  void Update(uint32_t elapsedMs) override;
  void OnResult(bool success);

  // 1..3, 0 when no type button is checked.
  int GetSelectedType() const;
  void SelectType(int type);
  // The making's share done (0 when none is under way).
  double Done() const;

  void OnMake(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnCancel(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnStoneType(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetOkButton() const { return m_pOkButton; }
  ui::EvUiWidget* GetSoulNeed() const { return m_pSoulNeed; }
  ui::EvUiWidget* GetSoulCount() const { return m_pSoulCount; }
  ui::EvUiProgressBar* GetProgress() const;
  ui::EvUiCheckButton* GetStoneType(int type) const;

  // The engine clock in ms; tests set their own.
  static uint32_t (*s_pfnClock)();

  uint32_t m_startTime = 0;

 private:
  void Release();
  void ShowNeed(int type);

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pOkButton = nullptr;
  ui::EvUiWidget* m_pCancelButton = nullptr;
  ui::EvUiWidget* m_pProgress = nullptr;
  ui::EvUiWidget* m_pSoulCount = nullptr;
  ui::EvUiWidget* m_pSoulNeed = nullptr;
  ui::EvUiWidget* m_apStoneTypes[TYPES] = {};
};

// What the compose and pick-off dialogs share: the form, OK, cancel and
// the money box under the form's path, each holding one reference.
struct SSoulDialogParts {
  ui::EvUiWidget* form = nullptr;
  ui::EvUiWidget* okButton = nullptr;
  ui::EvUiWidget* cancelButton = nullptr;
  ui::EvUiWidget* needMoney = nullptr;
  // False when one is missing (the finder has raised its assertion then).
  bool Find(const char* formPath);
  void Release();
  bool Shown() const;
  // The cost as rich text in the money box; 0 or too much clears it.
  void ShowCost(uint32_t amount);
};

class CUiSoulStoneCompose : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiSoulStoneCompose)

 public:
  enum { STONES = 4, STONE_TYPE = 54 };
  ~CUiSoulStoneCompose() override;
  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return m_parts.Shown(); }

  void OnCompose(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnStoneDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnStoneDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnStoneHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  ui::EvUiWidget* GetStoneButton(int i) const { return i >= 0 && i < STONES ? m_apStoneButtons[i] : nullptr; }

  ui::EvUiWidget* GetForm() const { return m_parts.form; }
  ui::EvUiWidget* GetNeedMoney() const { return m_parts.needMoney; }

  uint32_t m_stones[STONES] = {};

 private:
  int SlotOf(ui::EvUiWidget* sender) const;
  SSoulDialogParts m_parts;
  ui::EvUiWidget* m_apStoneButtons[STONES] = {};
};

class CUiGemmyPickOff : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiGemmyPickOff)

 public:
  ~CUiGemmyPickOff() override;
  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return m_parts.Shown(); }

  void OnPickOff(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  ui::EvUiWidget* GetItemButton() const { return m_pItemButton; }

  ui::EvUiWidget* GetForm() const { return m_parts.form; }
  ui::EvUiWidget* GetNeedMoney() const { return m_parts.needMoney; }

  uint32_t m_item = 0;

 private:
  SSoulDialogParts m_parts;
  ui::EvUiWidget* m_pItemButton = nullptr;
};
