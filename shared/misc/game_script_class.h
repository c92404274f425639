// The method invokers of the script classes, for the files that add methods
// to a class. One invoker per class and signature shape: it reads self
// (argument 1) through ReadScriptSelf, removes it, logs and answers nothing
// for a null or gone object, reads the method's arguments from index 1 on
// with the global functions' conversions, calls and pushes the result.
//
// Each class names itself, its base and the root type the addresses are
// stored as through a ScriptClass<T> specialisation; self is found again with
// a checked cast from the root, so a class-table call that passes an object
// of another class acts on a null object instead of the wrong type.
#pragma once

#include <type_traits>

#include "shared/misc/game_script_bind.h"

template <class T>
struct ScriptClass;  // static const char* Name(); static const char* Base(); typedef ... Root;

namespace gsbind {

inline void Push(lua_State* L, char v) { EvLua_PushChar(L, v); }
inline void Push(lua_State* L, signed char v) { EvLua_PushChar(L, static_cast<char>(v)); }
inline void Push(lua_State* L, unsigned char v) { EvLua_PushUChar(L, v); }
template <class T>
inline auto Push(lua_State* L, T* object) -> decltype(::PushScriptObject(L, object)) {
  ::PushScriptObject(L, object);
}

// Self as T, or null.
template <class T>
T* ReadSelf(lua_State* L, int index) {
  typedef typename ScriptClass<T>::Root Root;
  void* address = ReadScriptSelf(L, index, ScriptClass<T>::Name());
  if (!address) return nullptr;
  return dynamic_cast<T*>(static_cast<Root*>(address));
}

// The class name of the closure (upvalue 2).
const char* UpvalueClassName(lua_State* L);

template <class T, class M>
struct MethodInvoker;

template <class T, class R, class... A>
struct MethodBody {
  template <class F, size_t... I>
  static int Run(lua_State* L, T* self, const F& f, std::index_sequence<I...>) {
    EvScriptVar values[sizeof...(A) + 1];
    for (size_t i = 0; i < sizeof...(A); ++i) TakeArg(L, &values[i]);
    (void)values;
    if constexpr (std::is_void<R>::value) {
      f(self, Arg<std::decay_t<A>>::From(values[I])...);
      return 0;
    } else {
      Push(L, f(self, Arg<std::decay_t<A>>::From(values[I])...));
      return 1;
    }
  }
};

// Self first, or null after the null line; self is removed from the stack.
template <class T>
T* TakeSelf(lua_State* L) {
  T* self = ReadSelf<T>(L, 1);
  lua_remove(L, 1);
  if (!self) LogScriptNullObject(UpvalueClassName(L));
  return self;
}

template <class T, class C, class R, class... A>
struct MethodInvoker<T, R (C::*)(A...)> {
  typedef R (C::*M)(A...);
  static int Entry(lua_State* L) {
    T* self = TakeSelf<T>(L);
    if (!self) return 0;
    M m;
    std::memcpy(&m, UpvalueFunction(L), sizeof m);
    return MethodBody<T, R, A...>::Run(
        L, self, [m](T* s, A... a) -> R { return (s->*m)(a...); }, std::index_sequence_for<A...>{});
  }
};
template <class T, class C, class R, class... A>
struct MethodInvoker<T, R (C::*)(A...) const> {
  typedef R (C::*M)(A...) const;
  static int Entry(lua_State* L) {
    T* self = TakeSelf<T>(L);
    if (!self) return 0;
    M m;
    std::memcpy(&m, UpvalueFunction(L), sizeof m);
    return MethodBody<T, R, A...>::Run(
        L, self, [m](T* s, A... a) -> R { return (s->*m)(a...); }, std::index_sequence_for<A...>{});
  }
};
// A free function whose first parameter is self.
template <class T, class R, class... A>
struct MethodInvoker<T, R (*)(T*, A...)> {
  typedef R (*M)(T*, A...);
  static int Entry(lua_State* L) {
    T* self = TakeSelf<T>(L);
    if (!self) return 0;
    M m;
    std::memcpy(&m, UpvalueFunction(L), sizeof m);
    return MethodBody<T, R, A...>::Run(L, self, m, std::index_sequence_for<A...>{});
  }
};

// A method that reads its own arguments: called with self removed and the
// method's arguments from index 1; answers its count of results.
template <class T>
struct RawMethod {
  typedef int (*Fn)(lua_State* L, T* self);
  static int Entry(lua_State* L) {
    T* self = TakeSelf<T>(L);
    if (!self) return 0;
    Fn f;
    std::memcpy(&f, UpvalueFunction(L), sizeof f);
    return f(L, self);
  }
};

}  // namespace gsbind

// The native closure of one method signature of class T.
template <class T, class M>
using ScriptMethodInvoker = gsbind::MethodInvoker<T, M>;

template <class T>
void RegisterScriptClass(lua_State* L) {
  RegisterScriptClass(L, ScriptClass<T>::Name(), ScriptClass<T>::Base());
}

// Adds a member (or a free function taking T* first) as method name of T.
template <class T, class M>
void AddScriptMethod(lua_State* L, const char* name, M member) {
  AddScriptMethodClosure(L, ScriptClass<T>::Name(), ScriptClass<T>::Base(), name, &ScriptMethodInvoker<T, M>::Entry,
                         &member, sizeof member);
}

template <class T>
void AddScriptRawMethod(lua_State* L, const char* name, typename gsbind::RawMethod<T>::Fn fn) {
  AddScriptMethodClosure(L, ScriptClass<T>::Name(), ScriptClass<T>::Base(), name, &gsbind::RawMethod<T>::Entry,
                         reinterpret_cast<const void*>(&fn), sizeof fn);
}
