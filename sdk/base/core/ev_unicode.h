// The engine's code-page layer: the configured multi-byte code page (GBK for
// this client), stepping over double-byte characters, and conversion between
// that code page and UCS-2LE. Process-wide state, main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Selects a code page by name ("GBK", "BIG5", "CP949", ...). Unknown names set
// the lead-byte tests back to the system code page, keep the converters and
// return false.
bool EvSetCodePage(const char* name);
const char* EvGetCodePageName();
// The Windows code-page number of the lead-byte tests (0: the system's).
int EvGetCodePage();

bool EvIsDBCSLeadByte(uint8_t byte);

// Start of the character before pos; null when pos is at or before start.
const char* EvPrevChar(const char* start, const char* pos);
bool EvPrevChar(const char* start, const char* pos, const char** out);
// Position after the character at pos; null at the terminator, after a lead
// byte followed by the terminator, or when it is not before limit (if given).
const char* EvNextChar(const char* pos, const char* limit = nullptr);
bool EvNextChar(const char* pos, const char* limit, const char** out);

// How many bytes of text stay when it is cut to at most limit bytes without
// splitting a double-byte character; a lead byte whose second byte is not in
// the text is left out as well. Null text: 0.
size_t EvCutLength(const char* text, size_t limit);
// Copies text cut that way to at most size - 1 bytes into out and ends it
// with a zero; a null text gives an empty one. Nothing is written when size
// is 0.
void EvCopyCut(char* out, size_t size, const char* text);

// True when the converter into UCS-2LE is open.
bool EvConverterReady();

// Convert with the converter into / out of UCS-2LE. The pointers and counts
// advance as the converter consumes and produces; a terminator (two zero bytes
// into UCS-2LE, one out of it) follows the output, and room for it is kept
// back, so output that does not fit is cut and still terminated. Returns the
// converter's result: the conversion count, or -1 on failure (closed
// converter, invalid or truncated input, output cut).
int EvToUcs2(const char** in, size_t* inLeft, char** out, size_t* outLeft);
int EvFromUcs2(const char** in, size_t* inLeft, char** out, size_t* outLeft);

// Closes both converters; the base shut-down calls it.
void EvCloseCodePageConverters();
