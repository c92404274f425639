// The client's own expression functions stand in here until they exist; the
// expression host itself is the shared one.
#pragma once

#include "shared/misc/game_expression.h"

// The client's own expression functions (none yet).
void RegisterClientExpressionFunctions();
