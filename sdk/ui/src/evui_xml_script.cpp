// Layout scripts: the Script element that runs a Lua file and becomes the
// current script, the Scripts element whose children are handler bodies,
// and the Lua globals of widgets placed straight in a layer.
#include <lua.hpp>

#include <cstring>
#include <string>

#include "base/data/ev_xml.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_script.h"
#include "ui/evui_widget.h"
#include "ui/evui_xml.h"

namespace ui {

namespace {

const char kFunctionPrefix[] = "__EV_UI_EVENT_";

}  // namespace

bool EvUiXmlLoader::_Process_Script(EvXmlNode* element) {
  const char* file = element->GetAttribute("file");
  if (!*file) {
    if (element->FindAttribute("File"))
      LogAt(false, element, "Script names its file with \"file\" (lower case); this one runs nothing");
    return true;
  }
  // One script per document: a second one, or a file that gives no
  // thread, refuses the element and so the load.
  if (m_pCurrentScript) {
    LogAt(true, element, "a second Script ('%s') while one is current fails the layout", file);
    return false;
  }
  EvUiScript* host = EvUiGetDesktop().GetScript();
  EvLuaThread* thread = host ? host->RunScriptFile(file) : nullptr;
  if (!thread) {
    LogAt(true, element, "script file '%s' did not load or run; the layout fails", file);
    return false;
  }
  m_pCurrentScript = thread;
  return true;
}

// The first handler that cannot be bound fails the element, and so the load.
bool EvUiXmlLoader::_Process_Scripts(EvUiWidget* widget, EvXmlNode* element) {
  for (EvXmlNode* c = element->GetFirstChild(); c; c = c->GetNextSibling())
    if (c->IsElement() && !_Process_ScriptEvent(c->GetName(), widget, c)) return false;
  return true;
}

bool EvUiXmlLoader::_Process_ScriptEvent(const char* name, EvUiWidget* widget, EvXmlNode* element) {
  EvXmlNode* first = element->GetFirstChild();
  if (!first) return true;
  if (!first->IsText()) {
    LogAt(false, element, "handler %s of '%s' holds an element, not Lua text", name,
          widget->GetFullName().c_str());
    return false;
  }
  lua_State* L = m_pCurrentScript ? m_pCurrentScript->GetLuaState() : nullptr;
  if (!L || !lua_checkstack(L, 4)) {
    LogAt(true, element, "handler %s of '%s' has no Script element before it", name,
          widget->GetFullName().c_str());
    return false;
  }
  const std::string function = std::string(kFunctionPrefix) + name + widget->getShortName();
  const char* body = first->GetName();
  // Blank lines in front make Lua count lines as the layout file does.
  const int line = m_pSource ? m_pSource->ContentLineOf(element) : 0;
  std::string text(line >= 2 ? static_cast<size_t>(line - 2) : 0, '\n');
  text += "function " + function + (strcmp(name, "OnGameEvent") == 0 ? "(self, event, ...)\n" : "(self, event)\n");
  text += body;
  text += "\nend";
  const std::string chunk = m_pSource ? "@" + m_pSource->file : std::string("=(layout)");
  EvUiScriptGuard guard(L);
  const int top = lua_gettop(L);
  if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0) {
    const char* message = lua_tostring(L, -1);
    if (ev_base::EvLog* log = UiLog()) log->Error("run string error: %s\n", message ? message : "?");
    LogAt(true, element, "handler %s of '%s' does not compile", name,
          widget->GetFullName().c_str());
    lua_settop(L, top);
    return false;
  }
  if (lua_pcall(L, 0, 0, 0) != 0) {
    // Only the definition ran: an error here is code outside the function.
    const char* message = lua_tostring(L, -1);
    LogAt(true, element, "handler %s of '%s' failed while being defined: %s", name, widget->GetFullName().c_str(),
          message ? message : "?");
    lua_settop(L, top);
    return false;
  }
  lua_settop(L, top);
  widget->SetScriptEvent(name, function.c_str(), m_pCurrentScript, body);
  return true;
}

void EvUiXmlLoader::_PublishGlobal(EvUiWidget* widget) {
  EvUiScript* host = EvUiGetDesktop().GetScript();
  EvLuaBase* main = host ? host->GetMainScript() : nullptr;
  lua_State* L = main ? main->GetLuaState() : nullptr;
  if (!L || !lua_checkstack(L, 8)) return;
  const std::string name = widget->getShortName();
  PushUiObject(L, widget);
  EvLua_SetGlobal(L, name.c_str());
}

}  // namespace ui
