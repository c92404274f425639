// The UI's script host and the Lua values of UI objects. The host owns the
// one Lua script in which every layout script and UI event handler runs,
// made through the engine named "EvScriptMgr". A UI object crosses into Lua
// as a new table whose raw entry 0 is a full userdata holding the object's
// address, with the class table named by the object's script class name as
// metatable when one is registered; null is nil. No reference is taken.
// The UI classes, their methods and the layout-script helpers are
// registered by the Lua class work on top of this host; Init says so once.
#pragma once

#include <cstdint>

struct lua_State;
class EvLuaBase;
class EvScriptMgr;

namespace ui {

class EvUiWidget;
class IUiImage;
struct SUiEvent;

class EvUiScript {
 public:
  EvUiScript();
  virtual ~EvUiScript();
  EvUiScript(const EvUiScript&) = delete;
  EvUiScript& operator=(const EvUiScript&) = delete;

  // False (with a log line) when there is no script engine or it cannot make
  // the main script.
  bool Init();
  void Shutdown();
  EvLuaBase* GetMainScript() const { return m_pMainScript; }

 private:
  EvScriptMgr* m_pManager;
  EvLuaBase* m_pMainScript;
};

void PushUiObject(lua_State* L, EvUiWidget* widget);
void PushUiImage(lua_State* L, IUiImage* image);
void PushUiEvent(lua_State* L, SUiEvent* event);

// CallScriptFunc with the first "p" letter pushed as a widget and the second
// as an event. Null on success, else the error text.
const char* CallUiScriptFunc(EvLuaBase* script, const char* name, const char* signature, EvUiWidget* widget,
                             SUiEvent* event);

}  // namespace ui
