// The whole numbers of a stored record (an ev_base::EvDict the server keeps
// or sends): read under their keys whatever numeric kind the record holds
// them in, and written in the kind the record's form names.
#pragma once

#include <cstdint>

#include "base/data/ev_dict.h"
#include "base/data/ev_dict_number.h"

namespace stored_record {

// A 64-bit integer as stored, a 32-bit one sign-extended, a float truncated
// (0 when no integer holds it); with boolCounts a bool as its byte. Any
// other kind, and an absent key, 0.
inline int64_t StoredWhole(const ev_base::EvDictValue& v, bool boolCounts) {
  switch (v.m_iType) {
    case ev_base::EVDICT_BOOL: return boolCounts ? v.m_data.b : 0;
    case ev_base::EVDICT_INT: return v.m_data.i;
    case ev_base::EVDICT_INT64: return v.m_data.i64;
    case ev_base::EVDICT_FLOAT: return ev_base::EvDictFloatToInt64(v.m_data.f);
    default: return 0;
  }
}

// The guild and murder records: a bool is not a number there.
inline int64_t StoredInt64(const ev_base::EvDict& dict, const char* key) { return StoredWhole(dict.Get(key), false); }
inline int32_t StoredInt(const ev_base::EvDict& dict, const char* key) {
  return static_cast<int32_t>(StoredInt64(dict, key));
}
// The mail and war records read a bool-kind number as its byte.
inline int64_t StoredNumber(const ev_base::EvDict& dict, const char* key) { return StoredWhole(dict.Get(key), true); }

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

}  // namespace stored_record
