// Fuzz harnesses of the creature readers: each takes arbitrary bytes as a
// server message and must never crash, leak an action or leave the world
// inconsistent. Built into the replay test, or into a libFuzzer program when
// EV_LIBFUZZER is defined (one harness per program, chosen by its source).
#pragma once

#include <cstddef>
#include <cstdint>

// Creature messages: creation header, flags byte, the others' view, then the
// full form, the record delta, the skills and the small-pet summary.
void FuzzCreatureForms(const uint8_t* data, size_t size);
// Action messages: the slot's form, read into a walking creature and ticked.
void FuzzActionForms(const uint8_t* data, size_t size);
// How far the inputs went: creatures made, and action forms read whole.
extern int g_fuzzCreaturesMade;
extern int g_fuzzActionsRead;
