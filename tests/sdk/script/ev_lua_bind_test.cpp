#include <lua.hpp>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "sdk/script/script_test_support.h"

namespace {

class LuaBindTest : public evtest::ScriptTest {
 protected:
  lua_State* L() { return script.GetLuaState(); }
  EvLuaScript script;
};

// What a binding received, for the tests to look at.
std::vector<EvScriptVar> g_args;
std::vector<int> g_codes;

int TakeAll(lua_State* L) {
  g_args.clear();
  g_codes.clear();
  for (;;) {
    EvScriptVar v;
    int code = EvLua_TakeArg(L, 1, &v);
    g_codes.push_back(code);
    if (code != 0) break;
    g_args.push_back(v);
  }
  return 0;
}

// A typical binding: (number, string, boolean) → string.
int Describe(lua_State* L) {
  double n = EvLua_CheckNumber(L, 1);
  const char* s = EvLua_CheckString(L, 2);
  if (!lua_isboolean(L, 3)) return EvLua_TypeError(L, 3, "boolean");
  std::string text = std::to_string(static_cast<int>(n)) + s + (lua_toboolean(L, 3) ? "!" : "?");
  EvLua_PushStdString(L, text);
  return 1;
}

TEST_F(LuaBindTest, TakeArgWalksTheArgumentsInOrder) {
  lua_register(L(), "take", TakeAll);
  ASSERT_TRUE(script.DoString("take(5, 'abc', true)"));
  ASSERT_EQ(g_args.size(), 3u);
  EXPECT_EQ(g_codes, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_TRUE(g_args[0] == 5);
  EXPECT_TRUE(g_args[1] == "abc");
  EXPECT_EQ(g_args[2].GetKind(), EV_SCRIPTVAR_BOOL);
  EXPECT_TRUE(g_args[2].GetBool());

  // nil, functions and threads leave the value alone but are consumed.
  ASSERT_TRUE(script.DoString("take(nil, print, 2)"));
  ASSERT_EQ(g_args.size(), 3u);
  EXPECT_TRUE(g_args[0].IsNil());
  EXPECT_TRUE(g_args[2] == 2);
  EXPECT_EQ(EvLua_TakeArg(L(), 1, nullptr), 0xFFFF);
}

TEST_F(LuaBindTest, StringsAreCutAtTheirFirstZeroByte) {
  lua_register(L(), "take", TakeAll);
  ASSERT_TRUE(script.DoString("take('ab\\0cd')"));
  ASSERT_EQ(g_args.size(), 1u);
  EXPECT_EQ(g_args[0].GetString(), "ab");
  EvLua_PushStdString(L(), std::string("ab\0cd", 5));
  size_t len = 0;
  lua_tolstring(L(), -1, &len);
  EXPECT_EQ(len, 5u);
  lua_pop(L(), 1);
}

TEST_F(LuaBindTest, UiObjectTablesArriveAsPointers) {
  int widget = 0;
  lua_register(L(), "take", TakeAll);
  // The Lua object of an engine object: a table whose entry 0 is a userdata
  // holding the object's address.
  lua_newtable(L());
  void** block = static_cast<void**>(lua_newuserdata(L(), sizeof(void*)));
  *block = &widget;
  lua_rawseti(L(), -2, 0);
  lua_pushstring(L(), "Button");
  lua_setfield(L(), -2, "class");
  lua_setglobal(L(), "btn");
  lua_newuserdata(L(), sizeof(void*));
  *static_cast<void**>(lua_touserdata(L(), -1)) = &widget;
  lua_setglobal(L(), "raw");

  ASSERT_TRUE(script.DoString("take(btn, raw, {inner = btn})"));
  ASSERT_EQ(g_args.size(), 3u);
  const EvScriptVar* objects[] = {&g_args[0], &g_args[1],
                                  &g_args[2].GetTable().at(EvScriptVar("inner"))};
  for (const EvScriptVar* v : objects) {
    EXPECT_EQ(v->GetKind(), EV_SCRIPTVAR_POINTER);
    void* p = nullptr;
    EXPECT_EQ(EvScriptVar_ToPointer(p, *v), &widget);
  }
}

TEST_F(LuaBindTest, ReadTableKeepsOrderAndNesting) {
  ASSERT_TRUE(script.DoString("list = {10, 20, 30} nested = {a = {b = 1}, [true] = 'yes'}"));
  EvScriptVar v;
  lua_getglobal(L(), "list");
  int top = lua_gettop(L());
  EXPECT_EQ(EvLua_ReadTable(L(), -1, &v), 0);
  EXPECT_EQ(lua_gettop(L()), top);
  lua_pop(L(), 1);
  ASSERT_EQ(v.GetKind(), EV_SCRIPTVAR_TABLE);
  std::vector<double> keys, values;
  for (const auto& e : v.GetTable()) {
    keys.push_back(e.first.GetNumber());
    values.push_back(e.second.GetNumber());
  }
  EXPECT_EQ(keys, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(values, (std::vector<double>{10, 20, 30}));

  EXPECT_EQ(script.ReadGlobal("nested", &v), 0);
  const EvScriptVar& a = v.GetTable().at(EvScriptVar("a"));
  EXPECT_TRUE(a.GetTable().at(EvScriptVar("b")) == 1);
  EXPECT_TRUE(v.GetTable().at(EvScriptVar(true)) == "yes");

  lua_pushnumber(L(), 1);
  EXPECT_EQ(EvLua_ReadTable(L(), -1, &v), 4);
  EXPECT_EQ(EvLua_ReadTable(L(), -1, nullptr), 0xFFFF);
  lua_pop(L(), 1);
}

TEST_F(LuaBindTest, HostileTablesFailCleanly) {
  lua_register(L(), "take", TakeAll);
  // A table holding itself, and one nested far too deep.
  ASSERT_TRUE(script.DoString(
      "loop = {} loop.self = loop\n"
      "deep = {} local t = deep for i = 1, 5000 do t.next = {} t = t.next end\n"
      "take(loop)"));
  EXPECT_EQ(g_codes, (std::vector<int>{3}));
  EvScriptVar v;
  EXPECT_EQ(script.ReadGlobal("loop", &v), 1);
  EXPECT_EQ(script.ReadGlobal("deep", &v), 1);
  lua_getglobal(L(), "deep");
  EXPECT_EQ(script.ReadTable(-1, &v), 4);
  lua_pop(L(), 1);
  // A failed take leaves the slot; the binding still returns normally.
  EXPECT_TRUE(script.DoString("take(deep, 1)"));
  EXPECT_EQ(g_codes, (std::vector<int>{3}));
}

TEST_F(LuaBindTest, TablesThatShareTablesAtEveryLevelAreRefusedWithALogLine) {
  // Forty levels of {t, t}: no cycle, but 2^40 entries to walk; and the
  // largest table read whole beside the smallest one refused.
  ASSERT_TRUE(script.DoString(
      "local t = {} for i = 1, 40 do t = {t, t} end shared = t\n"
      "wide = {} for i = 1, 100000 do wide[i] = i end\n"
      "wider = {} for i = 1, 100001 do wider[i] = i end"));
  struct Case {
    const char* global;
    int code;
    size_t entries;
  } cases[] = {{"shared", 4, 0}, {"wide", 0, 100000}, {"wider", 4, 0}};
  for (const Case& c : cases) {
    logged.clear();
    EvScriptVar v;
    lua_getglobal(L(), c.global);
    EXPECT_EQ(EvLua_ReadTable(L(), -1, &v), c.code) << c.global;
    lua_pop(L(), 1);
    if (c.code == 0) {
      EXPECT_EQ(v.GetTable().size(), c.entries) << c.global;
      EXPECT_TRUE(logged.empty()) << c.global;
    } else {
      EXPECT_TRUE(Logged("ERRO EvLua_ReadTable: more than 100000 entries, table refused\n")) << c.global;
    }
  }
}

TEST_F(LuaBindTest, WrongArgumentTypesRaiseClearLuaErrors) {
  lua_register(L(), "describe", Describe);
  ASSERT_TRUE(script.DoString("r = describe(4, 'x', true)"));
  EXPECT_EQ(script.GetScriptVar("r").GetString(), "4x!");

  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"describe('four', 'x', true)",
       "bad argument #1 to 'describe' (number expected, got string)"},
      {"describe(4, {}, true)", "bad argument #2 to 'describe' (string expected, got table)"},
      {"describe(4, 'x', 1)", "bad argument #3 to 'describe' (boolean expected, got number)"},
      {"describe()", "bad argument #1 to 'describe' (number expected, got no value)"},
  };
  for (const Case& c : cases) {
    logged.clear();
    EXPECT_FALSE(script.DoString(c.call)) << c.call;
    EXPECT_NE(std::string(script.GetError()).find(c.message), std::string::npos)
        << script.GetError();
    EXPECT_TRUE(LoggedPrefix("ERRO run string error: ")) << c.call;
  }
  // Caught by the script itself, with the same text.
  ASSERT_TRUE(script.DoString("ok, msg = pcall(describe, nil, 'x', true)"));
  EXPECT_NE(script.GetScriptVar("msg").GetString().find("number expected, got nil"),
            std::string::npos);
}

TEST_F(LuaBindTest, PushHelpers) {
  lua_State* s = L();
  lua_settop(s, 0);
  EvLua_PushInt(s, -7);
  EvLua_PushUInt(s, 4294967295u);
  EvLua_PushShort(s, -2);
  EvLua_PushUShort(s, 65535);
  EvLua_PushChar(s, 'A');
  EvLua_PushUChar(s, 200);
  EvLua_PushFloat(s, 0.5f);
  EvLua_PushDouble(s, 1e300);
  EvLua_PushBool(s, 0x100);  // low 8 bits are 0
  EvLua_PushBool(s, 2);
  EvLua_PushLiteral3(s, "abcdef");
  const double numbers[] = {-7, 4294967295.0, -2, 65535, 65, 200, 0.5, 1e300};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lua_tonumber(s, i + 1), numbers[i]) << i;
  EXPECT_FALSE(EvLua_ToBool(s, 9));
  EXPECT_TRUE(EvLua_ToBool(s, 10));
  EXPECT_STREQ(EvLua_ToString(s, 11), "abc");
  EXPECT_FALSE(EvLua_IsNil(s, 12));  // beyond the stack
  EvLua_PushNil(s);
  EXPECT_TRUE(EvLua_IsNil(s, -1));
  lua_settop(s, 0);

