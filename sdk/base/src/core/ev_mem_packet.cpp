#include "base/core/ev_mem_packet.h"

#include <cstring>

#include "base/core/ev_assert.h"

// Values go onto the wire and into saved records in their memory form.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packets assume a little-endian host");

namespace ev_base {

namespace {

uint8_t* NewZeroed(int n) { return n > 0 ? new uint8_t[n]() : nullptr; }

int BitBytes(int bits) { return (bits + 7) / 8; }

uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void StoreU16(uint8_t* p, int value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The byte and bit counts of a saved form, each checked against the given
// size before it is used.
bool SavedCounts(const void* source, int size, int* bytes, int* bits) {
  if (!source || size < 4) return false;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  *bytes = LoadU16(in);
  if (size < *bytes + 4) return false;
  *bits = LoadU16(in + 2 + *bytes);
  return size == 4 + *bytes + BitBytes(*bits);
}

}  // namespace

EvMemPacket::EvMemPacket()
    : m_pBytes(NewZeroed(DEFAULT_BYTES)),
      m_iByteLimit(DEFAULT_BYTES),
      m_iByteCapacity(DEFAULT_BYTES),
      m_pBits(NewZeroed(BitBytes(DEFAULT_BITS))),
      m_iBitLimit(DEFAULT_BITS),
      m_iBitCapacity(DEFAULT_BITS) {}

EvMemPacket::EvMemPacket(int byteCapacity, int bitCapacity) {
  Reserve(byteCapacity, bitCapacity);
}

EvMemPacket::EvMemPacket(const void* saved, int size) : EvMemPacket() { AssignSaved(saved, size); }

EvMemPacket::EvMemPacket(ViewTag, const void* saved, int size) : m_iMode(MODE_READ), m_bView(true) {
  // The counts are checked as a load checks them.
  int bytes = 0, bits = 0;
  if (!SavedCounts(saved, size, &bytes, &bits) || bytes > MAX_BYTES || bits > MAX_BITS) {
    m_bError = true;
    return;
  }
  const uint8_t* in = static_cast<const uint8_t*>(saved);
  // Only read through while a view: every path that stores refuses one.
  m_pBytes = bytes > 0 ? const_cast<uint8_t*>(in + 2) : nullptr;
  m_pBits = bits > 0 ? const_cast<uint8_t*>(in + 4 + bytes) : nullptr;
  m_iByteLimit = m_iByteCapacity = bytes;
  m_iBitLimit = m_iBitCapacity = bits;
}

EvMemPacket::EvMemPacket(IntoSavedTag, void* saved, int size, int bitCapacity) {
  if (!saved || bitCapacity < 0 || bitCapacity > MAX_BITS || size < 4 + BitBytes(bitCapacity)) return;
  const int bytes = size - 4 - BitBytes(bitCapacity);
  m_pSaved = static_cast<uint8_t*>(saved);
  m_pBytes = m_pSaved + 2;
  m_iByteLimit = m_iByteCapacity = bytes < MAX_BYTES ? bytes : MAX_BYTES;
  m_pBits = NewZeroed(BitBytes(bitCapacity));
  m_iBitLimit = m_iBitCapacity = bitCapacity;
}

EvMemPacket::EvMemPacket(const EvMemPacket& other) : EvMemPacket() { CopyFrom(other); }

EvMemPacket& EvMemPacket::operator=(const EvMemPacket& other) {
  CopyFrom(other);
  return *this;
}

EvMemPacket::~EvMemPacket() {
  if (m_bView) return;
  if (!m_pSaved) delete[] m_pBytes;
  delete[] m_pBits;
}

bool EvMemPacket::ReserveBytes(int bytes) {
  if (bytes > MAX_BYTES || m_bView) return false;
  if (m_iByteCapacity < bytes) {
    // The bytes of a saved form being built are the caller's and stay put.
    if (m_pSaved) return false;
    delete[] m_pBytes;
    m_pBytes = NewZeroed(bytes);
    m_iByteCapacity = bytes;
    m_iByteLimit = bytes;
  }
  return true;
}

bool EvMemPacket::ReserveBits(int bits) {
  if (bits > MAX_BITS || m_bView) return false;
  if (m_iBitCapacity < bits) {
    // The room kept in a saved form being built is for this many bits only.
    if (m_pSaved) return false;
    delete[] m_pBits;
    m_pBits = NewZeroed(BitBytes(bits));
    m_iBitCapacity = bits;
    m_iBitLimit = bits;
  }
  return true;
}

bool EvMemPacket::Reserve(int bytes, int bits) {
  // A refused bit request keeps a byte part that was already enlarged.
  if (!ReserveBytes(bytes)) return false;
  return ReserveBits(bits);
}

void EvMemPacket::BeginWrite() {
  m_iByteLimit = m_iByteCapacity;
  m_iBitLimit = m_iBitCapacity;
  m_iBytePos = 0;
  m_iBitPos = 0;
  m_bError = false;
  m_iMode = MODE_WRITE;
  // A view has no room to be written: every write is refused by the limits
  // until BeginRead shows its bytes again.
  if (m_bView) {
    m_iByteLimit = 0;
    m_iBitLimit = 0;
    return;
  }
  // Bits are OR-ed in, so the bit part must start clear.
  if (m_pBits) memset(m_pBits, 0, BitBytes(m_iBitCapacity));
}

void EvMemPacket::BeginRead() {
  if (m_bView) {
    m_iByteLimit = m_iByteCapacity;
    m_iBitLimit = m_iBitCapacity;
  }
  m_iBytePos = 0;
  m_iBitPos = 0;
  m_bError = false;
  m_iMode = MODE_READ;
}

bool EvMemPacket::WriteByte(int value) {
  uint8_t b = static_cast<uint8_t>(value & 0xFF);
  return WriteBytes(&b, 1);
}

bool EvMemPacket::WriteU16(uint16_t value) {
  uint8_t b[2];
  StoreU16(b, value);
  return WriteBytes(b, 2);
}

bool EvMemPacket::ReadU16(uint16_t* value) {
  uint8_t b[2];
  if (!ReadBytes(b, 2)) return false;
  *value = LoadU16(b);
  return true;
}

bool EvMemPacket::WriteBlock(const void* data, int n) {
  if (n < 0 || n > 0xFFFF) {
    // The length cannot be told in a u16; write nothing rather than a wrong one.
    m_bError = true;
    return false;
  }
  if (!WriteU16(static_cast<uint16_t>(n))) return false;
  return WriteBytes(data, n);
}

bool EvMemPacket::ReadBlock(const void** data, int* n) {
  uint16_t length;
  if (!ReadU16(&length)) return false;
  if (length > m_iByteLimit - m_iBytePos) {
    m_bError = true;
    return false;
  }
  *data = m_pBytes + m_iBytePos;
  *n = length;
  m_iBytePos += length;
  return true;
}

bool EvMemPacket::WriteString(const char* text) {
  if (!text) text = "";
  size_t total = strlen(text) + 1;
  if (total > 0xFFFF) {
    m_bError = true;
    return false;
  }
  if (!WriteU16(static_cast<uint16_t>(total))) return false;
  return WriteBytes(text, static_cast<int>(total));
}

bool EvMemPacket::ReadString(const char** text) {
  uint16_t length;
  if (!ReadU16(&length)) return false;
  if (length == 0 || length > m_iByteLimit - m_iBytePos) {
    m_bError = true;
    return false;
  }
  // Terminate it here whatever the sender put in the last byte; a view
  // cannot store into the bytes it shows, so it takes its own copy first,
  // the rare case of a text sent without its NUL.
  if (m_pBytes[m_iBytePos + length - 1] != 0) {
    if (m_bView) OwnViewedBytes();
    m_pBytes[m_iBytePos + length - 1] = 0;
  }
  char* start = reinterpret_cast<char*>(m_pBytes + m_iBytePos);
  *text = start;
  m_iBytePos += length;
  return true;
}

EvMemPacket& EvMemPacket::SerializeStdString(EvMemPacket& packet, std::string& text) {
  if (packet.m_iMode == MODE_READ) {
    const char* read = nullptr;
    if (packet.ReadString(&read)) text.assign(read);
  } else {
    packet.WriteString(text.c_str());
  }
  return packet;
}

bool EvMemPacket::SerializeSmallShort(int16_t* value) {
  if (m_iMode == MODE_WRITE) {
    int v = *value;
    if (v > 255 || v < -255) {
      if (!WriteBitsRaw(1, 1)) return false;
      return WriteU16(static_cast<uint16_t>(v));
    }
    if (!WriteBitsRaw(0, 1)) return false;
    if (!WriteBitsRaw(v >= 0 ? 1 : 0, 1)) return false;
    return WriteByte(v >= 0 ? v : -v);
  }
  // The value changes only when the whole field was read.
  uint32_t wide = 0;
  if (!ReadBitsRaw(&wide, 1)) return false;
  if (wide) {
    uint16_t raw;
    if (!ReadU16(&raw)) return false;
    *value = static_cast<int16_t>(raw);
    return true;
  }
  uint32_t positive = 0;
  uint8_t magnitude = 0;
  if (!ReadBitsRaw(&positive, 1)) return false;
  if (!ReadBytes(&magnitude, 1)) return false;
  *value = static_cast<int16_t>(positive ? magnitude : -magnitude);
  return true;
}

bool EvMemPacket::CopyFrom(const EvMemPacket& other) {
  int bytes = other.GetUsedBytes();
  int bits = other.GetUsedBits();
  if (!Reserve(bytes, bits)) return false;
  if (bytes > 0 && m_pBytes != other.m_pBytes) memcpy(m_pBytes, other.m_pBytes, bytes);
  if (bits > 0 && m_pBits != other.m_pBits) memcpy(m_pBits, other.m_pBits, BitBytes(bits));
  m_iBytePos = bytes;
  m_iByteLimit = bytes;
  m_iBitPos = bits;
  m_iBitLimit = bits;
  return true;
}

bool EvMemPacket::CopyAll(const EvMemPacket& other) {
  // Taken first: the other may be this packet.
  bool error = other.m_bError;
  int mode = other.m_iMode;
  int bytePos = other.m_iBytePos;
  if (!CopyFrom(other)) return false;
  m_bError = error;
  m_iMode = mode;
  m_iBytePos = bytePos;
  return true;
}

bool EvMemPacket::CopyBitsFrom(const EvMemPacket& other) {
  int bits = other.GetUsedBits();
  // A bit part that grows takes the copied bits as its limit; one that was
  // large enough keeps its limit, so a packet being written can go on adding
  // bits after them.
  if (!ReserveBits(bits)) return false;
  if (bits > 0 && m_pBits != other.m_pBits) memcpy(m_pBits, other.m_pBits, BitBytes(bits));
  // Mend: a limit below the copied bits would hide some of them and leave the
  // position past the limit, so it is raised to them.
  if (m_iBitLimit < bits) m_iBitLimit = bits;
  m_iBitPos = bits;
  return true;
}

bool EvMemPacket::CopyBitsAll(const EvMemPacket& other) {
  bool error = other.m_bError;
  int mode = other.m_iMode;
  int bitPos = other.m_iBitPos;
  if (!CopyBitsFrom(other)) return false;
  m_bError = error;
  m_iMode = mode;
  m_iBitPos = bitPos;
  return true;
}

bool EvMemPacket::AppendRemaining(EvMemPacket& other) {
  if (m_bView) return RefuseView();
  if (other.m_iMode != MODE_READ) return false;
  int bytes = other.m_iByteLimit - other.m_iBytePos;
  if (bytes > 0) {
    if (&other == this)
      m_iBytePos += bytes;  // the unread bytes already sit where they would go
    else
      WriteBytes(other.m_pBytes + other.m_iBytePos, bytes);
  }
  int bits = other.m_iBitLimit - other.m_iBitPos;
  while (bits > 0) {
    int count = bits < 8 ? bits : 8;
    uint32_t value = 0;
    other.ReadBitsRaw(&value, count);
    WriteBitsRaw(value, count);
    bits -= count;
  }
  return true;
}

int EvMemPacket::FinishSaved() {
  if (!m_pSaved) return 0;
  const int bytes = GetUsedBytes();
  const int bits = GetUsedBits();
  // The byte part starts 2 bytes into the form and the room kept behind its
  // capacity holds the bit count and every bit there may be.
  StoreU16(m_pSaved, bytes);
  StoreU16(m_pBytes + bytes, bits);
  if (bits > 0) memcpy(m_pBytes + bytes + 2, m_pBits, BitBytes(bits));
  return 4 + bytes + BitBytes(bits);
}

int EvMemPacket::GetSaveSize() const { return 4 + GetUsedBytes() + BitBytes(GetUsedBits()); }

bool EvMemPacket::SaveToBuffer(void* destination, int* size) const {
  int need = GetSaveSize();
  if (!size || *size < need) return false;
  EV_ASSERT(destination);
  int bytes = GetUsedBytes();
  int bits = GetUsedBits();
  uint8_t* out = static_cast<uint8_t*>(destination);
  StoreU16(out, bytes);
  if (bytes > 0) memcpy(out + 2, m_pBytes, bytes);
  StoreU16(out + 2 + bytes, bits);
  if (bits > 0) memcpy(out + 4 + bytes, m_pBits, BitBytes(bits));
  *size = need;
  return true;
}

bool EvMemPacket::LoadFromBuffer(const void* source, int size) {
  int bytes = 0, bits = 0;
  if (!SavedCounts(source, size, &bytes, &bits)) return false;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  return LoadRaw(in + 2, bytes, in + 4 + bytes, bits);
}

bool EvMemPacket::LoadRaw(const void* bytes, int byteCount, const void* bits, int bitCount) {
  // Refused sizes are caught before the packet is touched, so a load that
  // fails never leaves a half-replaced byte part behind.
  if (byteCount < 0 || byteCount > MAX_BYTES || bitCount < 0 || bitCount > MAX_BITS) return false;
  EV_ASSERT(bytes || byteCount == 0);
  EV_ASSERT(bits || bitCount == 0);
  if (!Reserve(byteCount, bitCount)) return false;
  m_bError = false;
  m_iMode = MODE_READ;
  m_iBytePos = 0;
  m_iByteLimit = byteCount;
  m_iBitPos = 0;
  m_iBitLimit = bitCount;
  if (byteCount > 0) memmove(m_pBytes, bytes, byteCount);
  if (bitCount > 0) memmove(m_pBits, bits, BitBytes(bitCount));
  return true;
}

void EvMemPacket::OwnViewedBytes() {
  uint8_t* bytes = NewZeroed(m_iByteLimit);
  uint8_t* bits = NewZeroed(BitBytes(m_iBitLimit));
  if (m_iByteLimit > 0) memcpy(bytes, m_pBytes, m_iByteLimit);
  if (m_iBitLimit > 0) memcpy(bits, m_pBits, BitBytes(m_iBitLimit));
  m_pBytes = bytes;
  m_pBits = bits;
  m_iByteCapacity = m_iByteLimit;
  m_iBitCapacity = m_iBitLimit;
  m_bView = false;
}

void EvMemPacket::MakeEmptyForRead() {
  // A view left empty shows nothing again on a rewind either.
  if (m_bView) m_iByteCapacity = m_iBitCapacity = 0;
  m_iMode = MODE_READ;
  m_iBytePos = 0;
  m_iByteLimit = 0;
  m_iBitPos = 0;
  m_iBitLimit = 0;
  m_bError = true;
}

EvMemPacket& EvMemPacket::AssignSaved(const void* saved, int size) {
  // Callers find out by reading, so a refused form must leave nothing behind
  // to read, not the packet's earlier contents (a rewind keeps the limits at 0).
  if (!LoadFromBuffer(saved, size)) MakeEmptyForRead();
  return *this;
}

}  // namespace ev_base
