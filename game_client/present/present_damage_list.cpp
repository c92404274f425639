// The skill release's damage list read into the display's own entries (kept
// apart: the release's header brings records the presentation names too).
#include <deque>

#include "present/present_damage.h"
#include "shared/misc/standin/expr_standins.h"

bool PresentReadDamageList(const void* list, std::vector<SPresentDamageEntry>& out) {
  if (!list) return false;
  for (const SDamageInfo& info : *static_cast<const std::deque<SDamageInfo>*>(list)) {
    const uint32_t flags = static_cast<uint32_t>(info.flags) | static_cast<uint32_t>(info.hpPercent) << 16 |
                           static_cast<uint32_t>(info.reserved) << 24;
    out.push_back({info.objectId, flags, info.amount});
  }
  return true;
}
