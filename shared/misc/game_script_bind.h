// How a native function becomes a Lua global: the global is a C closure of
// a thunk for the function's signature, whose one upvalue is a full userdata
// holding the function's address (pointer-sized). The thunk takes the call's
// arguments one by one from the first, converts each to its parameter type,
// calls the function and pushes its result. A value of the wrong Lua type or
// a missing argument reads as 0, false, null or an empty database id; no
// conversion raises a script error.
//
// Conversions: integer types take the number truncated toward zero; unsigned
// 32-bit takes it through a 64-bit integer; float and double take the number;
// bool a boolean; const char* a string; a pointer the first word of a full
// userdata; SDbId the eight bytes of the number unchanged. Results: numbers,
// booleans, strings (a null text is nil, a std::string keeps its full
// length) and SDbId as the number whose bits are the id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>

#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "shared/misc/db_id.h"

namespace gsbind {

// ---- arguments ---------------------------------------------------------------

template <class T, class Enable = void>
struct Arg;

template <class T>
struct Arg<T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value>> {
  static T From(const EvScriptVar& v) {
    if (v.GetKind() != EV_SCRIPTVAR_NUMBER) return 0;
    if (std::is_unsigned<T>::value)
      return static_cast<T>(static_cast<uint64_t>(EvScript_DoubleToInt64(v.GetNumber())));
    if (sizeof(T) > 4) return static_cast<T>(EvScript_DoubleToInt64(v.GetNumber()));
    return static_cast<T>(EvScript_DoubleToInt32(v.GetNumber()));
  }
};
template <class T>
struct Arg<T, std::enable_if_t<std::is_floating_point<T>::value>> {
  static T From(const EvScriptVar& v) { return v.GetKind() == EV_SCRIPTVAR_NUMBER ? static_cast<T>(v.GetNumber()) : 0; }
};
template <>
struct Arg<bool> {
  static bool From(const EvScriptVar& v) { return v.GetKind() == EV_SCRIPTVAR_BOOL && v.GetBool(); }
};
template <>
struct Arg<const char*> {
  static const char* From(const EvScriptVar& v) {
    return v.GetKind() == EV_SCRIPTVAR_STRING ? v.GetString().c_str() : nullptr;
  }
};
template <>
struct Arg<SDbId> {
  static SDbId From(const EvScriptVar& v) {
    SDbId id;
    if (v.GetKind() != EV_SCRIPTVAR_NUMBER) return id;
    const uint64_t bits = EvScript_NumberToBits(v.GetNumber());
    id.m_dwLow = static_cast<uint32_t>(bits);
    id.m_dwHigh = static_cast<uint32_t>(bits >> 32);
    return id;
  }
};
template <class T>
struct Arg<T*, std::enable_if_t<!std::is_same<T, const char>::value>> {
  static T* From(const EvScriptVar& v) {
    return v.GetKind() == EV_SCRIPTVAR_POINTER ? reinterpret_cast<T*>(v.GetPointer()) : nullptr;
  }
};

// ---- results -----------------------------------------------------------------

inline void Push(lua_State* L, bool v) { EvLua_PushBool(L, v ? 1 : 0); }
inline void Push(lua_State* L, int v) { EvLua_PushInt(L, v); }
inline void Push(lua_State* L, unsigned v) { EvLua_PushUInt(L, v); }
inline void Push(lua_State* L, short v) { EvLua_PushShort(L, v); }
inline void Push(lua_State* L, unsigned short v) { EvLua_PushUShort(L, v); }
inline void Push(lua_State* L, float v) { EvLua_PushFloat(L, v); }
inline void Push(lua_State* L, double v) { EvLua_PushDouble(L, v); }
inline void Push(lua_State* L, const char* v) {
  if (v)
    EvLua_PushString(L, v);
  else
    EvLua_PushNil(L);
}
inline void Push(lua_State* L, const std::string& v) { EvLua_PushStdString(L, v); }
inline void Push(lua_State* L, SDbId v) { EvLua_PushNumber(L, EvScript_BitsToNumber(v.ToU64())); }

// ---- the thunk ---------------------------------------------------------------

// The function address the closure's upvalue holds.
void* UpvalueFunction(lua_State* L);
// Takes the first remaining argument into value (nil when none is left).
void TakeArg(lua_State* L, EvScriptVar* value);
// Stores the closure of thunk with the address as upvalue under name.
void SetGlobalClosure(lua_State* L, const char* name, EvLuaCFunction thunk, void* function, size_t size);

template <class R, class... A>
struct Thunk {
  typedef R (*Fn)(A...);
  template <size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    Fn f;
    std::memcpy(&f, UpvalueFunction(L), sizeof f);
    EvScriptVar values[sizeof...(A) + 1];
    for (size_t i = 0; i < sizeof...(A); ++i) TakeArg(L, &values[i]);
    if constexpr (std::is_void<R>::value) {
      f(Arg<std::decay_t<A>>::From(values[I])...);
      return 0;
    } else {
      Push(L, f(Arg<std::decay_t<A>>::From(values[I])...));
      return 1;
    }
  }
  static int Entry(lua_State* L) { return Call(L, std::index_sequence_for<A...>{}); }
};

