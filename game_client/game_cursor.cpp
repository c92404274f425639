#include "game_cursor.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/core/ev_assert.h"
#include "game_client.h"
#include "graph/window.h"
#include "present/present_scene.h"
#include "present/present.h"

#ifndef GAME_CLIENT_RES_DIR
#define GAME_CLIENT_RES_DIR "platform/res"
#endif

namespace {

const struct {
  const char* name;
  int resource;
} kKinds[game_cursor_count] = {
    {"game_cursor_none", 162},         {"game_cursor_normal", 157},        {"game_cursor_attack", 148},
    {"game_cursor_nonattack", 149},    {"game_cursor_talk", 154},          {"game_cursor_loot", 158},
    {"game_cursor_cannotmove", 156},   {"game_cursor_aoe", 148},           {"game_cursor_aoe_item", 148},
    {"game_cursor_cannotaoe", 149},    {"game_cursor_plant", 159},         {"game_cursor_box", 165},
    {"game_cursor_mine", 161},         {"game_cursor_decompose", 161},     {"game_cursor_skilloncre", 166},
    {"game_cursor_keep_walk", 186},    {"game_cursor_cleartalent", 161},   {"game_cursor_greentoblue", 161},
    {"game_cursor_gemmy", 161},        {"game_cursor_gemmy_clear", 161},   {"game_cursor_enchant_clear", 161},
    {"game_cursor_order", 166},        {"game_cursor_business", 189},      {"game_cursor_addhole", 161},
    {"game_cusor_soulbind", 161},      {"game_cusor_soulbindclear", 161},  {"game_cusor_cancel_datelimite", 161},
    {"game_cusor_open_lock", 161},     {"game_cursor_randomSFAttrib", 161},
};

}  // namespace

EV_OBJECT_IMPLEMENT(CGameCursor, ev_base::EvObject, 0, nullptr)

HCURSOR LoadProgramCursor(int resourceId) {
  if (resourceId <= 0) return nullptr;
  const char* dir = getenv("EVPLAT_RES");
  std::string path = dir && *dir ? dir : GAME_CLIENT_RES_DIR;
  if (!path.empty() && path.back() != '/') path += '/';
  char name[32];
  snprintf(name, sizeof name, "%d.cursor", resourceId);
  return LoadCursorFromFileA((path + name).c_str());
}

int CGameCursor::GetResourceId(int kind) { return kind >= 0 && kind < game_cursor_count ? kKinds[kind].resource : 0; }

const char* CGameCursor::GetKindName(int kind) {
  return kind >= 0 && kind < game_cursor_count ? kKinds[kind].name : "";
}

CGameCursor::CGameCursor()
    : m_hPreviousSystemCursor(nullptr),
      m_iPreviousKind(game_cursor_normal),
      m_iCurrentKind(game_cursor_normal),
      m_pPresent(nullptr),
      m_iGroundRange(DEFAULT_GROUND_RANGE) {
  for (HCURSOR& c : m_ahCursor) c = nullptr;
}

int32_t CGameCursor::Init(CPresent* present) {
  if (!GetModuleHandleA(nullptr)) return 0;
  // Kinds that share a resource share its one loaded cursor.
  HCURSOR loaded[256] = {};
  for (int kind = 0; kind < game_cursor_count; ++kind) {
    const int id = kKinds[kind].resource;
    if (!loaded[id]) loaded[id] = LoadProgramCursor(id);
    m_ahCursor[kind] = loaded[id];
    if (!m_ahCursor[kind]) {
      char text[96];
      snprintf(text, sizeof text, "m_ahCursor[%s] != NULL", kKinds[kind].name);
      EvAssertFailed(text, "game_cursor", __LINE__);
    }
  }
  m_hPreviousSystemCursor = ::SetCursor(m_ahCursor[game_cursor_normal]);
  m_pPresent = present;
  return 1;
}

int32_t CGameCursor::SetCursor(uint32_t kind, const int32_t* range, int32_t unused) {
  (void)unused;
  if (kind >= game_cursor_count) return m_iPreviousKind;
  if (!m_ahCursor[kind]) EvAssertFailed("m_ahCursor[eCursorType]", "game_cursor", __LINE__);
  m_iPreviousKind = m_iCurrentKind;
  // Outside the window the pointer belongs to whatever lies under it.
  POINT pos = {0, 0};
  CGameClient* client = GetGameClient();
  ev_graph::EvWindow* window = client ? client->GetWindow() : nullptr;
  if (window && GetCursorPos(&pos)) {
    const RECT& rc = window->m_rcWindow;
    if (pos.x >= rc.left && pos.x <= rc.right && pos.y >= rc.top && pos.y <= rc.bottom) ::SetCursor(m_ahCursor[kind]);
  }
  m_iCurrentKind = static_cast<int32_t>(kind);
  CPresentScene* scene = m_pPresent ? m_pPresent->GetScene() : nullptr;
  if (scene) {
    if (kind == game_cursor_normal) {
      scene->RemoveMouseEffect();
    } else if (kind == game_cursor_aoe || kind == game_cursor_aoe_item || kind == game_cursor_cannotaoe) {
      m_iGroundRange = range ? *range : 0;
      if (m_iGroundRange > 0)
        scene->AddMouseEffect(kind == game_cursor_cannotaoe ? "eff_cursorground02" : "eff_cursorground01",
                              m_iGroundRange, MARKER_VALUE);
    }
  }
  return m_iPreviousKind;
}

int32_t CGameCursor::Refresh() {
  ::SetCursor(m_ahCursor[m_iCurrentKind]);
  return 1;
}

int32_t CGameCursor::GetGroundPoint(EvVector3* point) {
  if (!m_pPresent) return 0;
  return m_pPresent->PickGround(point, GROUND_PICK_FLAGS) ? 1 : 0;
}

CGameCursor* GetGameCursor() {
  static CGameCursor s_cursor;
  return &s_cursor;
}
