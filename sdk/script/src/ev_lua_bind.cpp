#include "script/ev_lua_bind.h"

#include <link.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/core/ev_log.h"
#include "ev_script_private.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"

// ---- userdata and tables -------------------------------------------------------

namespace {

std::vector<EvLuaUserDataResolver>& Resolvers() {
  static std::vector<EvLuaUserDataResolver> resolvers;
  return resolvers;
}

}  // namespace

void EvLua_AddUserDataResolver(EvLuaUserDataResolver resolver) {
  auto& all = Resolvers();
  if (resolver && std::find(all.begin(), all.end(), resolver) == all.end()) all.push_back(resolver);
}

bool EvLua_UserDataWord(lua_State* L, int index, uintptr_t* word) {
  const void* block = lua_touserdata(L, index);
  if (!block) return false;
  for (EvLuaUserDataResolver resolve : Resolvers()) {
    void* object = nullptr;
    if (resolve(L, index, &object)) {
      *word = reinterpret_cast<uintptr_t>(object);
      return true;
    }
  }
  // A block smaller than a pointer gives what it has, never a byte past it.
  size_t size = lua_objlen(L, index);
  uintptr_t value = 0;
  memcpy(&value, block, size < sizeof value ? size : sizeof value);
  *word = value;
  return true;
}

