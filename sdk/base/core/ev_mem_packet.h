// The engine's serialisation buffer: a byte part read and written as a stream
// and a bit part read and written one bit at a time, each with its own
// position, limit and capacity. Every failed transfer raises one sticky error
// flag, so a caller runs a whole record and tests the flag once at the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "base/core/ev_assert.h"

namespace ev_base {

class EvMemPacket {
 public:
  enum {
    MODE_NONE = 0,
    MODE_READ = 1,
    MODE_WRITE = 2,
  };
  // The largest parts a packet may hold; the saved form counts them in u16.
  static constexpr int MAX_BYTES = 64000;
  static constexpr int MAX_BITS = 2040;
  static constexpr int DEFAULT_BYTES = 1024;
  static constexpr int DEFAULT_BITS = 256;

  // 1024 bytes and 256 bits, mode 0.
  EvMemPacket();
  // Both parts empty, then Reserve(byteCapacity, bitCapacity).
  EvMemPacket(int byteCapacity, int bitCapacity);
  // A packet loaded from its saved form, ready for reading. A saved form that
  // does not load leaves an empty read packet with the error flag set.
  EvMemPacket(const void* saved, int size);
  // A read-only view of a saved form kept elsewhere: the packet reads those
  // bytes where they are, owning and copying nothing, so the memory must
  // outlive it and stay unchanged while it is read. Everything that would
  // put bytes into it (writes, reserves, loads, copies into it) is refused,
  // with the error flag where the call has one; begun for writing, a view
  // has limits of 0 until BeginRead shows its bytes again. A copy of a view
  // owns its bytes. A saved form that does not load leaves an empty read
  // view with the error flag set.
  struct ViewTag {};
  static constexpr ViewTag VIEW{};
  EvMemPacket(ViewTag, const void* saved, int size);
  // A packet written straight into a saved form being built in the caller's
  // memory at `saved`, `size` bytes of room: its byte part is the form's
  // bytes where they are to stay, its bit part (bitCapacity bits) its own.
  // The room for the counts and the bits is kept aside, so the byte part
  // holds size - 4 - (bitCapacity + 7) / 8 bytes (at most MAX_BYTES) and
  // never grows: a larger Reserve is refused. FinishSaved completes the
  // form. Room too small for the counts and bits, or a bit capacity outside
  // 0..MAX_BITS, gives a packet with no room at all.
  struct IntoSavedTag {};
  static constexpr IntoSavedTag INTO_SAVED{};
  EvMemPacket(IntoSavedTag, void* saved, int size, int bitCapacity);
  EvMemPacket(const EvMemPacket& other);
  EvMemPacket& operator=(const EvMemPacket& other);
  virtual ~EvMemPacket();

  bool Reserve(int bytes, int bits);

  void BeginWrite();
  void BeginRead();

  // Byte part. Each fails, with the error flag set, when the transfer would
  // pass the byte limit; a failing transfer copies nothing.
  bool WriteBytes(const void* data, int n);
  bool ReadBytes(void* destination, int n);
  bool WriteByte(int value);
  bool WriteU16(uint16_t value);
  // Reads in read mode, writes in any other mode; callers test the error flag.
  void Serialize(void* address, int n);
  void SerializeValue(void* address, int n) { Serialize(address, n); }
  template <typename T>
  void SerializeValue(T& value) {
    Serialize(&value, static_cast<int>(sizeof(T)));
  }
  // A record of fixed-width fields, in order, as SerializeValue of each would
  // move them: one capacity check for the whole record and a local cursor.
  // A record that does not fit goes field by field, so what fits still moves
  // and each field that does not raises the error flag and changes nothing.
  template <typename... T>
  void SerializeRecord(T&... fields);
  // u16 n, then n bytes.
  bool WriteBlock(const void* data, int n);
  // The pointer points into the byte buffer and stays valid until it changes.
  bool ReadBlock(const void** data, int* n);
  // u16 (length + 1), the characters, NUL. A null text is written as "".
  bool WriteString(const char* text);
  // Reads that form; the last byte is forced to NUL inside the buffer, so the
  // text is terminated whatever the sender put there.
  bool ReadString(const char** text);
  static EvMemPacket& SerializeStdString(EvMemPacket& packet, std::string& text);
  EvMemPacket& SerializeStdString(std::string& text) { return SerializeStdString(*this, text); }

  // Bit part: the low `count` bits of the value, least significant first.
  bool SerializeBits(uint32_t* value, int count);
  bool SerializeBits(int32_t* value, int count) {
    return SerializeBits(reinterpret_cast<uint32_t*>(value), count);
  }
  // A small value as a flag bit, a sign bit and one byte; larger ones as u16.
  bool SerializeSmallShort(int16_t* value);

