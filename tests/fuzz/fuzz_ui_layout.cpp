// Layout files as the UI loads them: the "$L:" pass, templates from a theme
// that holds a cycle, every attribute and decoration, anchors, scripts and
// handlers in the UI's Lua script (under a small instruction budget, so a
// layout that loops ends quickly). The first byte picks where the layout goes
// (the desktop, under a form, into a layer) and whether names may repeat;
// the rest is the layout text. What was loaded is laid out on the screen,
// drawn, ticked and drawn again, and takes one pointer pass (a move, a press,
// a drag step each way, a release) at the point of its first form nearest
// the screen's centre, so that a form placed at or past the ends of the int
// range is drawn and handled there. What one input made is removed before
// the next, with every reference the desktop kept to it (pointer, hint,
// focus, drag, modal and top windows) and every global its scripts set.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "support/fuzz_support.h"
#include "support/ui_stand_ins.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_layer.h"
#include "ui/evui_script.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"

using namespace ui;

namespace {

class Image : public IUiImage {
 public:
  bool Load(const char* fileName) override {
    m_strFileName = fileName;
    return m_strFileName != "missing.tga";
  }
  bool CreateBlank(uint32_t, uint32_t) override { return true; }
  void SetTransparency(double v) override { m_dTransparency = v; }
  void SetSourceRect(const SUiRect& r) override { m_rcSource = r; }
};

class Images : public IUiImageFactory {
 public:
  IUiImage* NewImage() override { return new Image(); }
};

class Model : public IUiModel {
 public:
  bool Load(const char* fileName) override {
    m_strFileName = fileName;
    return true;
  }
  void Update(uint32_t) override {}
};

class Models : public IUiModelFactory {
 public:
  IUiModel* NewModel() override { return new Model(); }
};

// Every byte 7 pixels wide, so that texts take room and wrap.
class Font : public ui_stand_in::NullFont {
 public:
  int32_t GetTextWidth(const char* text, int32_t count, int32_t) override {
    const int32_t n = static_cast<int32_t>(strlen(text));
    return 7 * (count < 0 || count > n ? n : count);
  }
};

class Fonts : public IUiFontManager {
 public:
  IUiFont* CreateFont(const char* name, const char*, int32_t size, const char*, int32_t) override {
    Font* f = new Font();
    f->m_strName = name;
    f->m_iSize = size;
    return f;
  }
};

// Where the pointer rests between inputs: nothing is there once an input's
// widgets are gone.
constexpr int32_t kRestX = 0;
constexpr int32_t kRestY = 0;
// The desktop's own top-render widgets (the default hint), kept by Clean.
std::vector<int32_t> g_ownTop;
// The registry slot of a copy of the script's globals as the start left
// them.
int g_globals = LUA_NOREF;

lua_State* Lua() {
  EvUiScript* script = EvUiGetDesktop().GetScript();
  EvLuaBase* main = script ? script->GetMainScript() : nullptr;
  return main ? main->GetLuaState() : nullptr;
}

void SaveGlobals() {
  lua_State* L = Lua();
  if (!L) return;
  lua_newtable(L);
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
  g_globals = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The globals an input's scripts added go (the widgets it published among
// them), and those it changed take back their first values.
void RestoreGlobals() {
  lua_State* L = Lua();
  if (!L || g_globals == LUA_NOREF) return;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, g_globals);
  std::vector<std::string> added;
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_rawget(L, top + 1);
    const bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!known && lua_type(L, -1) == LUA_TSTRING) added.push_back(lua_tostring(L, -1));
  }
  for (const std::string& name : added) {
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name.c_str());
  }
  lua_pushnil(L);
  while (lua_next(L, top + 1) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
  lua_settop(L, top);
  // What held the input's widgets lets them go now, not in a later input.
  lua_gc(L, LUA_GCCOLLECT, 0);
}

