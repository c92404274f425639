// Small value operations shared by the layout loader, rich text and the
// widgets: the text forms of pairs ("a,b"), rectangles ("x,y,w,h"), colours
// ("#aarrggbb") and links ("Widget:main.btnOk"), and byte positions in
// double-byte (GBK) text, where a cut never falls between the two bytes of a
// character. A parser that refuses its text answers false, leaves what it
// had not yet written, and writes one line on the UI log naming the text;
// pair and rectangle texts of PAIR_TEXT_LIMIT bytes or more and link texts of
// LINK_TEXT_LIMIT bytes or more are refused. Formatters return new strings.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_richtext.h"
#include "ui/evui_types.h"

namespace ui {

enum {
  UI_PAIR_TEXT_LIMIT = 256,   // pair and rectangle texts
  UI_LINK_TEXT_LIMIT = 1024,  // link texts
};

// Both numbers required.
bool UiParsePair(const char* text, int32_t* a, int32_t* b);
std::string UiFormatPair(int32_t a, int32_t b);

// x,y,w,h into left x, top y, right x+w-1, bottom y+h-1. All four required;
// left and top are already written when a later number is missing.
bool UiParseRect(const char* text, SUiRect* rect);
std::string UiFormatRect(const SUiRect& rect);

// Any first character (normally "#") and hexadecimal digits, as far as they
// go; more than eight digits read as 0xFFFFFFFF. The empty text is refused.
bool UiParseColor(const char* text, uint32_t* colour);
// "#%x": lower case, no leading zeros.
std::string UiFormatColor(uint32_t colour);

// "File:", "Widget:", "String:" or "ImgString:" (kind 3 with the image
// flag) and the text after the first colon; another kind gives kind 0.
bool UiParseLink(const char* text, UiRichLink* link);
std::string UiFormatLink(const UiRichLink& link);

// Where a byte position falls in double-byte text.
enum EUiByteKind { UIBYTE_SINGLE = 0, UIBYTE_LEAD = 1, UIBYTE_TRAIL = 2 };

EUiByteKind LeadByteAt(const char* text, int32_t pos);
bool IsLeadBytePos(const char* text, int32_t pos);
// A position at or before pos where a line may break: pos itself at a
// space, a lead byte or the end; else just after the last space or the last
// double-byte character that ends by pos; 0 when there is none.
int32_t FindBreakPos(const char* text, int32_t pos);

}  // namespace ui
