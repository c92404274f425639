// The item-by-item helpers every hint builder assembles its lines with, and
// the bounded formatting of message texts: a message text is a format
// written by translators, so only its "%d" and "%s" conversions are filled
// (in order, with the values given, missing ones left out), every other "%"
// stays as written, and the result is cut at 2047 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {
struct SUiRichTextItem;
struct SUiRichTextLine;
class IUiImage;
}  // namespace ui

void HintLine_Reset(ui::SUiRichTextItem& item);
void HintLine_SetImage(ui::SUiRichTextItem& item, ui::IUiImage* image);

enum { HINT_TEXT_LIMIT = 2047 };
// The format with its "%d" filled from the numbers and its "%s" from the texts.
std::string HintFormat(const char* format, const std::vector<int64_t>& numbers,
                       const std::vector<std::string>& texts = {});
// The time rule of lock and cool-down lines: the key's row by the seconds
// and the values it is formatted with. `day`, `hms`, `hm`, `ms`, `m`, `s`
// name the six keys.
std::string HintTimeText(uint32_t seconds, const char* const keys[6]);
