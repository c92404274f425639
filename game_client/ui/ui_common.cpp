#include "ui/ui_common.h"

#include <cstdlib>

#include "base/core/ev_base.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_richtext.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

bool DesktopRunning() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

ev_base::EvLog* GameUiLog() {
  if (!g_pEvBase || !g_pEvBase->GetRootLog()) return nullptr;
  return g_pEvBase->GetRootLog()->GetChild("GameUI").Get();
}

void LogProcessError(const char* what, int line, const char* where) {
  if (ev_base::EvLog* log = GameUiLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line, where);
}

void ShowWidget(ui::EvUiWidget* widget, bool shown) {
  if (!widget) return;
  if (shown)
    widget->Show();
  else
    widget->Hide();
}

void ReleaseWidget(ui::EvUiWidget*& widget) {
  if (widget && DesktopRunning()) widget->Release();
  widget = nullptr;
}

void BindWidget(const std::string& path, ui::EvUiWidget** out) {
  *out = nullptr;
  UiFindWidget(path.c_str(), out);
}

void SetTitleHint(ui::EvUiWidget* widget, const std::string& text) {
  if (!widget) return;
  ui::SUiRichTextItem item;
  item.text = text;
  item.font = LanFind("font_title");
  item.fontSize = atoi(LanFind("font_s_18"));
  ui::SUiRichTextLine line;
  line.items.push_back(item);
  ui::EvUiRichText hint;
  hint.AddLine(line);
  widget->SetHintRichText(hint);
}
