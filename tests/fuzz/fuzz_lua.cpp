// Lua values crossing into the host. The input is a program for a small
// stack machine that builds values in a fresh script state (numbers of any
// bit pattern, huge strings, tables with cycles and wide fan-out, userdata
// of every size, functions) and hands them to the host the ways bindings do:
// taking arguments, reading tables and globals, writing tables back, the
// engine libraries ("bit", "script", "xml") with wrong types and counts,
// calls by name with typed signatures, and script threads that wait.
#include <cstdint>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "support/fuzz_support.h"

namespace {

const char kIni[] =
    "[base.engine]\nscript = \"local,EvScriptMgr\"\n[base]\n[script]\nlanguage = \"lua\"\nlog = false\n";

// Values on the stack at most, and bytes of the largest string.
constexpr int kMaxStack = 48;
constexpr size_t kMaxString = 1 << 20;

void Use(const EvScriptVar& value) {
  int i;
  unsigned u;
  short s;
  char c;
  unsigned char uc;
  float f;
  double d;
  int64_t l;
  bool b;
  const char* text;
  std::string str;
  void* p;
  EvScriptTable table;
  EvScriptVar_ToInt(i, value);
  EvScriptVar_ToUInt(u, value);
  EvScriptVar_ToShort(s, value);
  EvScriptVar_ToChar(c, value);
  EvScriptVar_ToUChar(uc, value);
  EvScriptVar_ToFloat(f, value);
  EvScriptVar_ToDouble(d, value);
  EvScriptVar_ToInt64(l, value);
  EvScriptVar_ToBool(b, value);
  EvScriptVar_ToConstCStr(text, value);
  EvScriptVar_ToStdString(str, value);
  EvScriptVar_ToPointer(p, value);
  EvScriptVar_ToTable(table, value);
  EvScriptVar copy(value);
  copy.ToText();
}

const char* const kLibraryCalls[] = {
    "bit.band", "bit.bor",   "bit.bnot",    "bit.blshift",    "bit.brshift",    "bit.band64",
    "bit.bor64", "bit.bnot64", "bit.bsep64", "bit.bmake64",   "script.waitframe", "script.wait",
    "script.waitpos", "script.waitret", "require", "tostring",
};

const char* const kGlobals[] = {"g", "config", "ret", "_G", "bit"};

// Calls a global by name with one of the signatures bindings use; the
// arguments always match what the letters ask for.
void CallByName(EvLuaBase* script, uint8_t which, const std::string& text) {
  bool rb = false;
  double rd = 0;
  float rf = 0;
  int ri = 0;
  unsigned ru = 0;
  const char* rs = nullptr;
  const char* s = text.c_str();
  switch (which % 12) {
    case 0: CallScriptFunc(script, "f", "i:i", 7, &ri); break;
    case 1: CallScriptFunc(script, "f", "s:s", s, &rs); break;
    case 2: CallScriptFunc(script, "f", "d:d", 1.5, &rd); break;
    case 3: CallScriptFunc(script, "f", "b:b", 1, &rb); break;
    case 4: CallScriptFunc(script, "f", "e:f", static_cast<int64_t>(-5), &rf); break;
    case 5: CallScriptFunc(script, "f", "u:u", 4000000000u, &ru); break;
    case 6: CallScriptFunc(script, "f", "iii:bdfius", 1, 2, 3, &rb, &rd, &rf, &ri, &ru, &rs); break;
    case 7: CallScriptFunc(script, "f", "s>ss", static_cast<const char*>(nullptr), &rs, &rs); break;
    case 8: CallScriptFunc(script, "f", ""); break;
    case 9: CallScriptFunc(script, "missing", "i:i", 1, &ri); break;
    case 10: CallScriptFunc(script, s, ":i", &ri); break;
    default: CallScriptFunc(script, "f", "xq:yz"); break;
  }
}

void RunThread(EvLuaScript* script, uint8_t which, uint32_t elapsed) {
  static const char* const kTexts[] = {
      "script.waitframe(a) script.wait(b) script.waitpos(a, b) script.waitret()",
      "while true do script.waitframe(1) end",
      "script.waitret() error(a)",
      "local t = xml.parser(a) script.wait(0)",
  };
  EvLuaThread* thread = script->CreateThread();
  if (!thread) return;
  int ref = 0;
  if (thread->LoadStringRef(kTexts[which], &ref) && thread->RunRef(ref)) {
    for (int i = 0; i < 6; ++i) {
      thread->Update(elapsed);
      if (i == 2) thread->SetResult(which & 1 ? 1 : 2);
    }
  }
  EvLuaScript::DestroyThread(thread);
}

void Run(EvLuaScript* script, evfuzz::Reader& in) {
  lua_State* L = script->GetLuaState();
  EvScriptVar value;
  int steps = 0;
  while (!in.Empty() && ++steps < 128) {
    const uint8_t op = in.U8();
    if (lua_gettop(L) >= kMaxStack) lua_settop(L, kMaxStack / 2);
    // The steps below index the stack by this count: it is taken after the cut.
    const int top = lua_gettop(L);
    // Room for the largest step's pushes, as every caller of the C API must
    // make beyond the few slots Lua guarantees.
    if (!lua_checkstack(L, 16)) break;
    switch (op % 20) {
      case 0: lua_pushnil(L); break;
      case 1: {
        const uint64_t bits = in.U64();
        double d;
        memcpy(&d, &bits, sizeof d);
        lua_pushnumber(L, d);
        break;
      }
      case 2: lua_pushboolean(L, in.Bool()); break;
      case 3: {
        std::string s = in.Field();
        lua_pushlstring(L, s.data(), s.size());
        break;
      }
      case 4: {
        std::string s(std::min(kMaxString, (static_cast<size_t>(in.U8()) + 1) << 12), 'x');
        lua_pushlstring(L, s.data(), s.size());
        break;
      }
      case 5: lua_newtable(L); break;
      case 6: {
        // t[k] = v for the top three; keys Lua refuses are left out.
        if (top < 3 || !lua_istable(L, -3) || lua_isnil(L, -2) ||
            (lua_isnumber(L, -2) && lua_tonumber(L, -2) != lua_tonumber(L, -2))) {
          lua_settop(L, top > 2 ? top - 2 : 0);
          break;
        }
        lua_rawset(L, -3);
        break;
      }
      case 7: {
        // A cycle: the table holds itself under a name or a number.
        if (top < 1 || !lua_istable(L, -1)) break;
        int fanout = in.U8() % 8 + 1;
        for (int i = 1; i <= fanout; ++i) {
          lua_pushvalue(L, -1);
          lua_rawseti(L, -2, i);
        }
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "self");
        break;
      }
      case 8: {
        // Nests the table below the top into the top one.
        if (top < 2 || !lua_istable(L, -1) || !lua_istable(L, -2)) break;
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, in.U8());
        break;
      }
      case 9: lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(in.U32()))); break;
      case 10: {
        size_t n = in.U8() % 17;
        void* block = lua_newuserdata(L, n);
        std::string fill = in.Bytes(n);
        memcpy(block, fill.data(), fill.size());
        break;
      }
      case 11: luaL_loadstring(L, "return ..."); break;
      case 12: {
        if (EvLua_TakeArg(L, 1, &value) == 0) Use(value);
        break;
      }
      case 13: {
        int index = top ? -(in.U8() % top) - 1 : -1;
        if (EvLua_ReadTable(L, index, &value) == 0) {
          Use(value);
          script->WriteGlobalTable(nullptr, value);
          lua_newtable(L);
          lua_setglobal(L, "g");
          script->WriteGlobalTable("g", value);
        }
        break;
      }
      case 14: {
        if (top < 1) break;
        const char* name = kGlobals[in.U8() % 5];
        if (strcmp(name, "_G") != 0 && strcmp(name, "bit") != 0) {
          lua_pushvalue(L, -1);
          lua_setglobal(L, name);
        }
        script->ReadGlobal(name, &value);
        Use(value);
        Use(script->GetScriptVar(name));
        void* object = nullptr;
        script->GetGlobalObject(name, &object);
        break;
      }
      case 15: {
        const char* call = kLibraryCalls[in.U8() % (sizeof kLibraryCalls / sizeof *kLibraryCalls)];
        int nargs = top ? in.U8() % (top < 5 ? top + 1 : 6) : 0;
        std::string chunk = std::string("return ") + call + "(...)";
        if (luaL_loadstring(L, chunk.c_str()) != 0) {
          lua_pop(L, 1);
          break;
        }
        lua_insert(L, -nargs - 1);
        lua_pcall(L, nargs, LUA_MULTRET, 0);
        break;
      }
      case 16: {
        if (top) script->ReadStackValue(-(in.U8() % top) - 1, &value);
        Use(value);
        break;
      }
      case 17: {
        // f gives back the top values it finds in the global "ret".
        lua_createtable(L, 0, 0);
        int n = top < 4 ? top : 4;
        for (int i = 1; i <= n; ++i) {
          lua_pushvalue(L, -1 - i);
          lua_rawseti(L, -2, i);
        }
        lua_setglobal(L, "ret");
        const uint8_t which = in.U8();
        const std::string name = in.Field();
        CallByName(script, which, name);
        lua_settop(L, top);
        break;
      }
      case 18: {
        if (top >= 1) {
          lua_pushvalue(L, -1);
          lua_setglobal(L, "a");
        }
        if (top >= 2) {
          lua_pushvalue(L, -2);
          lua_setglobal(L, "b");
        }
        // Not the XML text: its path comes only from the last step.
        const uint8_t which = in.U8() % 3;
        const uint16_t elapsed = in.U16();
        RunThread(script, which, elapsed);
        break;
      }
      default: {
        std::string text = in.Field();
        if (evfuzz::WriteScratchFile("fuzz.xml", text.data(), text.size())) {
          lua_pushstring(L, "fuzz.xml");
          lua_setglobal(L, "a");
          RunThread(script, 3, 0);
        }
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase(kIni);
  EvScriptMgr* manager = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  if (!manager) abort();
  EvLuaBase* base = manager->CreateScript();
  if (!base) abort();
  EvLuaScript* script = static_cast<EvLuaScript*>(base);
  // Modules come only from the scratch directory, and never as native code.
  script->DoString(
      "package.path = './?.lua' package.cpath = '' "
      "function f(...) return unpack(ret or {}) end");
  evfuzz::Reader in(data, size);
  Run(script, in);
  manager->DestroyScript(base);
  return 0;
}
