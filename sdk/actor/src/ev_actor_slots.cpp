// Slot skin lists: skin file names grouped by the slot digit before their
// extension, each non-empty slot closed by a "|" entry.
#include "actor/ev_actor.h"

namespace {
const char* const kSeparator = "|";
const int kSlots = 10;
}  // namespace

int EV_Actor::SlotOf(const std::string& name) {
  // A name too short to have a character before a four-character extension
  // belongs to slot 0, like any other name without a digit there.
  if (name.size() < 5) return 0;
  const char c = name[name.size() - 5];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

void EV_Actor::SortSlotSkins(int which) {
  if (which < 0 || which > 1) return;
  std::vector<std::string>& list = m_slotSkins[which];
  std::vector<std::string> blocks[kSlots];
  for (const std::string& name : list)
    if (name != kSeparator) blocks[SlotOf(name)].push_back(name);
  list.clear();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (blocks[slot].empty()) continue;
    list.insert(list.end(), blocks[slot].begin(), blocks[slot].end());
    list.push_back(kSeparator);
  }
}

bool EV_Actor::SetSlotSkin(const std::string& name) {
  static const std::string kExtension = ".kos";
  if (name.size() < kExtension.size() ||
      name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
    return false;
  const int slot = SlotOf(name);
  std::vector<std::string> entries;
  bool removed = false;
  for (const std::string& entry : m_slotSkins[0]) {
    if (entry == kSeparator) continue;
    if (!removed && SlotOf(entry) == slot) {
      removed = true;
      continue;
    }
    entries.push_back(entry);
  }
  entries.push_back(name);
  m_slotSkins[0] = entries;
  SortSlotSkins(0);
  return true;
}
