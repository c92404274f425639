#include "pack/compress.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_md5.h"
#include "pack/pack.h"
#include "pack/pack_err.h"

namespace {

// Fields every successful write sets; a failed write leaves them as they were.
void FinishEntry(PackEntry* entry, int originSize, int mode, int version, EvMD5& md5) {
  md5.Final();
  entry->OriginSize = originSize;
  entry->CompressMode = mode;
  entry->CompressVersion = version;
  md5.GetDigest(entry->Digest);
}

// Compressed bytes on their way out of a pack: one buffer per reading thread,
// so the main thread and the preload thread never share one.
PackBuffer& ReadPackedBuffer() {
  thread_local PackBuffer buffer;
  return buffer;
}

void ReportBadData(const PackEntry* entry) {
  PackErrorChannel().WriteString("Bad compressed data [" + entry->Name + "]\n");
}

void ReportBadSize(const PackEntry* entry) {
  PackErrorChannel().WriteString("Unpacked size " + std::to_string(entry->OriginSize) +
                                 " too large for " + std::to_string(entry->SizeInPack) +
                                 " stored bytes [" + entry->Name + "]\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// PackByteQueue

PackByteQueue::PackByteQueue(int chunkSize) : m_chunkSize(chunkSize > 0 ? chunkSize : 65536) {}

PackByteQueue::~PackByteQueue() {
  for (char* chunk : m_chunks) free(chunk);
}

void PackByteQueue::Push(const void* data, int n) {
  const char* in = static_cast<const char*>(data);
  while (n > 0) {
    const size_t chunk = size_t(m_write / m_chunkSize);
    const int at = m_write % m_chunkSize;
    while (m_chunks.size() <= chunk) {
      char* memory = static_cast<char*>(malloc(size_t(m_chunkSize)));
      if (!memory) return;
      m_chunks.push_back(memory);
    }
    int run = m_chunkSize - at;
    if (run > n) run = n;
    memcpy(m_chunks[chunk] + at, in, size_t(run));
    in += run;
    n -= run;
    m_write += run;
  }
}

int PackByteQueue::NextRun(const char*& out) {
  if (m_read == m_write) {
    m_read = m_write = 0;
    return 0;
  }
  const int at = m_read % m_chunkSize;
  int run = m_chunkSize - at;
  if (run > m_write - m_read) run = m_write - m_read;
  out = m_chunks[size_t(m_read / m_chunkSize)] + at;
  m_read += run;
  return run;
}

// ---------------------------------------------------------------------------
// CNULLCompress

bool CNULLCompress::WriteBuffer(CPack* pack, const void* data, int size, PackEntry* entry) {
  if (size < 0 || !pack->WriteBlock(data, size, entry)) return false;
  EvMD5 md5;
  md5.Update(data, size_t(size));
  FinishEntry(entry, size, GetMode(), GetVersion(), md5);
  return true;
}

bool CNULLCompress::WriteQueue(CPack* pack, PackByteQueue& queue, PackEntry* entry) {
  const int available = queue.GetAvailable();
  if (!pack->BeginWrite(available, entry)) return false;
  EvMD5 md5;
  const char* run;
  int n;
  while ((n = queue.NextRun(run)) > 0) {
    md5.Update(run, size_t(n));
    if (pack->WriteChunk(run, n) != n) {
      pack->EndWrite();
      return false;
    }
  }
  pack->EndWrite();
  FinishEntry(entry, available, GetMode(), GetVersion(), md5);
  return true;
}

bool CNULLCompress::WriteUnpackFile(CPack* pack, CUnpackFile* source, PackEntry* entry) {
  static char transfer[4096];
  const int size = source->GetSize();
  if (!pack->BeginWrite(size, entry)) return false;
  EvMD5 md5;
  int64_t total = 0;
  int n;
  while ((n = source->Read(int(sizeof transfer), transfer)) > 0) {
    md5.Update(transfer, size_t(n));
    total += n;
    if (total > size || pack->WriteChunk(transfer, n) != n) {
      pack->EndWrite();
      return false;
    }
  }
  pack->EndWrite();
  // A source that delivered less than its size would leave the body's tail
  // undefined under a size that claims it.
  if (total != size) return false;
  FinishEntry(entry, size, GetMode(), GetVersion(), md5);
  return true;
}

CUnpackFile* CNULLCompress::CreateUnpackFile(CPack* pack, PackEntry* entry) {
  if (!pack->GetPackFile() || entry->SizeInPack != entry->OriginSize) return nullptr;
  return new CMapUnpackFile(pack->GetPackFile(), entry);
}

bool CNULLCompress::ReadInto(CPack* pack, void* destination, PackEntry* entry) {
  // The destination holds OriginSize bytes; never read more than that.
  if (entry->SizeInPack != entry->OriginSize) return false;
  return pack->ReadRaw(destination, entry);
}

// ---------------------------------------------------------------------------
// Arithmetic

namespace {

int BoundOf(int n) {
  if (n < 0 || n > (INT_MAX - 1024) / 2) return -1;
  return 2 * n + 1024;
}

}  // namespace

int CLzoArithmetic::GetBound(int n) { return BoundOf(n); }

bool CLzoArithmetic::Compress(const void* source, int n, void* destination, int& length) {
  length = LzoCompress(source, n, destination);
  return length >= 0;
}

bool CLzoArithmetic::Decompress(const void* source, int n, void* destination, int& length) {
  length = LzoDecompress(source, n, destination, length);
  return true;
}

int CZlibArithmetic::GetBound(int n) { return BoundOf(n); }

bool CZlibArithmetic::Compress(const void* source, int n, void* destination, int& length) {
  length = BoundOf(n);
  return length >= 0 && ZlibCompress(source, n, destination, &length);
}

bool CZlibArithmetic::Decompress(const void* source, int n, void* destination, int& length) {
  return ZlibUncompress(source, n, destination, &length);
}

// ---------------------------------------------------------------------------
// CDeriveCompress

template <class A>
bool CDeriveCompress<A>::WriteBuffer(CPack* pack, const void* data, int size, PackEntry* entry) {
  const int bound = m_arithmetic.GetBound(size);
  if (bound < 0 || !m_packed.Reserve(bound)) return false;
  EvMD5 md5;
  md5.Update(data, size_t(size));
  int length = 0;
  if (!m_arithmetic.Compress(data, size, m_packed.Data(), length) || length < 0 || length > bound)
    return false;
  if (!pack->WriteBlock(m_packed.Data(), length, entry)) return false;
  FinishEntry(entry, size, GetMode(), GetVersion(), md5);
  return true;
}

template <class A>
bool CDeriveCompress<A>::WriteQueue(CPack* pack, PackByteQueue& queue, PackEntry* entry) {
  const int n = queue.GetAvailable();
  if (!m_staging.Reserve(n)) return false;
  int at = 0;
  const char* run;
  int got;
  while ((got = queue.NextRun(run)) > 0) {
    memcpy(m_staging.Data() + at, run, size_t(got));
    at += got;
  }
  return WriteBuffer(pack, m_staging.Data(), n, entry);
}

template <class A>
bool CDeriveCompress<A>::WriteUnpackFile(CPack* pack, CUnpackFile* source, PackEntry* entry) {
  const int n = source->GetSize();
  if (n < 0 || !m_staging.Reserve(n)) return false;
  if (n > 0 && source->Read(n, m_staging.Data()) != n) return false;
  return WriteBuffer(pack, m_staging.Data(), n, entry);
}

bool OriginSizePlausible(const PackEntry& entry) {
  if (entry.SizeInPack < 0 || entry.OriginSize < 0) return false;
  if (entry.CompressVersion != 0) return true;
  switch (entry.CompressMode) {
    case 1: return entry.OriginSize == entry.SizeInPack;
    case 2: return entry.OriginSize <= CLzoArithmetic::LargestOrigin(entry.SizeInPack);
    case 3: return entry.OriginSize <= CZlibArithmetic::LargestOrigin(entry.SizeInPack);
    default: return true;
  }
}

template <class A>
CUnpackFile* CDeriveCompress<A>::CreateUnpackFile(CPack* pack, PackEntry* entry) {
  if (entry->SizeInPack < 0 || entry->OriginSize < 0) return nullptr;
  if (entry->OriginSize > A::LargestOrigin(entry->SizeInPack)) {
    ReportBadSize(entry);
    return nullptr;
  }
  PackBuffer& packed = ReadPackedBuffer();
  if (!packed.Reserve(entry->SizeInPack) || !pack->ReadRaw(packed.Data(), entry)) return nullptr;
  PackBuffer content;
  char dummy[1];
  if (!content.Reserve(entry->OriginSize)) return nullptr;
  // An empty result still needs somewhere to go.
  void* out = entry->OriginSize > 0 ? static_cast<void*>(content.Data()) : dummy;
  int length = entry->OriginSize;
  if (!m_arithmetic.Decompress(packed.Data(), entry->SizeInPack, out, length) ||
      length != entry->OriginSize) {
    ReportBadData(entry);
    return nullptr;
  }
  return new CMemoryUnpackFile(content, entry);
}

template <class A>
bool CDeriveCompress<A>::ReadInto(CPack* pack, void* destination, PackEntry* entry) {
  if (entry->SizeInPack < 0 || entry->OriginSize < 0) return false;
  if (entry->OriginSize > A::LargestOrigin(entry->SizeInPack)) {
    ReportBadSize(entry);
    return false;
  }
  PackBuffer& packed = ReadPackedBuffer();
  if (!packed.Reserve(entry->SizeInPack) || !pack->ReadRaw(packed.Data(), entry)) return false;
  char dummy[1];
  int length = entry->OriginSize;
  void* out = entry->OriginSize > 0 ? destination : dummy;
  if (m_arithmetic.Decompress(packed.Data(), entry->SizeInPack, out, length) &&
      length == entry->OriginSize)
    return true;
  ReportBadData(entry);
  return false;
}

template class CDeriveCompress<CLzoArithmetic>;
template class CDeriveCompress<CZlibArithmetic>;