  EXPECT_EQ(EvLua_NewMetatable(s, "TestClass"), 1);
  lua_pop(s, 1);
  EXPECT_EQ(EvLua_NewMetatable(s, "TestClass"), 0);
  lua_pop(s, 1);
  EvLua_GetMetatable(s, "TestClass");
  EXPECT_TRUE(EvLua_IsTable(s, -1));
  EvLua_Pop(s, 1);
  EvLua_NewTable(s);
  EvLua_SetGlobal(s, "made");
  EvLua_GetGlobal(s, "made");
  EXPECT_TRUE(EvLua_IsTable(s, -1));
  EvLua_Pop(s, 1);
  EvLua_PushLightUserData(s, &s);
  EXPECT_TRUE(EvLua_IsUserData(s, -1));
  EvLua_Pop(s, 1);
  EXPECT_EQ(lua_gettop(s), 0);
}

// ---- calling script functions ----------------------------------------------

TEST_F(LuaBindTest, CallScriptFuncPassesArgumentsAndReadsResults) {
  ASSERT_TRUE(script.DoString(
      "function f(n, s) return n * 2, s .. '!', n > 5, 'text', 2.5, -1 end"));
  int i = 0;
  const char* s = nullptr;
  bool b = false;
  const char* s2 = nullptr;
  float f = 0;
  unsigned u = 0;
  int top = script.GetTop();
  EXPECT_EQ(CallScriptFunc(&script, "f", "is:isbsfu", 7, "x", &i, &s, &b, &s2, &f, &u), nullptr);
  EXPECT_EQ(i, 14);
  EXPECT_STREQ(s, "x!");
  EXPECT_TRUE(b);
  EXPECT_STREQ(s2, "text");
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(script.GetTop(), top);
  EXPECT_TRUE(logged.empty());
}

