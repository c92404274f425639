// Stand-ins of the windows that two kinds of item open in systems the
// client does not have yet: the
// instance join question of the "ectype" system. Each keeps
// the operation its owner will have and writes each call to the stand-in
// call log.
#pragma once

#include <cstdint>

// The instance join question; with giveItem false the window keeps the
// serial it held before.
void EctypeJoinAskShow(bool giveItem, uint32_t serial);
