// A murder system the tests can make by class name ("CMurderForTest"): the
// shared class with the client's two pure slots filled by nothing.
#pragma once

#include "shared/gs_murder/gs_murder.h"

class CMurderForTest : public CGsMurder {
  EV_OBJECT_DECLARE(CMurderForTest)

 public:
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

// A contract record with the given ids and names.
SMurderInfo* NewMurder(int64_t id, int64_t applyId, int64_t targetId, const char* target = "t");