TEST_F(LuaBindTest, CallScriptFuncArgumentLetters) {
  ASSERT_TRUE(script.DoString(
      "function show(...) local t = {} for i = 1, select('#', ...) do "
      "t[i] = tostring((select(i, ...))) end return table.concat(t, ',') end"));
  const char* out = nullptr;
  EXPECT_EQ(CallScriptFunc(&script, "show", "bbdfiusu>s", 0, 5, 1.5, 2.25, -3, 7u,
                           static_cast<const char*>(nullptr), 4000000000u, &out),
            nullptr);
  EXPECT_STREQ(out, "false,true,1.5,2.25,-3,7,nil,4000000000");
  // "e": a 64-bit integer as the number with its bit pattern.
  ASSERT_TRUE(script.DoString(
      "function split(x) local lo, hi = bit.bsep64(x) return lo, hi end"));
  double lo = 0, hi = 0;
  EXPECT_EQ(CallScriptFunc(&script, "split", "e:dd", static_cast<int64_t>(0x0000000500000009LL),
                           &lo, &hi),
            nullptr);
  EXPECT_EQ(lo, 9.0);
  EXPECT_EQ(hi, 5.0);
}

// Forwards its arguments as a va_list, as the client's script windows do.
const char* CallThroughVaList(EvLuaBase* script, const char* name, const char* signature, ...) {
  va_list args;
  va_start(args, signature);
  const char* error = CallScriptFuncV(script, nullptr, 0, name, signature, args);
  va_end(args);
  return error;
}