namespace {

int AbsIndex(lua_State* L, int index) {
  return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

// The key of a table entry: booleans, numbers and strings; anything else nil.
EvScriptVar KeyAt(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return EvScriptVar(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      return EvScriptVar(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TSTRING:
      return EvScriptVar(lua_tostring(L, index));
    default:
      return EvScriptVar();
  }
}

int ReadTableRec(lua_State* L, int index, EvScriptVar* target, int depth, int* budget) {
  if (!lua_istable(L, index)) return EV_LUA_NOT_TABLE;
  if (depth > EV_LUA_TABLE_DEPTH_MAX || !lua_checkstack(L, 4)) return EV_LUA_NOT_TABLE;
  EvScriptTable entries;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    if (--*budget < 0) {
      lua_pop(L, 2);
      return EV_LUA_NOT_TABLE;
    }
    EvScriptVar value;
    switch (lua_type(L, -1)) {
      case LUA_TBOOLEAN:
        value.SetBool(lua_toboolean(L, -1) != 0);
        break;
      case LUA_TNUMBER:
        value.SetNumber(lua_tonumber(L, -1));
        break;
      case LUA_TSTRING:
        value.SetString(lua_tostring(L, -1));
        break;
      case LUA_TTABLE:
        if (ReadTableRec(L, lua_gettop(L), &value, depth + 1, budget) != EV_LUA_OK) {
          lua_pop(L, 2);
          return EV_LUA_NOT_TABLE;
        }
        break;
      case LUA_TUSERDATA: {
        // An engine object: a table holding its userdata stands for the object.
        uintptr_t word = 0;
        bool ok = EvLua_UserDataWord(L, -1, &word);
        lua_pop(L, 2);
        if (!ok) return EV_LUA_BAD_SLOT;
        target->SetPointer(reinterpret_cast<void*>(word));
        return EV_LUA_OK;
      }
      default:
        break;
    }
    entries[KeyAt(L, -2)] = std::move(value);
    lua_pop(L, 1);
  }
  target->SetTable(entries);
  return EV_LUA_OK;
}

}  // namespace

int EvLua_ReadTableAt(lua_State* L, int index, EvScriptVar* value) {
  if (!value) return EV_LUA_BAD_ARGUMENT;
  if (!L) return EV_LUA_NOT_TABLE;
  int top = lua_gettop(L);
  int slot = AbsIndex(L, index);
  if (slot < 1 || slot > top) return EV_LUA_NOT_TABLE;
  int budget = EV_LUA_TABLE_ENTRIES_MAX;
  int code = ReadTableRec(L, slot, value, 0, &budget);
  lua_settop(L, top);
  if (budget < 0)
    EvLua_LogError("EvLua_ReadTable: more than %d entries, table refused\n", EV_LUA_TABLE_ENTRIES_MAX);
  return code;
}

int EvLua_ReadTable(lua_State* L, int index, EvScriptVar* value) {
  return EvLua_ReadTableAt(L, index, value);
}

int EvLua_TakeArg(lua_State* L, int, EvScriptVar* value) {
  if (!value) return EV_LUA_BAD_ARGUMENT;
  if (!L || lua_gettop(L) == 0) return EV_LUA_NOT_FOUND;
  switch (lua_type(L, 1)) {
    case LUA_TBOOLEAN:
      value->SetBool(lua_toboolean(L, 1) != 0);
      break;
    case LUA_TNUMBER:
      value->SetNumber(lua_tonumber(L, 1));
      break;
    case LUA_TSTRING:
      value->SetString(lua_tostring(L, 1));
      break;
    case LUA_TTABLE:
      if (EvLua_ReadTableAt(L, 1, value) != EV_LUA_OK) return EV_LUA_BAD_SLOT;
      break;
    case LUA_TUSERDATA: {
      uintptr_t word = 0;
      if (!EvLua_UserDataWord(L, 1, &word)) return EV_LUA_BAD_SLOT;
      value->SetPointer(reinterpret_cast<void*>(word));
      break;
    }
    default:
      break;
  }
  lua_remove(L, 1);
  return EV_LUA_OK;
}

// ---- push and stack helpers ----------------------------------------------------

void EvLua_PushInt(lua_State* L, int value) { lua_pushnumber(L, value); }
void EvLua_PushUInt(lua_State* L, unsigned int value) { lua_pushnumber(L, value); }
void EvLua_PushShort(lua_State* L, short value) { lua_pushnumber(L, value); }
void EvLua_PushUShort(lua_State* L, unsigned short value) { lua_pushnumber(L, value); }
void EvLua_PushChar(lua_State* L, char value) { lua_pushnumber(L, value); }
void EvLua_PushUChar(lua_State* L, unsigned char value) { lua_pushnumber(L, value); }
void EvLua_PushFloat(lua_State* L, float value) { lua_pushnumber(L, value); }
void EvLua_PushNumber(lua_State* L, double value) { lua_pushnumber(L, value); }
void EvLua_PushDouble(lua_State* L, double value) { lua_pushnumber(L, value); }
void EvLua_PushBool(lua_State* L, int value) { lua_pushboolean(L, (value & 0xFF) != 0); }
void EvLua_PushStdString(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
}
void EvLua_PushCFunction(lua_State* L, EvLuaCFunction function) { lua_pushcfunction(L, function); }
void EvLua_NewTable(lua_State* L) { lua_newtable(L); }
void EvLua_Pop(lua_State* L, int n) { lua_pop(L, n); }
void EvLua_SetGlobal(lua_State* L, const char* name) { lua_setglobal(L, name); }
void EvLua_GetGlobal(lua_State* L, const char* name) { lua_getglobal(L, name); }
int EvLua_NewMetatable(lua_State* L, const char* name) { return luaL_newmetatable(L, name); }
void EvLua_GetMetatable(lua_State* L, const char* name) { luaL_getmetatable(L, name); }
bool EvLua_IsNil(lua_State* L, int index) { return lua_type(L, index) == LUA_TNIL; }
bool EvLua_IsTable(lua_State* L, int index) { return lua_istable(L, index); }
bool EvLua_IsUserData(lua_State* L, int index) { return lua_isuserdata(L, index) != 0; }
const char* EvLua_ToString(lua_State* L, int index) { return lua_tostring(L, index); }
bool EvLua_ToBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
int EvLua_TypeError(lua_State* L, int narg, const char* tname) {
  return luaL_typerror(L, narg, tname);
}

void EvLua_RawSet(lua_State* L, int index) { lua_rawset(L, index); }
void EvLua_RawGet(lua_State* L, int index) { lua_rawget(L, index); }
void EvLua_RawSetI(lua_State* L, int index, int n) { lua_rawseti(L, index, n); }
void EvLua_RawGetI(lua_State* L, int index, int n) { lua_rawgeti(L, index, n); }
void EvLua_PushLightUserData(lua_State* L, void* p) { lua_pushlightuserdata(L, p); }
void EvLua_Register(lua_State* L, const char* libName, const luaL_Reg* functions) {
  luaL_register(L, libName, functions);
}
void EvLua_SetTable(lua_State* L, int index) { lua_settable(L, index); }
void EvLua_GetTable(lua_State* L, int index) { lua_gettable(L, index); }
void* EvLua_ToUserData(lua_State* L, int index) { return lua_touserdata(L, index); }
void* EvLua_NewUserData(lua_State* L, size_t size) { return lua_newuserdata(L, size); }
lua_State* EvLua_NewThread(lua_State* L) { return lua_newthread(L); }
void EvLua_PushCClosure(lua_State* L, EvLuaCFunction function, int n) {
  lua_pushcclosure(L, function, n);
}
void EvLua_PushString(lua_State* L, const char* text) { lua_pushstring(L, text); }
void EvLua_PushBoolean(lua_State* L, int value) { lua_pushboolean(L, value); }
void EvLua_PushValue(lua_State* L, int index) { lua_pushvalue(L, index); }
int EvLua_GetTop(lua_State* L) { return lua_gettop(L); }
int EvLua_SetMetatable(lua_State* L, int index) { return lua_setmetatable(L, index); }
void* EvLua_CheckUData(lua_State* L, int index, const char* tname) {
  return luaL_checkudata(L, index, tname);
}
void EvLua_CheckStack(lua_State* L, int size, const char* message) {
  luaL_checkstack(L, size, message);
}
void EvLua_Remove(lua_State* L, int index) { lua_remove(L, index); }
int EvLua_Type(lua_State* L, int index) { return lua_type(L, index); }
const char* EvLua_PushFString(lua_State* L, const char* format, const char* a, const char* b) {
  return lua_pushfstring(L, format, a, b);
}
int EvLua_PCall(lua_State* L, int nargs, int nresults, int errfunc) {
  return lua_pcall(L, nargs, nresults, errfunc);
}
int EvLua_IsNumber(lua_State* L, int index) { return lua_isnumber(L, index); }
int EvLua_IsString(lua_State* L, int index) { return lua_isstring(L, index); }
double EvLua_ToNumber(lua_State* L, int index) { return lua_tonumber(L, index); }
int EvLua_GetStack(lua_State* L, int level, lua_Debug* ar) { return lua_getstack(L, level, ar); }
int EvLua_GetInfo(lua_State* L, const char* what, lua_Debug* ar) {
  return lua_getinfo(L, what, ar);
}
double EvLua_CheckNumber(lua_State* L, int index) { return luaL_checknumber(L, index); }
const char* EvLua_CheckString(lua_State* L, int index) { return luaL_checkstring(L, index); }
void EvLua_PushNil(lua_State* L) { lua_pushnil(L); }
void EvLua_PushLiteral3(lua_State* L, const char* text) { lua_pushlstring(L, text, 3); }

// ---- what calls by name keep -----------------------------------------------------

namespace {

// The read-only segments of the program and of the libraries it started
// with, gathered once before main runs: text there cannot change, and those
// objects stay mapped until the process ends. Names and signatures are
// mostly literals, so a call met again at the same addresses there needs no
// second reading of its texts. Libraries opened later are not listed: their
// texts are read again at each call, as any buffer's are.
class ReadOnlyRanges {
 public:
  ReadOnlyRanges() {
    dl_iterate_phdr(&ReadOnlyRanges::Add, this);
    std::sort(m_ranges.begin(), m_ranges.end());
  }

