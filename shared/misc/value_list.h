// A first-in first-out list of typed values, with which panels hand their
// settings between operations, client systems pass callback arguments and
// the chat channels receive the parts of a message and give back the
// arguments of a send.
// The producer pushes at the back, the consumer pops from the front in the
// same order. Copies of a list share the value objects through counted
// pointers; a value lives until the last list holding it lets it go.
//
// Failure rule: a pop from an empty list, or of a type other than the stored
// one, writes one "[Error: ]" line to standard output, leaves the caller's
// variable as it was and (for a mismatch) still drops the front value, so the
// consumer goes on with its own defaults.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <typeinfo>

// The chat channel enumeration (its values are the channels' net flags);
// the chat rules give the enumerators.
enum EChannel : int32_t;

namespace aide {

class CValueErrorInterface {
 public:
  virtual ~CValueErrorInterface() {}
  virtual void ReportError(const char* text) = 0;
};

// Writes "[Error: ]" and the text as one line on standard output.
class CValueStdErr : public CValueErrorInterface {
 public:
  void ReportError(const char* text) override;
  // The one reporter of every list; made on first use, never destroyed.
  static CValueStdErr& Instance();
};

// The readable name of a run-time type ("int", "bool", "std::string").
std::string ValueTypeName(const std::type_info& type);

template <class E>
class CValue {
 public:
  virtual ~CValue() {}
  virtual const std::type_info& GetType() const = 0;
};

template <class E, class T>
class CValueImp : public CValue<E> {
 public:
  explicit CValueImp(const T& value) : m_value(value) {}
  const std::type_info& GetType() const override { return typeid(T); }
  virtual void Get(T& out) const { out = m_value; }
  virtual void Set(const T& value) { m_value = value; }
  void GetValue(T& out) const { Get(out); }
  void SetValue(const T& value) { Set(value); }

 private:
  T m_value;
};

}  // namespace aide

// The heap count of CountedPtr: made at 1; dropping it answers whether that
// was the last holder, and then frees it.
int* NewSharedCount();
bool DropSharedCount(int* count);

// An object shared by copies: the count lives on the heap beside it. An
// empty pointer owns a count block too, so copies of it count like any other.
template <class T>
class CountedPtr {
 public:
  CountedPtr() : m_pObject(nullptr), m_piCount(NewSharedCount()) {}
  explicit CountedPtr(T* object) : m_pObject(object), m_piCount(NewSharedCount()) {}
  CountedPtr(const CountedPtr& other) : m_pObject(other.m_pObject), m_piCount(other.m_piCount) {
    // A released holder copies as an empty pointer.
    if (m_piCount)
      ++*m_piCount;
    else
      m_piCount = NewSharedCount();
  }
  // A move hands the share over and leaves a released holder: no count is
  // touched, so a token returned by value goes into a list for nothing.
  CountedPtr(CountedPtr&& other) noexcept : m_pObject(other.m_pObject), m_piCount(other.m_piCount) {
    other.m_pObject = nullptr;
    other.m_piCount = nullptr;
  }
  CountedPtr& operator=(const CountedPtr& other) {
    if (this != &other) {
      if (!other.m_piCount) {
        Reset(nullptr);
        return *this;
      }
      ++*other.m_piCount;
      Release();
      m_pObject = other.m_pObject;
      m_piCount = other.m_piCount;
    }
    return *this;
  }
  ~CountedPtr() { Release(); }

  T* Get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  bool IsNull() const { return m_pObject == nullptr; }
  int GetCount() const { return m_piCount ? *m_piCount : 0; }

  // Points this holder alone at a new object: it leaves the old share (the
  // last holder deletes the old object) and starts a fresh count of 1.
  void Reset(T* object) {
    Release();
    m_pObject = object;
    m_piCount = NewSharedCount();
  }

  // The last holder deletes the object and the count.
  void Release() {
    if (!m_piCount) return;
    T* object = m_pObject;
    int* count = m_piCount;
    m_pObject = nullptr;
    m_piCount = nullptr;
    if (DropSharedCount(count)) delete object;
  }

 private:
  T* m_pObject;
  int* m_piCount;
};

namespace aide {

template <class E>
class CValueList {
 public:
  typedef CValue<E> Value;

  CValueList() {}
  CValueList(const CValueList& other) { Assign(other); }
  CValueList& operator=(const CValueList& other) { return Assign(other); }

  // Shares the other list's values; the values are not copied.
  CValueList& Assign(const CValueList& other) {
    if (this != &other) m_values = other.m_values;
    return *this;
  }
  void Clear() { m_values.clear(); }
  size_t Size() const { return m_values.size(); }
  bool Empty() const { return m_values.empty(); }

  template <class T>
  CValueList& Push(const T& value) {
    m_values.push_back(CountedPtr<Value>(new CValueImp<E, T>(value)));
    return *this;
  }

  template <class T>
  CValueList& Pop(T& out) {
    if (m_values.empty()) {
      E::Instance().ReportError("Value list is empty,get value false.");
      return *this;
    }
    const Value* front = m_values.front().Get();
    if (front->GetType() == typeid(T)) {
      static_cast<const CValueImp<E, T>*>(front)->Get(out);
    } else {
      const std::string text =
          "[" + ValueTypeName(front->GetType()) + "] and [" + ValueTypeName(typeid(T)) + "]is not match!!";
      E::Instance().ReportError(text.c_str());
    }
    m_values.pop_front();
    return *this;
  }

  // The holders of texts, ints, unsigned longs, booleans and channels. The
  // unsigned long holder carries a 32-bit value (as on the wire); its type
  // keeps the name the mismatch reports show.
  CValueList& PushString(const std::string& value) { return Push(value); }
  CValueList& PushInt(const int& value) { return Push(value); }
  CValueList& PushULong(const unsigned long& value) {
    return Push(static_cast<unsigned long>(static_cast<uint32_t>(value)));
  }
  CValueList& PushBool(const bool& value) { return Push(value); }
  CValueList& PushChannel(const EChannel& value) { return Push(value); }
  CValueList& PopString(std::string& out) { return Pop(out); }
  CValueList& PopInt(int& out) { return Pop(out); }
  CValueList& PopULong(unsigned long& out) { return Pop(out); }
  CValueList& PopBool(bool& out) { return Pop(out); }

 private:
  std::list<CountedPtr<Value>> m_values;
};

}  // namespace aide

typedef aide::CValueList<aide::CValueStdErr> CValueList;
