#include "standin/standin_local_player.h"

CGameUser* GetUser() { return nullptr; }
