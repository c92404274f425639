// The game's two stock dialogues, built at run time from layout templates:
// the message box ("DefMessageBox" with its Ok, Cancel and Message) and the
// input box ("DefInputBox" with Ok, Cancel, Message and Edit). Each box is
// used once: when it has been shown and hides again, for whatever reason,
// exactly one of its handler lists fires, the lists are emptied and the UI
// root deletes the box on its next update. Init answers false when a
// template is missing.
#pragma once

#include <cstdint>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"

namespace ui {

class EvUiWidget;

class EvUiMessageBox : public CGameObject, public IUiEventReceiver {
  EV_OBJECT_DECLARE(EvUiMessageBox)

 public:
  enum { ANSWER_EVENT = 43, HIDE_EVENT = 16, CHECK_TIMER = 200 };

  EvUiMessageBox();
  ~EvUiMessageBox() override;

  using CGameObject::Init;
  virtual bool Init();
  virtual void Setup(const char* text, const char* title, bool showOk, bool showCancel);
  // Shows the form and places it, its text and its buttons for the text.
  void Layout(const char* text, bool showOk, bool showCancel);
  // Setup, then the form is made modal.
  virtual void Show(const char* text, const char* title, bool showOk, bool showCancel);
  // Setup, then the form takes the focus; the rest of the screen stays
  // usable while it shows.
  void ShowMessage(const char* text, const char* title, bool showOk, bool showCancel);
  void OnTimer(int32_t id) override;

  // A close by the root or a game window: only the closed handlers fire.
  void Close();
  void HideForm();
  void ConfirmOk();
  void SetAutoClose(int32_t seconds);

  EvUiWidget* GetForm() const { return m_pForm; }
  EvUiWidget* GetOkButton() const { return m_pOk; }
  EvUiWidget* GetCancelButton() const { return m_pCancel; }
  EvUiWidget* GetMessage() const { return m_pMessage; }
  bool WasShown() const { return m_iShownOnce != 0; }
  bool IsFormVisible() const;

  EvUiEventHandlers m_okHandlers;
  EvUiEventHandlers m_cancelHandlers;
  EvUiEventHandlers m_closeHandlers;
  int32_t m_iUserValue1;
  int32_t m_iUserValue2;
  bool m_bEscapeCloses;

 private:
  void OnFormShown(EvUiWidget* sender, SUiEvent* event);
  void OnFormHidden(EvUiWidget* sender, SUiEvent* event);
  void OnOkClick(EvUiWidget* sender, SUiEvent* event);
  void OnCancelClick(EvUiWidget* sender, SUiEvent* event);
  void OnFormKeyChar(EvUiWidget* sender, SUiEvent* event);

  EvUiWidget* m_pForm;
  int32_t m_iShownOnce;
  EvUiWidget* m_pOk;
  EvUiWidget* m_pCancel;
  EvUiWidget* m_pMessage;
  bool m_bOkShown;
  bool m_bCancelShown;
  bool m_bOkPressed;
  bool m_bArmed;
  uint32_t m_dwAutoCloseTime;
};

class EvUiInputBox : public IUiEventReceiver {
 public:
  enum { ANSWER_EVENT = 44, HIDE_EVENT = 16 };

  EvUiInputBox();
  virtual ~EvUiInputBox();

  virtual bool Init();
  virtual void Show(const char* message, const char* unused, const char* text, bool showOk, bool showCancel);
  virtual void ShowModal(const char* message, const char* unused, const char* text, bool showOk,
                         bool showCancel);

  EvUiWidget* GetForm() const { return m_pForm; }
  EvUiWidget* GetOkButton() const { return m_pOk; }
  EvUiWidget* GetCancelButton() const { return m_pCancel; }
  EvUiWidget* GetEdit() const { return m_pEdit; }
  EvUiWidget* GetMessage() const { return m_pMessage; }
  bool WasShown() const { return m_iShown != 0; }
  bool IsConfirmed() const { return m_bConfirmed; }
  bool IsFormVisible() const;
  // The OK and Cancel actions as the buttons and the edit line's keys run them.
  void DoOk();
  void DoCancel();

  EvUiEventHandlers m_okHandlers;
  EvUiEventHandlers m_cancelHandlers;
  EvUiEventHandlers m_hideHandlers;

 private:
  void OnFormShown(EvUiWidget* sender, SUiEvent* event);
  void OnFormHidden(EvUiWidget* sender, SUiEvent* event);
  void OnOkClick(EvUiWidget* sender, SUiEvent* event);
  void OnCancelClick(EvUiWidget* sender, SUiEvent* event);
  void OnEditKeyChar(EvUiWidget* sender, SUiEvent* event);

  int32_t m_iShown;
  EvUiWidget* m_pForm;
  EvUiWidget* m_pOk;
  EvUiWidget* m_pCancel;
  EvUiWidget* m_pMessage;
  EvUiWidget* m_pEdit;
  bool m_bConfirmed;
};

}  // namespace ui
