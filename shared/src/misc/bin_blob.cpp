#include "shared/misc/bin_blob.h"

#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"

SBinBlob::~SBinBlob() { delete[] m_pData; }

void SBinBlob::AssignFromPacket(const ev_base::EvMemPacket& packet) {
  const int32_t length = packet.GetUsedBytes();
  if (length > m_iCapacity) {
    delete[] m_pData;
    m_pData = new uint8_t[static_cast<size_t>(length)];
    m_iCapacity = length;
  }
  if (length > 0) memcpy(m_pData, packet.GetByteBuffer(), static_cast<size_t>(length));
  m_iSize = length;
}

void SetObjectValue(ev_base::EvDictValue& value, const SBinBlob& blob) {
  value.Clear();
  value.SetBufferBytes(blob.m_pData, blob.m_iSize);
}

void SetObjectValue(ev_base::EvDict& dict, const char* name, const SBinBlob& blob) {
  ev_base::EvDictValue* value = dict.GetOrAdd(name);
  if (value) SetObjectValue(*value, blob);
}
