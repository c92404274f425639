// The hints of skills, talents and buffs: rich-text lines built from the
// definitions and, for a learned skill, the values its talents and modifiers
// change. The remaining cool-down is measured against the system clock at
// build time, so a hint rebuilt every second counts down.
#pragma once

#include <cstdint>
#include <string>

namespace ui {
class EvUiRichText;
}
class CGameCreature;
class CSkillClass;
class CBuffInstance;

// The typed formatter with one text, an integer then a text, or a C text then
// an integer; the length + 1, or -1 when the result does not fit.
int FormatBufStdString(char* buffer, int size, const char* format, const std::string& a);
int FormatBufIntStdString(char* buffer, int size, const char* format, int32_t a, const std::string& b);
int FormatBufCharPtrInt(char* buffer, int size, const char* format, const char* a, int32_t b);

// A time of the family "MSG_PRETIME", "MSG_LOADTIME" or "MSG_CD"; only the
// cool-down family has the day row (48 hours and more).
std::string SkillTimeText(const char* family, uint32_t ms);
// The remaining cool-down ("MSG_CDLEFT_...").
std::string SkillCdLeftText(uint32_t ms);
// The range line of shown ranges (map units / 20); empty when both are 0.
std::string SkillRangeText(int32_t shownMax, int32_t shownMin);

void BuildSkillTooltip(ui::EvUiRichText* out, CGameCreature* creature, int32_t skillId, int32_t level);
void BuildTalentTooltip(ui::EvUiRichText* out, CGameCreature* creature, CSkillClass* talent);
void BuildBuffTooltip(ui::EvUiRichText* out, CGameCreature* creature, CBuffInstance* buff);

// The millisecond clock the hints read; tests set their own.
extern uint32_t (*g_pfnSkillHintClock)();
