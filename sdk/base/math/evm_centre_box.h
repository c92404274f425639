// The box record that actor instances and scene objects keep: half extents,
// then centre (three floats each, in that order, as stored). Its corners are
// what the presentation, the actor queries and the scene's culling ask of it.
// It is a plain record: nothing is checked, a negative extent gives swapped
// corners.
#pragma once

#include "base/math/evm_vertex.h"

namespace ev_present {

struct EvBox {
  EvVector3 half;
  EvVector3 centre;

  EvVector3 GetLowerCorner() const {
    return EvVector3(centre.x - half.x, centre.y - half.y, centre.z - half.z);
  }
  EvVector3 GetUpperCorner() const {
    return EvVector3(centre.x + half.x, centre.y + half.y, centre.z + half.z);
  }
};

static_assert(sizeof(EvBox) == 6 * sizeof(float), "half extents then centre, six floats");

}  // namespace ev_present
