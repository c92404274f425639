// A text of a table record: either a view of a text kept by the loading
// table's own text store (one block for many rows, which its records never
// outlive), or a copy of its own. Filling a record's texts from a table then
// costs no heap block and no string bookkeeping per text.
//
// Copying always makes a copy of its own, so a record copied out of its
// table keeps its texts when the table is reloaded or ended; moving keeps
// what the source had. Assigning a std::string or a C text also copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "shared/misc/inline_list.h"

class CTableText {
 public:
  CTableText() noexcept : m_text(kEmpty), m_size(0), m_owned(false) {}
  CTableText(const char* text) : CTableText() { Copy(text, strlen(text)); }  // NOLINT: a text where a text goes
  CTableText(const char* text, size_t size) : CTableText() { Copy(text, size); }
  CTableText(const std::string& text) : CTableText() { Copy(text.data(), text.size()); }  // NOLINT
  CTableText(const CTableText& other) : CTableText() { Copy(other.m_text, other.m_size); }
  CTableText(CTableText&& other) noexcept : m_text(other.m_text), m_size(other.m_size), m_owned(other.m_owned) {
    other.Forget();
  }
  ~CTableText() { Free(); }

  CTableText& operator=(const CTableText& other) {
    if (this != &other) Assign(other.m_text, other.m_size);
    return *this;
  }
  CTableText& operator=(CTableText&& other) noexcept {
    if (this != &other) {
      Free();
      m_text = other.m_text;
      m_size = other.m_size;
      m_owned = other.m_owned;
      other.Forget();
    }
    return *this;
  }
  CTableText& operator=(const char* text) { return Assign(text, strlen(text)); }
  CTableText& operator=(const std::string& text) { return Assign(text.data(), text.size()); }

  // Reads the size bytes from text on (NUL-terminated after them), which
  // must stay unchanged while this record lives: a table's text store.
  void SetView(const char* text, size_t size) {
    if (m_owned) {
      FreeOwned();
      m_owned = false;
    }
    m_text = size ? text : kEmpty;
    m_size = static_cast<uint32_t>(size);
  }
  // A text set as SetView sets it, made at once.
  static CTableText View(const char* text, size_t size) {
    CTableText view;
    view.m_text = size ? text : kEmpty;
    view.m_size = static_cast<uint32_t>(size);
    return view;
  }
  CTableText& assign(const char* text, size_t size) { return Assign(text, size); }
  void clear() {
    // An empty text owns nothing and reads kEmpty already: a reader clears
    // dozens of texts of a fresh record a row.
    if (m_size) {
      Free();
      Forget();
    }
  }

  const char* c_str() const { return m_text; }
  const char* data() const { return m_text; }
  size_t size() const { return m_size; }
  size_t length() const { return m_size; }
  bool empty() const { return m_size == 0; }
  char operator[](size_t i) const { return m_text[i]; }
  const char* begin() const { return m_text; }
  const char* end() const { return m_text + m_size; }
  bool IsView() const { return !m_owned && m_size != 0; }

  std::string str() const { return std::string(m_text, m_size); }
  std::string substr(size_t pos = 0, size_t count = std::string::npos) const { return str().substr(pos, count); }
  operator std::string() const { return str(); }  // NOLINT: read where a std::string is read

  int compare(const char* text, size_t size) const {
    const size_t n = m_size < size ? m_size : size;
    const int c = n ? memcmp(m_text, text, n) : 0;
    if (c != 0) return c;
    return m_size < size ? -1 : (m_size > size ? 1 : 0);
  }
  int compare(const CTableText& other) const { return compare(other.m_text, other.m_size); }
  int compare(const std::string& other) const { return compare(other.data(), other.size()); }
  int compare(const char* text) const { return compare(text, strlen(text)); }

 private:
  static constexpr const char* kEmpty = "";

  CTableText& Assign(const char* text, size_t size) {
    if (m_owned && text >= m_text && text <= m_text + m_size) {
      // A part of this very text: copied before the old one goes.
      CTableText copy(text, size);
      return *this = std::move(copy);
    }
    Free();
    Forget();
    Copy(text, size);
    return *this;
  }
  // Into an empty text.
  void Copy(const char* text, size_t size) {
    if (!size) return;
    char* own = new char[size + 1];
    memcpy(own, text, size);
    own[size] = '\0';
    m_text = own;
    m_size = static_cast<uint32_t>(size);
    m_owned = true;
  }
  // A table's texts are views: the copy of its own goes out of line, which
  // keeps the readers that set some sixty texts a row short.
  void Free() {
    if (m_owned) FreeOwned();
  }
  __attribute__((noinline, cold)) void FreeOwned() { delete[] m_text; }
  void Forget() {
    m_text = kEmpty;
    m_size = 0;
    m_owned = false;
  }

  const char* m_text;
  uint32_t m_size;
  bool m_owned;
};

