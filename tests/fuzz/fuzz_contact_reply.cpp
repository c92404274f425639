// The server's contact replies: the input is the reply packet's byte part
// (an operation byte, an int32 result, then a whole list for operation 4 or
// one record otherwise), applied to a small list as the client applies it.
// Nothing may crash or read past the packet; a list that does not read is
// empty, never partial, and no list grows past what its kinds allow a reply.
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_friend/gs_friend.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES)) size = ev_base::EvMemPacket::MAX_BYTES;
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
  p.LoadRaw(data, static_cast<int>(size), nullptr, 0);
  CContactList list;
  SContact friendOne;
  friendOne.mask = CONTACT_FIELD_ALL;
  friendOne.roleId = 2;
  friendOne.name = "one";
  friendOne.kind = CONTACT_FRIEND;
  list.Add(friendOne, false);
  uint8_t op = 0;
  int32_t result = 0;
  p.SerializeValue(op);
  p.SerializeValue(result);
  if (p.IsError()) return 0;
  if (op == 4) {
    const bool read = list.Read(p);
    if (!read && list.Count() != 0) abort();
    for (int i = 0; i < list.Count(); ++i) list.GetKindByName(list.At(i).name);
    ev_base::EvMemPacket again(ev_base::EvMemPacket::MAX_BYTES, 0);
    again.BeginWrite();
    if (read && list.Write(again, CONTACT_FIELD_ALL)) {
      ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, 0);
      in.LoadRaw(again.GetByteBuffer(), again.GetBytePosition(), nullptr, 0);
      CContactList back;
      if (!back.Read(in) || back.Count() != list.Count()) abort();
    }
    return 0;
  }
  SContact c;
  if (!c.Read(p) || result != 0) return 0;
  const int before = list.Count();
  switch (op) {
    case 0: list.Add(c, false); break;
    case 1: list.Remove(c); break;
    case 3: list.Update(c); break;
    default: break;
  }
  if (list.Count() > before + 1) abort();
  return 0;
}
