// The city war's stored state: the input's first byte chooses a list form
// (0 attackers, 1 defenders, 2 the third guild list) read from the rest as
// the packet's byte part, or (3) a whole record whose three list blobs are
// the rest cut in three. A list that reads is written again and read back;
// the two writings must agree. Nothing may crash, read past the packet or
// leak.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_war/gs_war.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

template <class T, class F>
void RoundTrip(std::vector<T>& list, F serialize) {
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!serialize(out, list)) return;  // more than one packet holds
  const std::string first = Written(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  std::vector<T> back;
  if (!serialize(in, back) || back.size() != list.size()) abort();
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  if (!serialize(again, back) || Written(again) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size == 0) return 0;
  const int form = data[0] % 4;
  const size_t bytes = std::min<size_t>(size - 1, EvMemPacket::MAX_BYTES);
  if (form < 3) {
    EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
    p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
    if (form == 0) {
      std::vector<SWarAttacker> list;
      if (SWarState::SerializeAttackers(p, list)) RoundTrip(list, &SWarState::SerializeAttackers);
    } else if (form == 1) {
      std::vector<SWarDefender> list;
      if (SWarState::SerializeDefenders(p, list)) RoundTrip(list, &SWarState::SerializeDefenders);
    } else {
      std::vector<uint64_t> list;
      if (SWarState::SerializeRIds(p, list)) RoundTrip(list, &SWarState::SerializeRIds);
    }
    return 0;
  }
  // A whole record: the blobs are saved packets as the database keeps them.
  ev_base::EvDict dict;
  const size_t third = bytes / 3;
  const char* keys[] = {"lsaid", "lsdid", "lsrid"};
  for (int i = 0; i < 3; ++i) {
    const size_t from = 1 + third * static_cast<size_t>(i);
    const size_t n = i == 2 ? bytes - 2 * third : third;
    dict.GetOrAdd(keys[i])->SetBufferBytes(data + from, static_cast<int>(n));
  }
  SWarState state;
  if (state.Load(dict)) {
    ev_base::EvDict saved;
    SWarState back;
    if (state.Save(saved) && !back.Load(saved)) abort();
  }
  return 0;
}