  bool Contains(const void* p) const {
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    // The last range that begins at or before v.
    auto after = std::upper_bound(m_ranges.begin(), m_ranges.end(), v,
                                  [](uintptr_t value, const Range& range) { return value < range.first; });
    return after != m_ranges.begin() && v < std::prev(after)->second;
  }

 private:
  using Range = std::pair<uintptr_t, uintptr_t>;  // [first, second)

  static int Add(dl_phdr_info* info, size_t, void* self) {
    auto& ranges = static_cast<ReadOnlyRanges*>(self)->m_ranges;
    for (int k = 0; k < info->dlpi_phnum; ++k) {
      const ElfW(Phdr)& header = info->dlpi_phdr[k];
      if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0 || header.p_memsz == 0) continue;
      const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
      ranges.emplace_back(begin, begin + header.p_memsz);
    }
    return 0;
  }

  std::vector<Range> m_ranges;
};

const ReadOnlyRanges g_readOnly;

// The values a signature reads: its argument letters up to the first the
// call cannot take, and, when it takes them all, one pointer for each
// result letter that has one.
int ValuesRead(const char* signature, size_t argLetters) {
  static const char* const kArgs = "bdefiusp";
  const size_t known = strspn(signature, kArgs);
  if (known < argLetters) return static_cast<int>(known);
  const char* results = signature[argLetters] ? signature + argLetters + 1 : signature + argLetters;
  int pointers = 0;
  for (const char* r = results; *r; ++r) pointers += strchr("bdfius", *r) != nullptr;
  return static_cast<int>(argLetters) + pointers;
}

// A signature as the steps of its call, one byte a letter: the arguments,
// the call, the results. Dense codes, so that one jump table runs them.
enum CallStep : uint8_t {
  STEP_END,
  STEP_ARG_B,
  STEP_ARG_D,  // d and f
  STEP_ARG_E,
  STEP_ARG_I,
  STEP_ARG_U,
  STEP_ARG_S,
  STEP_ARG_P,
  STEP_ARG_UNKNOWN,  // the call ends here
  STEP_CALL,
  STEP_RES_B,
  STEP_RES_D,
  STEP_RES_F,
  STEP_RES_I,
  STEP_RES_U,
  STEP_RES_S,
  STEP_RES_OTHER,  // a result letter that takes no pointer
  // The call with the results most calls have, and the end: none, or one
  // "i".
  STEP_CALL_END,
  STEP_CALL_I_END,
};

std::string CallSteps(const char* signature, size_t argLetters) {
  std::string steps;
  for (size_t k = 0; k < argLetters; ++k) {
    const char* known = strchr("bdfeiusp", signature[k]);
    static const uint8_t kStep[] = {STEP_ARG_B, STEP_ARG_D, STEP_ARG_D, STEP_ARG_E,
                                    STEP_ARG_I, STEP_ARG_U, STEP_ARG_S, STEP_ARG_P};
    if (!known) {
      steps.push_back(static_cast<char>(STEP_ARG_UNKNOWN));
      return steps;
    }
    steps.push_back(static_cast<char>(kStep[known - "bdfeiusp"]));
  }
  const char* results = signature[argLetters] ? signature + argLetters + 1 : signature + argLetters;
  if (!results[0] || (results[0] == 'i' && !results[1])) {
    steps.push_back(static_cast<char>(results[0] ? STEP_CALL_I_END : STEP_CALL_END));
    return steps;
  }
  steps.push_back(static_cast<char>(STEP_CALL));
  for (const char* r = results; *r; ++r) {
    const char* known = strchr("bdfius", *r);
    static const uint8_t kStep[] = {STEP_RES_B, STEP_RES_D, STEP_RES_F, STEP_RES_I, STEP_RES_U, STEP_RES_S};
    steps.push_back(static_cast<char>(known ? kStep[known - "bdfius"] : static_cast<uint8_t>(STEP_RES_OTHER)));
  }
  steps.push_back(static_cast<char>(STEP_END));
  return steps;
}

}  // namespace

