// The security PIN pad of the character selection screen
// ("laySelectChar.frmPin"). The selection layer owns one, runs its Init from
// its own Init and stops it when the layer hides. The player enters digits
// with the mouse only, on ten buttons turning on a circle; the pointer on any
// of them stops the wheel and blanks every label. Kind 1 asks for a PIN of any
// length, kind 2 for two digits in each of three grid cells named by the
// server, marked by a crosshair. The digits leave the pad only as the
// lowercase hexadecimal MD5 digest of their text, and the text is wiped.
//
// Failure rule: Init binds every pad widget by path; a missing one logs
// "Can't find widget [path]..." and raises the assertion. A request of
// another kind shows "error" and accepts no digits; a picture that cannot be
// made leaves the old background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
}

class UiPinPad : public ev_base::EvObject, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(UiPinPad)

 public:
  enum {
    KIND_PIN = 1,
    KIND_MATRIX = 2,
    MATRIX_DIGITS = 6,
    CELL_COUNT = 3,
    TIMER_MS = 30,
    TURN_MS = 10000,
    GRID_COLUMN_PX = 24,
    GRID_ROW_PX = 20,
    GRID_LEFT_PX = 25,
    GRID_TOP_PX = 21,
    WHEEL_INSET_PX = 20,
  };
  enum Widget { PW_FORM, PW_BG, PW_X, PW_Y, PW_PROMPT, PW_ENTRY, PW_OK, PW_CLEAR, PW_CHECKPOINT, PW_DIGIT0, PW_COUNT = PW_DIGIT0 + 10 };
  static const char* const kWidgetPaths[PW_COUNT];

  // Sends the 32-character digest; the selection stage's operation.
  typedef bool (*PasswordSender)(const char* digest);
  // The engine's current time in milliseconds.
  typedef uint32_t (*Clock)();

  UiPinPad();
  ~UiPinPad() override;

  bool Init();
  void Event_ReceivePP(int32_t kind, const void* data);
  void ShowPinPad(int32_t kind, const uint8_t* data);
  void UpdatePinDisplay();
  void SetPinTarget(uint8_t code);
  void AnimatePinPad();
  // Hides the pad and stops its timer (the layer hides or is left).
  void Close();
  void StopTimer();

  void OnClick_PinDigit(int32_t digit);
  void OnClick_PinClear(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_PinOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMouseEnter_PinDigit(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMouseLeave_PinDigit(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnProcTimerTick(uint32_t id, uintptr_t user, uint32_t ms);

  // "A3 B0 C9": each cell as column letter and row digit, single spaces.
  static std::string CellCodeText(const uint8_t cells[CELL_COUNT]);
  // The kind-2 entry mask for n digits ("** *_ __").
  static std::string MatrixMask(size_t n);
  static PasswordSender SetPasswordSender(PasswordSender sender);
  static Clock SetClock(Clock clock);

  ui::EvUiWidget* GetWidget(int w) const { return m_apWidgets[w]; }
  const std::vector<uint8_t>& GetDigits() const { return m_digits; }
  uint32_t GetTimerId() const { return m_dwTimerId; }
  bool IsTurning() const { return m_bTurning; }
  uint32_t GetElapsed() const { return m_dwElapsed; }
  int32_t GetTargetX() const { return m_iTargetX; }
  int32_t GetTargetY() const { return m_iTargetY; }
  int32_t GetCrossX() const { return m_iCrossX; }
  int32_t GetCrossY() const { return m_iCrossY; }

 private:
  void OnDigitClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void SetPicture(const char* file);

  ui::EvUiWidget* m_apWidgets[PW_COUNT];
  uint8_t m_cKind;
  uint8_t m_acCells[CELL_COUNT];
  std::vector<uint8_t> m_digits;
  uint32_t m_dwTimerId;
  uint32_t m_dwElapsed;
  uint32_t m_dwLastTime;
  bool m_bTurning;
  int32_t m_iTargetX, m_iTargetY;
  int32_t m_iCrossX, m_iCrossY;
};
