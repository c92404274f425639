// The reference-counted base of every UI object handed around by pointer:
// widgets, widget containers, images and models. The holder that drops the
// last reference takes the object out of the live set of the factory that
// made it, destroys and deletes it. Releasing more often than referencing
// asserts; an object with the uncounted flag is never counted or freed here.
// The UI logs through the base object's root log; UiLog() is null before the
// base has started, and every writer tests it.
#pragma once

#include <cstdint>

#include "base/core/ev_assert.h"
#include "base/core/ev_log.h"
#include "base/core/ev_object.h"

namespace ui {

// The root log of the engine base, or null before it has one.
ev_base::EvLog* UiLog();

class IUiObject : public ev_base::EvObject {
  EV_OBJECT_DECLARE(IUiObject)

 public:
  IUiObject();
  // A copy is an object of its own: its own id, no references.
  IUiObject(const IUiObject&) : IUiObject() {}
  IUiObject& operator=(const IUiObject&) { return *this; }
  // Deleting an object that Release did not destroy is reported with the
  // assertion text on the root log (a destructor cannot throw).
  ~IUiObject() override;

  // Every object gets an id at construction that no later object of this
  // process reuses; FindLive answers the object while it exists, null once
  // it is deleted. Lua values bind to this id, so a value kept past its
  // object reads as null instead of touching freed memory.
  uint64_t GetLiveId() const { return m_liveId; }
  static IUiObject* FindLive(uint64_t id);

  // Marks the object destroyed; subclasses release what they hold first.
  virtual void Destroy() { m_bDestroyed = 1; }

  void AddRef() {
    if (!m_bUncounted) ++m_iRefCount;
  }
  // Dropping one of several references is the common case (every draw
  // holds its widget for the call): it stays inline.
  void Release() {
    if (m_bUncounted) return;
    if (m_iRefCount > 1) {
      --m_iRefCount;
      return;
    }
    ReleaseLast();
  }

  int32_t GetRefCount() const { return m_iRefCount; }
  bool IsDestroyed() const { return m_bDestroyed != 0; }
  bool IsUncounted() const { return m_bUncounted != 0; }
  void SetUncounted(bool on) { m_bUncounted = on ? 1 : 0; }

 protected:
  int32_t m_iRefCount;

 private:
  // The last reference, or one too many.
  void ReleaseLast();

 protected:
  uint8_t m_bDestroyed;
  uint8_t m_bUncounted;

 private:
  uint64_t m_liveId;
};

// Replaces a reference-holding pointer: the new object gains a reference
// before the old one loses its own, so assigning an object to itself is safe.
template <class T>
inline void UiAssign(T*& field, T* value) {
  if (value) value->AddRef();
  T* old = field;
  field = value;
  if (old) old->Release();
}

template <class T>
inline void UiSafeRelease(T*& field) {
  T* old = field;
  field = nullptr;
  if (old) old->Release();
}

}  // namespace ui
