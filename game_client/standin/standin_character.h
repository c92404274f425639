// What the character frames read that no system keeps yet: the player's
// save-point count (0..5, which the user record will carry) and the two
// battle settings of the death dialog ("DeadPunish_BeginLev", "PkRed" of the
// battle settings), each with the value it has until its system reads it.
#pragma once

#include <cstdint>

class CGameUser;

uint8_t& UserSavePointCount(CGameUser* user);
int32_t& BattleDeadPunishBeginLev();  // 0
int32_t& BattlePkRed();               // 360
