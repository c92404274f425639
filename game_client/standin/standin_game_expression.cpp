#include "standin/standin_game_expression.h"

#include "standin/standin_calls.h"

void RegisterClientExpressionFunctions() { StandInCall("RegisterClientExpressionFunctions"); }
