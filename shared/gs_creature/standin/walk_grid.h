// Old home of the walk grid: its interface lives with the scene now and the
// in-memory grid is a test fixture. Kept so that code written against the
// old names builds until it moves over.
#pragma once

#include "shared/gs_scene/walk_grid.h"
#include "tests/support/walk_grid_fixture.h"

namespace gs_standin {
typedef CWalkPath TslPath;
typedef WalkPathPtr TslPathPtr;
}  // namespace gs_standin
