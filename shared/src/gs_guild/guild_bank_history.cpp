// The guild bank's history: the newest entries first, as many as the guild
// settings keep, in the network and stored forms.
#include <algorithm>
#include <ctime>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "guild_territory_internal.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/misc/bin_blob.h"
#include "shared/misc/gs_common.h"

using ev_base::EvMemPacket;

namespace {

EvMemPacket& HistoryPacket() {
  static EvMemPacket p(64000, 2040);
  return p;
}

// The least a history entry takes on the wire: time, an empty string, money,
// three bytes and the item id.
constexpr int kHistoryEntryMinBytes = 4 + 3 + 4 + 3 + 2;

}  // namespace

// ---- the bank history ----

bool SGuildBankHistoryEntry::Serialize(EvMemPacket& p) {
  p.SerializeValue(time);
  p.SerializeStdString(name);
  p.SerializeValue(money);
  p.SerializeValue(direction);
  p.SerializeValue(colour);
  p.SerializeValue(count);
  p.SerializeValue(itemId);
  return !p.IsError();
}

void CGuildBankHistory::AddEntry(const std::string& name, uint8_t direction, uint32_t money, uint8_t colour,
                                 uint8_t count, uint16_t itemId) {
  const int32_t limit = GetGuildConfig().bankHistoryCount;
  if (!m_entries.empty() && static_cast<int64_t>(m_entries.size()) >= limit) m_entries.pop_back();
  SGuildBankHistoryEntry entry;
  entry.time = static_cast<uint32_t>(::time(nullptr));
  entry.name = name;
  entry.money = money;
  entry.direction = direction;
  entry.colour = colour;
  entry.count = count;
  entry.itemId = itemId;
  m_entries.insert(m_entries.begin(), entry);
}

bool CGuildBankHistory::Serialize(EvMemPacket& p) {
  if (!Reading(p)) {
    uint16_t count = static_cast<uint16_t>(std::min<size_t>(m_entries.size(), 0xFFFF));
    p.SerializeValue(count);
    for (uint16_t i = 0; i < count && !p.IsError(); ++i) m_entries[i].Serialize(p);
    return !p.IsError();
  }
  m_entries.clear();
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  if (static_cast<int>(count) * kHistoryEntryMinBytes > Remaining(p)) {
    RaiseError(p);
    return false;
  }
  m_entries.reserve(count);
  for (uint16_t i = 0; i < count && !p.IsError(); ++i) {
    SGuildBankHistoryEntry entry;
    if (!entry.Serialize(p)) break;
    m_entries.push_back(entry);
  }
  return !p.IsError();
}

bool CGuildBankHistory::Save(ev_base::EvDict* record) {
  if (!record) return false;
  EvMemPacket& p = HistoryPacket();
  p.BeginWrite();
  uint8_t version = 1;
  p.SerializeValue(version);
  Serialize(p);
  if (p.IsError()) {
    LogError("[CGuildBankHistory::Save] Serialize Error!\n");
    return false;
  }
  return StoreBlob(*record, "bankhistory", p);
}

bool CGuildBankHistory::Load(const ev_base::EvDict* record) {
  EvMemPacket p(64000, 2040);
  if (!record || !StoredBlob(*record, "bankhistory", p)) return true;
  uint8_t version = 0;
  p.SerializeValue(version);
  // Another version is a form this side does not know: the list stays.
  if (version == 1 && !p.IsError()) Serialize(p);
  if (p.IsError()) {
    LogError("[CGuildBankHistory::Load] Serialize Error!\n");
    return false;
  }
  return true;
}
