// Stand-in of the client creature operator until the team and pet clients
// bring it: its start-up call.
#pragma once

class CCreatureOperator_Clt {
 public:
  bool Init();
};

CCreatureOperator_Clt* GetCreatureOperatorClt();
