// The saved action bar the loopback server sends at game entry (1117) when
// its scenario asks for it, as the block's bytes: its count, then 16-byte
// records (slot id, kind, value, value2, flag, three zero bytes). It holds a
// skill, an item, a character action, a grid slot no grid bar shows, and
// two ids that name no slot (0 and 229). What the client sends back with
// 1120 is kept as received, so a test compares it byte for byte.
#pragma once

#include <string>

std::string LoopbackShortcutBlock();
// The same records less the two that name no slot, in ascending slot id:
// what a client that loaded the block and changed nothing sends back.
std::string LoopbackShortcutSavedBlock();
