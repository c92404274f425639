#include "standin/standin_item_actions.h"

#include "standin/standin_calls.h"

void MurderWindowShowFor(uint32_t serial) { StandInCall("murder show %u", serial); }
