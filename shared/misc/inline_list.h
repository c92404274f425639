// A list that holds its first few elements in the object itself and takes
// heap memory only past them. Tables of thousands of rows keep several short
// lists a row (a few numbers, a condition or two, three texts); as vectors
// each was one small allocation to take while loading and to give back at
// the end, which cost more than reading the list.
//
// Used as a vector is: iteration, size, indexing, push_back, clear; elements
// keep their order. A copy holds its own elements; a move takes the heap
// memory when there is some and moves the held elements otherwise, leaving
// the source empty. Pointers into the list are good until it grows past its
// room, as a vector's are until it grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class T, size_t N>
class CInlineList {
  static_assert(N > 0, "an inline list holds at least one element in place");

 public:
  typedef T value_type;
  typedef size_t size_type;
  typedef ptrdiff_t difference_type;
  typedef T& reference;
  typedef const T& const_reference;
  typedef T* pointer;
  typedef const T* const_pointer;
  typedef T* iterator;
  typedef const T* const_iterator;

  // The number of elements held in place.
  static constexpr size_t kInline = N;

  CInlineList() noexcept : m_data(Room()), m_size(0), m_capacity(N) {}
  CInlineList(std::initializer_list<T> values) : CInlineList() { Append(values.begin(), values.end()); }
  CInlineList(const CInlineList& other) : CInlineList() { Append(other.begin(), other.end()); }
  CInlineList(CInlineList&& other) noexcept(std::is_nothrow_move_constructible<T>::value) : CInlineList() {
    TakeFrom(other);
  }
  ~CInlineList() {
    clear();
    FreeHeap();
  }

