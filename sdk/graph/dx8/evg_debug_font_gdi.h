// The debug font's glyphs drawn by the GDI text layer: the face the device
// asks for, found through the platform's font table, rasterised with the
// layer's TextOut into a DIB section and copied into the font's cells. A
// program installs it with EvgSetGlyphSource before the device is created;
// without it the built-in face is used.
//
// Failure rule: Begin returns false when no installed font can stand for the
// face (the caller then falls back to the built-in face); Measure and Draw
// without a successful Begin measure nothing and draw nothing.
#pragma once

#include "graph/dx8/evg_debug_font.h"

namespace ev_graph_dx8 {

EvgGlyphSource& EvgGdiGlyphSource();

}  // namespace ev_graph_dx8
