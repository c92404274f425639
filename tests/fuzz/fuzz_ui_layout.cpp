// Layout files as the UI loads them: the "$L:" pass, templates from a theme
// that holds a cycle, every attribute and decoration, anchors, scripts and
// handlers in the UI's Lua script (under a small instruction budget, so a
// layout that loops ends quickly). The first byte picks where the layout goes
// (the desktop, under a form, into a layer) and whether names may repeat;
// the rest is the layout text. What one input made is removed before the next.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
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
  ok = EvUiGetDesktop().Init(new ui_stand_in::NullRenderDevice(), new Images(), new Models(),
                             new ui_stand_in::NullFontManager(), "", "", "theme/", "start.xml");
  return ok;
}

// Everything but the system layer goes, and the desktop's own widgets.
void Clean() {
  EvUiDesktop& d = EvUiGetDesktop();
  std::vector<std::string> layers;
  for (int i = 0; i < d.GetLayerCount(); ++i) {
    const std::string& name = d.GetLayerAt(i)->GetFullName();
    if (name != "$laySystem") layers.push_back(name);
  }
  for (const std::string& name : layers) d.RemoveLayerByName(name);
  std::vector<int32_t> ids;
  for (EvUiWidget* w : *d.GetWidgets()) ids.push_back(w->getId());
  for (int32_t id : ids) d.GetWidgets()->RemoveById(id, false);
  d.SetFocusWidget(nullptr);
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
  switch (mode & 3) {
    case 1: {
      EvUiLayer* layer = static_cast<EvUiLayer*>(d.GetWidgetFactory()->CreateWidget(UITYPE_LAYER, "FzLayer"));
      if (!layer) break;
      d.AddLayer(layer, false);
      loader->LoadFromFile("fz.xml", layer, &ids);
      loader->LoadFromFile("fz.xml", layer, &ids);
      layer->Release();
      break;
    }
    case 2: {
      EvUiWidget* form = d.GetWidgetFactory()->CreateWidget(UITYPE_FORM, "FzForm");
      if (!form) break;
      d.AddWidget(form, false);
      loader->LoadFromFile("fz.xml", form, &ids);
      loader->LoadFromFile("fz.xml", form, &ids);
      form->Release();
      break;
    }
    default:
      loader->LoadFromFile("fz.xml", nullptr, &ids);
      break;
  }
  // Whatever was made takes a frame and a mouse pass before it goes.
  d.Tick(16);
  d.OnMouseMove(100, 100);
  d.OnMouseDown(UIMB_LEFT);
  d.OnMouseUp(UIMB_LEFT);
  Clean();
  return 0;
}
