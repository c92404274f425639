// The names a key script waits for and clicks on, as the client answers
// them: "stage" is the current stage, "widget" a widget by its dotted path
// that is shown and enabled (a button the screen still holds back does not
// count), placed where the desktop draws it (the window's client area is the
// UI screen).
#include <evplat/win32/key_script.h>

#include <cstring>

#include "game_client.h"
#include "game_stage.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

bool CGameClient::ResolveKeyScriptName(const char* kind, const char* name, RECT* where) {
  CGameClient* client = GetGameClient();
  if (!client || !client->m_bInitialized || !kind || !name) return false;
  if (strcmp(kind, "stage") == 0) {
    CGameStage* stage = client->GetCurrentStage();
    return stage && strcmp(stage->GetName(), name) == 0;
  }
  if (strcmp(kind, "widget") != 0) return false;
  ui::EvUiWidget* widget = nullptr;
  // Looked up quietly: the script asks before a screen exists.
  if (!ui::EvUiGetDesktop().FindWidget(name, &widget) || !widget) return false;
  const bool shown = widget->getVisible() && widget->getEnable();
  if (shown && where) {
    const ui::SUiRect& r = widget->GetRect();
    where->left = r.left;
    where->top = r.top;
    where->right = r.right;
    where->bottom = r.bottom;
  }
  widget->Release();
  return shown;
}

void CGameClient::AnswerKeyScript(bool on) { EvPlatKeyScriptSetResolver(on ? &ResolveKeyScriptName : nullptr); }
