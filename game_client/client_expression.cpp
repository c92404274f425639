#include "client_expression.h"

#include <cstdio>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/game_area.h"
#include "shared/misc/game_expression.h"
#include "local_user.h"
#include "ui/evui_richtext.h"

namespace {

using ev_base::ev_expr::EvExprInst;
using ev_base::ev_expr::EvExprValue;
typedef ev_base::EvExprManager::ExprCall ExprCall;

CAreaMgr* g_pSceneAreas = nullptr;
SceneAreaRecordLookup g_pSceneAreaRecords = nullptr;

bool SetText(EvExprInst* inst, EvExprValue* result, const char* text) {
  return inst && inst->SetValue(ev_base::ev_expr::ET_STRING, result, 0, text ? text : "");
}

// The scene area record under the context's own creature: false without a
// creature, when it is in no scene, or without the current scene's areas;
// *record null when no area holds it.
bool FindSelfArea(const SSceneAreaRecord** record) {
  *record = nullptr;
  CGameCreature* self = GetGameExpression()->GetContent()->self;
  if (!self || !self->GetScene() || !g_pSceneAreas) return false;
  const uint32_t area = g_pSceneAreas->FindArea(self->m_position.x, self->m_position.y);
  if (area && g_pSceneAreaRecords) *record = g_pSceneAreaRecords(area);
  return true;
}

class CExpr_username : public ExprCall {
 public:
  CExpr_username() : ExprCall("username") {}
  bool OnCall(EvExprInst* inst, int, EvExprValue**, EvExprValue* result) override {
    CGameUser* user = GetUser();
    return user && SetText(inst, result, user->GetData().m_name.c_str());
  }
};
class CExpr_userparty : public ExprCall {
 public:
  CExpr_userparty() : ExprCall("userparty") {}
  bool OnCall(EvExprInst* inst, int, EvExprValue**, EvExprValue* result) override {
    CGameUser* user = GetUser();
    return user && SetText(inst, result, GetPartyName(user->GetData().m_party));
  }
};
class CExpr_npcname : public ExprCall {
 public:
  CExpr_npcname() : ExprCall("npcname") {}
  // The "Name" of the NPC definition with the id; fails without an argument
  // or a definition.
  bool OnCall(EvExprInst* inst, int count, EvExprValue** args, EvExprValue* result) override {
    if (count < 1 || !args || !args[0]) return false;
    const SNpc* npc = GetNpcData(ExprValue_GetInt(*args[0]));
    return npc && SetText(inst, result, npc->Name.c_str());
  }
};
class CExpr_area : public ExprCall {
 public:
  CExpr_area() : ExprCall("area") {}
  bool OnCall(EvExprInst* inst, int, EvExprValue**, EvExprValue* result) override {
    CGameUser* user = GetUser();
    return user && SetText(inst, result, user->m_area.c_str());
  }
};
class CExpr_itemname : public ExprCall {
 public:
  CExpr_itemname() : ExprCall("itemname") {}
  // The "Name" of the template with the id; fails without an argument, an
  // item system or a template.
  bool OnCall(EvExprInst* inst, int count, EvExprValue** args, EvExprValue* result) override {
    if (count < 1 || !args || !args[0]) return false;
    CGsItem* items = FindGameSystemAs<CGsItem>("item");
    if (!items) return false;
    const CItemClass* c = items->FindItemClass(static_cast<uint32_t>(ExprValue_GetInt(*args[0])));
    return c && SetText(inst, result, c->m_Name.c_str());
  }
};
class CExpr_GetAreaId : public ExprCall {
 public:
  CExpr_GetAreaId() : ExprCall("GetAreaId") {}
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue* result) override {
    const SSceneAreaRecord* record = nullptr;
    if (!FindSelfArea(&record)) return false;
    result->m_iTag = ev_base::ev_expr::ET_INTEGER;
    result->m_i = record ? record->id : 0;
    return true;
  }
};
class CExpr_GetAreaZoneId : public ExprCall {
 public:
  CExpr_GetAreaZoneId() : ExprCall("GetAreaZoneId") {}
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue* result) override {
    const SSceneAreaRecord* record = nullptr;
    if (!FindSelfArea(&record)) return false;
    result->m_iTag = ev_base::ev_expr::ET_INTEGER;
    result->m_i = record ? record->zone : 0;
    return true;
  }
};

// The work lists of Expr_ReplaceStr, reused from call to call.
std::vector<std::string> lstExpr;
std::vector<size_t> lstStartPos;
std::vector<std::string> lstValue;

}  // namespace

bool RegisterClientExpressionFunctions() {
  static bool s_done = false;
  if (s_done) return true;
  s_done = true;
  CGameExpression* host = GetGameExpression();
  // Made once and kept for the process: the host only points at them.
  host->RegisterCall(new CExpr_username());
  host->RegisterCall(new CExpr_userparty());
  host->RegisterCall(new CExpr_npcname());
  host->RegisterCall(new CExpr_area());
  host->RegisterCall(new CExpr_itemname());
  host->RegisterCall(new CExpr_GetAreaId());
  host->RegisterCall(new CExpr_GetAreaZoneId());
  return true;
}

void SetCurrentSceneAreas(CAreaMgr* areas, SceneAreaRecordLookup records) {
  g_pSceneAreas = areas;
  g_pSceneAreaRecords = records;
}

void Expr_ReplaceStr(std::string& text, SExprContent* content) {
  lstExpr.clear();
  lstStartPos.clear();
  lstValue.clear();
  size_t at = text.find('$');
  if (at == std::string::npos) return;
  bool inside = false;
  while (at != std::string::npos) {
    const size_t next = text.find('$', at + 1);
    inside = !inside;
    if (next == std::string::npos) break;
    if (inside) {
      lstExpr.push_back(text.substr(at + 1, next - at - 1));
      lstStartPos.push_back(at + 1);
    }
    at = next;
  }
  if (inside) {
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Error("[Expr_ReplaceStr] the string is not valid (str=%s)\n", text.c_str());
    lstExpr.clear();
    lstStartPos.clear();
    return;
  }
  CGameExpression* host = GetGameExpression();
  for (const std::string& span : lstExpr) {
    std::string value = "$" + span + "$";
    if (EvExprInst* inst = host->EvExprManager::Compile(span.c_str(), nullptr)) {
      if (ExprValue* r = host->Execute(inst, content, 0, true)) {
        if (r->m_iTag == ev_base::ev_expr::ET_INTEGER) {
          value = EvIntToStr(r->m_i);
        } else if (r->m_iTag == ev_base::ev_expr::ET_FLOAT) {
          char buffer[2048];
          std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(r->m_f));
          value = buffer;
        } else if (r->m_iTag == ev_base::ev_expr::ET_STRING) {
          value = r->GetText();
        }
      }
      host->FreeExpr(inst);
    }
    lstValue.push_back(value);
  }
  for (size_t i = lstExpr.size(); i-- > 0;) text.replace(lstStartPos[i] - 1, lstExpr[i].size() + 2, lstValue[i]);
}

void Expr_ReplaceRichText(ui::EvUiRichText* richText, SExprContent* content) {
  if (!richText) return;
  for (int i = 0; i < richText->GetLineCount(); ++i) {
    ui::SUiRichTextLine* line = richText->GetLine(i);
    for (ui::SUiRichTextItem& item : line->items)
      if (item.kind == ui::SUiRichTextItem::TEXT) Expr_ReplaceStr(item.text, content);
  }
}
