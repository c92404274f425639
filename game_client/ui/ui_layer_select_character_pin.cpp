// The PIN pad's part of the selection layer: the layer binds the form and
// owns the pad, which answers "ReceivePP" itself and runs its own timer.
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

// The pad hears "ReceivePP" on its own subscription.
void UiLayerSelectCharacter::Event_ReceivePP(int32_t, const void*) {}