TEST_F(LuaBindTest, ArgumentsOfEveryWidthReadAsTheirLetters) {
  ASSERT_TRUE(script.DoString(
      "function show(...) local t = {} for i = 1, select('#', ...) do "
      "t[i] = tostring((select(i, ...))) end return table.concat(t, ',') end"));
  enum Kind { KIND_SEVEN = 7 };
  enum class Wide : int64_t { MINUS_TWO = -2 };
  const short shortValue = -12;
  const unsigned char byteValue = 200;
  const uint16_t wordValue = 65535;
  const float half = 0.5f;
  char buffer[] = "buf";
  // Packed by the template: each value widened as its letter reads it.
  const char* packed = nullptr;
  EXPECT_EQ(CallScriptFunc(&script, "show", "iiiibdfsuu>s", shortValue, byteValue, KIND_SEVEN, Wide::MINUS_TWO,
                           true, half, half, buffer, wordValue, 4000000000u, &packed),
            nullptr);
  EXPECT_STREQ(packed, "-12,200,7,-2,true,0.5,0.5,buf,65535,4000000000");
  // The same values through a va_list, promoted as variadic calls promote them.
  const char* listed = nullptr;
  EXPECT_EQ(CallThroughVaList(&script, "show", "iiiibdfsuu>s", shortValue, byteValue, KIND_SEVEN,
                              static_cast<int>(Wide::MINUS_TWO), true, half, half, buffer, wordValue, 4000000000u,
                              &listed),
            nullptr);
  EXPECT_STREQ(listed, "-12,200,7,-2,true,0.5,0.5,buf,65535,4000000000");
  EXPECT_TRUE(logged.empty());
}

TEST_F(LuaBindTest, ACallGivenFewerValuesThanItsSignatureReadsIsRefused) {
  ASSERT_TRUE(script.DoString("calls = 0 function f(a, b) calls = calls + 1 return a end "
                              "function count() return calls end"));
  const int top = script.GetTop();
  int r = 0;
  // Twice: a call that fills the cache, then one found in it.
  for (int round = 0; round < 2; ++round) {
    EXPECT_STREQ(CallScriptFunc(&script, "f", "ii:i", 1, 2), "too few arguments");
    EXPECT_STREQ(CallScriptFunc(&script, "f", "ii:i", 1), "too few arguments");
  }
  // A signature the cache does not keep reads up to its unknown letter.
  EXPECT_STREQ(CallScriptFunc(&script, "f", "iiq", 1), "too few arguments");
  EXPECT_STREQ(CallScriptFunc(&script, "f", "iiq", 1, 2), "unknown argument letter in signature");
  EXPECT_EQ(script.GetTop(), top);
  EXPECT_EQ(logged.size(), 5u);
  // Nothing was called; a call with all its values still works.
  EXPECT_EQ(CallScriptFunc(&script, "count", ":i", &r), nullptr);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(CallScriptFunc(&script, "f", "ii:i", 4, 5, &r), nullptr);
  EXPECT_EQ(r, 4);
}

