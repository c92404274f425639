// The guild module's readers and writers of stored-record values: numbers
// and saved packets under their keys.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"

namespace guild_record {

// A whole number of any numeric kind; 0 when absent or of another kind.
inline int64_t StoredInt64(const ev_base::EvDict& dict, const char* key) {
  const ev_base::EvDictValue& v = dict.Get(key);
  switch (v.m_iType) {
    case ev_base::EVDICT_INT: return v.m_data.i;
    case ev_base::EVDICT_INT64: return v.m_data.i64;
    case ev_base::EVDICT_FLOAT: return static_cast<int64_t>(v.m_data.f);
    default: return 0;
  }
}
inline int32_t StoredInt(const ev_base::EvDict& dict, const char* key) {
  return static_cast<int32_t>(StoredInt64(dict, key));
}

inline void StoreInt(ev_base::EvDict& dict, const char* key, int32_t value) {
  ev_base::EvDictValue* v = dict.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = value;
}

inline void StoreInt64(ev_base::EvDict& dict, const char* key, int64_t value) {
  ev_base::EvDictValue* v = dict.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = value;
}

// The packet's saved form under the key; false (the key untouched) when it
// cannot be saved.
inline bool StoreBlob(ev_base::EvDict& dict, const char* key, const ev_base::EvMemPacket& p) {
  std::vector<uint8_t> saved(static_cast<size_t>(p.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(saved.data(), &size)) return false;
  dict.GetOrAdd(key)->SetBufferBytes(saved.data(), size);
  return true;
}

// The stored packet of a key, begun for reading; false when absent or empty.
// A form that does not load leaves nothing to read, never the packet's
// earlier blob.
inline bool StoredBlob(const ev_base::EvDict& dict, const char* key, ev_base::EvMemPacket& p) {
  const ev_base::EvDictValue* v = dict.Find(key);
  const void* data = nullptr;
  int size = 0;
  if (!v || !v->GetBuffer(&data, &size) || size <= 0) return false;
  p.AssignSaved(data, size);
  p.BeginRead();
  return true;
}

}  // namespace guild_record
