// Bag lists as a creature's container carries them: the input is a packet in
// the creature harnesses' form (a count of bit bytes, the bit bytes, then the
// byte part); its first byte of bytes chooses the network or the database
// form. The list is read into a container, counted, searched, written again
// and read back into a second container, which must hold the same bags.
// Nothing may crash or leak.
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_item/item_container.h"
#include "support/fuzz_creature.h"

namespace {

bool ReadList(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();
  if (size < 2) return false;
  const bool database = (data[0] & 1) != 0;
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  evfuzz::LoadCreaturePacket(p, data + 1, size - 1);
  CItemContainer first;
  bool read = false;
  if (database) {
    read = first.SerializeDatabase(p);
  } else {
    first.Serialize(p, 0);
    read = !p.IsError();
  }
  first.GetItemCount(2);
  first.GetFreeSlotCount(true, true);
  first.FindItemPosByType(30);
  first.FindItemByResId(1);
  ev_base::EvMemPacket again(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  again.BeginWrite();
  const bool written = database ? first.SerializeDatabase(again) : (first.Serialize(again, 0), !again.IsError());
  if (read && written) {
    again.BeginRead();
    CItemContainer second;
    const bool back = database ? second.SerializeDatabase(again) : (second.Serialize(again, 0), !again.IsError());
    if (!back || second.GetBagCount() != first.GetBagCount() ||
        second.GetUsedSlotCount(true, true) != first.GetUsedSlotCount(true, true))
      abort();
    second.Destroy();
  }
  first.Destroy();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("item_bag_list", data, size, &ReadList);
  return 0;
}
