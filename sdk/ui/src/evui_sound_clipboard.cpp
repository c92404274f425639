// The UI's sound and clipboard back ends. Sounds go to the engine's
// sound-effect engine (nothing happens while it or its device is missing);
// the clipboard trades CF_TEXT blocks with the window layer, bytes unchanged.
// Neither keeps state of its own, and clipboard failures are told only by
// the result.
#include <evplat/win32/user.h>

#include <cstring>

#include "audio/ev_sound.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace ui {

void EvUiSoundImpl_Ev::Play(const char* name) {
  ev_audio::EvSound* sound = ev_audio::EvSound::GetInstance();
  if (!sound || !name) return;
  // UI sounds have no place in the world: they play where the listener is.
  sound->PlaySound(name, false, 1.0f, sound->GetListener());
}

bool EvUiClipboardImpl_Windows::SetText(const char* text) {
  if (!text || !*text) return false;
  const size_t length = strlen(text);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
  if (!memory) return false;
  char* bytes = static_cast<char*>(GlobalLock(memory));
  if (!bytes) {
    GlobalFree(memory);
    return false;
  }
  memcpy(bytes, text, length + 1);
  GlobalUnlock(memory);
  const bool opened = OpenClipboard(nullptr) != FALSE;
  if (opened && EmptyClipboard() && SetClipboardData(CF_TEXT, memory)) return CloseClipboard() != FALSE;
  if (opened) CloseClipboard();
  GlobalFree(memory);
  return false;
}

bool EvUiClipboardImpl_Windows::GetText(std::string& out) {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(nullptr)) return false;
  HANDLE data = GetClipboardData(CF_TEXT);
  const char* bytes = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  if (!bytes) {
    CloseClipboard();
    return false;
  }
  out.assign(bytes);
  GlobalUnlock(data);
  CloseClipboard();
  return true;
}

}  // namespace ui
