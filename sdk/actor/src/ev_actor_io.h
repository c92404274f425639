// Field transfer for the actor engine's files. Every transfer checks the
// bytes that actually moved, because a short read is the only sign of a
// truncated file; once one transfer fails, all later ones do nothing and the
// reader answers false at its end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/data/ev_archive.h"
#include "base/data/ev_dict.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the files are little-endian");

namespace ev_actor_io {

class Stream {
 public:
  explicit Stream(ev_base::EvArchive& ar) : m_ar(ar) {}

  bool Loading() const { return m_ar.IsLoading(); }
  bool Ok() const { return !m_bad && m_ar.Error() == 0; }
  void Fail() { m_bad = true; }
  ev_base::EvArchive& Archive() { return m_ar; }

  void Bytes(void* p, int n) {
    if (m_bad || n <= 0) return;
    if (m_ar.Serialize(p, n) != n) m_bad = true;
  }
  template <class T>
  void Value(T& v) {
    Bytes(&v, static_cast<int>(sizeof v));
  }
  // A marker byte: written as 1, read without a test.
  void Marker() {
    uint8_t b = 1;
    Bytes(&b, 1);
  }
  // u32 length and the bytes; a loaded text ends at its first zero byte.
  void Text(std::string& s) {
    if (!Loading()) {
      uint32_t n = static_cast<uint32_t>(s.size());
      Value(n);
      Bytes(&s[0], static_cast<int>(n));
      return;
    }
    uint32_t n = 0;
    Value(n);
    s.clear();
    if (!Ok()) return;
    if (!Fits(n, 1)) {
      m_bad = true;
      return;
    }
    char chunk[1024];
    while (n && Ok()) {
      int part = n > sizeof chunk ? static_cast<int>(sizeof chunk) : static_cast<int>(n);
      Bytes(chunk, part);
      if (!Ok()) break;
      s.append(chunk, static_cast<size_t>(part));
      n -= static_cast<uint32_t>(part);
    }
    size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
  }
  // A list count on reading: false (and the stream failed) when count
  // elements of at least minSize bytes cannot be in what is left.
  bool Count(uint32_t& n, uint32_t minSize) {
    Value(n);
    if (!Ok()) return false;
    if (Loading() && !Fits(n, minSize)) {
      m_bad = true;
      return false;
    }
    return true;
  }
  // Whether count * size bytes may still follow. Archives without a length
  // are held to what an archive can hold at all.
  bool Fits(uint64_t count, uint64_t size) {
    int length = m_ar.Length();
    int pos = m_ar.Tell();
    if (length < 0 || pos < 0) return count * size <= 0x7FFFFFFFull;
    uint64_t left = length > pos ? static_cast<uint64_t>(length - pos) : 0;
    return count * size <= left;
  }
  // A sensible reserve for count elements of the given size.
  size_t Reserve(uint32_t count, uint32_t size) {
    return Fits(count, size) ? count : 0;
  }

 private:
  ev_base::EvArchive& m_ar;
  bool m_bad = false;
};

// The property dictionary in its archive form. Stored entries go in name
// order, so that a file read and written again keeps its bytes.
bool Properties(ev_base::EvArchive& ar, ev_base::EvDict& dict);

}  // namespace ev_actor_io
