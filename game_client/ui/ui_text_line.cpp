#include "ui/ui_text_line.h"

void SUiRichTextLine_Clear(ui::SUiRichTextLine* line) {
  if (!line) return;
  line->continuation = 0;
  line->indent = 0;
  line->continuationIndent = 0;
  line->items.clear();
}

void SUiRichTextLine_Assign(ui::SUiRichTextLine* line, const ui::SUiRichTextLine& other) {
  if (!line || line == &other) return;
  line->continuation = other.continuation;
  line->indent = other.indent;
  line->continuationIndent = other.continuationIndent;
  for (int i = 0; i < 4; ++i) line->rect[i] = other.rect[i];
  line->items = other.items;
}
