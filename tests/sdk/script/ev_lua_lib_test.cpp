#include <lua.hpp>

#include <cstring>
#include <string>

#include "script/ev_lua.h"
#include "script/ev_lua_lib.h"
#include "script/ev_script_var.h"
#include "sdk/script/script_test_support.h"

namespace {

class LuaLibTest : public evtest::ScriptTest {
 protected:
  // The values of an expression as "a,b,c" ("" for none).
  std::string Eval(const std::string& expression) {
    std::string code = "local r = {n = select('#', " + expression + "), " + expression +
                       "} local t = {} for i = 1, r.n do t[i] = string.format('%.17g', r[i]) "
                       "end result = table.concat(t, ',')";
    if (!script.DoString(code.c_str())) return std::string("error: ") + script.GetError();
    return script.GetScriptVar("result").GetString();
  }
  // The 64-bit pattern of the number an expression gives.
  uint64_t Bits(const std::string& expression) {
    std::string code = "value = " + expression;
    EXPECT_TRUE(script.DoString(code.c_str())) << script.GetError();
    double d = script.GetScriptVar("value").GetNumber();
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    return bits;
  }
  EvLuaScript script;
};

TEST_F(LuaLibTest, Bit32) {
  struct Case {
    const char* expression;
    const char* result;
  };
  const Case cases[] = {
      {"bit.band(0xFF0F, 0x0FFF)", "3855"},
      {"bit.band(0xFF, 0xF0, 0x30)", "48"},
      {"bit.band(-1)", "4294967295"},
      {"bit.band()", ""},
      {"bit.band(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)", "1"},
      {"bit.band(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)", ""},
      {"bit.bor(1, 2, 4.9)", "7"},
      {"bit.bor(0x80000000, 1)", "2147483649"},
      {"bit.bnot(0)", "4294967295"},
      {"bit.bnot(1, 2)", ""},
      {"bit.blshift(1, 31)", "2147483648"},
      {"bit.blshift(3, 31)", "2147483648"},
      {"bit.blshift(5, 32)", "5"},
      {"bit.blshift(5, -1)", "5"},
      {"bit.blshift(5)", ""},
      {"bit.brshift(-1, 28)", "15"},
      {"bit.brshift(0x80000000, 31)", "1"},
      {"bit.brshift(7, 40)", "7"},
      // The 32-bit value of 2^32 + 5 is 5.
      {"bit.band(4294967301, 0xFFFFFFFF)", "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(LuaLibTest, Bit64) {
  EXPECT_EQ(Eval("bit.bsep64(bit.bmake64(1, 2))"), "2,1");
  EXPECT_EQ(Bits("bit.bmake64(0x12345678, 0x9ABCDEF0)"), 0x123456789ABCDEF0ull);
  EXPECT_EQ(Bits("bit.band64(bit.bmake64(0x7F, 0xF0), bit.bmake64(0x1, 0xFF))"),
            0x00000001000000F0ull);
  EXPECT_EQ(Bits("bit.bor64(bit.bmake64(0x10, 0), bit.bmake64(0, 3), bit.bmake64(1, 0))"),
            0x0000001100000003ull);
  EXPECT_EQ(Bits("bit.bnot64(bit.bmake64(0, 0))"), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(Bits("bit.bnot64(1.0)"), ~0x3FF0000000000000ull);
  EXPECT_EQ(Eval("bit.bsep64(1.0)"), "0,1072693248");
  EXPECT_EQ(Eval("bit.bsep64(1.0, 'ignored', 3)"), "0,1072693248");
  EXPECT_EQ(Eval("bit.bsep64()"), "");
  EXPECT_EQ(Eval("bit.bmake64(1)"), "");
  EXPECT_EQ(Eval("bit.band64()"), "");
  EXPECT_EQ(Eval("bit.bnot64(1, 2)"), "");
  // hi and lo are 32-bit integer values: -1 is 0xFFFFFFFF.
  EXPECT_EQ(Bits("bit.bmake64(-1, 4294967296 + 7)"), 0xFFFFFFFF00000007ull);
}

TEST_F(LuaLibTest, BitArgumentTypesRaiseErrors) {
  EXPECT_FALSE(script.DoString("bit.band(1, 'x')"));
  EXPECT_NE(std::string(script.GetError()).find("bad argument #2 to 'band' (number expected, got string)"),
            std::string::npos)
      << script.GetError();
  EXPECT_FALSE(script.DoString("bit.bmake64({}, 1)"));
  EXPECT_NE(std::string(script.GetError()).find("number expected, got table"), std::string::npos);
  // A numeric string is a number to Lua.
  EXPECT_EQ(Eval("bit.bor('8', 1)"), "9");
}

TEST_F(LuaLibTest, ModulesLoadThroughTheEngineFileSystem) {
  WriteFile("scripts/ui/common.lua", "local M = {} M.name = 'common' M.arg = ... return M\n");
  ASSERT_TRUE(script.DoString("package.path = 'scripts\\\\?.lua'\n"
                              "local m = require('ui.common')\n"
                              "got = m.name .. ':' .. m.arg"));
  EXPECT_EQ(script.GetScriptVar("got").GetString(), "common:ui.common");
  // Loaded once, as require does for every searcher.
  ASSERT_TRUE(script.DoString("same = require('ui.common') == package.loaded['ui.common']"));
  EXPECT_TRUE(script.GetScriptVar("same").GetBool());
}

TEST_F(LuaLibTest, SearcherTakesAFileNamedAsTheModuleFirst) {
  WriteFile("exact.mod", "return 'exact file'\n");
  lua_State* L = script.GetLuaState();
  lua_pushcfunction(L, loader_Pak);
  lua_pushstring(L, "exact.mod");
  ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
  ASSERT_TRUE(lua_isfunction(L, -1));
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
  EXPECT_STREQ(lua_tostring(L, -1), "exact file");
  lua_pop(L, 1);
}

TEST_F(LuaLibTest, SearcherListsThePathsItTried) {
  lua_State* L = script.GetLuaState();
  ASSERT_TRUE(script.DoString("package.path = ';a\\\\?.lua;;b\\\\?\\\\init.lua;'"));
  lua_pushcfunction(L, loader_Pak);
  lua_pushstring(L, "x.y");
  ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
  ASSERT_TRUE(lua_isstring(L, -1));
  EXPECT_STREQ(lua_tostring(L, -1), "\n\tno file 'a\\x\\y.lua'\n\tno file 'b\\x\\y\\init.lua'");
  lua_pop(L, 1);

  EXPECT_FALSE(script.DoString("require('no.such.module')"));
  EXPECT_NE(std::string(script.GetError()).find("no file 'b\\no\\such\\module\\init.lua'"),
            std::string::npos)
      << script.GetError();
}

TEST_F(LuaLibTest, SearcherFailures) {
  WriteFile("mods/broken.lua", "return {\n");
  ASSERT_TRUE(script.DoString("package.path = 'mods\\\\?.lua'"));
  EXPECT_FALSE(script.DoString("require('broken')"));
  EXPECT_NE(std::string(script.GetError())
                .find("error loading module 'broken' from file 'mods\\broken.lua':\n\t"),
            std::string::npos)
      << script.GetError();
  // The standard searchers complain first about a path that is not a string.
  EXPECT_FALSE(script.DoString("package.path = {} require('anything')"));
  lua_State* L = script.GetLuaState();
  lua_pushcfunction(L, loader_Pak);
  lua_pushstring(L, "anything");
  ASSERT_NE(lua_pcall(L, 1, 1, 0), 0);
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("'package.path' must be a string"),
            std::string::npos);
  lua_pop(L, 1);
}

TEST_F(LuaLibTest, UnreadableModuleFileIsLogged) {
  // A directory exists but cannot be read as a file.
  WriteFile("dirmod/keep.txt", "x");
  lua_State* L = script.GetLuaState();
  lua_pushcfunction(L, loader_Pak);
  lua_pushstring(L, "dirmod");
  ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
  // The file system reports the name, but it opens as no file: the searcher
  // says so and gives the name as its message.
  ASSERT_TRUE(lua_isstring(L, -1));
  EXPECT_STREQ(lua_tostring(L, -1), "dirmod");
  EXPECT_TRUE(Logged("ERRO loader_Pak failed: error load dirmod\n"));
  lua_pop(L, 1);
}

}  // namespace

namespace {

class LuaXmlTest : public LuaLibTest {
 protected:
  // Parses the file and describes the result with the Lua function show().
  std::string Parse(const char* path) {
    std::string code = std::string("result = show(xml.parser('") + path + "'))";
    if (!script.DoString(code.c_str())) return std::string("error: ") + script.GetError();
    return script.GetScriptVar("result").GetString();
  }
  void SetUp() override {
    LuaLibTest::SetUp();
    // Keys in a fixed order, nested tables in braces.
    ASSERT_TRUE(script.DoString(
        "function show(v)\n"
        "  if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end\n"
        "  local keys = {}\n"
        "  for k in pairs(v) do keys[#keys + 1] = k end\n"
        "  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)\n"
        "  local parts = {}\n"
        "  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. show(v[k]) end\n"
        "  return '{' .. table.concat(parts, ' ') .. '}'\n"
        "end\n"));
  }
};

TEST_F(LuaXmlTest, RootWithAttributeAndTwoChildren) {
  WriteFile("data/ui.xml",
            "<Ui version=\"2\"><Layer name=\"a\"/><Layer name=\"b\">hello</Layer></Ui>");
  EXPECT_EQ(Parse("data\\\\ui.xml"),
            "{1={attr={name=string:a} node=string:Layer} "
            "2={attr={name=string:b} node=string:Layer size=number:0 text=string:hello} "
            "attr={version=string:2} node=string:Ui size=number:2}");
}

TEST_F(LuaXmlTest, TextChildrenAndNesting) {
  WriteFile("n.xml", "<a>one<b><c/></b>two</a>");
  EXPECT_EQ(Parse("n.xml"),
            "{1={1={node=string:c} node=string:b size=number:1} node=string:a size=number:1 "
            "text=string:two}");
}

TEST_F(LuaXmlTest, FailuresComeBackAsText) {
  std::string missing = Parse("missing.xml");
  const std::string openFailed = "打开文件失败。";
  ASSERT_GE(missing.size(), openFailed.size());
  EXPECT_EQ(missing.compare(0, 7, "string:"), 0) << missing;
  EXPECT_EQ(missing.substr(missing.size() - openFailed.size()), openFailed);
  WriteFile("broken.xml", "<a><b></a>");
  std::string broken = Parse("broken.xml");
  EXPECT_EQ(broken.compare(0, 7, "string:"), 0) << broken;
  EXPECT_FALSE(script.DoString("xml.parser()"));
  EXPECT_NE(std::string(script.GetError()).find("bad argument #1 to 'parser'"), std::string::npos);
}

TEST_F(LuaXmlTest, TooDeepDocumentsRaiseALuaError) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<d>";
  for (int i = 0; i < 10000; ++i) deep += "</d>";
  WriteFile("deep.xml", deep);
  std::string result = Parse("deep.xml");
  EXPECT_NE(result.find("LuaXmlParser : too deep"), std::string::npos) << result.substr(0, 200);
  // The state goes on working.
  EXPECT_TRUE(script.DoString("x = 1"));
}

}  // namespace
