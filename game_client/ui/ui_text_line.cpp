#include "ui/ui_text_line.h"

void SUiRichTextLine_Clear(ui::SUiRichTextLine* line) {
  if (line) line->Clear();
}

void SUiRichTextLine_Assign(ui::SUiRichTextLine* line, const ui::SUiRichTextLine& other) {
  if (line) line->Assign(other);
}
