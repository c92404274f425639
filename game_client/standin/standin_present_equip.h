// Stand-in of what the present creature reads of the player's scene until
// the scene table carries its kind: the kind of the player's scene (10: no
// blob shadows). Tests set it directly.
#pragma once

#include <cstdint>

struct SPresentItemStandIns {
  int32_t userSceneType = 0;
};
SPresentItemStandIns& PresentItemStandIns();
