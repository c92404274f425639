// The money input window of the world layer: the player types gold, silver
// and copper; callers bind their confirm (and, if they like, show) handlers
// before they show the window, and read the amount when the player
// confirms. Every hiding clears the fields and forgets the handlers, so
// each opening binds its own again and one confirmation calls each once.
//
// Failure rule: a missing form or button raises the finder's assertion;
// money fields that cannot be bound raise the assertion with their line.
#pragma once

#include <cstdint>

#include "shared/misc/game_object.h"
#include "ui/ui_money.h"
#include "ui/evui_event.h"

class UiLayerWorld;

class CUiMoneyInput : public ui::IUiEventReceiver, public CGameObject {
  EV_OBJECT_DECLARE(CUiMoneyInput)

 public:
  CUiMoneyInput();
  ~CUiMoneyInput() override;

  using CGameObject::Init;
  virtual bool Init(UiLayerWorld* world);
  virtual bool Uninit();
  virtual bool IsVisible() const;
  uint32_t GetValue() const { return m_money.GetValue(); }

  void OnFormShown(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHidden(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnConfirmClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  EvUiMoney& GetMoney() { return m_money; }

  ui::EvUiEventHandlers m_showHandlers;
  ui::EvUiEventHandlers m_confirmHandlers;

 private:
  void Fire(ui::EvUiEventHandlers& list);

  ui::EvUiWidget* m_pForm;
  EvUiMoney m_money;
  ui::EvUiWidget* m_pConfirm;
  ui::EvUiWidget* m_pCancel;
};
