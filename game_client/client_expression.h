// The client's seven expression functions ("username", "userparty",
// "npcname", "area", "itemname", "GetAreaId", "GetAreaZoneId"), registered
// once after the shared ones so that they take the next numbers, and the
// text substitution that replaces every "$...$" span of a display text by
// the value of its expression.
//
// Failure rule: a function without what it reads fails, so the whole
// expression fails; Expr_ReplaceStr leaves a span that does not evaluate to
// an integer, float or string as it was, dollar signs included, and leaves a
// text with an odd number of dollar signs wholly unchanged (one log line).
// Main thread only; Expr_ReplaceStr is not re-entrant.
#pragma once

#include <cstdint>
#include <string>

struct SExprContent;
namespace ui {
class EvUiRichText;
}
class CAreaMgr;

// Constructs and registers the seven functions once per process; true.
bool RegisterClientExpressionFunctions();
void Expr_ReplaceStr(std::string& text, SExprContent* content);
// Expr_ReplaceStr on the text of every text item of every line, in order;
// image and model items are left alone.
void Expr_ReplaceRichText(ui::EvUiRichText* richText, SExprContent* content);

// The current scene's named areas: the grid and the "id" and "zone" of each
// area id it answers. The scene client sets it when a scene is entered.
struct SSceneAreaRecord {
  int16_t id = 0;
  int32_t zone = 0;
};
typedef const SSceneAreaRecord* (*SceneAreaRecordLookup)(uint32_t areaId);
void SetCurrentSceneAreas(CAreaMgr* areas, SceneAreaRecordLookup records);
