#include "ui/ui_pin_pad.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_md5.h"
#include "base/core/ev_process.h"
#include "client_events.h"
#include "shared/misc/gs_localize.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

namespace {

uint32_t EngineNow() { return EvNowTick; }

// The digest goes to the server through the selection stage.
bool SendThroughStage(const char* digest) {
  CGameClient* client = GetGameClient();
  CGameStageSelectChar* stage =
      client ? dynamic_cast<CGameStageSelectChar*>(client->FindStage("gs_select_char")) : nullptr;
  return stage && stage->SendSecurityPassword(digest);
}

UiPinPad::PasswordSender s_sender = &SendThroughStage;
UiPinPad::Clock s_clock = &EngineNow;

}  // namespace

const EvClassHandlerEntry kPinPadHandlers[] = {
    {&g_evProcTimerTick, EV_HANDLER(&UiPinPad::OnProcTimerTick)},
    {nullptr, EvEventHandler()},
};

EV_OBJECT_IMPLEMENT(UiPinPad, ev_base::EvObject, 0, kPinPadHandlers)

const char* const UiPinPad::kWidgetPaths[PW_COUNT] = {
    "laySelectChar.frmPin",
    "laySelectChar.frmPin.lbPinNumberBg",
    "laySelectChar.frmPin.lbPinX",
    "laySelectChar.frmPin.lbPinY",
    "laySelectChar.frmPin.lbPinIndex",
    "laySelectChar.frmPin.frmChekPoint.lbPinIndex",
    "laySelectChar.frmPin.btPinOk",
    "laySelectChar.frmPin.btPinClear",
    "laySelectChar.frmPin.frmChekPoint",
    "laySelectChar.frmPin.frmChekPoint.btPoint0",
    "laySelectChar.frmPin.frmChekPoint.btPoint1",
    "laySelectChar.frmPin.frmChekPoint.btPoint2",
    "laySelectChar.frmPin.frmChekPoint.btPoint3",
    "laySelectChar.frmPin.frmChekPoint.btPoint4",
    "laySelectChar.frmPin.frmChekPoint.btPoint5",
    "laySelectChar.frmPin.frmChekPoint.btPoint6",
    "laySelectChar.frmPin.frmChekPoint.btPoint7",
    "laySelectChar.frmPin.frmChekPoint.btPoint8",
    "laySelectChar.frmPin.frmChekPoint.btPoint9",
};

UiPinPad::PasswordSender UiPinPad::SetPasswordSender(PasswordSender sender) {
  PasswordSender old = s_sender;
  s_sender = sender ? sender : &SendThroughStage;
  return old;
}

UiPinPad::Clock UiPinPad::SetClock(Clock clock) {
  Clock old = s_clock;
  s_clock = clock ? clock : &EngineNow;
  return old;
}

UiPinPad::UiPinPad()
    : m_cKind(0),
      m_acCells{0, 0, 0},
      m_dwTimerId(0),
      m_dwElapsed(0),
      m_dwLastTime(0),
      m_bTurning(true),
      m_iTargetX(0),
      m_iTargetY(0),
      m_iCrossX(0),
      m_iCrossY(0) {
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
}

UiPinPad::~UiPinPad() {
  StopTimer();
  // A failed start-up shuts the UI engine and its device down before the
  // root goes: the widgets' images then point into the freed device, so
  // the references are dropped, not released.
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget*& w : m_apWidgets) {
    if (desktopAlive) ui::UiSafeRelease(w);
    w = nullptr;
  }
}

bool UiPinPad::Init() {
  for (int i = 0; i < PW_COUNT; ++i) UiFindWidget(kWidgetPaths[i], &m_apWidgets[i]);
  ui::EvUiWidget** w = m_apWidgets;
  w[PW_FORM]->Hide();
  w[PW_X]->Hide();
  w[PW_Y]->Hide();
  w[PW_OK]->Disable();
  w[PW_CLEAR]->Disable();
  w[PW_OK]->m_OnLClick.Add(ui::UiHandler(&UiPinPad::OnClick_PinOk, this));
  w[PW_CLEAR]->m_OnLClick.Add(ui::UiHandler(&UiPinPad::OnClick_PinClear, this));
  for (int i = 0; i < 10; ++i) {
    ui::EvUiWidget* digit = w[PW_DIGIT0 + i];
    digit->m_OnLClick.Add(ui::UiHandler(&UiPinPad::OnDigitClick, this));
    digit->m_OnMouseEnterList.Add(ui::UiHandler(&UiPinPad::OnMouseEnter_PinDigit, this));
    digit->m_OnMouseLeaveList.Add(ui::UiHandler(&UiPinPad::OnMouseLeave_PinDigit, this));
  }
  // "ReceivePP" is heard by the selection layer, which hands it on here.
  return true;
}

