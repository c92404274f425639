// The helpers of native functions bound to Lua: taking arguments into script
// values, pushing results, thin forwards of the Lua API, and calling a global
// Lua function with arguments and results described by a signature text.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <type_traits>

struct lua_State;
struct lua_Debug;
struct luaL_Reg;
class EvScriptVar;
class EvLuaBase;

typedef int (*EvLuaCFunction)(lua_State* L);

// Moves the first remaining argument (stack slot 1; `index` is not used) into
// value and removes it. 0 taken, 1 none left, 3 unreadable table or a
// userdata without a block (the slot stays), 0xFFFF null value.
int EvLua_TakeArg(lua_State* L, int index, EvScriptVar* value);
// The table at index into value as kind table: 0, 4 not a table (or a nested
// one failed), 3 a userdata without a block, 0xFFFF null value.
int EvLua_ReadTable(lua_State* L, int index, EvScriptVar* value);

// A library whose objects cross into Lua in userdata of its own tells the
// readers above what such a block stands for: the resolver answers true,
// with the object or null once the object is gone, for its own userdata at
// index, and false for any other. Other userdata read as their first word.
typedef bool (*EvLuaUserDataResolver)(lua_State* L, int index, void** object);
void EvLua_AddUserDataResolver(EvLuaUserDataResolver resolver);

void EvLua_PushInt(lua_State* L, int value);
void EvLua_PushUInt(lua_State* L, unsigned int value);
void EvLua_PushShort(lua_State* L, short value);
void EvLua_PushUShort(lua_State* L, unsigned short value);
void EvLua_PushChar(lua_State* L, char value);
void EvLua_PushUChar(lua_State* L, unsigned char value);
void EvLua_PushFloat(lua_State* L, float value);
void EvLua_PushNumber(lua_State* L, double value);
void EvLua_PushDouble(lua_State* L, double value);
// Low 8 bits: 0 is false.
void EvLua_PushBool(lua_State* L, int value);
// Zero bytes are kept.
void EvLua_PushStdString(lua_State* L, const std::string& text);
void EvLua_PushCFunction(lua_State* L, EvLuaCFunction function);
void EvLua_NewTable(lua_State* L);
void EvLua_Pop(lua_State* L, int n);
void EvLua_SetGlobal(lua_State* L, const char* name);
void EvLua_GetGlobal(lua_State* L, const char* name);
int EvLua_NewMetatable(lua_State* L, const char* name);
void EvLua_GetMetatable(lua_State* L, const char* name);
bool EvLua_IsNil(lua_State* L, int index);
bool EvLua_IsTable(lua_State* L, int index);
bool EvLua_IsUserData(lua_State* L, int index);
const char* EvLua_ToString(lua_State* L, int index);
bool EvLua_ToBool(lua_State* L, int index);
// Raises "<tname> expected, got <type>" as an argument error; never returns.
int EvLua_TypeError(lua_State* L, int narg, const char* tname);

// One-to-one forwards of the Lua API.
void EvLua_RawSet(lua_State* L, int index);
void EvLua_RawGet(lua_State* L, int index);
void EvLua_RawSetI(lua_State* L, int index, int n);
void EvLua_RawGetI(lua_State* L, int index, int n);
void EvLua_PushLightUserData(lua_State* L, void* p);
void EvLua_Register(lua_State* L, const char* libName, const luaL_Reg* functions);
void EvLua_SetTable(lua_State* L, int index);
void EvLua_GetTable(lua_State* L, int index);
void* EvLua_ToUserData(lua_State* L, int index);
void* EvLua_NewUserData(lua_State* L, size_t size);
lua_State* EvLua_NewThread(lua_State* L);
void EvLua_PushCClosure(lua_State* L, EvLuaCFunction function, int n);
void EvLua_PushString(lua_State* L, const char* text);
void EvLua_PushBoolean(lua_State* L, int value);
void EvLua_PushValue(lua_State* L, int index);
int EvLua_GetTop(lua_State* L);
int EvLua_SetMetatable(lua_State* L, int index);
void* EvLua_CheckUData(lua_State* L, int index, const char* tname);
void EvLua_CheckStack(lua_State* L, int size, const char* message);
void EvLua_Remove(lua_State* L, int index);
int EvLua_Type(lua_State* L, int index);
const char* EvLua_PushFString(lua_State* L, const char* format, const char* a, const char* b);
int EvLua_PCall(lua_State* L, int nargs, int nresults, int errfunc);
int EvLua_IsNumber(lua_State* L, int index);
int EvLua_IsString(lua_State* L, int index);
double EvLua_ToNumber(lua_State* L, int index);
int EvLua_GetStack(lua_State* L, int level, lua_Debug* ar);
int EvLua_GetInfo(lua_State* L, const char* what, lua_Debug* ar);
double EvLua_CheckNumber(lua_State* L, int index);
const char* EvLua_CheckString(lua_State* L, int index);
void EvLua_PushNil(lua_State* L);
// Exactly the first three bytes of text.
void EvLua_PushLiteral3(lua_State* L, const char* text);