// Names and signatures come mostly as the same literals again and again, so
// a call is found first by the addresses of its two texts in a small
// direct-mapped table (and confirmed by the texts, unless they lie in
// read-only memory, since a buffer may hold another call next time), then by
// the texts.
struct EvLuaCallCache {
  enum { SLOTS = 64, MAX_NAMES = 1024, MAX_LETTERS = 8000 };

  // What a call needs of its signature, read once, and its name's string.
  struct Plan {
    const uint8_t* steps;  // CallSteps of the signature
    int argLetters;                // letters before ":" or ">"
    int results;
    int stackNeed;              // slots for the function and arguments, or the results
    int nameRef;                // the name's string on the names stack; LUA_NOREF: looked up by text
  };
  // One cache line, so that a slot is found with a shift and read in one
  // line (a slot across two lines made calls measurably slower).
  struct alignas(64) CallSlot {
    const char* name = kNoCall;  // the caller's addresses
    const char* signature = kNoCall;
    Plan plan = {nullptr, 0, 0, 0, LUA_NOREF};
    const std::string* nameText = nullptr;  // the keys of the maps below, which stay put
    const std::string* signatureText = nullptr;
    bool textsFixed = false;  // both texts in read-only memory
    bool nameFixed = false;
    bool signatureFixed = false;
    uint16_t valuesRead = 0;  // arguments and result pointers the signature reads
  };
  static_assert(sizeof(CallSlot) == 64, "a call slot is one cache line");
  // An empty slot's texts: an object of its own, whose address no caller's
  // text shares (a literal "" might).
  static constexpr char kNoCall[1] = {0};
  static constexpr const char* kArgLetters = "bdefiusp";
  CallSlot calls[SLOTS];
  std::unordered_map<std::string, int> refs;  // a name's place on the names stack
  // A thread of the state that only holds the names' strings on its stack,
  // so that a call takes its name by its place there: a registry reference
  // is a number key of the registry's hash, whose look-up divides. Anchored
  // in the registry; null when it could not be made (names are then looked
  // up by text).
  lua_State* names = nullptr;
  struct Parsed {
    Plan plan;
    std::string steps;  // what plan.steps points into
  };
  std::unordered_map<std::string, Parsed> parsed;  // keyed by the signature's text
  // The state the cache was made for when it is a main state, else null.
  // A main state never waits (it cannot yield: only threads this host makes
  // are resumed), so its status need not be asked before a call.
  lua_State* mainState = nullptr;