TEST_F(LuaBindTest, CallsWithNoResultOrOneIntegerLeaveTheStackAsTheyFoundIt) {
  ASSERT_TRUE(script.DoString("n = 0 function bump(k) n = n + k return n end "
                              "function now() return n end function word() return 'text' end"));
  const int top = script.GetTop();
  int r = -1;
  EXPECT_EQ(CallScriptFunc(&script, "bump", "i", 2), nullptr);
  EXPECT_EQ(CallScriptFunc(&script, "bump", "i:i", 3, &r), nullptr);
  EXPECT_EQ(r, 5);
  // No place for the result: it is still read and taken off.
  EXPECT_EQ(CallScriptFunc(&script, "bump", "i:i", 1, nullptr), nullptr);
  EXPECT_EQ(CallScriptFunc(&script, "now", ":i", nullptr), nullptr);
  EXPECT_EQ(CallScriptFunc(&script, "now", ":i", &r), nullptr);
  EXPECT_EQ(r, 6);
  EXPECT_EQ(script.GetTop(), top);
  EXPECT_TRUE(logged.empty());
  // A result that is no number reads as 0 and is logged as the first one.
  EXPECT_EQ(CallScriptFunc(&script, "word", ":i", &r), nullptr);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("param [1] return value type mismatch"), std::string::npos) << logged[0];
  EXPECT_EQ(script.GetTop(), top);
}

TEST_F(LuaBindTest, CallScriptFuncErrors) {
  int top = script.GetTop();
  const char* err = CallScriptFunc(&script, "nowhere", "is:i", 7, "x", nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(err).find("attempt to call a nil value"), std::string::npos);
  ASSERT_TRUE(script.DoString("function fails() error('inside') end "
                              "function throws() error({}) end"));
  err = CallScriptFunc(&script, "fails", "");
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(err).find("inside"), std::string::npos);
  // An error object that is no text is still a failure.
  EXPECT_STREQ(CallScriptFunc(&script, "throws", ""), "unknown error");
  EXPECT_STREQ(CallScriptFunc(nullptr, "fails", ""), "no Lua state");
  // Letters the call cannot read are refused before anything runs.
  ASSERT_TRUE(script.DoString("called = 0 function count(...) called = called + 1 end"));
  // Twice each: a call met again is refused the same way.
  for (int round = 0; round < 2; ++round) {
    EXPECT_STREQ(CallScriptFunc(&script, "count", "iq", 1, 2), "unknown argument letter in signature");
    EXPECT_STREQ(CallScriptFunc(&script, "count", "iiq:i", 1, 2, 3, nullptr),
                 "unknown argument letter in signature");
    EXPECT_NE(CallScriptFunc(&script, "count", "p", &top), nullptr);
  }
  EXPECT_TRUE(Logged("ERRO  func 'count': param 'p' numbers mismatch\n "));
  EXPECT_TRUE(script.GetScriptVar("called") == 0);
  EXPECT_EQ(script.GetTop(), top);
}

TEST_F(LuaBindTest, CallScriptFuncResultMismatchIsLoggedAndConverted) {
  ASSERT_TRUE(script.DoString("function str() return 'abc' end "
                              "function numstr() return '12' end "
                              "function nothing() end"));
  int i = 99;
  EXPECT_EQ(CallScriptFunc(&script, "str", ":i", &i), nullptr);
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(Logged(
      "ERRO  func 'str': param [1] return value type mismatch, need 'double', but return ' string '\n"));
  logged.clear();
  EXPECT_EQ(CallScriptFunc(&script, "numstr", ":i", &i), nullptr);
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(logged.empty());
  bool b = true;
  const char* s = "unchanged";
  EXPECT_EQ(CallScriptFunc(&script, "nothing", ":bs", &b, &s), nullptr);
  EXPECT_FALSE(b);
  EXPECT_EQ(s, nullptr);
  EXPECT_TRUE(Logged(
      "ERRO  func 'nothing': param [1] return value type mismatch, need ' bool ', but return ' nil '\n"));
  EXPECT_TRUE(Logged(
      "ERRO  func 'nothing': param [2] return value type mismatch, need ' string ', but return ' nil '\n"));
  // Unknown result letters take no pointer.
  int j = 0;
  EXPECT_EQ(CallScriptFunc(&script, "numstr", ":xi", &j), nullptr);
  EXPECT_EQ(j, 0);
}

