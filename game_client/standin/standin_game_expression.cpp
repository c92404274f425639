#include "standin/standin_game_expression.h"

#include "standin/standin_calls.h"

CGameExpression* GetGameExpression() {
  static CGameExpression expression;
  return &expression;
}

void RegisterClientExpressionFunctions() { StandInCall("RegisterClientExpressionFunctions"); }
