#include "standin/standin_character.h"

#include <map>

uint8_t& UserSavePointCount(CGameUser* user) {
  static std::map<CGameUser*, uint8_t> s_counts;
  static uint8_t s_none = 0;
  if (!user) return s_none = 0;
  return s_counts[user];
}
