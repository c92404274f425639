// The PIN pad's part of the selection layer: the layer binds the form and
// owns the pad, hands it the server's "ReceivePP" and the pad runs its own
// timer.
#include "ui/evui_widget.h"
#include "ui/ui_layer_select_character.h"
#include "ui/ui_pin_pad.h"

bool UiLayerSelectCharacter::InitPinPad() {
  if (!Find("laySelectChar.frmPin", &m_pFrmPin)) return false;
  delete m_pPinPad;
  m_pPinPad = new UiPinPad();
  return m_pPinPad->Init();
}

void UiLayerSelectCharacter::HidePinPad() {
  if (m_pPinPad) {
    m_pPinPad->Close();
  } else if (m_pFrmPin) {
    m_pFrmPin->Hide();
  }
}

void UiLayerSelectCharacter::StopPinTimer() {
  if (m_pPinPad) m_pPinPad->StopTimer();
}

// The server's PIN request opens the pad.
void UiLayerSelectCharacter::Event_ReceivePP(int32_t kind, const void* data) { ShowPinPad(kind, data); }

void UiLayerSelectCharacter::ShowPinPad(int32_t kind, const void* data) {
  if (m_pPinPad) m_pPinPad->ShowPinPad(kind, static_cast<const uint8_t*>(data));
}
