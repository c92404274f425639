#include "standin/standin_creature_operator.h"

#include "standin/standin_calls.h"

bool CCreatureOperator_Clt::Init() {
  StandInCall("CCreatureOperator_Clt::Init");
  return true;
}

CCreatureOperator_Clt* GetCreatureOperatorClt() {
  static CCreatureOperator_Clt s_operator;
  return &s_operator;
}
