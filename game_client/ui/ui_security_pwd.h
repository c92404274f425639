// The security-password question: an input box in password mode asking with
// "msg_security_input_ask". OK sends message 1124 with the lowercase
// hexadecimal MD5 digest of the answer, the request's mode and, for mode 1,
// its 64-bit value back; the answer itself never leaves the client. One is
// made per server request (UiMain::NewSecurityPwd) and it deletes itself when
// its box hides, whichever way the box was answered.
//
// Failure rule: Init fails (false) when the box templates are missing; an
// empty answer shows "msg_security_pwd_notnull" and sends nothing.
#pragma once

#include <cstdint>

#include "ui/evui_event.h"

namespace ui {
class EvUiInputBox;
class EvUiWidget;
}  // namespace ui

class CUiSecurityPwd : public ui::IUiEventReceiver {
 public:
  enum { MSG_SECURITY_PWD = 1124, MODE_SELECT_CHAR = 1, MODE_NONE = -1, MAX_CHARS = 32 };

  CUiSecurityPwd();
  ~CUiSecurityPwd() override;

  virtual bool Init();
  // The request's mode (1, 2 or 3) and, for mode 1, the value sent back.
  void SetMode(int32_t mode, uint64_t value);
  void Ask();
  void OnOk(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiInputBox* GetInputBox() const { return m_pInputBox; }
  int32_t GetMode() const { return m_iMode; }

 private:
  void OnHidden(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiInputBox* m_pInputBox;
  int32_t m_iMode;
  uint64_t m_qwValue;
};
