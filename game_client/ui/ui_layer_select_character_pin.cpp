// The PIN pad's part of the selection layer. The pad itself ("frmPin" with
// its keys and timer) is its own piece of work; until it lands, the layer
// binds and hides the form, the timer never runs and "ReceivePP" is heard
// but not answered.
#include "ui/evui_widget.h"
#include "ui/ui_layer_select_character.h"

bool UiLayerSelectCharacter::InitPinPad() { return Find("laySelectChar.frmPin", &m_pFrmPin); }

void UiLayerSelectCharacter::HidePinPad() {
  if (m_pFrmPin) m_pFrmPin->Hide();
}

void UiLayerSelectCharacter::StopPinTimer() {}

void UiLayerSelectCharacter::Event_ReceivePP(int32_t, const void*) {}
