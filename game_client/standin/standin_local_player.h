// Stand-in of the in-game stage's local-player pointer until that stage
// exists: there is no local player before it.
#pragma once

class CGameUser;

// The local player; none before the in-game stage has one.
CGameUser* GetUser();