  static void Parse(const char* signature, Plan* plan) {
    plan->argLetters = static_cast<int>(strcspn(signature, ":>"));
    const char* results = signature[plan->argLetters] ? signature + plan->argLetters + 1
                                                      : signature + plan->argLetters;
    plan->results = static_cast<int>(strlen(results));
    plan->stackNeed = plan->argLetters + 4 > plan->results ? plan->argLetters + 4 : plan->results;
  }

  // Names are short: a plain loop beats the library's set-up.
  static bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
  }

  // The slot of a pair of addresses, bits 3 up of the name's and 4 up of
  // the signature's, found as its byte offset.
  CallSlot& SlotOf(const void* name, const void* signature) {
    static_assert((SLOTS & (SLOTS - 1)) == 0, "a mask of slots");
    const uintptr_t a = reinterpret_cast<uintptr_t>(name);
    const uintptr_t b = reinterpret_cast<uintptr_t>(signature);
    const uintptr_t offset = ((a << 3) ^ (b << 2)) & ((SLOTS - 1) * sizeof(CallSlot));
    return *reinterpret_cast<CallSlot*>(reinterpret_cast<char*>(calls) + offset);
  }

  // The call's slot (its plan with its name reference); null when the cache
  // is full or the signature has more letters than a call can take (the
  // caller then reads the signature and looks the name up itself). A null
  // name or signature reads as "": slots hold neither, so only the slow path
  // meets them, and the slot's name is the one to use.
  const CallSlot* Find(const char* name, const char* signature) {
    CallSlot& slot = SlotOf(name, signature);
    if (__builtin_expect(slot.name == name && slot.signature == signature, 1) &&
        (slot.textsFixed || SameTexts(slot, name, signature)))
      return &slot;
    return FindSlow(name ? name : "", signature ? signature : "", slot);
  }

  static bool SameTexts(const CallSlot& slot, const char* name, const char* signature) {
    return (slot.nameFixed || SameText(slot.nameText->c_str(), name)) &&
           (slot.signatureFixed || SameText(slot.signatureText->c_str(), signature));
  }

  __attribute__((noinline)) const CallSlot* FindSlow(const char* name, const char* signature,
                                                     CallSlot& slot) {
    auto sig = parsed.find(signature);
    if (sig == parsed.end()) {
      // Only signatures whose every argument letter is known are kept: the
      // others end their calls on that letter, which the plain path reports.
      const size_t letters = strcspn(signature, ":>");
      if (parsed.size() >= MAX_NAMES || letters > MAX_LETTERS || strspn(signature, kArgLetters) < letters)
        return nullptr;
      if (ValuesRead(signature, letters) > UINT16_MAX) return nullptr;
      sig = parsed.emplace(signature, Parsed{Plan{nullptr, 0, 0, 0, LUA_NOREF}, CallSteps(signature, letters)})
                .first;
      // The plan points into the map's own steps, which stay put.
      Parse(signature, &sig->second.plan);
      sig->second.plan.steps = reinterpret_cast<const uint8_t*>(sig->second.steps.data());
    }
    auto ref = refs.find(name);
    if (ref == refs.end()) {
      if (!names || refs.size() >= MAX_NAMES || !lua_checkstack(names, 2)) return nullptr;
      // One slot is left free above the names: a call copies its name there.
      lua_pushstring(names, name);
      ref = refs.emplace(name, lua_gettop(names)).first;
    }
    slot.name = name;
    slot.signature = signature;
    slot.nameFixed = g_readOnly.Contains(name);
    slot.signatureFixed = g_readOnly.Contains(signature);
    slot.textsFixed = slot.nameFixed && slot.signatureFixed;
    slot.nameText = &ref->first;
    slot.signatureText = &sig->first;
    slot.plan = sig->second.plan;
    slot.plan.nameRef = ref->second;
    slot.valuesRead = static_cast<uint16_t>(ValuesRead(signature, static_cast<size_t>(slot.plan.argLetters)));
    return &slot;
  }
};

EvLuaBase::~EvLuaBase() { delete m_pCallCache; }

