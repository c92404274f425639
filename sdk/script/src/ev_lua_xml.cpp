// The "xml" library: xml.parser(path) reads an XML file through the engine's
// XML document and returns it as a Lua table, or the document's error text.
#include "base/data/ev_xml.h"
#include "ev_script_private.h"
#include "script/ev_lua_lib.h"

namespace {

// The table of one node:
//   node = element name  /  text = the text of a text node
//   attr = {name = value, ...}             when it has attributes
//   [1], [2], ... = child elements          in document order
//   text = the last text child's text
//   size = number of child elements         when it has children
void PushNode(lua_State* L, EvXmlNode* node) {
  luaL_checkstack(L, 5, "LuaXmlParser : too deep");
  lua_newtable(L);
  if (node->IsElement()) {
    lua_pushstring(L, node->GetName());
    lua_setfield(L, -2, "node");
  } else if (node->IsText()) {
    lua_pushstring(L, node->GetName());
    lua_setfield(L, -2, "text");
  }
  if (node->AttributeCount() > 0) {
    lua_newtable(L);
    const char* name = nullptr;
    const char* value = nullptr;
    for (bool more = node->FirstAttribute(&name, &value); more;
         more = node->NextAttribute(&name, &value)) {
      lua_pushstring(L, value);
      lua_setfield(L, -2, name);
    }
    lua_setfield(L, -2, "attr");
  }
  if (EvXmlNode* child = node->GetFirstChild()) {
    int elements = 0;
    for (; child; child = child->GetNextSibling()) {
      if (child->IsElement()) {
        PushNode(L, child);
        lua_rawseti(L, -2, ++elements);
      } else if (child->IsText()) {
        lua_pushstring(L, child->GetName());
        lua_setfield(L, -2, "text");
      }
    }
    lua_pushinteger(L, elements);
    lua_setfield(L, -2, "size");
  }
}

struct BuildJob {
  EvXmlNode* root;
  int ref;
};

int BuildProtected(lua_State* L) {
  BuildJob* job = static_cast<BuildJob*>(lua_touserdata(L, 1));
  PushNode(L, job->root);
  job->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

int xml_parser(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  ev_base::EvXmlDoc* doc = new ev_base::EvXmlDoc();
  if (!doc->LoadFile(path) || !doc->GetRoot()) {
    lua_pushstring(L, doc->GetLastError());
    delete doc;
    return 1;
  }
  // The table is built under a protected call, so that a document too deep
  // for the Lua stack frees the document before its error goes on.
  BuildJob job = {doc->GetRoot(), LUA_NOREF};
  int rc = lua_cpcall(L, BuildProtected, &job);
  delete doc;
  if (rc != 0) return lua_error(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, job.ref);
  luaL_unref(L, LUA_REGISTRYINDEX, job.ref);
  return 1;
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