void UiPinPad::Event_ReceivePP(int32_t kind, const void* data) {
  ShowPinPad(kind, static_cast<const uint8_t*>(data));
}

std::string UiPinPad::CellCodeText(const uint8_t cells[CELL_COUNT]) {
  std::string text;
  for (int i = 0; i < CELL_COUNT; ++i) {
    if (i) text += ' ';
    text += static_cast<char>('A' + cells[i] / 10);
    text += static_cast<char>('0' + cells[i] % 10);
  }
  return text;
}

std::string UiPinPad::MatrixMask(size_t n) {
  std::string mask = "__ __ __";
  for (size_t i = 0; i < n && i < MATRIX_DIGITS; ++i) mask[i + i / 2] = '*';
  return mask;
}

void UiPinPad::SetPicture(const char* file) {
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  ui::IUiImage* image = images ? images->CreateImage(file) : nullptr;
  if (!image) return;
  image->SetSourceRect(ui::SUiRect(0, 0, 215, 219));
  m_apWidgets[PW_BG]->SetBackgroundImageObject(image);
  image->Release();
}

void UiPinPad::ShowPinPad(int32_t kind, const uint8_t* data) {
  ui::EvUiWidget** w = m_apWidgets;
  m_cKind = static_cast<uint8_t>(kind);
  if (kind == KIND_PIN) {
    w[PW_PROMPT]->SetText(LanFind("pin_msg1"));
    SetPicture("frm_PinBg");
  } else if (kind == KIND_MATRIX) {
    // A matrix request without its cells asks for cell A0 three times.
    for (int i = 0; i < CELL_COUNT; ++i) m_acCells[i] = data ? data[i] : 0;
    const std::string prompt = std::string(LanFind("pin_msg2")) + " (" + CellCodeText(m_acCells) + ")";
    w[PW_PROMPT]->SetText(prompt.c_str());
    SetPicture("frm_Pin");
    w[PW_X]->Show();
    w[PW_Y]->Show();
  } else {
    w[PW_PROMPT]->SetText("error");
  }
  w[PW_ENTRY]->SetText("");
  for (int i = 0; i < 10; ++i) w[PW_DIGIT0 + i]->Enable();
  w[PW_FORM]->ShowModal();
  ui::EvUiGetDesktop().SetFocusWidget(w[PW_FORM]);
  if (!m_dwTimerId) m_dwTimerId = EvSetTimer(TIMER_MS, -1, this, 0);
  m_bTurning = true;
  m_dwElapsed = 0;
  m_dwLastTime = 0;
  m_digits.clear();
  if (kind == KIND_MATRIX) {
    const ui::SUiRect& bg = w[PW_BG]->GetRect();
    m_iTargetX = m_iCrossX = bg.left + GRID_LEFT_PX;
    m_iTargetY = m_iCrossY = bg.top + GRID_TOP_PX;
  }
  UpdatePinDisplay();
  AnimatePinPad();
}

void UiPinPad::UpdatePinDisplay() {
  ui::EvUiWidget** w = m_apWidgets;
  const size_t n = m_digits.size();
  if (m_cKind == KIND_PIN) {
    if (n > 0) {
      w[PW_OK]->Enable();
      w[PW_CLEAR]->Enable();
    } else {
      w[PW_OK]->Disable();
      w[PW_CLEAR]->Disable();
    }
    w[PW_ENTRY]->SetText(std::string(n, '*').c_str());
  } else if (m_cKind == KIND_MATRIX) {
    w[PW_ENTRY]->SetText(MatrixMask(n).c_str());
    if (n == MATRIX_DIGITS) w[PW_OK]->Enable(); else w[PW_OK]->Disable();
    if (n > 0) w[PW_CLEAR]->Enable(); else w[PW_CLEAR]->Disable();
    if (n == 0) {
      for (int i = 0; i < 10; ++i) w[PW_DIGIT0 + i]->Enable();
    } else if (n == MATRIX_DIGITS) {
      for (int i = 0; i < 10; ++i) w[PW_DIGIT0 + i]->Disable();
    }
    const size_t cell = n / 2 < CELL_COUNT ? n / 2 : CELL_COUNT - 1;
    SetPinTarget(m_acCells[cell]);
  }
}

void UiPinPad::SetPinTarget(uint8_t code) {
  const ui::SUiRect& bg = m_apWidgets[PW_BG]->GetRect();
  m_iTargetX = bg.left + (code / 10) * GRID_COLUMN_PX + GRID_LEFT_PX;
  m_iTargetY = bg.top + (code % 10) * GRID_ROW_PX + GRID_TOP_PX;
}

void UiPinPad::OnDigitClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int i = 0; i < 10; ++i) {
    if (m_apWidgets[PW_DIGIT0 + i] == sender) OnClick_PinDigit(i);
  }
}