  // Whole-packet operations.
  bool CopyFrom(const EvMemPacket& other);
  bool CopyAll(const EvMemPacket& other);
  bool CopyBitsFrom(const EvMemPacket& other);
  bool CopyBitsAll(const EvMemPacket& other);
  bool AppendRemaining(EvMemPacket& other);
  void GetPositions(int* bytePosition, int* bitPosition) const;
  // Refused (false, error flag) unless each position lies within its limit.
  bool SetPositions(int bytePosition, int bitPosition);
  // Moves the byte position past n bytes; refused the same way when fewer
  // than n remain or n is negative.
  bool SkipBytes(int n) {
    if (n < 0 || n > m_iByteLimit - m_iBytePos) {
      m_bError = true;
      return false;
    }
    m_iBytePos += n;
    return true;
  }

  // Saved form: u16 byte count, the bytes, u16 bit count, the bit bytes.
  int GetSaveSize() const;
  bool SaveToBuffer(void* destination, int* size) const;
  bool LoadFromBuffer(const void* source, int size);
  bool LoadRaw(const void* bytes, int byteCount, const void* bits, int bitCount);
  bool LoadForRead(const void* bytes, int byteCount, const void* bits, int bitCount) {
    return LoadRaw(bytes, byteCount, bits, bitCount);
  }
  // Loads a saved form; one that does not load leaves nothing to read.
  EvMemPacket& AssignSaved(const void* saved, int size);
  // For a packet made over a saved form (INTO_SAVED): writes the byte count
  // before the bytes, then the bit count and the bits after them, so the
  // memory holds what SaveToBuffer would have written for the packet; the
  // form's size. 0, and nothing written, for any other packet.
  int FinishSaved();

  int GetMode() const { return m_iMode; }
  bool IsView() const { return m_bView; }
  bool IsError() const { return m_bError; }
  // A view's buffers are the memory it was made over: never write them.
  uint8_t* GetByteBuffer() const { return m_pBytes; }
  int GetBytePosition() const { return m_iBytePos; }
  int GetByteLimit() const { return m_iByteLimit; }
  int GetByteCapacity() const { return m_iByteCapacity; }
  uint8_t* GetBitBuffer() const { return m_pBits; }
  int GetBitPosition() const { return m_iBitPos; }
  int GetBitLimit() const { return m_iBitLimit; }
  int GetBitCapacity() const { return m_iBitCapacity; }
  // The limit while reading, the position otherwise.
  int GetUsedBytes() const { return m_iMode == MODE_READ ? m_iByteLimit : m_iBytePos; }
  int GetUsedBits() const { return m_iMode == MODE_READ ? m_iBitLimit : m_iBitPos; }

 private:
  bool ReserveBytes(int bytes);
  bool ReserveBits(int bits);
  // WriteBytes for the writes that come only while writing: a view being
  // written has limits of 0, so these need no view test of their own.
  bool PutBytes(const void* data, int n);
  bool ReadBitsRaw(uint32_t* value, int count);
  bool WriteBitsRaw(uint32_t value, int count);
  bool ReadU16(uint16_t* value);
  void MakeEmptyForRead();
  // A view turned into a packet owning a copy of the bytes it showed.
  void OwnViewedBytes();
  bool RefuseView() {
    m_bError = true;
    return false;
  }

