#include "ident_mat.h"

// Alone it reads the object; after its definition in a unit the compiler
// takes the values it knows.
float FixtureTrace() {
  FixtureMat a = kFixtureIdentity;
  return a.m[0] + a.m[4] + a.m[8];
}
