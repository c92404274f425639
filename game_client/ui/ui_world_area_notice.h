// The world layer's area notice: one centred label of its own near the top
// of the world screen that shows the name of an area the player enters (and
// the war-zone notices) for a few seconds. The label is made on first use
// under the world layer's root and looked up by name each time, so a world
// layer made anew gets a new one. Without a root (a world layer not started)
// only the text and its time are kept. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace ui {
class EvUiWidget;
}

enum { AREA_NOTICE_MS = 4000 };

// Shows the text (null counts as "") for AREA_NOTICE_MS.
void UiWorldAreaNotice(const char* text);
// Counts the notice's time down and hides it at the end; the world layer's
// update calls it.
void UiWorldAreaNoticeTick(uint32_t elapsedMs);
// The text shown now, "" when the notice is hidden.
const std::string& GetUiWorldAreaNotice();
// Notices given since the program began.
int GetUiWorldAreaNoticeCount();
// The label under the world layer's root, or null.
ui::EvUiWidget* GetUiWorldAreaNoticeLabel();
