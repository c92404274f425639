#include "ident_mat.h"

const FixtureMat kFixtureIdentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
