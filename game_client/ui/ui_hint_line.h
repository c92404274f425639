// The item-by-item helpers every hint builder assembles its lines with, and
// the bounded formatting of message texts: a message text is a format
// written by translators, so only its "%d" and "%s" conversions are filled
// (in order, with the values given, missing ones left out), every other "%"
// stays as written, and the result is cut at 2047 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <initializer_list>

namespace ui {
struct SUiRichTextItem;
struct SUiRichTextLine;
struct SUiRect;
class IUiImage;
class EvUiRichText;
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
// The first floating-point conversion of the format ("%f", "%g" or "%e",
// with an optional precision of at most 9) filled with the value; every
// other "%" stays as written ("%%" gives one) and the result is bounded.
std::string HintFormatFloat(const char* format, double value);
// The time rule of millisecond times (casts, loadings, cool-downs): keys
// day, h-m-s, h-m, m-s, m, whole seconds, seconds with a fraction. A null
// day key lets the hour rows take any number of hours; a null fraction key
// shows a fraction of a second with the whole-seconds key.
std::string HintMsTimeText(uint32_t ms, const char* const keys[7]);

// The items and lines hint builders assemble: a TEXT item (colour -1 and
// size 0 are the rich text's own), an IMAGE item made by name from the
// desktop's image factory (none without a running desktop or a picture of
// that name), a line of items and a spacer line of one empty text.
ui::SUiRichTextItem HintText(const std::string& text, uint32_t colour = 0xffffffffu, int32_t size = 0,
                             const char* font = nullptr);
ui::SUiRichTextItem HintImage(const char* name, const ui::SUiRect* source);
void HintAddLine(ui::EvUiRichText& out, std::initializer_list<ui::SUiRichTextItem> items);
void HintSpacer(ui::EvUiRichText& out, int32_t size);
// The sizes "font_s_18" and "font_s_12" name.
int32_t HintS18();
int32_t HintS12();