TEST_F(LuaBindTest, CallsByNameFindTheGlobalAsItIsAtEachCall) {
  ASSERT_TRUE(script.DoString("function f() return 1 end"));
  int r = 0;
  EXPECT_EQ(CallScriptFunc(&script, "f", ":i", &r), nullptr);
  EXPECT_EQ(r, 1);
  ASSERT_TRUE(script.DoString("function f() return 2 end"));
  EXPECT_EQ(CallScriptFunc(&script, "f", ":i", &r), nullptr);
  EXPECT_EQ(r, 2);
  ASSERT_TRUE(script.DoString("f = nil"));
  const char* err = CallScriptFunc(&script, "f", ":i", &r);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(err).find("attempt to call a nil value"), std::string::npos);
}

// The names a call keeps between calls must outlive the collector: a name
// whose string went with a collection would find nothing, or freed memory.
TEST_F(LuaBindTest, KeptNamesStillFindTheirGlobalsAfterFullCollections) {
  ASSERT_TRUE(script.DoString("function f(x) return x + 1 end function g(x) return x * 2 end"));
  int r = 0;
  ASSERT_EQ(CallScriptFunc(&script, "f", "i:i", 1, &r), nullptr);
  ASSERT_EQ(CallScriptFunc(&script, "g", "i:i", 1, &r), nullptr);
  const int top = script.GetTop();
  for (int round = 0; round < 3; ++round) {
    // What a collection frees is soon handed out again: fill it.
    ASSERT_TRUE(script.DoString("collectgarbage('collect') collectgarbage('collect') "
                                "kept = {} for i = 1, 20000 do kept[i] = {'x' .. i} end"));
    ASSERT_EQ(CallScriptFunc(&script, "f", "i:i", round, &r), nullptr);
    EXPECT_EQ(r, round + 1);
    ASSERT_EQ(CallScriptFunc(&script, "g", "i:i", round, &r), nullptr);
    EXPECT_EQ(r, round * 2);
  }
  EXPECT_EQ(script.GetTop(), top);
}

TEST_F(LuaBindTest, ANullNameOrSignatureReadsAsEmpty) {
  // Each shape twice: the first call is looked up, the second found again.
  struct Case {
    const char* name;
    const char* signature;
  };
  const Case cases[] = {{nullptr, nullptr}, {"", ""}, {nullptr, ""}, {"", nullptr}};
  for (const Case& c : cases)
    for (int round = 0; round < 2; ++round) {
      const char* err = CallScriptFunc(&script, c.name, c.signature);
      ASSERT_NE(err, nullptr) << round;
      EXPECT_NE(std::string(err).find("attempt to call a nil value"), std::string::npos) << round;
    }
  ASSERT_TRUE(script.DoString("calls = 0 _G[''] = function() calls = calls + 1 return 3 end"));
  const int top = script.GetTop();
  for (const Case& c : cases)
    for (int round = 0; round < 2; ++round) EXPECT_EQ(CallScriptFunc(&script, c.name, c.signature), nullptr);
  EXPECT_TRUE(script.GetScriptVar("calls") == 8);
  int r = 0;
  EXPECT_EQ(CallScriptFunc(&script, nullptr, ":i", &r), nullptr);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(script.GetTop(), top);
  EXPECT_TRUE(logged.empty());
}

TEST_F(LuaBindTest, NamesAndSignaturesFromAReusedBufferAreReadAfresh) {
  ASSERT_TRUE(script.DoString("function one(n) return n + 1 end "
                              "function two(s) return s .. s end"));
  // The same two buffers hold a different call each time round.
  char name[16];
  char signature[16];
  for (int round = 0; round < 3; ++round) {
    strcpy(name, "one");
    strcpy(signature, "i:i");
    int n = 0;
    EXPECT_EQ(CallScriptFunc(&script, name, signature, 40 + round, &n), nullptr);
    EXPECT_EQ(n, 41 + round);
    strcpy(name, "two");
    strcpy(signature, "s:s");
    const char* text = nullptr;
    EXPECT_EQ(CallScriptFunc(&script, name, signature, "ab", &text), nullptr);
    EXPECT_STREQ(text, "abab");
  }
  EXPECT_TRUE(logged.empty());
}

