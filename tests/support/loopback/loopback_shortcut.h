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
// A bar holding only the sample heal (skill 21) on the main bar's fifth
// slot (id 197); the player then enters with 40 of 100 life.
enum { LOOPBACK_HEAL_SKILL = 21, LOOPBACK_HEAL_SLOT = 197, LOOPBACK_HEAL_SLOT_LIFE = 40 };
std::string LoopbackHealSlotBlock();
