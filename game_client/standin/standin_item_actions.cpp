#include "standin/standin_item_actions.h"

#include "standin/standin_calls.h"

void EctypeJoinAskShow(bool giveItem, uint32_t serial) {
  if (giveItem)
    StandInCall("ectype joinask show %u", serial);
  else
    StandInCall("ectype joinask show");
}
