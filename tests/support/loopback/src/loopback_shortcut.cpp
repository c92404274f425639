#include "support/loopback/loopback_shortcut.h"

#include <cstdint>

namespace {

void U16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void U32(std::string& out, uint32_t v) {
  U16(out, static_cast<uint16_t>(v & 0xFFFF));
  U16(out, static_cast<uint16_t>(v >> 16));
}
void Record(std::string& out, uint16_t id, uint16_t kind, uint32_t value, uint32_t value2, uint8_t flag) {
  U16(out, id);
  U16(out, kind);
  U32(out, value);
  U32(out, value2);
  out.push_back(static_cast<char>(flag));
  out.append(3, '\0');
}

}  // namespace

std::string LoopbackShortcutBlock() {
  std::string b;
  U16(b, 7);
  Record(b, 193, 1, 1, 0, 1);      // main slot 1: the basic attack
  Record(b, 194, 2, 2, 2001, 0);   // main slot 2: the bag's potions by serial and template
  Record(b, 195, 4, 1, 0, 0);      // main slot 3: sit
  Record(b, 196, 1, 20, 0, 1);     // main slot 4: the fireball
  Record(b, 1, 4, 3, 0, 0);        // grid line 1, column 1: no grid bar shows it
  Record(b, 0, 1, 7, 0, 1);        // no slot
  Record(b, 229, 1, 8, 0, 1);      // no slot
  return b;
}

std::string LoopbackShortcutSavedBlock() {
  std::string b;
  U16(b, 5);
  Record(b, 1, 4, 3, 0, 0);
  Record(b, 193, 1, 1, 0, 1);
  Record(b, 194, 2, 2, 2001, 0);
  Record(b, 195, 4, 1, 0, 0);
  Record(b, 196, 1, 20, 0, 1);
  return b;
}

std::string LoopbackHealSlotBlock() {
  std::string b;
  U16(b, 1);
  Record(b, LOOPBACK_HEAL_SLOT, 1, LOOPBACK_HEAL_SKILL, 0, 1);
  return b;
}
