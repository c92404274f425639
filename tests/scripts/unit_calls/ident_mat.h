// A read-only object that one file defines and another reads.
#pragma once

struct FixtureMat {
  float m[9];
};
extern const FixtureMat kFixtureIdentity;
