// A growable byte block that takes a packet's saved form, and the
// dictionary setters that store such a block as a byte-buffer value (type
// 11), the form in which skill containers and guilds save packets; and a
// packet's saved form under a key, stored and loaded back.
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

  // The packet's saved form (bytes and bits, as EvMemPacket::SaveToBuffer
  // writes it), so that the bit part survives a store and load; the buffer is
  // replaced by one of exactly that length when it is too small. False, the
  // blob unchanged, when the form cannot be saved.
  bool AssignFromPacket(const ev_base::EvMemPacket& packet);
  void AssignBytes(const void* data, int32_t length);
};

// Gets or adds the named value, clears it and stores a copy of the blob.
void SetObjectValue(ev_base::EvDict& dict, const char* name, const SBinBlob& blob);
void SetObjectValue(ev_base::EvDictValue& value, const SBinBlob& blob);

// The packet's saved form (with its bits) as the byte-buffer value of the
// key; false, the key untouched, when the form cannot be saved.
bool StoreBlob(ev_base::EvDict& dict, const char* key, const ev_base::EvMemPacket& p);
// What a key holds as a saved packet: nothing (absent, no byte buffer or
// empty), a form that loaded, or a form that does not load.
enum EStoredBlob { STORED_BLOB_NONE = 0, STORED_BLOB_LOADED, STORED_BLOB_BROKEN };
// The saved packet of a key, begun for reading. A form that does not load
// leaves nothing to read, never the packet's earlier contents, and counts as
// there (true) for the loaders that find out by reading; a loader that
// refuses such a record asks for STORED_BLOB_LOADED.
EStoredBlob StoredBlob(const ev_base::EvDict& dict, const char* key, ev_base::EvMemPacket& p);
