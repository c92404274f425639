// Game markup to rich-text XML. Content texts carry "#" escapes: a colour
// (#R #G #B #Y #W #K, #cRRGGBB), back to the default (#n), underline (#u),
// a line break (#r), a "locate" link (#h, only with a link position), a
// literal "#" (##); "#b" is ignored and any other letter stays in the text
// with its "#". The converter writes `Line` and `Item` elements of the UI's
// rich text; a double quote in the text becomes an apostrophe, nothing else
// is escaped. Trail bytes of GBK characters are never read as markup.
//
// Failure rule: a converted line is at most 4095 characters. An item that
// would pass that (room for the closing tags is held back) is left out with
// one log line; a line break that no longer fits ends the conversion; the
// escapes still update the state. A dangling "#" at the end is dropped.
#pragma once

#include <cstdint>
#include <string>

enum { GAME_MARKUP_LINE_MAX = 4095, GAME_MARKUP_BUFFER = 4096 };

// Appends the converted line or lines to out. A null font writes items
// without font attributes.
void GameMarkupToRichLine(std::string& out, const char* markup, uint32_t defaultColour, const char* font,
                          int fontSize, int linkX, int linkY, const char* linkHint);
void GameMarkupToRichLine(std::string& out, const std::string& markup, uint32_t defaultColour, const char* font,
                          int fontSize, int linkX, int linkY, const char* linkHint);
// A whole document: begin, the markup in white without link, end.
void MarkupToRichTextDoc(std::string& out, const char* markup, const char* font, int fontSize);
// One line of one item, the text taken as it is.
void PlainRichLine(std::string& out, const char* text, uint32_t colour, const char* font, int fontSize);
void RichText_Begin(std::string& out);
void RichText_End(std::string& out);
void RichText_EmptyLine(std::string& out);
