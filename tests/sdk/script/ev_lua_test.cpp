#include <lua.hpp>

#include <string>

#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "sdk/script/script_test_support.h"

namespace {

class LuaBaseTest : public evtest::ScriptTest {
 protected:
  double Number(const char* global) {
    double d = -12345;
    return EvScriptVar_ToDouble(d, script.GetScriptVar(global));
  }
  EvLuaScript script;
};

TEST_F(LuaBaseTest, NewScriptHasStandardAndEngineLibraries) {
  ASSERT_NE(script.GetLuaState(), nullptr);
  ASSERT_TRUE(script.DoString(
      "kinds = type(string.format) .. type(table.insert) .. type(math.floor) .. "
      "type(coroutine.create) .. type(script.wait) .. type(bit.band) .. type(xml.parser)"));
  EXPECT_EQ(script.GetScriptVar("kinds").GetString(),
            "functionfunctionfunctionfunctionfunctionfunctionfunction");
  ASSERT_TRUE(script.DoString("n = #package.loaders"));
  EXPECT_EQ(Number("n"), 5.0);
}

TEST_F(LuaBaseTest, DoFileRunsThroughTheFileSystem) {
  WriteFile("scripts/main.lua", "value = 40 + 2\nreturn 'a', 'b'\n");
  int top = script.GetTop();
  ASSERT_TRUE(script.DoFile("scripts\\main.lua"));
  EXPECT_EQ(Number("value"), 42.0);
  // The chunk's results stay on the stack.
  EXPECT_EQ(script.GetTop(), top + 2);
  EXPECT_TRUE(logged.empty());
}

TEST_F(LuaBaseTest, DoFileErrorsNameChunkAndLine) {
  WriteFile("syntax.lua", "x = 1\ny = = 2\n");
  WriteFile("runtime.lua", "local t = nil\n\nreturn t.field\n");
  int top = script.GetTop();
  EXPECT_FALSE(script.DoFile("missing.lua"));
  EXPECT_TRUE(Logged("ERRO load script file missing.lua failed\n"));
  EXPECT_FALSE(script.DoFile("syntax.lua"));
  EXPECT_TRUE(LoggedPrefix("ERRO synax error: [string \"syntax.lua\"]:2:"));
  EXPECT_FALSE(script.DoFile("runtime.lua"));
  EXPECT_TRUE(LoggedPrefix("ERRO run script 'runtime.lua' error: [string \"runtime.lua\"]:3:"));
  EXPECT_NE(std::string(script.GetError()).find("attempt to index"), std::string::npos);
  // Nothing is left behind, and the state still works.
  EXPECT_EQ(script.GetTop(), top);
  EXPECT_TRUE(script.DoString("ok = 1"));
}

TEST_F(LuaBaseTest, DoStringAndRunString) {
  EXPECT_TRUE(script.DoString("a = 1"));
  EXPECT_FALSE(script.DoString("a = = 1"));
  EXPECT_TRUE(LoggedPrefix("ERRO synax error: "));
  EXPECT_FALSE(script.DoString("error('boom')"));
  EXPECT_TRUE(LoggedPrefix("ERRO run string error: "));
  EXPECT_NE(std::string(script.GetError()).find("boom"), std::string::npos);

  logged.clear();
  int top = script.GetTop();
  // A run-time error of RunString is neither reported nor a failure.
  EXPECT_TRUE(script.RunString("error('quiet')"));
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(script.GetTop(), top);
  EXPECT_FALSE(script.RunString("function ("));
  EXPECT_TRUE(LoggedPrefix("ERRO run string error: "));
  EXPECT_TRUE(script.RunString("function OnClick() return 7 end"));
  const char* err = CallScriptFunc(&script, "OnClick", ":");
  EXPECT_EQ(err, nullptr);
}

TEST_F(LuaBaseTest, LoadFileKeepsFunctionAndName) {
  WriteFile("chunk.lua", "loaded = true\n");
  int top = script.GetTop();
  ASSERT_TRUE(script.LoadFile("chunk.lua"));
  EXPECT_STREQ(script.GetName(), "chunk.lua");
  EXPECT_EQ(script.GetTop(), top + 1);
  EXPECT_TRUE(lua_isfunction(script.GetLuaState(), -1));
  EXPECT_TRUE(script.GetScriptVar("loaded").IsNil());
  ASSERT_EQ(lua_pcall(script.GetLuaState(), 0, 0, 0), 0);
  EXPECT_TRUE(script.GetScriptVar("loaded").GetBool());

  WriteFile("bad.lua", "if then\n");
  EXPECT_FALSE(script.LoadFile("bad.lua"));
  EXPECT_TRUE(LoggedPrefix("ERRO load script bad.lua error: [string \"bad.lua\"]:1:"));
  EXPECT_STREQ(script.GetName(), "chunk.lua");
  EXPECT_FALSE(script.LoadFile("nowhere.lua"));
  EXPECT_TRUE(Logged("ERRO load script file nowhere.lua failed\n"));

  ASSERT_TRUE(script.LoadString("return 1"));
  EXPECT_TRUE(lua_isfunction(script.GetLuaState(), -1));
  lua_pop(script.GetLuaState(), 1);
  EXPECT_FALSE(script.LoadString("return +"));
  EXPECT_TRUE(LoggedPrefix("ERRO load string return + error: "));
  EXPECT_EQ(script.GetTop(), top);
}

TEST_F(LuaBaseTest, CallRef) {
  lua_State* L = script.GetLuaState();
  ASSERT_TRUE(script.DoString("calls = 0\nfunction f() calls = calls + 1 end\n"
                              "function g() error('in g') end"));
  lua_getglobal(L, "f");
  int f = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_getglobal(L, "g");
  int g = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushstring(L, "not a function");
  int s = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  int t = luaL_ref(L, LUA_REGISTRYINDEX);
  int top = script.GetTop();

  EXPECT_FALSE(script.CallRef(-1));
  EXPECT_TRUE(logged.empty());
  EXPECT_TRUE(script.CallRef(f));
  EXPECT_TRUE(script.CallRef(f));
  EXPECT_EQ(Number("calls"), 2.0);
  EXPECT_FALSE(script.CallRef(g));
  EXPECT_TRUE(LoggedPrefix("ERRO run script '" + std::to_string(g) + "' error: "));
  EXPECT_FALSE(script.CallRef(s));
  EXPECT_TRUE(Logged("ERRO run script '" + std::to_string(s) + "' error: not a function\n"));
  EXPECT_FALSE(script.CallRef(t));
  EXPECT_TRUE(Logged("ERRO run script '" + std::to_string(t) + "' error: unknown error\n"));
  EXPECT_EQ(script.GetTop(), top);
}

TEST_F(LuaBaseTest, GetScriptVarIsSharedAndNilWhenMissing) {
  ASSERT_TRUE(script.DoString("x = 5"));
  EvScriptVar& v = script.GetScriptVar("x");
  EXPECT_TRUE(v == 5);
  ASSERT_TRUE(script.DoString("x = nil"));
  EvScriptVar& w = script.GetScriptVar("x");
  EXPECT_EQ(&v, &w);
  EXPECT_TRUE(w.IsNil());
  EXPECT_TRUE(Logged("ERRO get script var x error\n"));
}

TEST_F(LuaBaseTest, ReadGlobalCodes) {
  ASSERT_TRUE(script.DoString("n = 1.5 b = true s = 'txt' t = {1, k = 'v'} f = print"));
  EvScriptVar v;
  EXPECT_EQ(script.ReadGlobal("n", &v), 0);
  EXPECT_TRUE(v == 1.5);
  EXPECT_EQ(script.ReadGlobal("b", &v), 0);
  EXPECT_TRUE(v.GetBool());
  EXPECT_EQ(script.ReadGlobal("s", &v), 0);
  EXPECT_TRUE(v == "txt");
  EXPECT_EQ(script.ReadGlobal("t", &v), 0);
  ASSERT_EQ(v.GetKind(), EV_SCRIPTVAR_TABLE);
  EXPECT_EQ(v.GetTable().size(), 2u);
  EXPECT_EQ(script.ReadGlobal("f", &v), 1);
  EXPECT_EQ(script.ReadGlobal("nothing", &v), 1);
  EXPECT_EQ(script.ReadGlobal(nullptr, &v), 0xFFFF);
  EXPECT_EQ(script.ReadGlobal("n", nullptr), 0xFFFF);
}

TEST_F(LuaBaseTest, StrictGlobalsDoNotBringTheHostDown) {
  // A common guard: reading an undefined global raises an error. Reads from
  // native code must not let that error escape where nothing catches it.
  ASSERT_TRUE(script.DoString(
      "defined = 3\n"
      "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k, 2) end})"));
  EvScriptVar v;
  EXPECT_EQ(script.ReadGlobal("undefined_one", &v), 1);
  EXPECT_EQ(script.ReadGlobal("defined", &v), 0);
  EXPECT_TRUE(v == 3);
  void* object = nullptr;
  EXPECT_EQ(script.GetGlobalObject("undefined_two", &object), 1);
  const char* err = CallScriptFunc(&script, "undefined_three", ":");
  ASSERT_NE(err, nullptr);
}

TEST_F(LuaBaseTest, ReadStackValue) {
  lua_State* L = script.GetLuaState();
  lua_settop(L, 0);
  lua_pushnumber(L, 7);
  lua_pushstring(L, "seven");
  lua_pushcfunction(L, lua_gettop);
  EvScriptVar v;
  EXPECT_EQ(script.ReadStackValue(1, &v), 0);
  EXPECT_TRUE(v == 7);
  EXPECT_EQ(script.ReadStackValue(-2, &v), 0);
  EXPECT_TRUE(v == "seven");
  // Another type leaves the value as it was.
  EXPECT_EQ(script.ReadStackValue(3, &v), 0);
  EXPECT_TRUE(v == "seven");
  EXPECT_EQ(script.ReadStackValue(0, &v), 3);
  EXPECT_EQ(script.ReadStackValue(4, &v), 3);
  EXPECT_EQ(script.ReadStackValue(-4, &v), 3);
  EXPECT_EQ(script.ReadStackValue(LUA_GLOBALSINDEX, &v), 3);
  EXPECT_EQ(script.ReadStackValue(1, nullptr), 0xFFFF);
  EXPECT_EQ(script.GetTop(), 3);
  lua_settop(L, 0);
}

TEST_F(LuaBaseTest, WriteGlobalTable) {
  EvScriptTable inner;
  inner[EvScriptVar("b")] = EvScriptVar(1);
  EvScriptTable table;
  table[EvScriptVar(1)] = EvScriptVar("one");
  table[EvScriptVar("flag")] = EvScriptVar(true);
  table[EvScriptVar("a")] = EvScriptVar(inner);
  EvScriptVar obj;
  obj.SetPointer(&table);
  table[EvScriptVar("skipped")] = obj;
  EvScriptVar value(table);

  ASSERT_TRUE(script.DoString("cfg = {keep = 'yes'} notatable = 5"));
  int top = script.GetTop();
  EXPECT_EQ(script.WriteGlobalTable("cfg", value), 0);
  EXPECT_EQ(script.GetTop(), top + 1);
  lua_pop(script.GetLuaState(), 1);
  ASSERT_TRUE(script.DoString("r = cfg[1] .. tostring(cfg.flag) .. cfg.a.b .. cfg.keep .. "
                              "tostring(cfg.skipped)"));
  EXPECT_EQ(script.GetScriptVar("r").GetString(), "onetrue1yesnil");

  EXPECT_EQ(script.WriteGlobalTable("notatable", value), 2);
  EXPECT_EQ(script.WriteGlobalTable("absent", value), 2);
  EXPECT_EQ(script.GetTop(), top);

  EXPECT_EQ(script.WriteGlobalTable(nullptr, value), 0);
  EXPECT_TRUE(lua_istable(script.GetLuaState(), -1));
  lua_pop(script.GetLuaState(), 1);

  EvScriptTable badKey;
  badKey[EvScriptVar(true)] = EvScriptVar(1);
  EXPECT_EQ(script.WriteGlobalTable(nullptr, EvScriptVar(badKey)), 2);
  lua_settop(script.GetLuaState(), top);
}

TEST_F(LuaBaseTest, GetGlobalObject) {
  lua_State* L = script.GetLuaState();
  int anObject = 0;
  void** block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
  *block = &anObject;
  lua_setglobal(L, "obj");
  // A block smaller than a pointer is read only as far as it goes.
  unsigned char* small = static_cast<unsigned char*>(lua_newuserdata(L, 1));
  *small = 0x5A;
  lua_setglobal(L, "small");
  ASSERT_TRUE(script.DoString("num = 4"));

  void* out = nullptr;
  EXPECT_EQ(script.GetGlobalObject("obj", &out), 0);
  EXPECT_EQ(out, &anObject);
  EXPECT_EQ(script.GetGlobalObject("small", &out), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(out), 0x5Au);
  EXPECT_EQ(script.GetGlobalObject("num", &out), 1);
  EXPECT_EQ(script.GetGlobalObject("none", &out), 1);
  EXPECT_EQ(script.GetGlobalObject(nullptr, &out), 0xFFFF);
  EXPECT_EQ(script.GetGlobalObject("obj", nullptr), 0xFFFF);
}

TEST_F(LuaBaseTest, FetchErrorTakesTextAndNeverLeavesErrorObjects) {
  lua_State* L = script.GetLuaState();
  lua_settop(L, 0);
  lua_pushstring(L, "message text");
  script.FetchError();
  EXPECT_STREQ(script.GetError(), "message text");
  EXPECT_EQ(lua_gettop(L), 0);
  // Errors raised with tables, many times over, leave the stack as it was.
  ASSERT_TRUE(script.RunString("function bad() error({code = 1}) end"));
  for (int i = 0; i < 10000; ++i) {
    EXPECT_NE(CallScriptFunc(&script, "bad", ":"), nullptr);
    ASSERT_FALSE(script.DoString("error({})"));
  }
  EXPECT_STREQ(script.GetError(), "unknown error");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaBaseTest, LongErrorTextIsCut) {
  ASSERT_FALSE(script.DoString("error(string.rep('e', 5000), 0)"));
  EXPECT_EQ(std::string(script.GetError()), std::string(1023, 'e'));
}

int DumpFromLua(lua_State* L) {
  EvLua_DumpCallStack(L, "from native", static_cast<int>(luaL_checknumber(L, 1)));
  return 0;
}

TEST_F(LuaBaseTest, DumpCallStack) {
  lua_register(script.GetLuaState(), "dump", DumpFromLua);
  WriteFile("dump.lua", "function outer()\n  dump(1)\nend\nouter()\n");
  ASSERT_TRUE(script.DoFile("dump.lua"));
  EXPECT_TRUE(Logged("INFO debug info : from native\n"));
  EXPECT_TRUE(Logged("INFO     call level: 0 \n"));
  EXPECT_TRUE(Logged("INFO     call level: 1 \n"));
  EXPECT_TRUE(Logged("INFO     point     : [string \"dump.lua\"] line 2\n"));
  EXPECT_FALSE(LoggedPrefix("ERRO get debug info"));

  logged.clear();
  WriteFile("deep.lua", "dump(50)\n");
  ASSERT_TRUE(script.DoFile("deep.lua"));
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back(), "ERRO get debug info error: no such level on stack\n");
}

}  // namespace
