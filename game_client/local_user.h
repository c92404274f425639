// The local player: the creature the server introduced as this client's own
// and the controlled creature (the same one), both null outside the world.
// The in-game stage keeps them; the systems, their windows and the
// presentation only read them, so they need nothing else of the stage.
#pragma once

#include <set>
#include <string>

class CGameUser;

CGameUser* GetUser();
CGameUser* GetUser2();
// Set by the creature-sync client when the server introduces the player:
// both pointers at once.
void SetUser(CGameUser* user);

// The player's set of PK attackers and its two change marks; the
// creature-sync client keeps and fills it.
struct SPkAttackers {
  std::set<std::string> names;
  bool changed[2] = {false, false};
};
SPkAttackers& GetUserPkAttackers();