const std::string kTemplates =
    "<Widget Name=\"tplBase\" BackgroundColor=\"#FF000001\" Size=\"10,10\"><Hint Text=\"h\"/></Widget>"
    "<Button Name=\"tplButton\" TextColor=\"#FF00FF00\"><Anchors><Anchor point=\"LEFT\"/></Anchors></Button>"
    "<Form Name=\"tplDialog\"><Button Name=\"btnClose\" Inherit=\"tplButton\"/></Form>"
    "<Widget Name=\"tplLoop\"><Widget Name=\"inner\" Inherit=\"tplLoop,tplBase\"/></Widget>";
const char kScript[] = "_G.count = 0\nfunction Fz(w) _G.count = _G.count + 1 end\n";

bool Start() {
  evfuzz::StartBase(
      "[base.engine]\nscript = \"local,EvScriptMgr\"\n[script]\nlanguage = \"lua\"\nlog = false\n");
  static bool started = false;
  static bool ok = false;
  if (started) return ok;
  started = true;
  const std::string dir = evfuzz::ScratchDir() + "/theme/";
  (void)!system(("mkdir -p '" + dir + "Default'").c_str());
  const std::string theme = ui_stand_in::ThemeText(kTemplates);
  evfuzz::WriteScratchFile("theme/Default/theme.xml", theme.data(), theme.size());
  evfuzz::WriteScratchFile("start.xml", ui_stand_in::StartText(), strlen(ui_stand_in::StartText()));
  evfuzz::WriteScratchFile("fz.lua", kScript, sizeof kScript - 1);
  EvUiScript::SetInstructionBudget(100000);
  EvUiDesktop& d = EvUiGetDesktop();
  ok = d.Init(new ui_stand_in::NullRenderDevice(), new Images(), new Models(), new Fonts(), "", "", "theme/",
              "start.xml");
  if (ok) {
    for (EvUiWidget* w : *d.GetTopRenderWidgets()) g_ownTop.push_back(w->getId());
    d.OnMouseMove(kRestX, kRestY);
    SaveGlobals();
  }
  return ok;
}

// The first form with a place, depth first from w, or else the first widget
// with one; null when none has.
EvUiWidget* Target(EvUiWidget* w, bool formsOnly) {
  if (!w) return nullptr;
  if (w->GetType() != UITYPE_LAYER && !w->GetRect().IsEmpty() && (!formsOnly || w->GetType() == UITYPE_FORM))
    return w;
  if (EvUiWidgetContainer* children = w->GetChildren())
    for (EvUiWidget* child : *children)
      if (EvUiWidget* found = Target(child, formsOnly)) return found;
  return nullptr;
}

// The point of the rectangle nearest the screen's centre: on the screen
// whenever the rectangle reaches it.
SUiPoint Nearest(const SUiRect& r) {
  SUiRect screen;
  EvUiGetDesktop().GetScreenRect(screen);
  const int32_t cx = UiSaturate((int64_t(screen.left) + screen.right) / 2);
  const int32_t cy = UiSaturate((int64_t(screen.top) + screen.bottom) / 2);
  return SUiPoint(std::min(std::max(cx, r.left), r.right), std::min(std::max(cy, r.top), r.bottom));
}

