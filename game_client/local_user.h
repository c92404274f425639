// The local player: the creature the server introduced as this client's own
// and the controlled creature (the same one), both null outside the world.
// The in-game stage keeps them; the systems, their windows and the
// presentation only read them, so they need nothing else of the stage.
#pragma once

class CGameUser;

CGameUser* GetUser();
CGameUser* GetUser2();
// Set by the creature-sync client when the server introduces the player:
// both pointers at once.
void SetUser(CGameUser* user);
