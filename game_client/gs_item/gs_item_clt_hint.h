// The attribute lines of item hints: one line per expression column of an
// attribute record, valued for the viewer (self) and the local player,
// active up to the line count (or only the line numbered so with exactLine)
// and grey after it; with applyDelta the item's attribute delta scales the
// value. Values below 1 show as 1; a failed or negative value gives no line
// but keeps its number. Nothing is made without a viewer, item or record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {
struct SUiRichTextItem;
class EvUiRichText;
class EvUiWidget;
}  // namespace ui
class CGameCreature;
class CItemInstance;
struct SAttribAddtion;

void BuildItemAttribLines(std::vector<ui::SUiRichTextItem>& out, CGameCreature* viewer, CItemInstance* item,
                          const SAttribAddtion* attrib, int lineCount, uint32_t colour, const std::string& prefix,
                          const std::string& suffix, bool exactLine, bool applyDelta);
void AppendItemAttribLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item,
                           const SAttribAddtion* attrib, int lineCount, uint32_t colour, const std::string& prefix,
                           const std::string& suffix, bool exactLine, bool applyDelta);
// The template's armour and damage lines (its equipment expressions valued
// for the viewer); a value of 0 or less gives no line.
void AppendItemEquipLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item);
// A comparison frame sized to the lines its text was laid out in (pictures
// and every line counted); a frame that is no edit box fits its plain text.
void FitCompareFrame(ui::EvUiWidget* frame);
