#include "shared/misc/bin_blob.h"

#include <cstring>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"

SBinBlob::~SBinBlob() { delete[] m_pData; }

void SBinBlob::AssignBytes(const void* data, int32_t length) {
  if (length < 0 || (length > 0 && !data)) length = 0;
  if (length > m_iCapacity) {
    delete[] m_pData;
    m_pData = new uint8_t[static_cast<size_t>(length)];
    m_iCapacity = length;
  }
  if (length > 0) memcpy(m_pData, data, static_cast<size_t>(length));
  m_iSize = length;
}

bool SBinBlob::AssignFromPacket(const ev_base::EvMemPacket& packet) {
  std::vector<uint8_t> saved(static_cast<size_t>(packet.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  if (!packet.SaveToBuffer(saved.data(), &size)) return false;
  AssignBytes(saved.data(), size);
  return true;
}

void SetObjectValue(ev_base::EvDictValue& value, const SBinBlob& blob) {
  value.Clear();
  value.SetBufferBytes(blob.m_pData, blob.m_iSize);
}

void SetObjectValue(ev_base::EvDict& dict, const char* name, const SBinBlob& blob) {
  ev_base::EvDictValue* value = dict.GetOrAdd(name);
  if (value) SetObjectValue(*value, blob);
}

bool StoreBlob(ev_base::EvDict& dict, const char* key, const ev_base::EvMemPacket& p) {
  SBinBlob blob;
  if (!blob.AssignFromPacket(p)) return false;
  SetObjectValue(dict, key, blob);
  return true;
}

EStoredBlob StoredBlob(const ev_base::EvDict& dict, const char* key, ev_base::EvMemPacket& p) {
  const ev_base::EvDictValue* v = dict.Find(key);
  const void* data = nullptr;
  int size = 0;
  if (!v || !v->GetBuffer(&data, &size) || size <= 0) return STORED_BLOB_NONE;
  // A form that does not load leaves the packet empty with its flag raised.
  p.AssignSaved(data, size);
  const bool broken = p.IsError();
  p.BeginRead();
  return broken ? STORED_BLOB_BROKEN : STORED_BLOB_LOADED;
}
