// The game's mouse pointers: 29 kinds sharing the program's 15 cursor
// resources, switched at the request of the presentation, items, skills and
// trade; the ground-targeting kinds also place a marker effect in the present
// scene. One program-wide instance.
//
// Failure rule: a kind above 28 changes nothing; a missing cursor resource is
// the assertion "m_ahCursor[<kind>] != NULL" (source game_cursor).
#pragma once

#include <evplat/win32/user_defs.h>

#include <cstdint>

#include "base/core/ev_object.h"

class CPresent;
struct EvVector3;

enum eCursorType {
  game_cursor_none = 0,
  game_cursor_normal,
  game_cursor_attack,
  game_cursor_nonattack,
  game_cursor_talk,
  game_cursor_loot,
  game_cursor_cannotmove,
  game_cursor_aoe,
  game_cursor_aoe_item,
  game_cursor_cannotaoe,
  game_cursor_plant,
  game_cursor_box,
  game_cursor_mine,
  game_cursor_decompose,
  game_cursor_skilloncre,
  game_cursor_keep_walk,
  game_cursor_cleartalent,
  game_cursor_greentoblue,
  game_cursor_gemmy,
  game_cursor_gemmy_clear,
  game_cursor_enchant_clear,
  game_cursor_order,
  game_cursor_business,
  game_cursor_addhole,
  game_cusor_soulbind,
  game_cusor_soulbindclear,
  game_cusor_cancel_datelimite,
  game_cusor_open_lock,
  game_cursor_randomSFAttrib,
  game_cursor_count
};

class CGameCursor : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CGameCursor)

 public:
  enum { GROUND_PICK_FLAGS = 257, DEFAULT_GROUND_RANGE = 100, MARKER_VALUE = 50 };

  CGameCursor();
  ~CGameCursor() override {}

  // 1 when every kind has its cursor, 0 without a program module.
  int32_t Init(CPresent* present);
  // The previous kind; a kind above 28 changes nothing.
  int32_t SetCursor(uint32_t kind, const int32_t* range, int32_t unused);
  int32_t Refresh();
  int32_t GetGroundPoint(EvVector3* point);
  int32_t Exit() { return 1; }

  int32_t GetCurrentKind() const { return m_iCurrentKind; }
  int32_t GetPreviousKind() const { return m_iPreviousKind; }
  int32_t GetGroundRange() const { return m_iGroundRange; }
  HCURSOR GetCursorOf(int kind) const { return kind >= 0 && kind < game_cursor_count ? m_ahCursor[kind] : nullptr; }

  // The program's cursor resource of each kind.
  static int GetResourceId(int kind);
  static const char* GetKindName(int kind);

 private:
  HCURSOR m_hPreviousSystemCursor;
  HCURSOR m_ahCursor[game_cursor_count];
  int32_t m_iPreviousKind;
  int32_t m_iCurrentKind;
  CPresent* m_pPresent;
  int32_t m_iGroundRange;
};

CGameCursor* GetGameCursor();
// The program's cursor resource by id: "<id>.cursor" in the resource folder.
HCURSOR LoadProgramCursor(int resourceId);
