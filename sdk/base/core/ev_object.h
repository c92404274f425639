// Run-time classes and the object root. Every class that receives events, is
// created by name or id, or is written to an archive derives from EvObject
// and has one static EvClassType record, registered before main.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/core/ev_event.h"

namespace ev_base {
class EvArchive;
class EvLog;
class EvObject;
}  // namespace ev_base

class EvClassType;
// A console-variable node describing a property of a class.
class EvObjectProperty;

struct EvClassTreeNode {
  EvClassTreeNode* pParent;
  EvClassTreeNode* pNextSibling;
  EvClassTreeNode* pFirstChild;
  EvClassType* pOwner;
};

// One declared handler; a table ends with an entry whose event is null.
struct EvClassHandlerEntry {
  const EvEvent* pEvent;
  EvEventHandler handler;
};

class EvClassType {
 public:
  typedef ev_base::EvObject* (*CreatorFn)();

  EvClassType(const char* name, uint16_t id, int32_t objectSize, CreatorFn creator,
              EvClassType* base, const EvClassHandlerEntry* handlers);
  ~EvClassType();
  // A record is only ever made with its six values.
  EvClassType();
  EvClassType(const EvClassType& other);
  EvClassType& operator=(const EvClassType& other);

  static void InitRegistry();
  static void ShutdownRegistry();
  static bool IsRegistryInitialized();
  static void BuildHandlerTable(EvClassType* type);

  static EvClassType* FindByName(const char* name);
  static EvClassType* FindById(uint16_t id);
  ev_base::EvObject* CreateInstance();
  static ev_base::EvObject* CreateInstanceByName(const char* name);
  static ev_base::EvObject* CreateInstanceById(uint16_t id);

  bool IsDerivedFrom(const EvClassType* other) const;

  void WriteClassRef(ev_base::EvArchive& ar) const;
  static EvClassType* ReadClassRef(ev_base::EvArchive& ar);

  static void DumpClasses(ev_base::EvLog* log);

  static EvClassType* GetFirst();
  EvClassType* GetNext() const { return m_pNext; }

  const char* GetName() const { return m_szName; }
  uint16_t GetClassTypeID() const { return m_wClassTypeID; }
  int32_t GetObjectSize() const { return m_iObjectSize; }
  EvClassType* GetBase() const { return m_pBase; }
  int32_t GetIndex() const { return m_iIndex; }
  int32_t GetLastIndex() const { return m_iLastIndex; }
  const EvClassHandlerEntry* GetDeclaredHandlers() const { return m_pHandlers; }
  bool OwnsHandlerTable() const { return m_bOwnsMerged; }
  const EvEventHandler* GetHandlerTable() const { return m_pMerged; }
  // The handler for the event on objects of this class, or null.
  const EvEventHandler* FindHandler(const EvEvent* ev) const;
  EvObjectProperty* GetFirstProperty() const { return m_pFirstProperty; }

  // Registered records, and the number of classes walked by the last
  // InitRegistry.
  static int GetRegisteredCount();

  uint16_t m_wClassTypeID;

 private:
  const char* m_szName;
  int32_t m_iObjectSize;
  CreatorFn m_pfnCreate;
  EvClassType* m_pBase;
  EvClassType* m_pNext;
  EvClassTreeNode m_treeNode;
  int32_t m_iIndex;
  int32_t m_iLastIndex;
  const EvClassHandlerEntry* m_pHandlers;
  EvEventHandler* m_pMerged;
  int32_t m_iMergedCount;
  bool m_bOwnsMerged;
  EvObjectProperty* m_pFirstProperty;

  void Register();
  void ResetRegistryState();
  friend class EvClassRegistry;
  // Properties put themselves at the front of their class's list.
  friend class EvObjectProperty;
};

// ---- handler stubs ----------------------------------------------------------

// A word as the parameter type a handler declares.
template <class T>
inline T EvWordTo(uintptr_t word) {
  if constexpr (std::is_same_v<T, float>)
    return EvWordToFloat(word);
  else if constexpr (std::is_same_v<T, bool>)
    return static_cast<uint32_t>(word) != 0;
  else if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(word);
  else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "handler parameters are words");
    return static_cast<T>(word);
  }
}

template <class F>
struct EvMemberHandler;

template <class C, class R, class... A>
struct EvMemberHandler<R (C::*)(A...)> {
  static_assert(sizeof...(A) <= EvArg::MAX_ARG, "an event has at most 8 arguments");

