// Small look-ups the game's panels share.
#pragma once

#include <string>

#include "base/core/ev_log.h"

namespace ui {
class EvUiWidget;
}

// Whether the UI desktop runs: widgets may be released only while it does.
bool DesktopRunning();
// The "GameUI" log under the root log, or null.
ev_base::EvLog* GameUiLog();
// The "LOG_PROCESS_ERROR" line of a failed step, on the "GameUI" log.
void LogProcessError(const char* what, int line, const char* where);

// Shows or hides the widget; nothing for null.
void ShowWidget(ui::EvUiWidget* widget, bool shown);
// Gives up a held reference while the desktop runs (a stopped desktop has
// let its widgets go already) and forgets the widget.
void ReleaseWidget(ui::EvUiWidget*& widget);
// The widget at the dotted path with one reference (UiFindWidget), null
// when the path is missing.
void BindWidget(const std::string& path, ui::EvUiWidget** out);
// A hint of one line, the text in the title font at its larger size: what
// an empty slot or a missing item says under the pointer.
void SetTitleHint(ui::EvUiWidget* widget, const std::string& text);