  CInlineList& operator=(const CInlineList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  CInlineList& operator=(CInlineList&& other) noexcept(std::is_nothrow_move_constructible<T>::value) {
    if (this != &other) {
      clear();
      FreeHeap();
      TakeFrom(other);
    }
    return *this;
  }
  CInlineList& operator=(std::initializer_list<T> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  // The elements of a vector, in its order.
  template <class A>
  CInlineList& operator=(const std::vector<T, A>& values) {
    assign(values.begin(), values.end());
    return *this;
  }

  // The range must not lie in this list.
  template <class It, class = typename std::iterator_traits<It>::iterator_category>
  void assign(It first, It last) {
    clear();
    Append(first, last);
  }
  void assign(size_t count, const T& value) {
    const T copy(value);  // value may be one of the elements
    clear();
    reserve(count);
    while (m_size < count) emplace_back(copy);
  }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  size_t capacity() const { return m_capacity; }
  // Whether the elements lie in the object itself.
  bool IsInline() const { return m_data == Room(); }

  T* data() { return m_data; }
  const T* data() const { return m_data; }
  T& operator[](size_t i) { return m_data[i]; }
  const T& operator[](size_t i) const { return m_data[i]; }
  T& at(size_t i) {
    if (i >= m_size) throw std::out_of_range("CInlineList::at");
    return m_data[i];
  }
  const T& at(size_t i) const {
    if (i >= m_size) throw std::out_of_range("CInlineList::at");
    return m_data[i];
  }
  T& front() { return m_data[0]; }
  const T& front() const { return m_data[0]; }
  T& back() { return m_data[m_size - 1]; }
  const T& back() const { return m_data[m_size - 1]; }

  iterator begin() { return m_data; }
  iterator end() { return m_data + m_size; }
  const_iterator begin() const { return m_data; }
  const_iterator end() const { return m_data + m_size; }
  const_iterator cbegin() const { return m_data; }
  const_iterator cend() const { return m_data + m_size; }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (m_size == m_capacity) return GrowAndEmplace(std::forward<Args>(args)...);
    T* made = ::new (static_cast<void*>(m_data + m_size)) T(std::forward<Args>(args)...);
    ++m_size;
    return *made;
  }
  void pop_back() {
    --m_size;
    m_data[m_size].~T();
  }
  // Ends the elements; the memory stays for the next ones.
  void clear() {
    for (uint32_t i = m_size; i-- > 0;) m_data[i].~T();
    m_size = 0;
  }
  void reserve(size_t count) {
    if (count > m_capacity) Grow(count);
  }
  void resize(size_t count) {
    if (count < m_size) {
      while (m_size > count) pop_back();
      return;
    }
    reserve(count);
    if (std::is_nothrow_default_constructible<T>::value) {
      // Room is there and nothing can throw: made in one pass.
      for (T *at = m_data + m_size, *end = m_data + count; at != end; ++at) ::new (static_cast<void*>(at)) T();
      m_size = static_cast<decltype(m_size)>(count);
      return;
    }
    while (m_size < count) emplace_back();
  }
  void resize(size_t count, const T& value) {
    if (count < m_size) {
      while (m_size > count) pop_back();
      return;
    }
    if (count > m_capacity) {
      const T copy(value);
      Grow(count);
      while (m_size < count) emplace_back(copy);
      return;
    }
    while (m_size < count) emplace_back(value);
  }

 private:
  T* Room() { return reinterpret_cast<T*>(m_room); }
  const T* Room() const { return reinterpret_cast<const T*>(m_room); }

  template <class It>
  void Append(It first, It last) {
    reserve(m_size + static_cast<size_t>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }

  // Moves the elements to heap memory for at least `count` of them.
  void Grow(size_t count) {
    const size_t capacity = std::max<size_t>(count, static_cast<size_t>(m_capacity) * 2);
    T* moved = static_cast<T*>(::operator new(capacity * sizeof(T)));
    try {
      std::uninitialized_copy(Moving(m_data), Moving(m_data + m_size), moved);
    } catch (...) {
      ::operator delete(static_cast<void*>(moved));
      throw;
    }
    Replace(moved, capacity);
  }

  template <class... Args>
  T& GrowAndEmplace(Args&&... args) {
    const size_t capacity = static_cast<size_t>(m_capacity) * 2;
    T* moved = static_cast<T*>(::operator new(capacity * sizeof(T)));
    // The new element first: the arguments may name an element of the list.
    T* made;
    try {
      made = ::new (static_cast<void*>(moved + m_size)) T(std::forward<Args>(args)...);
    } catch (...) {
      ::operator delete(static_cast<void*>(moved));
      throw;
    }
    try {
      std::uninitialized_copy(Moving(m_data), Moving(m_data + m_size), moved);
    } catch (...) {
      made->~T();
      ::operator delete(static_cast<void*>(moved));
      throw;
    }
    const uint32_t size = m_size;
    Replace(moved, capacity);
    m_size = size + 1;
    return *made;
  }

  // Ends the old elements, gives back their memory and takes the new one,
  // which holds as many elements moved.
  void Replace(T* moved, size_t capacity) {
    const uint32_t size = m_size;
    clear();
    FreeHeap();
    m_data = moved;
    m_size = size;
    m_capacity = static_cast<uint32_t>(capacity);
  }

  void FreeHeap() {
    if (!IsInline()) ::operator delete(static_cast<void*>(m_data));
    m_data = Room();
    m_capacity = N;
  }

  // Empty and inline on entry.
  void TakeFrom(CInlineList& other) {
    if (!other.IsInline()) {
      m_data = other.m_data;
      m_size = other.m_size;
      m_capacity = other.m_capacity;
      other.m_data = other.Room();
      other.m_size = 0;
      other.m_capacity = N;
      return;
    }
    for (T& value : other) emplace_back(std::move(value));
    other.clear();
  }

  // The elements' move when it cannot throw, else their copy.
  typedef typename std::conditional<!std::is_nothrow_move_constructible<T>::value &&
                                        std::is_copy_constructible<T>::value,
                                    const T*, std::move_iterator<T*>>::type MoveIt;
  static MoveIt Moving(T* p) { return MoveIt(p); }

  T* m_data;
  uint32_t m_size;
  uint32_t m_capacity;
  alignas(T) unsigned char m_room[N * sizeof(T)];
};

template <class T, size_t N, size_t M>
bool operator==(const CInlineList<T, N>& a, const CInlineList<T, M>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
template <class T, size_t N, size_t M>
bool operator!=(const CInlineList<T, N>& a, const CInlineList<T, M>& b) {
  return !(a == b);
}
// Against a vector of the same elements (what callers and tests compare with).
template <class T, size_t N, class A>
bool operator==(const CInlineList<T, N>& a, const std::vector<T, A>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
template <class T, size_t N, class A>
bool operator==(const std::vector<T, A>& a, const CInlineList<T, N>& b) {
  return b == a;
}
template <class T, size_t N, class A>
bool operator!=(const CInlineList<T, N>& a, const std::vector<T, A>& b) {
  return !(a == b);
}
template <class T, size_t N, class A>
bool operator!=(const std::vector<T, A>& a, const CInlineList<T, N>& b) {
  return !(b == a);
}