EvLuaCallCache* EvLuaBase::GetCallCache() {
  // Owned by the object that owns the state, not by the state: nothing a
  // script does can free it while calls still use it.
  if (!m_pCallCache && m_pLuaState) {
    m_pCallCache = new EvLuaCallCache();
    if (lua_checkstack(m_pLuaState, 1)) {
      if (lua_pushthread(m_pLuaState) == 1) m_pCallCache->mainState = m_pLuaState;
      lua_pop(m_pLuaState, 1);
      m_pCallCache->names = lua_newthread(m_pLuaState);
      luaL_ref(m_pLuaState, LUA_REGISTRYINDEX);
    }
  }
  return m_pCallCache;
}

EvLuaCallCache* EvLuaThread::GetCallCache() { return m_pParent ? m_pParent->GetCallCache() : nullptr; }

// ---- calling a script function -------------------------------------------------

namespace {

const char* TypeNameOf(lua_State* L, int index) {
  static const char* const kNames[] = {" nil ",    " bool ",  " lightuserdata ",
                                       " number ", " string ", " table ",
                                       " function ", " userdata ", " thread "};
  int type = lua_type(L, index);
  return (type >= 0 && type < 9) ? kNames[type] : "unknown";
}

// Result `slot` (counted from the top, -nres the first) is not of the kind
// its letter needs.
__attribute__((noinline, cold)) void LogMismatch(lua_State* L, const char* name, int slot, int nres,
                                                 const char* need) {
  if (ev_base::EvLog* log = EvScript_Log())
    log->Error(" func '%s': param [%d] return value type mismatch, need '%s', but return '%s'\n",
               name, nres + slot + 1, need, TypeNameOf(L, slot));
}

// A number result; a value that is no number is logged as a mismatch and
// reads as 0. lua_tonumber gives 0 for those, so only a 0 needs the type test.
inline __attribute__((always_inline)) double NumberResult(lua_State* L, int slot, const char* name, int nres) {
  const double value = lua_tonumber(L, slot);
  if (value == 0 && !lua_isnumber(L, slot)) LogMismatch(L, name, slot, nres, "double");
  return value;
}

// The arguments of a call in their letters' order: from a va_list, or from
// the array the templates of the header pack.
struct VaArgs {
  va_list& list;
  int Int() { return va_arg(list, int); }
  unsigned int Unsigned() { return va_arg(list, unsigned int); }
  int64_t Int64() { return va_arg(list, int64_t); }
  double Double() { return va_arg(list, double); }
  template <typename T>
  T Pointer() {
    return va_arg(list, T);
  }
};

struct ArrayArgs {
  const EvLuaCallArg* next;
  // As va_arg reads an int from a wider value: its low bits.
  int Int() { return static_cast<int>(static_cast<uint32_t>((next++)->i)); }
  unsigned int Unsigned() { return static_cast<unsigned int>((next++)->i); }
  int64_t Int64() { return (next++)->i; }
  double Double() { return (next++)->d; }
  template <typename T>
  T Pointer() {
    return static_cast<T>(const_cast<void*>((next++)->p));
  }
};

__attribute__((noinline, cold)) const char* TooFewArguments(const char* name, int count, int needed) {
  if (ev_base::EvLog* log = EvScript_Log())
    log->Error(" func '%s': %d argument(s) given, the signature reads %d\n", name, count, needed);
  return "too few arguments";
}

// The error of a failed call, taken off the stack.
__attribute__((noinline, cold)) const char* CallFailed(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  lua_pop(L, 1);
  // A failure must never read as success, whatever the error object was.
  return message ? message : "unknown error";
}

// Takes back what a call pushed before it ended at the step before `next`:
// the function and the arguments of the steps before that one.
__attribute__((noinline, cold)) void PopPushed(lua_State* L, const EvLuaCallCache::Plan& plan,
                                               const uint8_t* next) {
  lua_pop(L, 1 + static_cast<int>(next - 1 - plan.steps));
}

// The call once its plan is known. Calls found in the cache take the name's
// string from the registry; the others look the name up by its text.
template <bool kCached, typename Args>
inline __attribute__((always_inline)) const char* CallWithPlan(lua_State* L, const EvLuaCallCache::Plan& plan,
                                                               const EvLuaObjectPusher* pushers,
                                                               int pusherCount, const char* name, Args args,
                                                               const lua_State* mainState,
                                                               lua_State* names) {
  // The room is checked once. Refused here rather than raised: nothing would
  // catch a Lua error. Lua keeps LUA_MINSTACK slots above the base of every
  // frame (and of a new state or thread), so a call that stays within them
  // needs no check; a coroutine that waits or failed has its base moved up
  // and is checked (a main state never waits: see EvLuaCallCache::mainState).
  const int base = lua_gettop(L);
  if ((base + plan.stackNeed > LUA_MINSTACK || (L != mainState && lua_status(L) != 0)) &&
      !lua_checkstack(L, plan.stackNeed))
    return lua_checkstack(L, plan.argLetters + 4) ? "too many results" : "too many arguments";
  if (kCached) {
    // The common case: a global of the state's own table. When it has none,
    // EvLua_PushGlobalValue follows the metatables as any look-up does.
    lua_pushvalue(names, plan.nameRef);
    lua_xmove(names, L, 1);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (__builtin_expect(lua_type(L, -1) == LUA_TNIL, 0)) {
      lua_pop(L, 1);
      EvLua_PushGlobalValue(L, name);
    }
  } else {
    EvLua_PushGlobalValue(L, name);
  }

  // Each argument step pushes exactly one value, or the call ends there.
  int objects = 0;
  // Results are counted from the top: a waiting thread's base moves in the
  // call.
  int slot = 0;
  for (const uint8_t* step = plan.steps;;) {
    switch (*step++) {
      case STEP_ARG_B:
        lua_pushboolean(L, args.Int() != 0);
        break;
      case STEP_ARG_D:
        lua_pushnumber(L, args.Double());
        break;
      case STEP_ARG_E:
        lua_pushnumber(L, EvScript_BitsToNumber(static_cast<uint64_t>(args.Int64())));
        break;
      case STEP_ARG_I:
        lua_pushnumber(L, args.Int());
        break;
      case STEP_ARG_U:
        lua_pushnumber(L, args.Unsigned());
        break;
      case STEP_ARG_S: {
        const char* text = args.template Pointer<const char*>();
        if (text)
          lua_pushstring(L, text);
        else
          lua_pushnil(L);
        break;
      }
      case STEP_ARG_P: {
        void* object = args.template Pointer<void*>();
        if (objects >= pusherCount || !pushers || !pushers[objects]) {
          if (ev_base::EvLog* log = EvScript_Log())
            log->Error(" func '%s': param 'p' numbers mismatch\n ", name);
          // Calling with a value short would shift every argument.
          PopPushed(L, plan, step);
          return "param 'p' numbers mismatch";
        }
        int before = lua_gettop(L);
        pushers[objects++](L, object);
        // Exactly one value per letter, whatever the pusher did.
        if (lua_gettop(L) == before)
          lua_pushnil(L);
        else if (lua_gettop(L) > before + 1)
          lua_settop(L, before + 1);
        break;
      }
      case STEP_ARG_UNKNOWN:
        // A kept signature has no such letter.
        if (kCached) __builtin_unreachable();
        // The type of the next argument is unknown: nothing more can be read.
        PopPushed(L, plan, step);
        return "unknown argument letter in signature";
      case STEP_CALL:
        if (lua_pcall(L, plan.argLetters, plan.results, 0) != 0) return CallFailed(L);
        slot = -plan.results;
        break;
      case STEP_CALL_END:
        if (lua_pcall(L, plan.argLetters, 0, 0) != 0) return CallFailed(L);
        return nullptr;
      case STEP_CALL_I_END: {
        if (lua_pcall(L, plan.argLetters, 1, 0) != 0) return CallFailed(L);
        int* out = args.template Pointer<int*>();
        const double value = NumberResult(L, -1, name, 1);
        if (out) *out = EvScript_DoubleToInt32(value);
        lua_pop(L, 1);
        return nullptr;
      }
      case STEP_RES_B: {
        bool* out = args.template Pointer<bool*>();
        if (!lua_isboolean(L, slot)) LogMismatch(L, name, slot, plan.results, " bool ");
        if (out) *out = lua_toboolean(L, slot) != 0;
        ++slot;
        break;
      }
      case STEP_RES_D: {
        double* out = args.template Pointer<double*>();
        const double value = NumberResult(L, slot, name, plan.results);
        if (out) *out = value;
        ++slot;
        break;
      }
      case STEP_RES_F: {
        float* out = args.template Pointer<float*>();
        const double value = NumberResult(L, slot, name, plan.results);
        if (out) *out = static_cast<float>(value);
        ++slot;
        break;
      }
      case STEP_RES_I: {
        int* out = args.template Pointer<int*>();
        const double value = NumberResult(L, slot, name, plan.results);
        if (out) *out = EvScript_DoubleToInt32(value);
        ++slot;
        break;
      }
      case STEP_RES_U: {
        unsigned int* out = args.template Pointer<unsigned int*>();
        const double value = NumberResult(L, slot, name, plan.results);
        if (out) *out = static_cast<unsigned int>(static_cast<uint64_t>(EvScript_DoubleToInt64(value)));
        ++slot;
        break;
      }
      case STEP_RES_S: {
        const char** out = args.template Pointer<const char**>();
        if (!lua_isstring(L, slot)) LogMismatch(L, name, slot, plan.results, " string ");
        if (out) *out = lua_tostring(L, slot);
        ++slot;
        break;
      }
      case STEP_RES_OTHER:
        ++slot;
        break;
      case STEP_END:
        lua_pop(L, plan.results);
        return nullptr;
      default:
        __builtin_unreachable();
    }
  }
}

// A call the cache does not keep: its signature is read here.
template <typename Args>
__attribute__((noinline)) const char* CallUncached(lua_State* L, const EvLuaObjectPusher* pushers,
                                                   int pusherCount, const char* name, const char* signature,
                                                   Args args, int count) {
  if (!name) name = "";
  if (!signature) signature = "";
  EvLuaCallCache::Plan plan;
  EvLuaCallCache::Parse(signature, &plan);
  if (static_cast<size_t>(plan.argLetters) > EvLuaCallCache::MAX_LETTERS) return "too many arguments";
  if (std::is_same<Args, ArrayArgs>::value) {
    const int needed = ValuesRead(signature, static_cast<size_t>(plan.argLetters));
    if (count < needed) return TooFewArguments(name, count, needed);
  }
  plan.nameRef = LUA_NOREF;
  const std::string steps = CallSteps(signature, static_cast<size_t>(plan.argLetters));
  plan.steps = reinterpret_cast<const uint8_t*>(steps.data());
  return CallWithPlan<false>(L, plan, pushers, pusherCount, name, args, nullptr, nullptr);
}

// The body of the entry points, inlined into each: a call by name is a hot
// path of the UI and the game systems. `count` is the number of values in an
// array of arguments, -1 for a va_list.
template <typename Args>
inline __attribute__((always_inline)) const char* CallByName(EvLuaBase* script,
                                                             const EvLuaObjectPusher* pushers,
                                                             int pusherCount, const char* name,
                                                             const char* signature, Args args, int count) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return "no Lua state";
  EvLuaCallCache* cache = script->CallCache();
  if (const EvLuaCallCache::CallSlot* slot = cache ? cache->Find(name, signature) : nullptr) {
    if (std::is_same<Args, ArrayArgs>::value && __builtin_expect(count < slot->valuesRead, 0))
      return TooFewArguments(name, count, slot->valuesRead);
    return CallWithPlan<true>(L, slot->plan, pushers, pusherCount, slot->name, args, cache->mainState, cache->names);
  }
  return CallUncached(L, pushers, pusherCount, name, signature, args, count);
}

}  // namespace

