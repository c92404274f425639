// Whole-line operations on a rich-text line for the tooltip and hint
// builders: emptying one and copying one over another, for a line given by
// pointer (null does nothing); SUiRichTextLine::Clear and ::Assign do the
// work.
#pragma once

#include "ui/evui_richtext.h"

// The line's continuation flag and its two indents go to 0 and every item
// goes; its placement rectangle stays.
void SUiRichTextLine_Clear(ui::SUiRichTextLine* line);
// The other line's flag, indents and rectangle, then copies of its items in
// their order; a line assigned to itself is left as it is.
void SUiRichTextLine_Assign(ui::SUiRichTextLine* line, const ui::SUiRichTextLine& other);