  template <R (C::*M)(A...), size_t... I>
  static void Invoke(C* self, const uintptr_t* words, std::index_sequence<I...>) {
    (void)words;
    (self->*M)(EvWordTo<std::decay_t<A>>(words[I])...);
  }
  template <R (C::*M)(A...)>
  static void Call(ev_base::EvObject* object, const uintptr_t* words) {
    Invoke<M>(static_cast<C*>(object), words, std::index_sequence_for<A...>());
  }
};

// The handler of a member function: EV_HANDLER(&MyClass::OnHit).
#define EV_HANDLER(method) (EvEventHandler{&EvMemberHandler<decltype(method)>::template Call<method>})

// ---- class declaration ------------------------------------------------------

// Inside the class body.
#define EV_OBJECT_DECLARE(Class)                                       \
 public:                                                               \
  static EvClassType ms_classType;                                     \
  static ev_base::EvObject* CreateObject();                            \
  EvClassType* GetClassType() const override { return &ms_classType; }

// In one source, inside the class's namespace, so that the registered name is
// the plain class name.
#define EV_OBJECT_IMPLEMENT(Class, BaseClass, id, handlers) \
  ev_base::EvObject* Class::CreateObject() {                \
    Class* object = new Class();                            \
    object->PostConstruct();                                \
    return object;                                          \
  }                                                         \
  EvClassType Class::ms_classType(#Class, id, static_cast<int32_t>(sizeof(Class)), &Class::CreateObject, \
                                  &BaseClass::ms_classType, handlers);

// A class that must not be instantiated: its creator logs and gives null.
#define EV_OBJECT_IMPLEMENT_ABSTRACT(Class, BaseClass, id, handlers)                              \
  ev_base::EvObject* Class::CreateObject() { return ev_base::EvObject::CreateAbstractClass(#Class); } \
  EvClassType Class::ms_classType(#Class, id, static_cast<int32_t>(sizeof(Class)), &Class::CreateObject, \
                                  &BaseClass::ms_classType, handlers);

namespace ev_base {

class EvObject {
 public:
  EvObject();
  EvObject(const EvObject&) = delete;
  EvObject& operator=(const EvObject&) = delete;

  // Virtual operations in slot order.
  virtual EvClassType* GetClassType() const;
  virtual ~EvObject();
  virtual bool Serialize(EvArchive& ar);

  // Called by a creator after construction.
  void PostConstruct() {}

  bool IsKindOf(const EvClassType* type) const;

  // ---- events to this object's class handler ----
  bool ProcessEventArgs(const EvEvent* ev, int count, const EvArg* args);
  bool CallEventHandler(const EvEvent* ev, const uintptr_t* words);
  bool PostEventArgs(const EvEvent* ev, int delayMs, int count, const EvArg* args);
  void CancelEvent(const EvEvent* ev);

  // ---- network events ----
  bool ProcessRemoteEventArgs(uintptr_t remoteTarget, const EvEvent* ev, int count, const EvArg* args);
  bool ProcessRemoteEventArgsVia(EvEventRemoteSender* sender, const EvEvent* ev, int count,
                                 const EvArg* args);
  bool PostRemoteEventArgs(uintptr_t remoteTarget, const EvEvent* ev, int delayMs, int count,
                           const EvArg* args);

  bool ProcessEvent0(const EvEvent* ev) { return ProcessEventArgs(ev, 0, nullptr); }
  bool PostEventAfterMs0(const EvEvent* ev, int delayMs) { return PostEventArgs(ev, delayMs, 0, nullptr); }
  bool PostEventAfterSec0(const EvEvent* ev, float seconds) {
    return PostEventArgs(ev, EvSecondsToMs(seconds), 0, nullptr);
  }
  bool ProcessRemoteEvent0(uintptr_t remoteTarget, const EvEvent* ev) {
    return ProcessRemoteEventArgs(remoteTarget, ev, 0, nullptr);
  }
  bool ProcessRemoteEventVia0(EvEventRemoteSender* sender, const EvEvent* ev) {
    return ProcessRemoteEventArgsVia(sender, ev, 0, nullptr);
  }
  bool PostRemoteEventAfterSec0(uintptr_t remoteTarget, const EvEvent* ev, float seconds) {
    return PostRemoteEventArgs(remoteTarget, ev, EvSecondsToMs(seconds), 0, nullptr);
  }
#define EV_OBJ_FAMILY(n, params, ...)                                                          \
  bool ProcessEvent##n(const EvEvent* ev params) {                                             \
    const EvArg args[] = {__VA_ARGS__};                                                        \
    return ProcessEventArgs(ev, n, args);                                                      \
  }                                                                                            \
  bool PostEventAfterMs##n(const EvEvent* ev, int delayMs params) {                            \
    const EvArg args[] = {__VA_ARGS__};                                                        \
    return PostEventArgs(ev, delayMs, n, args);                                                \
  }                                                                                            \
  bool PostEventAfterSec##n(const EvEvent* ev, float seconds params) {                         \
    const EvArg args[] = {__VA_ARGS__};                                                        \
    return PostEventArgs(ev, EvSecondsToMs(seconds), n, args);                                 \
  }                                                                                            \
  bool ProcessRemoteEvent##n(uintptr_t remoteTarget, const EvEvent* ev params) {               \
    const EvArg args[] = {__VA_ARGS__};                                                        \
    return ProcessRemoteEventArgs(remoteTarget, ev, n, args);                                  \
  }                                                                                            \
  bool ProcessRemoteEventVia##n(EvEventRemoteSender* sender, const EvEvent* ev params) {       \
    const EvArg args[] = {__VA_ARGS__};                                                        \
    return ProcessRemoteEventArgsVia(sender, ev, n, args);                                     \
  }                                                                                            \
  bool PostRemoteEventAfterSec##n(uintptr_t remoteTarget, const EvEvent* ev, float seconds params) { \
    const EvArg args[] = {__VA_ARGS__};                                                        \
    return PostRemoteEventArgs(remoteTarget, ev, EvSecondsToMs(seconds), n, args);             \
  }
  EV_OBJ_FAMILY(1, EV_ARGP_1, a1)
  EV_OBJ_FAMILY(2, EV_ARGP_2, a1, a2)
  EV_OBJ_FAMILY(3, EV_ARGP_3, a1, a2, a3)
  EV_OBJ_FAMILY(4, EV_ARGP_4, a1, a2, a3, a4)
  EV_OBJ_FAMILY(5, EV_ARGP_5, a1, a2, a3, a4, a5)
  EV_OBJ_FAMILY(6, EV_ARGP_6, a1, a2, a3, a4, a5, a6)
  EV_OBJ_FAMILY(7, EV_ARGP_7, a1, a2, a3, a4, a5, a6, a7)
  EV_OBJ_FAMILY(8, EV_ARGP_8, a1, a2, a3, a4, a5, a6, a7, a8)