const char* CallScriptFuncV(EvLuaBase* script, const EvLuaObjectPusher* pushers, int pusherCount,
                            const char* name, const char* signature, va_list args) {
  // A va_list parameter is no va_list object to bind: read a copy.
  va_list copy;
  va_copy(copy, args);
  const char* result = CallByName(script, pushers, pusherCount, name, signature, VaArgs{copy}, -1);
  va_end(copy);
  return result;
}

const char* CallScriptFunc(EvLuaBase* script, const char* name, const char* signature, ...) {
  va_list args;
  va_start(args, signature);
  const char* result = CallByName(script, nullptr, 0, name, signature, VaArgs{args}, -1);
  va_end(args);
  return result;
}

const char* CallScriptFuncWith(EvLuaBase* script, const EvLuaObjectPusher* pushers,
                               int pusherCount, const char* name, const char* signature, ...) {
  va_list args;
  va_start(args, signature);
  const char* result = CallByName(script, pushers, pusherCount, name, signature, VaArgs{args}, -1);
  va_end(args);
  return result;
}

const char* CallScriptFuncArgs(EvLuaBase* script, const char* name, const char* signature,
                               const EvLuaCallArg* args, int count) {
  return CallByName(script, nullptr, 0, name, signature, ArrayArgs{args}, count);
}

const char* CallScriptFuncWithArgs(EvLuaBase* script, const EvLuaObjectPusher* pushers, int pusherCount,
                                   const char* name, const char* signature, const EvLuaCallArg* args,
                                   int count) {
  return CallByName(script, pushers, pusherCount, name, signature, ArrayArgs{args}, count);
}