// Pushes one engine object for a "p" letter.
typedef void (*EvLuaObjectPusher)(lua_State* L, void* object);

// Calls global `name` of the script. The signature is argument letters, ":"
// or ">", result letters. Arguments: b (int, non-zero true), d f (double),
// e (int64_t, as its bit pattern), i (int), u (unsigned), s (C text, null is
// nil), p (object, pushed by the next pusher). Results, one pointer each:
// b bool*, d double*, f float*, i int*, u unsigned*, s const char**; other
// result letters take no pointer. Null on success, else the error text,
// valid until the next operation on that state (as are "s" results).
const char* CallScriptFunc(EvLuaBase* script, const char* name, const char* signature, ...);
// The same with pushers for the "p" letters, in order.
const char* CallScriptFuncWith(EvLuaBase* script, const EvLuaObjectPusher* pushers,
                               int pusherCount, const char* name, const char* signature, ...);
const char* CallScriptFuncV(EvLuaBase* script, const EvLuaObjectPusher* pushers, int pusherCount,
                            const char* name, const char* signature, va_list args);

// One argument of a call by name as the templates below hand it over: each
// value in the form its letter reads (integers widened, floats as double,
// pointers as they are), so that the call reads its arguments from an array
// instead of walking a va_list.
union EvLuaCallArg {
  int64_t i;
  double d;
  const void* p;
};
// The calls above with their arguments in `args` (`count` of them, in the
// order of their letters). Fewer than the signature reads is refused.
const char* CallScriptFuncArgs(EvLuaBase* script, const char* name, const char* signature,
                               const EvLuaCallArg* args, int count);
const char* CallScriptFuncWithArgs(EvLuaBase* script, const EvLuaObjectPusher* pushers, int pusherCount,
                                   const char* name, const char* signature, const EvLuaCallArg* args,
                                   int count);

namespace ev_lua_call {
template <typename T>
inline EvLuaCallArg Pack(T value) {
  EvLuaCallArg arg;
  if constexpr (std::is_floating_point<T>::value) {
    arg.d = static_cast<double>(value);
  } else if constexpr (std::is_pointer<T>::value) {
    arg.p = static_cast<const void*>(value);
  } else if constexpr (std::is_null_pointer<T>::value) {
    arg.p = nullptr;
  } else {
    static_assert(std::is_integral<T>::value || std::is_enum<T>::value,
                  "a call by name takes numbers, texts and pointers");
    arg.i = static_cast<int64_t>(value);
  }
  return arg;
}
}  // namespace ev_lua_call

// Calls with arguments take this form: the values are packed on the
// caller's side, the letters read them in place.
template <typename... Args>
inline const char* CallScriptFunc(EvLuaBase* script, const char* name, const char* signature, Args... args) {
  const EvLuaCallArg packed[] = {ev_lua_call::Pack(args)...};
  return CallScriptFuncArgs(script, name, signature, packed, static_cast<int>(sizeof...(Args)));
}
template <typename... Args>
inline const char* CallScriptFuncWith(EvLuaBase* script, const EvLuaObjectPusher* pushers, int pusherCount,
                                      const char* name, const char* signature, Args... args) {
  const EvLuaCallArg packed[] = {ev_lua_call::Pack(args)...};
  return CallScriptFuncWithArgs(script, pushers, pusherCount, name, signature, packed,
                                static_cast<int>(sizeof...(Args)));
}
