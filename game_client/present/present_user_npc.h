// The two kinds of present creature the present system makes: CPresentUser
// for a player and CPresentNpc for every other creature. Here they differ from
// the base only in their present type (1 and 2) and their class names; their
// own model, HUD and pose rules come with their own module.
#pragma once

#include "present/present_creature.h"

class CPresentUser : public CPresentCreature {
  EV_OBJECT_DECLARE(CPresentUser)

 public:
  CPresentUser();
};

class CPresentNpc : public CPresentCreature {
  EV_OBJECT_DECLARE(CPresentNpc)

 public:
  CPresentNpc();
};
