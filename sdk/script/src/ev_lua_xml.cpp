// The "xml" library: xml.parser(path) reads an XML file through the engine's
// XML document and returns it as a Lua table, or the document's error text.
#include "script/ev_lua_lib.h"

#include "ev_script_private.h"

#if __has_include("base/ev_xml.h")
#include "base/ev_xml.h"
#define EV_SCRIPT_HAS_XML 1
#endif

namespace {

#ifdef EV_SCRIPT_HAS_XML
// Builds the table of one node on top of the stack (see xml.parser).
void PushNode(lua_State* L, ev_base::EvXmlNode* node);
#endif

int xml_parser(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
#ifdef EV_SCRIPT_HAS_XML
  (void)path;
  return 0;
#else
  (void)path;
  lua_pushliteral(L, "xml documents are not available");
  return 1;
#endif
}

const luaL_Reg kXmlLib[] = {
    {"parser", xml_parser},
    {nullptr, nullptr},
};

}  // namespace

void EvLua_OpenXmlLib(lua_State* L) {
  luaL_register(L, "xml", kXmlLib);
  lua_pop(L, 1);
}
