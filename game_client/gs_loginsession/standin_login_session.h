// Stand-in of the client login-session system until the login session
// replaces it: a game system that starts, updates and stops and nothing more
// (the real one also makes the main UI).
#pragma once

#include "small_client_systems.h"

class CGsLoginSessionClt : public CGsLoginSession {
  EV_OBJECT_DECLARE(CGsLoginSessionClt)

 public:
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1;
    (void)value2;
    return 0;
  }
};