void UiPinPad::OnClick_PinDigit(int32_t digit) {
  if (digit < 0 || digit > 9) return;
  if (m_cKind == KIND_PIN || (m_cKind == KIND_MATRIX && m_digits.size() < MATRIX_DIGITS)) {
    m_digits.push_back(static_cast<uint8_t>(digit));
  }
  UpdatePinDisplay();
}

void UiPinPad::OnClick_PinClear(ui::EvUiWidget*, ui::SUiEvent*) {
  m_digits.clear();
  UpdatePinDisplay();
}

void UiPinPad::OnClick_PinOk(ui::EvUiWidget*, ui::SUiEvent*) {
  std::string text;
  text.reserve(m_digits.size());
  for (uint8_t d : m_digits) text += static_cast<char>('0' + d);
  EvMD5 md5;
  md5.DigestBuffer(text.data(), text.size());
  uint8_t digest[16];
  md5.GetDigest(digest);
  char hex[33];
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  // The digits do not outlive the digest.
  if (!text.empty()) memset(&text[0], 0, text.size());
  s_sender(hex);
  m_digits.clear();
  UpdatePinDisplay();
  m_apWidgets[PW_FORM]->Hide();
  StopTimer();
}

void UiPinPad::OnMouseEnter_PinDigit(ui::EvUiWidget*, ui::SUiEvent*) {
  m_bTurning = false;
  for (int i = 0; i < 10; ++i) m_apWidgets[PW_DIGIT0 + i]->SetText("");
}

void UiPinPad::OnMouseLeave_PinDigit(ui::EvUiWidget*, ui::SUiEvent*) {
  m_bTurning = true;
  for (int i = 0; i < 10; ++i) {
    const char label[2] = {static_cast<char>('0' + i), 0};
    m_apWidgets[PW_DIGIT0 + i]->SetText(label);
  }
}

void UiPinPad::OnProcTimerTick(uint32_t id, uintptr_t, uint32_t) {
  if (id == m_dwTimerId) AnimatePinPad();
}

void UiPinPad::AnimatePinPad() {
  const uint32_t now = s_clock();
  if (m_dwElapsed == 0) {
    m_dwElapsed = m_dwLastTime = now;
  } else {
    if (m_bTurning) m_dwElapsed += now - m_dwLastTime;
    m_dwLastTime = now;
  }
  const float base = static_cast<float>(m_dwElapsed % TURN_MS) * 360.0f / static_cast<float>(TURN_MS);
  const ui::SUiRect& frame = m_apWidgets[PW_CHECKPOINT]->GetRect();
  const int32_t cx = (frame.left + frame.right + 1) / 2;
  const int32_t cy = (frame.top + frame.bottom + 1) / 2;
  const int32_t rx = (frame.right - frame.left + 1) / 2 - WHEEL_INSET_PX;
  const int32_t ry = (frame.bottom - frame.top + 1) / 2 - WHEEL_INSET_PX;
  for (int i = 0; i < 10; ++i) {
    ui::EvUiWidget* button = m_apWidgets[PW_DIGIT0 + i];
    const ui::SUiRect r = button->GetRect();
    const int32_t width = r.right - r.left + 1;
    const int32_t height = r.bottom - r.top + 1;
    const float a = (base + 36.0f * static_cast<float>(i)) * 0.017453292f;
    ui::SUiRect moved;
    moved.left = cx + static_cast<int32_t>(std::sin(a) * static_cast<float>(rx)) - width / 2;
    moved.top = cy + static_cast<int32_t>(std::cos(a) * static_cast<float>(ry)) - height / 2;
    moved.right = moved.left + width - 1;
    moved.bottom = moved.top + height - 1;
    button->SetRect(moved, true, false, false);
  }
  if (m_iCrossX == m_iTargetX && m_iCrossY == m_iTargetY) return;
  m_iCrossX = (m_iCrossX + m_iTargetX) / 2;
  if (std::abs(m_iCrossX - m_iTargetX) < 2) m_iCrossX = m_iTargetX;
  m_iCrossY = (m_iCrossY + m_iTargetY) / 2;
  if (std::abs(m_iCrossY - m_iTargetY) < 2) m_iCrossY = m_iTargetY;
  ui::EvUiWidget* bar = m_apWidgets[PW_X];
  ui::SUiRect x = bar->GetRect();
  x.left = m_iCrossX;
  x.right = m_iCrossX + 22;
  bar->SetRect(x, true, false, false);
  bar = m_apWidgets[PW_Y];
  ui::SUiRect y = bar->GetRect();
  y.top = m_iCrossY;
  y.bottom = m_iCrossY + 18;
  bar->SetRect(y, true, false, false);
}

void UiPinPad::StopTimer() {
  if (m_dwTimerId) EvKillTimer(m_dwTimerId);
  m_dwTimerId = 0;
}

void UiPinPad::Close() {
  if (m_apWidgets[PW_FORM]) m_apWidgets[PW_FORM]->Hide();
  StopTimer();
}
