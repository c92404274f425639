// What the character frames read that no system keeps yet: the player's
// save-point count (0..5, which the user record will carry).
#pragma once

#include <cstdint>

class CGameUser;

uint8_t& UserSavePointCount(CGameUser* user);