  int m_iMode = MODE_NONE;
  bool m_bError = false;
  bool m_bView = false;
  // The start of the saved form the byte part is written into, for a packet
  // made over one: the bytes are the caller's, not freed with the packet.
  uint8_t* m_pSaved = nullptr;
  uint8_t* m_pBytes = nullptr;
  int m_iBytePos = 0;
  int m_iByteLimit = 0;
  int m_iByteCapacity = 0;
  uint8_t* m_pBits = nullptr;
  int m_iBitPos = 0;
  int m_iBitLimit = 0;
  int m_iBitCapacity = 0;
};

// The byte transfers are inline: records are long runs of small fixed-width
// fields, and a constant width lets the copy become a plain move.
inline bool EvMemPacket::WriteBytes(const void* data, int n) {
  // A view being read has room by its limits, but none for writing.
  if (m_bView) return RefuseView();
  return PutBytes(data, n);
}

inline bool EvMemPacket::PutBytes(const void* data, int n) {
  // Compared as a difference so a huge n cannot wrap the sum.
  if (n < 0 || n > m_iByteLimit - m_iBytePos) {
    m_bError = true;
    return false;
  }
  if (n > 0) {
    memcpy(m_pBytes + m_iBytePos, data, n);
    m_iBytePos += n;
  }
  return true;
}

inline bool EvMemPacket::ReadBytes(void* destination, int n) {
  if (n < 0 || n > m_iByteLimit - m_iBytePos) {
    m_bError = true;
    return false;
  }
  if (n > 0) {
    memcpy(destination, m_pBytes + m_iBytePos, n);
    m_iBytePos += n;
  }
  return true;
}

inline void EvMemPacket::Serialize(void* address, int n) {
  // Not reading: a view is then being written and has no room at all.
  if (m_iMode == MODE_READ)
    ReadBytes(address, n);
  else
    PutBytes(address, n);
}

template <typename... T>
inline void EvMemPacket::SerializeRecord(T&... fields) {
  static_assert((std::is_trivially_copyable<T>::value && ...), "fields are copied as bytes");
  constexpr int kBytes = static_cast<int>((sizeof(T) + ... + 0));
  // Members read once into locals: the copies go through byte pointers, which
  // the compiler must assume could land on this object's own fields.
  const int position = m_iBytePos;
  if (kBytes <= m_iByteLimit - position) {
    uint8_t* cursor = m_pBytes + position;
    if (m_iMode == MODE_READ)
      ((memcpy(&fields, cursor, sizeof(T)), cursor += sizeof(T)), ...);
    else
      ((memcpy(cursor, &fields, sizeof(T)), cursor += sizeof(T)), ...);
    m_iBytePos = position + kBytes;
    return;
  }
  (Serialize(&fields, static_cast<int>(sizeof(T))), ...);
}

// The bit transfers and the positions are inline as well: a bag list reads
// a presence bit and moves past a record's run for every item.
inline bool EvMemPacket::ReadBitsRaw(uint32_t* value, int count) {
  EV_ASSERT(count >= 0 && count <= 32);
  if (count == 0) return true;
  if (m_iBitPos >= m_iBitLimit) {
    m_bError = true;
    return false;
  }
  // The bits up to the limit arrive whole bytes at a time: at most five
  // bytes hold 32 bits from any position, and none past the last bit read
  // is touched.
  const int n = count < m_iBitLimit - m_iBitPos ? count : m_iBitLimit - m_iBitPos;
  const int first = m_iBitPos >> 3, last = (m_iBitPos + n - 1) >> 3;
  uint64_t window = 0;
  for (int b = last; b >= first; --b) window = window << 8 | m_pBits[b];
  window >>= m_iBitPos & 7;
  *value = static_cast<uint32_t>(n == 32 ? window : window & ((uint64_t(1) << n) - 1));
  m_iBitPos += n;
  if (n < count) {
    m_bError = true;
    return false;
  }
  return true;
}

inline bool EvMemPacket::WriteBitsRaw(uint32_t value, int count) {
  EV_ASSERT(count >= 0 && count <= 32);
  // The bits that fit below the limit are OR-ed in, whole bytes at a time:
  // only bytes that get a one bit are touched.
  // Only ever called while writing, when a view has no room.
  const int room = m_iBitLimit - m_iBitPos;
  const int n = count < room ? count : (room > 0 ? room : 0);
  if (n > 0) {
    uint64_t window = (n == 32 ? uint64_t(value) : uint64_t(value) & ((uint64_t(1) << n) - 1)) << (m_iBitPos & 7);
    for (int b = m_iBitPos >> 3; window; window >>= 8, ++b) m_pBits[b] |= static_cast<uint8_t>(window);
    m_iBitPos += n;
  }
  if (n < count) {
    m_bError = true;
    return false;
  }
  return true;
}

inline bool EvMemPacket::SerializeBits(uint32_t* value, int count) {
  if (m_iMode == MODE_READ) return ReadBitsRaw(value, count);
  return WriteBitsRaw(*value, count);
}

inline void EvMemPacket::GetPositions(int* bytePosition, int* bitPosition) const {
  if (bytePosition) *bytePosition = m_iBytePos;
  if (bitPosition) *bitPosition = m_iBitPos;
}

inline bool EvMemPacket::SetPositions(int bytePosition, int bitPosition) {
  // A position outside its part would let the next transfer leave the buffer.
  if (bytePosition < 0 || bytePosition > m_iByteLimit || bitPosition < 0 ||
      bitPosition > m_iBitLimit) {
    m_bError = true;
    return false;
  }
  m_iBytePos = bytePosition;
  m_iBitPos = bitPosition;
  return true;
}

}  // namespace ev_base