TEST_F(LuaBindTest, ALiteralNameWithTextsFromABufferIsReadAfresh) {
  ASSERT_TRUE(script.DoString("function pick(a, b) return a * 10 + (b or 0) end "
                              "function one(n) return n + 1 end"));
  // The name a literal, the signature a buffer that changes between calls,
  // and the other way round: each text that can change is read every time.
  char signature[8];
  char name[8];
  for (int round = 0; round < 2; ++round) {
    int r = 0;
    strcpy(signature, "i:i");
    EXPECT_EQ(CallScriptFunc(&script, "pick", signature, 4, &r), nullptr);
    EXPECT_EQ(r, 40);
    strcpy(signature, "ii:i");
    EXPECT_EQ(CallScriptFunc(&script, "pick", signature, 4, 2, &r), nullptr);
    EXPECT_EQ(r, 42);
    strcpy(name, "pick");
    EXPECT_EQ(CallScriptFunc(&script, name, "ii:i", 5, 3, &r), nullptr);
    EXPECT_EQ(r, 53);
    strcpy(name, "one");
    EXPECT_EQ(CallScriptFunc(&script, name, "ii:i", 5, 3, &r), nullptr);
    EXPECT_EQ(r, 6);
  }
  EXPECT_TRUE(logged.empty());
}

// A binding that calls back into the script by name with its own values
// still on the stack, as UI callbacks do.
int CallBackDeep(lua_State* L) {
  EvLuaBase* host = static_cast<EvLuaBase*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int pushed = static_cast<int>(lua_tonumber(L, 1));
  luaL_checkstack(L, pushed, "test values");
  for (int k = 0; k < pushed; ++k) lua_pushnumber(L, k);
  int sum = -1;
  const char* error = CallScriptFunc(host, "sum", "iiiiiiiiiiiiiiiiiiii:i", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                     12, 13, 14, 15, 16, 17, 18, 19, 20, &sum);
  if (error) return luaL_error(L, "%s", error);
  int pair = -1;
  error = CallScriptFunc(host, "sum", "ii:i", 100, 200, &pair);
  if (error) return luaL_error(L, "%s", error);
  if (lua_gettop(L) != pushed + 1) return luaL_error(L, "stack left at %d", lua_gettop(L));
  lua_pushnumber(L, sum + pair);
  return 1;
}

TEST_F(LuaBindTest, CallsFromDeepInTheStackHaveRoomForTheirArguments) {
  ASSERT_TRUE(script.DoString(
      "function sum(...) local t = 0 for i = 1, select('#', ...) do t = t + (select(i, ...)) end return t end"));
  lua_pushlightuserdata(L(), &script);
  lua_pushcclosure(L(), CallBackDeep, 1);
  lua_setglobal(L(), "deep");
  // Inside the frame's first slots and well beyond them.
  for (int pushed : {0, 1, 13, 14, 15, 16, 40, 300}) {
    ASSERT_TRUE(script.DoString(("result = deep(" + std::to_string(pushed) + ")").c_str())) << pushed;
    EXPECT_TRUE(script.GetScriptVar("result") == 510) << pushed;
  }
  // The same outside any call.
  const int top = script.GetTop();
  for (int pushed : {13, 14, 15, 16, 60}) {
    ASSERT_TRUE(lua_checkstack(L(), pushed));
    for (int k = 0; k < pushed; ++k) lua_pushnumber(L(), k);
    int r = 0;
    EXPECT_EQ(CallScriptFunc(&script, "sum", "iiiiiiiiiiiiiiiiiiii:i", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                             13, 14, 15, 16, 17, 18, 19, 20, &r),
              nullptr);
    EXPECT_EQ(r, 210);
    EXPECT_EQ(CallScriptFunc(&script, "sum", "ii:i", 100, 200, &r), nullptr);
    EXPECT_EQ(r, 300);
    EXPECT_EQ(script.GetTop(), top + pushed);
    lua_settop(L(), top);
  }
}

TEST_F(LuaBindTest, AWaitingThreadIsCalledByName) {
  ASSERT_TRUE(script.DoString(
      "function sum(...) local t = 0 for i = 1, select('#', ...) do t = t + (select(i, ...)) end return t end"));
  EvLuaThread* thread = script.CreateThread();
  ASSERT_NE(thread, nullptr);
  int ref = LUA_NOREF;
  ASSERT_TRUE(thread->LoadStringRef("script.waitframe(1, 2, 3, 4, 5, 6, 7, 8, 9, 10) script.waitframe(5)", &ref));
  ASSERT_TRUE(thread->RunRef(ref));
  ASSERT_EQ(thread->GetStatus(), LUA_YIELD);
  int r = 0;
  EXPECT_EQ(CallScriptFunc(thread, "sum", "iiiiiiiiiiiiiiii:i", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                           15, 16, &r),
            nullptr);
  EXPECT_EQ(r, 136);
  EXPECT_EQ(CallScriptFunc(thread, "sum", "ii:i", 100, 200, &r), nullptr);
  EXPECT_EQ(r, 300);
  EXPECT_EQ(thread->GetStatus(), LUA_YIELD);
}

