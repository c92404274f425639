#include "shared/gs_dungeon/dungeon_class.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_dungeon/gs_dungeon.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"

namespace {

// The pieces of the text between separators; a separator at the very end
// closes the last piece instead of opening an empty one.
std::vector<std::string> SplitParts(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string piece;
  for (char c : text) {
    if (c == separator) {
      parts.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty() || text.empty() || text.back() != separator) parts.push_back(piece);
  return parts;
}

// A whole integer, saturating at the 32-bit bounds.
bool ParseInt(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return false;
  *out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int32_t>(value);
  return true;
}

// Exactly `count` integers separated by the character.
bool ParseInts(const std::string& text, char separator, int32_t* out, size_t count) {
  std::vector<std::string> pieces;
  if (separator == ' ') {
    EvStrSplit(text.c_str(), " ", pieces, true);
  } else {
    pieces = SplitParts(text, separator);
  }
  if (pieces.size() != count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!ParseInt(pieces[i], &out[i])) return false;
  return true;
}

bool ReadEnterPositions(const char* cell, std::vector<EvVector3>& points, std::vector<int32_t>& values) {
  const std::string text = cell;
  if (text.empty()) return true;
  for (const std::string& part : SplitParts(text, ';')) {
    int32_t v[3];
    if (!ParseInts(part, ' ', v, 3)) return false;
    points.push_back(EvVector3(static_cast<float>(v[0]), static_cast<float>(v[1]), 0.0f));
    values.push_back(v[2]);
  }
  return true;
}

bool ReadPoint(const char* cell, EvVector3* point) {
  const std::string text = cell;
  if (text.empty()) return true;
  int32_t v[3];
  if (!ParseInts(text, ' ', v, 3)) return false;
  *point = EvVector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
  return true;
}

}  // namespace

CDungeonClass::~CDungeonClass() { Reset(true); }

void CDungeonClass::Reset(bool free) {
  if (free) {
    for (ev_base::ev_expr::EvExprInst* expr : m_enterConditions)
      if (expr) GetGameExpression()->FreeExpr(expr);
    if (m_pScript) {
      if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    }
  }
  m_enterConditions.clear();
  m_pScript = nullptr;
  m_id = 0;
  m_name.clear();
  m_bOpen = m_bShow = false;
  m_type = m_pvType = m_maxCount = m_joinLimit = m_sceneId = 0;
  m_scriptFile.clear();
  m_enterPos1.clear();
  m_enterValues1.clear();
  m_enterPos2.clear();
  m_enterValues2.clear();
  m_returnPos = m_revivePos1 = m_revivePos2 = EvVector3(0, 0, 0);
  m_countLimit[0] = m_countLimit[1] = 0;
  m_enterErrors.clear();
}

std::string CDungeonClass::GetEnterError(int index) const {
  if (index < 0 || index >= static_cast<int>(m_enterErrors.size())) return "";
  return m_enterErrors[index];
}

bool CDungeonClass::CanEnter(int32_t objectId) {
  CGsDungeon* system = FindGsDungeon();
  if (system) system->SetLastError("");
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(objectId));
  if (!creature) return false;
  CGsScene* scenes = FindGsScene();
  const uint32_t worldScene = scenes ? scenes->GetWorldSceneId() : 0;
  const CGameScene* scene = creature->GetScene();
  if (!scene || static_cast<uint32_t>(scene->GetSceneId()) != worldScene || creature->m_curDungeon != 0) {
    char text[2048];
    if (FormatBufCharPtr(text, sizeof text, LanFind("dteam_enter_error3"), creature->GetData().m_name.c_str()) < 0)
      text[0] = '\0';
    if (system) system->SetLastError(text);
    return false;
  }
  for (size_t i = 0; i < m_enterConditions.size(); ++i) {
    SExprContent content(creature);
    ExprValue* result = GetGameExpression()->Execute(m_enterConditions[i], &content, 0, false);
    if (!result || ExprValue_GetInt(*result) == 0) {
      if (system) system->SetLastError(GetEnterError(static_cast<int>(i)));
      return false;
    }
  }
  return true;
}

bool CGameResTableDungeon::ReadRow(const EvTableRow& row, CDungeonClass* c, bool overlay) {
  ev_base::EvLog* log = RootLog();
  if (!overlay) {
    c->Reset(true);
    c->m_id = static_cast<int16_t>(atoi(GetRowCell(row, "ID")));
    c->m_name = GetRowCell(row, "Name");
    c->m_bOpen = atoi(GetRowCell(row, "bOpen")) != 0;
    c->m_bShow = atoi(GetRowCell(row, "bShow")) != 0;
    c->m_type = atoi(GetRowCell(row, "Type"));
    c->m_pvType = atoi(GetRowCell(row, "PvType"));
    c->m_maxCount = atoi(GetRowCell(row, "MaxCount"));
    c->m_joinLimit = atoi(GetRowCell(row, "JoinLimit"));
    c->m_scriptFile = GetRowCell(row, "ScriptFile");
    c->m_sceneId = atoi(GetRowCell(row, "SceneId"));

    if (!ReadEnterPositions(GetRowCell(row, "ActorEnterPos1"), c->m_enterPos1, c->m_enterValues1) ||
        !ReadEnterPositions(GetRowCell(row, "ActorEnterPos2"), c->m_enterPos2, c->m_enterValues2)) {
      if (log) log->Error("竞技表格中ActorEnterPos格式错误\n");
      return false;
    }
    if (!ReadPoint(GetRowCell(row, "ActorReturnPos"), &c->m_returnPos)) {
      if (log) log->Error("竞技表格中ActorReturnPos格式错误\n");
      return false;
    }
    if (!ReadPoint(GetRowCell(row, "ActorRevivePos1"), &c->m_revivePos1)) {
      if (log) log->Error("竞技表格中ActorRevivePos1格式错误\n");
      return false;
    }
    if (!ReadPoint(GetRowCell(row, "ActorRevivePos2"), &c->m_revivePos2)) {
      if (log) log->Error("竞技表格中ActorRevivePos2格式错误\n");
      return false;
    }
    const std::string limit = GetRowCell(row, "CreatureCountLimit");
    if (!limit.empty() && !ParseInts(limit, ';', c->m_countLimit, 2)) {
      if (log) log->Error("竞技表格中CreatureCountLimit的个数不是2\n");
      return false;
    }
    GetGameExpression()->CompileList(GetRowCell(row, "CreatureEnterContidion"), c->m_enterConditions);
    static const char* const kErrors[DUNGEON_ENTER_ERRORS] = {
        "EnterError1", "EnterError2", "EnterError3", "EnterError4", "EnterError5",
        "EnterError6", "EnterError7", "EnterError8", "EnterError9", "EnterError10"};
    for (const char* title : kErrors) c->m_enterErrors.push_back(GetRowCell(row, title));

    if (!c->m_scriptFile.empty()) {
      EvScriptMgr* mgr = ScriptMgr();
      c->m_pScript = mgr ? mgr->CreateScript() : nullptr;
      if (!c->m_pScript || !c->m_pScript->DoFile(GetLocalizeCommonFile(c->m_scriptFile.c_str()).c_str())) {
        if (log) log->Error("[CDungeon::InitScript] Load script file [%s] FAILED\n", c->m_scriptFile.c_str());
        return false;
      }
      if (CGameScriptRegMgr* reg = GetGameScriptRegMgr()) reg->RegisterAll(c->m_pScript);
    }
  }
  return !c->m_enterPos1.empty() && c->m_enterValues1.size() == c->m_enterPos1.size() &&
         c->m_enterValues2.size() == c->m_enterPos2.size();
}
