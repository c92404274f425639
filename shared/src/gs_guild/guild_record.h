// The guild module's readers and writers of stored-record values: numbers
// under their keys (saved packets: StoreBlob and StoredBlob of bin_blob.h).
#pragma once

#include <cstdint>

#include "base/data/ev_dict.h"
#include "base/data/ev_dict_number.h"

namespace guild_record {

// A whole number of any numeric kind; 0 when absent or of another kind.
inline int64_t StoredInt64(const ev_base::EvDict& dict, const char* key) {
  const ev_base::EvDictValue& v = dict.Get(key);
  switch (v.m_iType) {
    case ev_base::EVDICT_INT: return v.m_data.i;
    case ev_base::EVDICT_INT64: return v.m_data.i64;
    case ev_base::EVDICT_FLOAT: return ev_base::EvDictFloatToInt64(v.m_data.f);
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

}  // namespace guild_record
