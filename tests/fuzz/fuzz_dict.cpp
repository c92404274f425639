// Dictionaries as they arrive inside network messages (the packet form) and
// inside engine object files (the archive form), read from the same bytes.
// Whatever reads is walked with every typed reader, copied, written back in
// its own form and read again into a fresh dictionary.
#include <cstdint>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_dict.h"
#include "support/fuzz_support.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemoryArchive;
using ev_base::EvMemPacket;

namespace {

void Walk(EvDict& dict, int depth) {
  std::string key;
  for (EvDictValue* v = dict.FirstItem(key); v; v = dict.NextItem(key)) {
    dict.GetInt(key.c_str(), 1);
    dict.GetFloat(key.c_str(), 1.0f);
    dict.GetString(key.c_str(), "d");
    dict.FindObject(key.c_str(), nullptr);
    const void* bytes = nullptr;
    int n = 0;
    v->GetBuffer(&bytes, &n);
    v->Equals(*v);
    v->Child("x");
    if (v->m_iType == ev_base::EVDICT_DICT && v->m_data.dict && depth < 64)
      Walk(*v->m_data.dict, depth + 1);
  }
}

void Check(EvDict& dict, bool packetForm) {
  Walk(dict, 0);
  EvDict copy(dict);
  if (packetForm) {
    EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    packet.BeginWrite();
    if (EvDict::SerializePacket(packet, copy) && !packet.IsError()) {
      packet.BeginRead();
      EvDict again;
      EvDict::SerializePacket(packet, again);
    }
  } else {
    EvMemoryArchive ar;
    ar.BeginWrite(256);
    if (EvDict::SerializeArchive(ar, copy)) {
      EvMemoryArchive back(ar.GetBuffer(), ar.GetSize());
      EvDict again;
      EvDict::SerializeArchive(back, again);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  size_t bytes = size > EvMemPacket::MAX_BYTES ? EvMemPacket::MAX_BYTES : size;
  EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  if (packet.LoadForRead(data, static_cast<int>(bytes), nullptr, 0)) {
    EvDict dict;
    // What was read before a fault stays: check it either way.
    EvDict::SerializePacket(packet, dict);
    Check(dict, true);
  }
  EvMemoryArchive ar(data, static_cast<int>(size));
  EvDict dict;
  EvDict::SerializeArchive(ar, dict);
  Check(dict, false);
  return 0;
}
