// A growable byte block that takes the written bytes of a packet, and the
// dictionary setters that store such a block as a byte-buffer value (type
// 11), the form in which skill containers and guilds save packets.
#pragma once

#include <cstdint>

namespace ev_base {
class EvDict;
class EvDictValue;
class EvMemPacket;
}  // namespace ev_base

struct SBinBlob {
  uint8_t* m_pData = nullptr;
  int32_t m_iSize = 0;
  int32_t m_iCapacity = 0;

  SBinBlob() = default;
  SBinBlob(const SBinBlob&) = delete;
  SBinBlob& operator=(const SBinBlob&) = delete;
  ~SBinBlob();

  // The packet's written bytes; the buffer is replaced by one of exactly that
  // length when it is too small.
  void AssignFromPacket(const ev_base::EvMemPacket& packet);
};

// Gets or adds the named value, clears it and stores a copy of the blob.
void SetObjectValue(ev_base::EvDict& dict, const char* name, const SBinBlob& blob);
void SetObjectValue(ev_base::EvDictValue& value, const SBinBlob& blob);
