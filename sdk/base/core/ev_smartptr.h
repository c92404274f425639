// Shared ownership for long-lived engine objects (logs, outputs, processes,
// paths). The count lives in a separate counter object made when a raw object
// is first handed over; every copy of the pointer shares that counter. The
// pointed-to class only needs a virtual destructor. Counts are not atomic: a
// pointer and its copies belong to one thread at a time.
#pragma once

#include <cstdint>

namespace ev_base {

template <class T>
class IRefCount {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual T* GetObject() = 0;

 protected:
  virtual ~IRefCount() {}
};

template <class T>
class IRefCountImpl : public IRefCount<T> {
 public:
  void AddRef() override { ++m_count; }
  void Release() override {
    if (--m_count < 1) DestroyRef();
  }
  int32_t GetCount() const { return m_count; }

 protected:
  // The last release ends the counter together with what it holds.
  virtual void DestroyRef() { delete this; }

 private:
  int32_t m_count = 0;
};

template <class T>
class SmartPtr {
 public:
  class __RefCounter : public IRefCountImpl<T> {
   public:
    explicit __RefCounter(T* object) : m_object(object) {}
    T* GetObject() override { return m_object; }

   protected:
    void DestroyRef() override { delete this; }
    ~__RefCounter() override { delete m_object; }

   private:
    T* m_object;
  };

  SmartPtr() : m_counter(nullptr) {}
  explicit SmartPtr(T* object) : m_counter(nullptr) { Reset(object); }
  SmartPtr(const SmartPtr& other) : m_counter(other.m_counter) {
    if (m_counter) m_counter->AddRef();
  }
  virtual ~SmartPtr() {
    if (m_counter) m_counter->Release();
  }

  // Takes the other's reference before dropping ours, so self-assignment is safe.
  SmartPtr& operator=(const SmartPtr& other) {
    __RefCounter* previous = m_counter;
    if (other.m_counter) other.m_counter->AddRef();
    m_counter = other.m_counter;
    if (previous) previous->Release();
    return *this;
  }

  // Null drops our reference; otherwise a new counter starts at 1 for the object.
  void Reset(T* object) {
    __RefCounter* previous = m_counter;
    if (object) {
      m_counter = new __RefCounter(object);
      m_counter->AddRef();
    } else {
      m_counter = nullptr;
    }
    if (previous) previous->Release();
  }

  T* Get() const { return m_counter ? m_counter->GetObject() : nullptr; }
  bool IsNull() const { return Get() == nullptr; }
  // Number of smart pointers sharing the counter, 0 without one.
  int32_t GetRefCount() const { return m_counter ? m_counter->GetCount() : 0; }

  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return !IsNull(); }
  bool operator==(const SmartPtr& other) const { return Get() == other.Get(); }
  bool operator!=(const SmartPtr& other) const { return Get() != other.Get(); }

 private:
  __RefCounter* m_counter;
};

}  // namespace ev_base