// Publishes f as the global name of L; a later publication of the name wins.
template <class R, class... A>
void Publish(lua_State* L, const char* name, R (*f)(A...)) {
  SetGlobalClosure(L, name, &Thunk<R, A...>::Entry, reinterpret_cast<void*>(f), sizeof f);
}

}  // namespace gsbind

// ---- script classes --------------------------------------------------------
//
// A script object is a table whose field 0 is a full userdata describing the
// game object; its metatable is the class metatable kept in the registry
// under the class's script name. The class metatable holds the methods
// (closures of an invoker with the method in a userdata upvalue), "__index"
// (itself), "__tostring"/"tostring", "isnull", and as its own metatable the
// base class's metatable, which gives inheritance. A global table of the
// same name carries the class metatable, so methods can also be called by
// name with the object as the first argument.
//
// The game side never learns when a script drops an object, and a script
// may keep an object after the game destroyed it. So the userdata keeps a
// key (normally the object id) and a look-up beside the address; every read
// asks the look-up again, and an object that is gone (or whose address now
// holds another object) reads as a null one.

// Answers the live address for a stored address and key, or null when the
// object is gone.
typedef void* (*ScriptObjectLookup)(void* address, uint32_t key);

// The block of field 0.
struct SScriptObjectBlock {
  uint32_t magic;
  uint32_t key;
  void* address;
  ScriptObjectLookup lookup;  // null: the address is taken as it is
};
enum : uint32_t { SCRIPT_OBJECT_MAGIC = 0x4A424F53u };

// Registers (or refreshes) the class: metatable, global table, text and null
// test, and the base class's metatable as its metatable when registered.
// "None" names no class.
void RegisterScriptClass(lua_State* L, const char* name, const char* base);
// Stores the method closure into the class's metatable, registering the
// class (with its base) first when it has none. The member's bytes become the
// closure's upvalue. A second method of one name replaces the first.
void AddScriptMethodClosure(lua_State* L, const char* className, const char* base, const char* method, EvLuaCFunction invoker,
                            const void* member, size_t size);
// Pushes a script object with the metatable named className (a name without
// a registered metatable leaves the table without one). A null address
// pushes a null object; use PushScriptObject below for the nil of null.
void PushScriptObjectAs(lua_State* L, void* address, const char* className, uint32_t key,
                        ScriptObjectLookup lookup);
// The address of the script object at index after its look-up (null for a
// null or gone object); a value that is no script object raises the Lua
// argument error naming className.
void* ReadScriptSelf(lua_State* L, int index, const char* className);
// The text and null test stored in every class metatable.
int ScriptObjectToString(lua_State* L);
int ScriptObjectIsNull(lua_State* L);
// Writes the error line of a method called on a null object.
void LogScriptNullObject(const char* className);

// Objects of the game with their own script class. Null pushes nil.
class CGameCreature;
class CAIObject;
struct SCreData;
void PushScriptObject(lua_State* L, CGameCreature* creature);
void PushScriptObject(lua_State* L, SCreData* data);
// A creature's own record: it reads as null once the creature is gone.
void PushScriptObject(lua_State* L, SCreData* data, CGameCreature* owner);
void PushScriptObject(lua_State* L, CAIObject* ai);
