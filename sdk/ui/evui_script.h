// The UI's script host and the Lua classes of UI objects. The host owns the
// one Lua script in which every layout script and UI event handler runs,
// made through the engine named "EvScriptMgr", and registers in it the UI
// classes, their methods and the globals LoadControl and UnLoadControl.
//
// A UI object crosses into Lua as a new table whose raw entry 0 is a full
// userdata holding the object's address (first word), its live id and its
// kind, with the class table named by the object's script class name as
// metatable when one is registered; null is nil; no reference is taken.
// Every read looks the id up first, so a value kept after its object died
// (a widget released, an event whose firing is over) reads as null, also
// for the generic readers of the script host. A method called on
// something that is no UI object of its class raises a Lua argument error;
// one called on a null object logs "attempt to access null pointer(type: %s)"
// and returns nothing. A native failure (an assertion) inside a method
// becomes a Lua error of the calling script, never an exception through Lua.
//
// Scripts run on the host's behalf (layout script files, handler definitions,
// handlers) are given an instruction budget: one that has not returned by
// then stops with an error naming its chunk and line, so a script that never
// returns control cannot hang the client.
#pragma once

#include <cstdint>
#include <vector>

struct lua_State;
class EvLuaBase;
class EvLuaScript;
class EvLuaThread;
class EvScriptMgr;

namespace ui {

class EvUiWidget;
class IUiImage;
class IUiObject;
struct SUiEvent;

// The kind a Lua value's userdata records for its object.
enum EUiObjectKind { UIOBJ_WIDGET = 1, UIOBJ_IMAGE = 2, UIOBJ_EVENT = 3 };

// A bound method: self is the checked, non-null object; the arguments start
// at stack index 1. Returns the number of results pushed.
typedef int (*UiLuaMethod)(lua_State* L, void* self);

class EvUiScript {
 public:
  // Instructions a host-run script may take before it is stopped; 0, the
  // default, stops none (harnesses that run made-up scripts set one).
  enum : uint32_t { DEFAULT_INSTRUCTION_BUDGET = 0u };

  EvUiScript();
  virtual ~EvUiScript();
  EvUiScript(const EvUiScript&) = delete;
  EvUiScript& operator=(const EvUiScript&) = delete;

  // False (the desktop logs it) when there is no script engine or it cannot make
  // the main script. Registers every UI class, method and global.
  bool Init();
  void Shutdown();
  EvLuaBase* GetMainScript() const { return m_pMainScript; }

  // A new thread of the main script that has loaded and run the file once
  // (it may be waiting); null when the file fails to load or run.
  EvLuaThread* RunScriptFile(const char* path);
  // A new thread holding the file compiled as a function under a registry
  // reference, not run; null on failure.
  EvLuaThread* LoadScriptFunction(const char* path, int* outRef);
  // A further script for the UI beside the main one, made through the script
  // engine with the UI classes and globals registered; the host destroys it
  // at its shut-down unless DestroyUiScript did so first. Null on failure.
  EvLuaBase* CreateUiScript();
  // Destroys one of the further scripts; anything else is left alone.
  void DestroyUiScript(EvLuaBase* script);
  int GetUiScriptCount() const { return static_cast<int>(m_further.size()); }

  static void SetInstructionBudget(uint32_t instructions);
  static uint32_t GetInstructionBudget();

 private:
  EvScriptMgr* m_pManager;
  EvLuaBase* m_pMainScript;
  std::vector<EvLuaBase*> m_further;
};

// While one lives, Lua code run on L (and on coroutines L makes) shares the
// host's instruction budget; nested guards share the outermost one's budget.
class EvUiScriptGuard {
 public:
  explicit EvUiScriptGuard(lua_State* L);
  ~EvUiScriptGuard();
  EvUiScriptGuard(const EvUiScriptGuard&) = delete;
  EvUiScriptGuard& operator=(const EvUiScriptGuard&) = delete;
};

// ---- Lua values of UI objects -------------------------------------------------------

void PushUiObject(lua_State* L, EvUiWidget* widget);
void PushUiObject(lua_State* L, IUiImage* image);
void PushUiEvent(lua_State* L, SUiEvent* event);
// The value of a widget for which the caller has taken one reference that
// the value now holds (LoadControl); false, with nothing pushed, when the
// stack cannot grow.
bool PushUiObjectHoldingReference(lua_State* L, EvUiWidget* widget);
// The widget whose reference the value at index holds, handed over once (the
// caller releases it); null for any other value, a second time, or once the
// widget is gone.
IUiObject* UiTakeHeldReference(lua_State* L, int index);

// The address a UI value of the class holds (null allowed); raises the Lua
// error "%s expected, got %s" for anything else.
void* UiToObject(lua_State* L, int index, const char* className);
// The widget a value stands for, or null for nil, a non-UI value or an
// object that is no widget. Never raises.
EvUiWidget* UiToWidgetOrNull(lua_State* L, int index);
// The address any UI value holds (widget, image or event); null for nil or
// anything else. Never raises.
void* UiToObjectOrNull(lua_State* L, int index);

// Builds (or finds again) class table and global table of a class; base may
// be null or unregistered (no inheritance then).
void UiRegisterClass(lua_State* L, const char* className, const char* baseName);
void UiRegisterMethod(lua_State* L, const char* className, const char* name, UiLuaMethod method);
// Every UI class, method and global function, in their order.
void UiRegisterAll(lua_State* L);

// One UI class in Lua, named by its script class name: the family of
// operations every class has, differing only in the name.
class EvUiLuaClass {
 public:
  // A base of null, or one without a class table, gives no inheritance.
  EvUiLuaClass(const char* className, const char* baseName) : m_name(className), m_base(baseName) {}
  const char* GetName() const { return m_name; }
  // The address a value of this class holds (null allowed); raises the Lua
  // error "%s expected, got %s" for anything else.
  void* ToObject(lua_State* L, int index) const { return UiToObject(L, index, m_name); }
  // The class table and the global table; may run again.
  void RegisterClass(lua_State* L) const { UiRegisterClass(L, m_name, m_base); }
  // Registers the class first when it has no class table yet.
  void RegisterMethod(lua_State* L, const char* name, UiLuaMethod method) const {
    UiRegisterMethod(L, m_name, name, method);
  }

 private:
  const char* m_name;
  const char* m_base;
};

// CallScriptFunc with the first "p" letter pushed as a widget and the second
// as an event, under the instruction budget. Null on success, else the error
// text, which is also logged with the function's name.
const char* CallUiScriptFunc(EvLuaBase* script, const char* name, const char* signature, EvUiWidget* widget,
                             SUiEvent* event);

}  // namespace ui