// A frame, a tick and a frame around a pointer pass over the first form of
// what was loaded (root: where it went, or null for the desktop's layers).
void Exercise(EvUiWidget* root, const std::vector<int32_t>& ids) {
  EvUiDesktop& d = EvUiGetDesktop();
  d.OnScreenResized();
  d.Draw();
  d.Tick(16);
  std::vector<EvUiWidget*> roots;
  if (root) {
    root->AddRef();
    roots.push_back(root);
  }
  for (int32_t id : ids) {
    EvUiWidget* w = nullptr;
    EvUiLayer* layer = nullptr;
    if (d.FindWidgetById(id, true, &w, nullptr) && w)
      roots.push_back(w);
    else if (d.FindLayerById(id, &layer) && layer)
      roots.push_back(layer);
  }
  EvUiWidget* target = nullptr;
  for (bool formsOnly : {true, false}) {
    for (EvUiWidget* w : roots)
      if ((target = Target(w, formsOnly)) != nullptr) break;
    if (target) break;
  }
  const SUiPoint p = target ? Nearest(target->GetRect()) : SUiPoint(512, 384);
  for (EvUiWidget* w : roots) w->Release();
  d.OnMouseMove(p.x, p.y);
  d.OnMouseDown(UIMB_LEFT);
  d.OnMouseMove(UiSub(p.x, int32_t(9)), UiSub(p.y, int32_t(7)));
  d.OnMouseMove(UiAdd(p.x, int32_t(9)), UiAdd(p.y, int32_t(7)));
  d.OnMouseUp(UIMB_LEFT);
  d.Tick(16);
  d.Draw();
}

// Everything but the system layer goes, and the desktop's own widgets; the
// pointer goes back to its rest and the desktop lets go of what it held.
void Clean() {
  EvUiDesktop& d = EvUiGetDesktop();
  d.SetDragWidget(nullptr);
  d.HideHint();
  d.HidePopupMenu();
  d.SetHyperLinkFrame(nullptr);
  d.SetKeyInputWidget(nullptr);
  d.SetDefaultFocusWidget(nullptr);
  for (EvUiWidgetContainer* list : {d.GetModalWidgets(), d.GetFocusHistory(), d.GetTopRenderWidgets()}) {
    std::vector<int32_t> listed;
    for (EvUiWidget* w : *list)
      if (list != d.GetTopRenderWidgets() ||
          std::find(g_ownTop.begin(), g_ownTop.end(), w->getId()) == g_ownTop.end())
        listed.push_back(w->getId());
    for (int32_t id : listed) list->RemoveById(id, false);
  }
  // Forgotten as the client lets a window go: the desktop's focus, capture,
  // hover and drag let go of it first.
  std::vector<int32_t> ids;
  for (int i = 0; i < d.GetLayerCount(); ++i)
    if (d.GetLayerAt(i)->GetFullName() != "$laySystem") ids.push_back(d.GetLayerAt(i)->getId());
  for (EvUiWidget* w : *d.GetWidgets()) ids.push_back(w->getId());
  for (int32_t id : ids) d.ForgetWidget(id);
  d.SetFocusWidget(nullptr);
  d.OnMouseMove(kRestX, kRestY);
  RestoreGlobals();
  d.CollectGarbage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Start() || size == 0 || size > evfuzz::kMaxField) return 0;
  const uint8_t mode = data[0];
  if (!evfuzz::WriteScratchFile("fz.xml", data + 1, size - 1)) return 0;
  EvUiDesktop& d = EvUiGetDesktop();
  d.SetSameName((mode & 4) == 0);
  EvUiXmlLoader* loader = d.GetLoader();
  std::vector<int32_t> ids;
  EvUiWidget* root = nullptr;
  switch (mode & 3) {
    case 1: {
      EvUiLayer* layer = static_cast<EvUiLayer*>(d.GetWidgetFactory()->CreateWidget(UITYPE_LAYER, "FzLayer"));
      if (!layer) break;
      d.AddLayer(layer, false);
      loader->LoadFromFile("fz.xml", layer, &ids);
      loader->LoadFromFile("fz.xml", layer, &ids);
      root = layer;
      break;
    }
    case 2: {
      EvUiWidget* form = d.GetWidgetFactory()->CreateWidget(UITYPE_FORM, "FzForm");
      if (!form) break;
      d.AddWidget(form, false);
      loader->LoadFromFile("fz.xml", form, &ids);
      loader->LoadFromFile("fz.xml", form, &ids);
      root = form;
      break;
    }
    default:
      loader->LoadFromFile("fz.xml", nullptr, &ids);
      break;
  }
  Exercise(root, ids);
  if (root) root->Release();
  Clean();
  return 0;
}
