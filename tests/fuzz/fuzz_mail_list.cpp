// Mail lists as the server's full update carries them: the input is a packet
// in the creature harnesses' form (a count of bit bytes, the bit bytes, then
// the byte part) holding a u32 count and that many mails. What reads is
// written again and read back into a second list, which must hold the same
// mails; a list that does not read must be left as it was. Nothing may
// crash, leak an item or read past the packet.
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_mail/gs_mail.h"
#include "support/fuzz_creature.h"

namespace {

bool ReadList(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  evfuzz::LoadCreaturePacket(p, data, size);
  CMailList list;
  SMailInfo kept;
  kept.id = -1;
  list.AddMail(kept);
  const bool reached = p.GetByteLimit() >= 4;
  if (!list.ReadMailList(p)) {
    if (list.Count() != 1 || list.At(0)->id != -1) abort();
    return reached;
  }
  list.HasUnreadMail();
  if (list.Count() > 0) list.FindMail(list.At(list.Count() - 1)->id);
  ev_base::EvMemPacket again(ev_base::EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  if (list.WriteMailList(again)) {
    ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(again.GetByteBuffer(), again.GetBytePosition(), nullptr, 0);
    CMailList back;
    const int expected = list.Count() < MAIL_LIST_WRITE_MAX ? list.Count() : MAIL_LIST_WRITE_MAX;
    if (!back.ReadMailList(in) || back.Count() != expected) abort();
    for (int i = 0; i < expected; ++i)
      if (back.At(i)->id != list.At(i)->id || back.At(i)->title != list.At(i)->title) abort();
  }
  return reached;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("mail_list", data, size, &ReadList);
  return 0;
}
