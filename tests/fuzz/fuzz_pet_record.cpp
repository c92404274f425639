// Pet records as the server's pet messages and pet items carry them: the
// input's first byte chooses the form (0 one record, 1 the combat slots of
// a pet list, 2 its special slot) and the rest is the packet's byte part.
// What reads is written again with every section and read back; the two
// writings must agree. Nothing may crash, read past the packet or leak.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_npc/pet_info.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

void Load(EvMemPacket& p, const std::string& bytes) {
  p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
}

void CheckRecord(SPetInfo& record) {
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!record.Serialize(out, PET_SEC_ALL)) return;  // over 255 skills: not a form to compare
  const std::string first = Written(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  Load(in, first);
  SPetInfo back;
  if (!back.Serialize(in, 0)) abort();
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  if (!back.Serialize(again, PET_SEC_ALL) || Written(again) != first) abort();
}

void CheckList(CPetList& list) {
  for (int slot = 0; slot < list.Size(); ++slot) CheckRecord(*list.GetRecord(slot));
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (list.WriteCombatPets(out) && list.WriteSpecialPet(out)) {
    EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
    Load(in, Written(out));
    CPetList back;
    back.ReadCombatPets(in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size == 0) return 0;
  const int form = data[0] % 3;
  const size_t bytes = std::min<size_t>(size - 1, EvMemPacket::MAX_BYTES);
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
  if (form == 0) {
    SPetInfo record;
    if (record.Serialize(p, 0)) CheckRecord(record);
  } else {
    CPetList list;
    const bool read = form == 1 ? list.ReadCombatPets(p) : list.ReadSpecialPet(p);
    (void)read;  // a list keeps what it read before a refused record
    CheckList(list);
  }
  return 0;
}