inline bool operator==(const CTableText& a, const CTableText& b) { return a.compare(b) == 0; }
inline bool operator!=(const CTableText& a, const CTableText& b) { return a.compare(b) != 0; }
inline bool operator<(const CTableText& a, const CTableText& b) { return a.compare(b) < 0; }
inline bool operator==(const CTableText& a, const std::string& b) { return a.compare(b) == 0; }
inline bool operator==(const std::string& a, const CTableText& b) { return b.compare(a) == 0; }
inline bool operator!=(const CTableText& a, const std::string& b) { return a.compare(b) != 0; }
inline bool operator!=(const std::string& a, const CTableText& b) { return b.compare(a) != 0; }
inline bool operator==(const CTableText& a, const char* b) { return a.compare(b) == 0; }
inline bool operator==(const char* a, const CTableText& b) { return b.compare(a) == 0; }
inline bool operator!=(const CTableText& a, const char* b) { return a.compare(b) != 0; }
inline bool operator!=(const char* a, const CTableText& b) { return b.compare(a) != 0; }

inline std::string operator+(const CTableText& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const std::string& a, const CTableText& b) {
  return a + std::string(b.data(), b.size());
}
inline std::string operator+(const CTableText& a, const char* b) { return a.str() + b; }
inline std::string operator+(const char* a, const CTableText& b) { return a + b.str(); }
inline std::string& operator+=(std::string& a, const CTableText& b) { return a.append(b.data(), b.size()); }
inline std::ostream& operator<<(std::ostream& out, const CTableText& t) { return out.write(t.data(), t.size()); }

// The text store of a table load: texts copied one after another, each
// NUL-terminated, into blocks that are freed only with the store. Blocks
// stay under 64 KiB, which the allocator frees without first sorting every
// small block it holds.
class CTableTextStore {
 public:
  // A store of blocks of that many bytes (a longer text has one of its own).
  explicit CTableTextStore(size_t block = 32 * 1024) : m_block(block) {}
  CTableTextStore(const CTableTextStore&) = delete;
  CTableTextStore& operator=(const CTableTextStore&) = delete;

  // A lasting copy of the size bytes from text on, NUL-terminated.
  const char* Add(const char* text, size_t size) {
    if (size + 1 > m_left) Open(size + 1);
    char* at = m_next;
    memcpy(at, text, size);
    at[size] = '\0';
    m_next += size + 1;
    m_left -= size + 1;
    return at;
  }
  // The text set to a lasting copy of the cell's text; an empty cell
  // empties it.
  void Set(CTableText& out, const char* cell) {
    const size_t size = strlen(cell);
    if (size)
      out.SetView(Add(cell, size), size);
    else
      out.clear();
  }
  // Set for a cell of a table being loaded, whose 16 bytes from any place
  // up to its NUL may be read (a table's text is padded): a text of up to
  // 31 bytes is measured and copied with 16-byte loads and stores, without
  // a library call or a loop over its bytes. The store's room keeps 32
  // bytes free for the stores; what follows the NUL there is written over
  // by the next text.
  __attribute__((always_inline)) void SetCell(CTableText& out, const char* cell) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell));
    const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(head, zero)));
    if (nul) {
      const size_t size = static_cast<size_t>(__builtin_ctz(nul));
      if (!size) return out.clear();
      if (m_left >= 16) {
        char* at = m_next;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), head);
        m_next += size + 1;
        m_left -= size + 1;
        return out.SetView(at, size);
      }
    } else if (m_left >= 32) {
      // No NUL in the first 16 bytes: the next 16 lie within the text too.
      const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + 16));
      const unsigned end = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, zero)));
      if (end) {
        const size_t size = 16 + static_cast<size_t>(__builtin_ctz(end));
        char* at = m_next;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), head);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), tail);
        m_next += size + 1;
        m_left -= size + 1;
        return out.SetView(at, size);
      }
    }
#endif
    SetOutOfLine(out, cell);
  }
  // Add for size bytes of a table's cell (padded as for SetCell): up to 15
  // go with one load and one store.
  __attribute__((always_inline)) const char* AddFromCell(const char* text, size_t size) {
#if defined(__SSE2__)
    if (size < 16 && m_left >= 16) {
      char* at = m_next;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)));
      at[size] = '\0';
      m_next += size + 1;
      m_left -= size + 1;
      return at;
    }
#endif
    return Add(text, size);
  }

 private:
  __attribute__((noinline)) void SetOutOfLine(CTableText& out, const char* cell) { Set(out, cell); }
  // Out of line: the readers call Add for each text, and a new block is rare.
  __attribute__((noinline)) void Open(size_t need) {
    const size_t size = need > m_block ? need : m_block;
    m_blocks.emplace_back(new char[size]);
    m_next = m_blocks.back().get();
    m_left = size;
  }

  size_t m_block;
  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_next = nullptr;
  size_t m_left = 0;
};

// A short list of table texts, held in place up to four; read like the
// list of std::string it stands for.
class CTableTextList : public CInlineList<CTableText, 4> {
 public:
  using CInlineList<CTableText, 4>::CInlineList;
  using CInlineList<CTableText, 4>::operator=;

  operator std::vector<std::string>() const {  // NOLINT: read where a list of texts is read
    return std::vector<std::string>(begin(), end());
  }
};

inline bool operator==(const CTableTextList& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
inline bool operator==(const std::vector<std::string>& a, const CTableTextList& b) { return b == a; }
inline bool operator!=(const CTableTextList& a, const std::vector<std::string>& b) { return !(a == b); }
inline bool operator!=(const std::vector<std::string>& a, const CTableTextList& b) { return !(b == a); }
