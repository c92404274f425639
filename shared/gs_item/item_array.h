// A growable array that keeps its first N elements inside itself and moves
// to the heap only past them. An item's parameter lists are short, and items
// are made and freed by the hundred whenever a bag list is read: keeping the
// usual lists inside the record spares an allocation each. For trivially
// copyable elements only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

// A copy of a few bytes (a record's parameters and binary blocks) between
// buffers that do not overlap, in fixed moves: a copy of unknown length
// inlined as a string move takes longer to start than these short runs take
// to copy. The last move of each width ends at the run's end and may cover
// bytes an earlier one copied already, so a run of 1 to 16 bytes takes at
// most two moves.
inline void CopyShortBytes(void* to, const void* from, size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  auto* s = static_cast<const unsigned char*>(from);
  if (n >= 8) {
    for (size_t i = 8; i < n; i += 8, d += 8, s += 8) memcpy(d, s, 8);
    const size_t last = n - (n - 1) / 8 * 8;  // 1..8 bytes left, copied as the last 8
    memcpy(d + last - 8, s + last - 8, 8);
  } else if (n >= 4) {
    memcpy(d, s, 4);
    memcpy(d + n - 4, s + n - 4, 4);
  } else if (n >= 2) {
    memcpy(d, s, 2);
    memcpy(d + n - 2, s + n - 2, 2);
  } else if (n) {
    *d = *s;
  }
}

template <class T, size_t N>
class CItemArray {
  static_assert(std::is_trivially_copyable<T>::value, "elements are moved as bytes");

 public:
  CItemArray() = default;
  CItemArray(std::initializer_list<T> values) { Assign(values.begin(), values.size()); }
  CItemArray(const CItemArray& o) { Assign(o.data(), o.m_size); }
  CItemArray& operator=(const CItemArray& o) {
    if (this != &o) Assign(o.data(), o.m_size);
    return *this;
  }
  CItemArray& operator=(std::initializer_list<T> values) {
    Assign(values.begin(), values.size());
    return *this;
  }
  ~CItemArray() { delete[] m_heap; }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  T* data() { return m_heap ? m_heap : m_inline; }
  const T* data() const { return m_heap ? m_heap : m_inline; }
  T* begin() { return data(); }
  T* end() { return data() + m_size; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + m_size; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }

  void clear() { m_size = 0; }
  void reserve(size_t n) {
    if (n <= Capacity()) return;
    T* grown = new T[n];
    if (m_size) memcpy(grown, data(), m_size * sizeof(T));
    delete[] m_heap;
    m_heap = grown;
    m_capacity = static_cast<uint32_t>(n);
  }
  void push_back(const T& v) {
    if (m_size == Capacity()) reserve(m_size * 2 > N ? m_size * 2 : N * 2);
    data()[m_size++] = v;
  }
  void append(const T* values, size_t n) {
    if (m_size + n > Capacity()) reserve(m_size + n > m_size * 2 ? m_size + n : m_size * 2);
    // Element by element: the runs are short, and an inlined block move of
    // unknown length starts slowly.
    T* to = data() + m_size;
    for (size_t i = 0; i < n; ++i) to[i] = values[i];
    m_size += static_cast<uint32_t>(n);
  }
  // Room for n more elements at the end, counted in the size; the caller
  // writes them.
  T* extend(size_t n) {
    if (m_size + n > Capacity()) reserve(m_size + n > m_size * 2 ? m_size + n : m_size * 2);
    T* to = data() + m_size;
    m_size += static_cast<uint32_t>(n);
    return to;
  }
  void assign(size_t n, const T& v) {
    clear();
    reserve(n);
    for (size_t i = 0; i < n; ++i) data()[i] = v;
    m_size = static_cast<uint32_t>(n);
  }
  bool operator==(const CItemArray& o) const {
    return m_size == o.m_size && (m_size == 0 || memcmp(data(), o.data(), m_size * sizeof(T)) == 0);
  }
  bool operator!=(const CItemArray& o) const { return !(*this == o); }

 private:
  size_t Capacity() const { return m_heap ? m_capacity : N; }
  void Assign(const T* values, size_t n) {
    clear();
    append(values, n);
  }

  // The count first: a record that holds a list beside other fields can
  // keep the count in the same cache line as they are.
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
  T* m_heap = nullptr;
  T m_inline[N];
};
