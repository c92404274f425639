// The traffic-route manager is the shared stand-in until the quest and travel
// layer replaces it.
#pragma once

#include "shared/gs_creature/standin/cre_standins.h"
