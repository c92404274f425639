// The vertex and index pools: entry records, the ring of fixed streams,
// static streams and groups.
#include "graph/dx8/evg_buf_mgr_d3d8.h"

#include <cstring>

#include "base/core/ev_assert.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/evg_device.h"

namespace ev_graph {

EvHWStream::EvHWStream() : dwTotalSize(0), dwUsedSize(0), bStatic(1), pHWStream(nullptr) {
  link.Reset();
  link.owner = this;
  entries.Reset();
  entries.owner = nullptr;
}

EvStreamEntry::EvStreamEntry()
    : slot(0xFFFF), serial(0), type(0), size(0), offset(0), stride(0), data(nullptr), stream(nullptr) {
  link.Reset();
  link.owner = this;
}

}  // namespace ev_graph

namespace ev_graph_dx8 {
namespace {

using ev_graph::EvStreamLink;

void LinkBefore(EvStreamLink* head, EvStreamLink* node) {
  node->prev = head->prev;
  node->next = head;
  head->prev->next = node;
  head->prev = node;
}

void Unlink(EvStreamLink* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->Reset();
}

// Where a range of the stride starts at or after start0, and how many bytes
// it takes with its padding: vertex strides of 4 or more start on a whole
// vertex so that offset / stride is exact; index data is never padded.
void Align(uint32_t start0, uint32_t size, uint32_t stride, uint32_t* start, uint32_t* lockSize) {
  if (stride >= 4) {
    uint32_t s = (start0 + stride - 1) / stride * stride;
    *start = s;
    *lockSize = (s - start0) + size;
  } else {
    *start = start0;
    *lockSize = size;
  }
}

}  // namespace

EvRenderStreamD3d::EvRenderStreamD3d(ev_graph::EvgDevice* device)
    : m_dwStaticStreams(0),
      m_dwStaticBytes(0),
      m_dwFixedStreams(0),
      m_dwFixedBytes(0),
      m_dwLiveEntries(0),
      m_dwSwitchCount(0),
      m_pDevice(device),
      m_dwTotalStream(0),
      m_dwCursor(0),
      m_pFixedStream(nullptr),
      m_bSoftwareProcessing(false),
      m_pFreeStreams(nullptr),
      m_pFreeGroups(nullptr),
      m_pFreeEntries(nullptr),
      m_ppEntryTable(nullptr),
      m_dwEntryCount(0),
      m_dwEntryCapacity(0) {
  m_staticStreams.Reset();
  m_staticStreams.owner = nullptr;
}

EvRenderStreamD3d::~EvRenderStreamD3d() noexcept(false) {
  const bool released = m_pFixedStream == nullptr;
  while (!m_staticStreams.Empty()) Unlink(m_staticStreams.next);
  for (EvHWStream* block : m_streamBlocks) delete[] block;
  for (EvStreamGroup* block : m_groupBlocks) delete[] block;
  for (EvStreamEntry* block : m_entryBlocks) delete[] block;
  delete[] m_ppEntryTable;
  m_ppEntryTable = nullptr;
  if (!released) EvAssertFailed("m_pFixedStream==NULL", __FILE__, __LINE__);
}

bool EvRenderStreamD3d::Init(uint32_t dwTotalStream, const uint32_t* pdwSize, uint32_t, uint32_t) {
  EV_ASSERT(dwTotalStream>0);
  EV_ASSERT(pdwSize!=NULL);
  m_StreamInfo.assign(dwTotalStream, EvStreamInfo{0, 0, 0, nullptr});
  m_dwTotalStream = dwTotalStream;
  m_dwFixedStreams = dwTotalStream;
  m_dwFixedBytes = 0;
  for (uint32_t i = 0; i < dwTotalStream; ++i) {
    m_StreamInfo[i].dwTotalSize = m_StreamInfo[i].dwFreeSize = pdwSize[i];
    m_dwFixedBytes += pdwSize[i];
  }
  return true;
}

uint32_t EvRenderStreamD3d::FixedUsage() const {
  return EVSTREAM_USAGE_DYNAMIC | EVSTREAM_USAGE_WRITEONLY | (m_bSoftwareProcessing ? EVSTREAM_USAGE_SOFTWARE : 0u);
}

uint32_t EvRenderStreamD3d::StaticUsage() const {
  return EVSTREAM_USAGE_WRITEONLY | (m_bSoftwareProcessing ? EVSTREAM_USAGE_SOFTWARE : 0u);
}

// ---- pools ---------------------------------------------------------------------------

EvStreamEntry* EvRenderStreamD3d::AllocEntry() {
  if (!m_pFreeEntries) {
    EvStreamEntry* block = new EvStreamEntry[EVSTREAM_ENTRIES_PER_BLOCK];
    m_entryBlocks.push_back(block);
    for (uint32_t i = EVSTREAM_ENTRIES_PER_BLOCK; i-- > 0;) {
      block[i].link.next = m_pFreeEntries ? &m_pFreeEntries->link : nullptr;
      m_pFreeEntries = &block[i];
    }
  }
  EvStreamEntry* e = m_pFreeEntries;
  m_pFreeEntries = e->link.next ? static_cast<EvStreamEntry*>(e->link.next->owner) : nullptr;
  e->link.Reset();
  ++e->serial;
  if (e->slot == EVSTREAM_NO_SLOT) {
    // 0xFFFF marks a record without a slot, so the table stops one short.
    EV_ASSERT(m_dwEntryCount < EVSTREAM_NO_SLOT);
    if (m_dwEntryCount == m_dwEntryCapacity) {
      uint32_t capacity = m_dwEntryCapacity + EVSTREAM_TABLE_GROWTH;
      EvStreamEntry** table = new EvStreamEntry*[capacity]();
      if (m_ppEntryTable) std::memcpy(table, m_ppEntryTable, sizeof(EvStreamEntry*) * m_dwEntryCount);
      delete[] m_ppEntryTable;
      m_ppEntryTable = table;
      m_dwEntryCapacity = capacity;
    }
    e->slot = static_cast<uint16_t>(m_dwEntryCount);
    m_ppEntryTable[m_dwEntryCount++] = e;
  }
  e->type = 0;
  e->size = e->offset = e->stride = 0;
  e->data = nullptr;
  e->stream = nullptr;
  ++m_dwLiveEntries;
  return e;
}

void EvRenderStreamD3d::FreeEntry(EvStreamEntry* e) {
  --m_dwLiveEntries;
  ++e->serial;
  e->data = nullptr;
  e->stream = nullptr;
  if (!e->link.Empty()) Unlink(&e->link);
  e->link.next = m_pFreeEntries ? &m_pFreeEntries->link : nullptr;
  m_pFreeEntries = e;
}

void EvRenderStreamD3d::FreeStreamEntries(EvHWStream* stream) {
  while (!stream->entries.Empty()) FreeEntry(static_cast<EvStreamEntry*>(stream->entries.next->owner));
}

EvHWStream* EvRenderStreamD3d::AllocStreamRecord() {
  if (!m_pFreeStreams) {
    EvHWStream* block = new EvHWStream[EVSTREAM_STREAMS_PER_BLOCK];
    m_streamBlocks.push_back(block);
    for (uint32_t i = EVSTREAM_STREAMS_PER_BLOCK; i-- > 0;) {
      block[i].link.next = m_pFreeStreams ? &m_pFreeStreams->link : nullptr;
      m_pFreeStreams = &block[i];
    }
  }
  EvHWStream* s = m_pFreeStreams;
  m_pFreeStreams = s->link.next ? static_cast<EvHWStream*>(s->link.next->owner) : nullptr;
  s->link.Reset();
  return s;
}

void EvRenderStreamD3d::FreeStreamRecord(EvHWStream* s) {
  s->link.next = m_pFreeStreams ? &m_pFreeStreams->link : nullptr;
  m_pFreeStreams = s;
}

EvStreamGroup* EvRenderStreamD3d::AllocGroup() {
  if (!m_pFreeGroups) {
    EvStreamGroup* block = new EvStreamGroup[EVSTREAM_GROUPS_PER_BLOCK];
    m_groupBlocks.push_back(block);
    for (uint32_t i = EVSTREAM_GROUPS_PER_BLOCK; i-- > 0;) {
      block[i].nextFree = m_pFreeGroups;
      m_pFreeGroups = &block[i];
    }
  }
  EvStreamGroup* g = m_pFreeGroups;
  m_pFreeGroups = g->nextFree;
  g->nextFree = nullptr;
  return g;
}

void EvRenderStreamD3d::FreeGroup(EvStreamGroup* g) {
  g->parent = nullptr;
  g->nextFree = m_pFreeGroups;
  m_pFreeGroups = g;
}

// ---- entries -----------------------------------------------------------------------------

EvStreamEntry* EvRenderStreamD3d::GetEntry(uint32_t id) {
  uint32_t slot = id & 0xFFFF;
  if (slot >= m_dwEntryCount || !m_ppEntryTable[slot]) EvRaiseError("EvRenderStreamD3d::GetEntry error");
  EvStreamEntry* e = m_ppEntryTable[slot];
  return e->Id() == id ? e : nullptr;
}

EvStreamEntry* EvRenderStreamD3d::AddEntry(uint32_t index, uint32_t size, uint32_t* offset, uint32_t stride) {
  uint32_t start = 0, lockSize = 0;
  Align(*offset, size, stride, &start, &lockSize);
  if (index >= m_dwTotalStream) EvRaiseError("AddEntry Error");
  EvStreamInfo& info = m_StreamInfo[index];
  if (lockSize > info.dwFreeSize || start + size > info.dwTotalSize) EvRaiseError("AddEntry Error");
  EvStreamEntry* e = AllocEntry();
  info.dwFreeSize -= lockSize;
  ++info.dwUsedEntry;
  *offset = start;
  e->offset = start;
  e->size = size;
  e->stride = stride;
  return e;
}

int EvRenderStreamD3d::FindFixedStream(uint32_t size, uint32_t stride) const {
  for (uint32_t k = 0; k < m_dwTotalStream; ++k) {
    uint32_t i = (m_dwCursor + k) % m_dwTotalStream;
    // size + stride leaves room for the worst alignment padding.
    if (static_cast<uint64_t>(m_StreamInfo[i].dwFreeSize) >= static_cast<uint64_t>(size) + stride)
      return static_cast<int>(i);
  }
  return -1;
}

void EvRenderStreamD3d::RecycleFixedStream(uint32_t index) {
  EvStreamInfo& info = m_StreamInfo[index];
  if (info.stream) FreeStreamEntries(info.stream);
  info.dwUsedEntry = 0;
  info.dwFreeSize = info.dwTotalSize;
}

void EvRenderStreamD3d::RecycleCursorStream() { RecycleFixedStream(m_dwCursor); }

void EvRenderStreamD3d::RecycleForResize(uint32_t need) {
  // Only the last stream of the ring is ever resized, so the cursor moves
  // there once and stays.
  if (m_dwCursor == 0) m_dwCursor = m_dwTotalStream - 1;
  RecycleFixedStream(m_dwCursor);
  ResizeFixedStream(m_dwCursor, need);
}

// ---- locks -----------------------------------------------------------------------------------

void* EvRenderStreamD3d::Lock(uint32_t* id, uint32_t size, uint32_t stride, EvStreamGroup* group,
                              EvHWStream* stream) {
  EV_ASSERT(id != NULL);
  if (group) {
    if (!group->parent) EvRaiseError("EvRenderStreamD3d::Lock.Group");
    EvStreamEntry* parent = group->parent;
    uint32_t start = 0, lockSize = 0;
    Align(parent->offset + group->used, size, stride, &start, &lockSize);
    if (static_cast<uint64_t>(group->used) + lockSize > parent->size)
      EvRaiseError("EvRenderStreamD3d::Lock.Group.BufferNotEnough");
    EvStreamEntry* e = AllocEntry();
    e->type = EVSTREAM_GROUP_PART;
    e->offset = start;
    e->size = size;
    e->stride = stride;
    e->stream = parent->stream;
    e->data = parent->data ? parent->data + (start - parent->offset) : nullptr;
    LinkBefore(&parent->stream->entries, &e->link);
    group->used += lockSize;
    *id = e->Id();
    return size ? e->data : nullptr;
  }

  if (stream) {
    if (!stream->pHWStream) EvRaiseError("EvRenderStreamD3d::Lock.Static.HDStreamIsNULL");
    uint32_t start = 0, lockSize = 0;
    Align(stream->dwUsedSize, size, stride, &start, &lockSize);
    if (static_cast<uint64_t>(stream->dwUsedSize) + lockSize > stream->dwTotalSize)
      EvRaiseError("EvRenderStreamD3d::Lock.Static.BufferNotEnough");
    EvStreamEntry* e = AllocEntry();
    e->type = EVSTREAM_STATIC;
    e->offset = start;
    e->size = lockSize;
    e->stride = stride;
    e->stream = stream;
    e->data = static_cast<uint8_t*>(LockHWStream(stream, start, size, false));
    LinkBefore(&stream->entries, &e->link);
    stream->dwUsedSize += lockSize;
    *id = e->Id();
    return e->data;
  }

  // Dynamic data needs the ring, which is gone while the device is lost.
  EV_ASSERT(m_pFixedStream != NULL);
  uint32_t offset = 0;
  bool discard = false;
  int found = FindFixedStream(size, stride);
  uint32_t index;
  if (found >= 0) {
    index = static_cast<uint32_t>(found);
    offset = m_StreamInfo[index].dwTotalSize - m_StreamInfo[index].dwFreeSize;
  } else {
    ++m_dwSwitchCount;
    uint64_t need = (static_cast<uint64_t>(size) + stride) / 4 * 4 + 4;
    if (need > 0xFFFFFFFFu) EvRaiseError("AddEntry Error");
    discard = true;
    bool fits = false;
    for (uint32_t i = 0; i < m_dwTotalStream && !fits; ++i) fits = m_StreamInfo[i].dwTotalSize >= need;
    if (fits)
      RecycleCursorStream();
    else
      RecycleForResize(static_cast<uint32_t>(need));
    index = m_dwCursor;
  }
  EvStreamEntry* e = AddEntry(index, size, &offset, stride);
  e->type = EVSTREAM_DYNAMIC;
  e->stream = &m_pFixedStream[index];
  LinkBefore(&e->stream->entries, &e->link);
  e->data = static_cast<uint8_t*>(LockHWStream(e->stream, e->offset, size, discard));
  *id = e->Id();
  return e->data;
}

bool EvRenderStreamD3d::Unlock(uint32_t id) {
  EvStreamEntry* e = GetEntry(id);
  if (!e) EvRaiseError("EvRenderStreamD3d::Unlock error");
  // A range of 0 bytes never took a lock, so it has none to give back.
  if (e->type != EVSTREAM_GROUP_PART && e->data) UnlockHWStream(e->stream);
  return true;
}

EvStreamGroup* EvRenderStreamD3d::LockGroup(uint32_t size, EvHWStream* stream) {
  EvStreamGroup* g = AllocGroup();
  uint32_t id = 0;
  void* data = nullptr;
  try {
    data = Lock(&id, size, 1, nullptr, stream);
  } catch (...) {
    FreeGroup(g);
    throw;
  }
  EvStreamEntry* e = data ? GetEntry(id) : nullptr;
  if (!e) {
    FreeGroup(g);
    EvRaiseError("EvRenderStreamD3d::LockGroup");
  }
  g->parent = e;
  g->used = 0;
  return g;
}

void EvRenderStreamD3d::UnlockGroup(EvStreamGroup* g) {
  if (!g || !g->parent) EvRaiseError("EvRenderStreamD3d::UnlockGroup");
  Unlock(g->parent->Id());
  FreeGroup(g);
}

// ---- streams ---------------------------------------------------------------------------------

EvHWStream* EvRenderStreamD3d::CreateStreamImpl(uint32_t size, bool bStatic) {
  EV_ASSERT(bStatic==TRUE);
  EvHWStream* s = AllocStreamRecord();
  s->dwTotalSize = size;
  s->dwUsedSize = 0;
  s->bStatic = 1;
  s->pHWStream = nullptr;
  LinkBefore(&m_staticStreams, &s->link);
  ++m_dwStaticStreams;
  m_dwStaticBytes += size;
  if (!DeviceCreate(size, &s->pHWStream, StaticUsage())) {
    // A stream that never got its buffer is not kept half made.
    Unlink(&s->link);
    --m_dwStaticStreams;
    m_dwStaticBytes -= size;
    s->pHWStream = nullptr;
    FreeStreamRecord(s);
    EvRaiseError("EvRenderStreamD3d::CreateStream");
  }
  return s;
}

void EvRenderStreamD3d::ReleaseStreamImpl(EvHWStream* s) {
  // A stream released twice has no buffer left; it is refused before the
  // statistics count it out a second time.
  if (!s || !s->pHWStream) EvRaiseError("EvRenderStreamD3d::ReleaseStream");
  --m_dwStaticStreams;
  m_dwStaticBytes -= s->dwTotalSize;
  FreeStreamEntries(s);
  DeviceRelease(s->pHWStream);
  Unlink(&s->link);
  s->dwTotalSize = 0;
  s->dwUsedSize = 0;
  s->bStatic = 0;
  s->pHWStream = nullptr;
  FreeStreamRecord(s);
}

bool EvRenderStreamD3d::CreateFixedStreamsImpl() {
  uint32_t dwTotalBuffer = m_dwTotalStream;
  EV_ASSERT(dwTotalBuffer>0);
  EV_ASSERT(m_pFixedStream==NULL);
  m_pFixedStream = new EvHWStream[m_dwTotalStream];
  for (uint32_t i = 0; i < m_dwTotalStream; ++i) {
    EvHWStream& s = m_pFixedStream[i];
    m_StreamInfo[i].stream = &s;
    s.dwTotalSize = m_StreamInfo[i].dwTotalSize;
    s.bStatic = 0;
    if (!DeviceCreate(s.dwTotalSize, &s.pHWStream, FixedUsage())) {
      // Buffers made so far go again: a later reset must not find them.
      for (uint32_t k = 0; k < i; ++k) DeviceRelease(m_pFixedStream[k].pHWStream);
      for (uint32_t k = 0; k < m_dwTotalStream; ++k) m_StreamInfo[k].stream = nullptr;
      delete[] m_pFixedStream;
      m_pFixedStream = nullptr;
      EvRaiseError("%s", CreateErrorText());
    }
  }
  return true;
}

bool EvRenderStreamD3d::ReleaseFixedStreamsImpl() {
  if (!m_pFixedStream) return true;
  for (uint32_t i = 0; i < m_dwTotalStream; ++i) {
    // Entries in a released stream would point at a record that goes: they
    // are freed as a recycle frees them.
    RecycleFixedStream(i);
    m_StreamInfo[i].stream = nullptr;
    EvHWStream& s = m_pFixedStream[i];
    if (s.pHWStream && !DeviceRelease(s.pHWStream)) {
      s.pHWStream = nullptr;
      EvRaiseError("%s", ReleaseErrorText());
    }
    s.pHWStream = nullptr;
  }
  delete[] m_pFixedStream;
  m_pFixedStream = nullptr;
  return true;
}

void EvRenderStreamD3d::ReplaceFixedBuffer(uint32_t index, uint32_t newSize) {
  EvStreamInfo& info = m_StreamInfo[index];
  info.dwTotalSize = info.dwFreeSize = newSize;
  if (!m_pFixedStream) return;
  EvHWStream& s = m_pFixedStream[index];
  s.dwTotalSize = newSize;
  if (s.pHWStream && !DeviceRelease(s.pHWStream)) {
    s.pHWStream = nullptr;
    EvRaiseError("%s", ReleaseErrorText());
  }
  s.pHWStream = nullptr;
  if (!DeviceCreate(newSize, &s.pHWStream, FixedUsage())) EvRaiseError("%s", CreateErrorText());
}

// ---- the two managers ------------------------------------------------------------------------------

void* D3DVertexStreamManager::LockHWStream(EvHWStream* pStream, uint32_t dwOffset, uint32_t dwSize, bool bDiscard) {
  if (dwSize == 0) return nullptr;
  void* pBuf = nullptr;
  if (!m_pDevice->LockVertexBuffer( pStream->pHWStream, &pBuf, dwOffset, dwSize, bDiscard?ev_graph::EVGLK_DISCARD:ev_graph::EVGLK_NOOVERWRITE))
    EvAssertFailed("m_pDevice->LockVertexBuffer( pStream->pHWStream, &pBuf, dwOffset, dwSize, "
                   "bDiscard?EVGLK_DISCARD:EVGLK_NOOVERWRITE)", __FILE__, __LINE__);
  return pBuf;
}

bool D3DVertexStreamManager::UnlockHWStream(EvHWStream* pStream) {
  if (!m_pDevice->UnLockVertexBuffer(pStream->pHWStream))
    EvAssertFailed("m_pDevice->UnLockVertexBuffer(pStream->pHWStream)", __FILE__, __LINE__);
  return true;
}

bool D3DVertexStreamManager::ResizeFixedStream(uint32_t dwBufferID, uint32_t newSize) {
  EvgLogD3D8(EVG_LOG_WARN, "Vertex buffer not enough, resize buffer %d to %d\n", static_cast<int>(dwBufferID),
             static_cast<int>(newSize));
  // The index is unsigned: only the upper bound can fail.
  if (dwBufferID >= m_dwTotalStream)
    EvAssertFailed("dwBufferID<m_dwTotalStream && dwBufferID>=0", __FILE__, __LINE__);
  EvStreamInfo* pBuffer = dwBufferID < m_dwTotalStream ? &m_StreamInfo[dwBufferID] : nullptr;
  EV_ASSERT(pBuffer!=NULL);
  EV_ASSERT(pBuffer->dwUsedEntry==0);
  EV_ASSERT(pBuffer->dwTotalSize==pBuffer->dwFreeSize);
  ReplaceFixedBuffer(dwBufferID, newSize);
  return true;
}

bool D3DVertexStreamManager::DeviceCreate(uint32_t size, void** handle, uint32_t usage) {
  return m_pDevice->CreateVertexBuffer(size, handle, usage);
}

bool D3DVertexStreamManager::DeviceRelease(void* handle) { return m_pDevice->ReleaseVertexBuffer(handle); }

void* D3DIndexStreamManager::LockHWStream(EvHWStream* pStream, uint32_t dwOffset, uint32_t dwSize, bool bDiscard) {
  if (dwSize == 0) return nullptr;
  void* pBuf = nullptr;
  if (!m_pDevice->LockIndexBuffer( pStream->pHWStream, &pBuf, dwOffset, dwSize, bDiscard?ev_graph::EVGLK_DISCARD:ev_graph::EVGLK_NOOVERWRITE))
    EvAssertFailed("m_pDevice->LockIndexBuffer( pStream->pHWStream, &pBuf, dwOffset, dwSize, "
                   "bDiscard?EVGLK_DISCARD:EVGLK_NOOVERWRITE)", __FILE__, __LINE__);
  return pBuf;
}

bool D3DIndexStreamManager::UnlockHWStream(EvHWStream* pStream) {
  if (!m_pDevice->UnLockIndexBuffer(pStream->pHWStream))
    EvAssertFailed("m_pDevice->UnLockIndexBuffer(pStream->pHWStream)", __FILE__, __LINE__);
  return true;
}

bool D3DIndexStreamManager::ResizeFixedStream(uint32_t dwBufferID, uint32_t newSize) {
  EvgLogD3D8(EVG_LOG_WARN, "Index buffer not enough, resize buffer %d to %d\n", static_cast<int>(dwBufferID),
             static_cast<int>(newSize));
  // The index is unsigned: only the upper bound can fail.
  if (dwBufferID >= m_dwTotalStream)
    EvAssertFailed("dwBufferID<m_dwTotalStream && dwBufferID>=0", __FILE__, __LINE__);
  EvStreamInfo* pStreamInfo = dwBufferID < m_dwTotalStream ? &m_StreamInfo[dwBufferID] : nullptr;
  EV_ASSERT(pStreamInfo!=NULL);
  EV_ASSERT(pStreamInfo->dwUsedEntry==0);
  EV_ASSERT(pStreamInfo->dwTotalSize==pStreamInfo->dwFreeSize);
  ReplaceFixedBuffer(dwBufferID, newSize);
  return true;
}

bool D3DIndexStreamManager::DeviceCreate(uint32_t size, void** handle, uint32_t usage) {
  return m_pDevice->CreateIndexBuffer(size, handle, usage);
}

bool D3DIndexStreamManager::DeviceRelease(void* handle) { return m_pDevice->ReleaseIndexBuffer(handle); }

}  // namespace ev_graph_dx8
