// The present system's start-up fail switches: every Init has a switch that
// makes it fail, so that the present system's start-up can be failed at each
// step (the real cache and present events carry the same switch).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

namespace ev_base {
class EvIni;
}
namespace ev_graph {
class EvgDevice;
}
class CPresent;

// Puts every fail switch of this file back to off, and the camera and the
// user operation back to their start state.
void ResetPresentPartsStandIns();
