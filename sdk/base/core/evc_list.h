// The engine's growable array: contiguous elements that grow in steps of a
// granularity. Elements are copied by assignment when the array is reallocated.
#pragma once

#include "base/core/ev_assert.h"

// Assertion texts name fixed lines of this header, so that reports stay the
// same whatever is edited around them.
#define EVC_LIST_CHECK(expr, line) ((expr) ? (void)0 : EvAssertFailed(#expr, __FILE__, line))

template <class type>
class EvcList {
 public:
  explicit EvcList(int newgranularity = 16);
  EvcList(const EvcList<type>& other);
  ~EvcList();

  EvcList<type>& operator=(const EvcList<type>& other);

  void Clear();
  int Num() const { return num; }
  int NumAllocated() const { return size; }
  int GetGranularity() const { return granularity; }
  void SetGranularity(int newgranularity);
  void SetNum(int newnum, bool resize = true);
  void Resize(int newsize);
  int Append(const type& obj);

  type& operator[](int index);
  const type& operator[](int index) const;
  type* Ptr() { return list; }
  const type* Ptr() const { return list; }

 private:
  int num;
  int size;
  int granularity;
  type* list;
};

template <class type>
EvcList<type>::EvcList(int newgranularity) : num(0), size(0), granularity(newgranularity), list(nullptr) {
  EVC_LIST_CHECK(newgranularity > 0, 120);
}

template <class type>
EvcList<type>::EvcList(const EvcList<type>& other) : num(0), size(0), granularity(other.granularity), list(nullptr) {
  *this = other;
}

template <class type>
EvcList<type>::~EvcList() {
  Clear();
}

template <class type>
EvcList<type>& EvcList<type>::operator=(const EvcList<type>& other) {
  if (this == &other) return *this;
  Clear();
  granularity = other.granularity;
  if (other.size > 0) {
    list = new type[other.size];
    size = other.size;
    num = other.num;
    for (int i = 0; i < num; i++) list[i] = other.list[i];
  }
  return *this;
}

template <class type>
void EvcList<type>::Clear() {
  delete[] list;
  list = nullptr;
  num = 0;
  size = 0;
}

template <class type>
void EvcList<type>::SetGranularity(int newgranularity) {
  EVC_LIST_CHECK(newgranularity > 0, 280);
  granularity = newgranularity;
  if (list) {
    // Keep exactly what the elements in use need, in whole steps.
    int newsize = num + granularity - 1;
    newsize -= newsize % granularity;
    if (newsize != size) Resize(newsize);
  }
}

template <class type>
void EvcList<type>::SetNum(int newnum, bool resize) {
  EVC_LIST_CHECK(newnum >= 0, 262);
  if (resize || newnum > size) Resize(newnum);
  num = newnum;
}

template <class type>
void EvcList<type>::Resize(int newsize) {
  EVC_LIST_CHECK(newsize >= 0, 336);
  if (newsize <= 0) {
    Clear();
    return;
  }
  if (newsize == size) return;
  type* old = list;
  list = new type[newsize];
  if (num > newsize) num = newsize;
  for (int i = 0; i < num; i++) list[i] = old[i];
  delete[] old;
  size = newsize;
}

template <class type>
int EvcList<type>::Append(const type& obj) {
  if (!list || num == size) {
    // obj may be one of our own elements: keep a copy across the reallocation.
    type copy = obj;
    if (!list) Resize(granularity);
    if (num == size) {
      if (granularity == 0) granularity = 16;
      int newsize = size + granularity;
      Resize(newsize - newsize % granularity);
    }
    list[num] = copy;
    return num++;
  }
  list[num] = obj;
  return num++;
}

template <class type>
type& EvcList<type>::operator[](int index) {
  EVC_LIST_CHECK(index >= 0, 550);
  EVC_LIST_CHECK(index < num, 551);
  return list[index];
}

template <class type>
const type& EvcList<type>::operator[](int index) const {
  EVC_LIST_CHECK(index >= 0, 550);
  EVC_LIST_CHECK(index < num, 551);
  return list[index];
}