#undef EV_OBJ_FAMILY

  // The two handlers every class inherits unless it declares its own.
  void OnImmediateRemove();
  void OnRemove();

  // Writes "Object memory status: ..." at INFO.
  static void ReportMemoryStatus(EvLog* log);
  // Live EvObject instances.
  static int GetLiveCount();
  // Creator of classes that must not be instantiated.
  static EvObject* CreateAbstract();
  static EvObject* CreateAbstractClass(const char* className);

  // ---- properties of the class, by name, for a caller of the given level ----
  EvObjectProperty* FindProperty(const char* name, int level) const;
  bool HasProperty(const char* name, int level) const;
  // True when the text was taken by a property of a text, bool, int or float type.
  bool SetPropertyText(const char* name, const char* text, int level);
  // True when a reachable property of that name exists (a property of another
  // type keeps its value).
  bool SetPropertyString(const char* name, const char* text, int level);
  bool SetPropertyBool(const char* name, bool value, int level);
  bool SetPropertyInt(const char* name, int32_t value, int level);
  bool SetPropertyFloat(const char* name, float value, int level);
  // "", false, 0 or null when missing, out of reach or of another type.
  const char* GetPropertyString(const char* name, int level) const;
  bool GetPropertyBool(const char* name, int level) const;
  int32_t GetPropertyInt(const char* name, int level) const;
  float GetPropertyFloat(const char* name, int level) const;
  EvObject* GetPropertyStruct(const char* name, int level) const;
  EvObject* GetPropertyPointer(const char* name, int level) const;

  static EvClassType ms_classType;

  EvSubscriptionLink m_subscriptions;  // head of this object's subscription records
  EvEventRemoteSender* m_pRemoteSender;  // not owned
};

}  // namespace ev_base

// The two events of object removal.
extern EvEvent g_evImmediateRemove;  // "<immediateremove>"
extern EvEvent g_evRemove;           // "remove"