TEST_F(LuaBindTest, ManyDistinctNamesAllCall) {
  // More names than are kept between calls: the rest are looked up plainly.
  ASSERT_TRUE(script.DoString("for i = 0, 1299 do _G['h' .. i] = function(x) return x * 1000 + i end end"));
  int top = script.GetTop();
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 1300; i += 7) {
      const std::string name = "h" + std::to_string(i);
      int r = -1;
      ASSERT_EQ(CallScriptFunc(&script, name.c_str(), "i:i", pass, &r), nullptr) << name;
      EXPECT_EQ(r, pass * 1000 + i) << name;
    }
  EXPECT_EQ(script.GetTop(), top);
}

TEST_F(LuaBindTest, ThreadsCallByNameThroughTheirOwnGlobals) {
  ASSERT_TRUE(script.DoString("function shared() return 7 end"));
  EvLuaThread* thread = script.CreateThread();
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(thread->DoString("function onlyhere() return 5 end"));
  int r = 0;
  EXPECT_EQ(CallScriptFunc(thread, "onlyhere", ":i", &r), nullptr);
  EXPECT_EQ(r, 5);
  // The script's own globals do not see the thread's.
  EXPECT_NE(CallScriptFunc(&script, "onlyhere", ":i", &r), nullptr);
  EXPECT_EQ(CallScriptFunc(thread, "shared", ":i", &r), nullptr);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(CallScriptFunc(&script, "shared", ":i", &r), nullptr);
  EXPECT_EQ(r, 7);
  // One cache for the script and its threads, kept by the script: a thread
  // going away leaves the script's calls as they were.
  EXPECT_EQ(thread->GetCallCache(), script.GetCallCache());
  EvLuaScript::DestroyThread(thread);
  r = 0;
  EXPECT_EQ(CallScriptFunc(&script, "shared", ":i", &r), nullptr);
  EXPECT_EQ(r, 7);
}

TEST_F(LuaBindTest, SignaturesBeyondTheStackAreRefusedBeforeAnythingRuns) {
  ASSERT_TRUE(script.DoString("called = 0 function count(...) called = called + 1 end"));
  const int top = script.GetTop();
  const std::string results = ":" + std::string(9000, 'x');
  EXPECT_STREQ(CallScriptFunc(&script, "count", results.c_str()), "too many results");
  const std::string args(9000, 'i');
  EXPECT_STREQ(CallScriptFunc(&script, "count", args.c_str()), "too many arguments");
  EXPECT_TRUE(script.GetScriptVar("called") == 0);
  EXPECT_EQ(script.GetTop(), top);
}

void PushWidget(lua_State* L, void* object) {
  lua_pushstring(L, static_cast<const char*>(object));
}
void PushEvent(lua_State* L, void* object) { lua_pushnumber(L, *static_cast<int*>(object)); }

TEST_F(LuaBindTest, CallScriptFuncPushesObjectsWithTheirPushers) {
  ASSERT_TRUE(script.DoString("function handler(w, e, n) return w .. ':' .. e .. ':' .. n end"));
  const EvLuaObjectPusher pushers[] = {PushWidget, PushEvent};
  int event = 6;
  const char* out = nullptr;
  EXPECT_EQ(CallScriptFuncWith(&script, pushers, 2, "handler", "ppi:s",
                               const_cast<char*>("button"), &event, 3, &out),
            nullptr);
  EXPECT_STREQ(out, "button:6:3");
  logged.clear();
  EXPECT_NE(CallScriptFuncWith(&script, pushers, 1, "handler", "pp", const_cast<char*>("b"),
                               &event),
            nullptr);
  EXPECT_TRUE(Logged("ERRO  func 'handler': param 'p' numbers mismatch\n "));
}

}  // namespace
