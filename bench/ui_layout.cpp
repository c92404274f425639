// Loading a layout of 2,000 widgets (100 forms of 19 children each, in one
// layer) through the layout loader: reading the file, the "$L:" pass, the
// XML parse, the templates each element inherits, every attribute, and a
// script file with a handler bound on each button; against parsing the same
// file alone with the engine's XML parser (a share: the parse makes no
// widgets). The layer is removed between
// runs, outside the timing, so each run creates every widget anew.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_xml.h"
#include "ev_bench_ratio.h"
#include "support/ui_stand_ins.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"

using namespace ui;

namespace {

constexpr int kForms = 100;
constexpr int kChildren = 19;
const char kLayout[] = "/tmp/ev_bench_ui_layout.xml";
const char kScript[] = "/tmp/ev_bench_ui_layout.lua";
const char kTheme[] = "/tmp/ev_bench_ui_theme/";
const char kStart[] = "/tmp/ev_bench_ui_start.xml";

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

std::string LayoutText() {
  std::string xml = "<Ui>\n<Script file=\"" + std::string(kScript) + "\"/>\n<Layer Name=\"layBench\">\n";
  for (int f = 0; f < kForms; ++f) {
    const int x = (f % 10) * 100;
    const int y = (f / 10) * 76;
    xml += "<Form Name=\"frm" + std::to_string(f) + "\" Inherit=\"tplForm\" Location=\"" + std::to_string(x) + "," +
           std::to_string(y) + ",96,72\" Text=\"$L:UI_TITLE$\">\n";
    for (int c = 0; c < kChildren; ++c) {
      const std::string name = std::to_string(c);
      const std::string where = "Location=\"" + std::to_string(2 + (c % 4) * 23) + "," +
                                std::to_string(12 + (c / 4) * 12) + ",22,11\"";
      if (c % 2 == 0) {
        xml += "  <Button Name=\"btn" + name + "\" Inherit=\"tplButton\" " + where +
               " Text=\"$L:UI_OK$\"><Scripts><OnLClick>Bench_Click(self)</OnLClick></Scripts></Button>\n";
      } else {
        xml += "  <Label Name=\"lab" + name + "\" Inherit=\"tplLabel\" " + where +
               " Text=\"label " + name + "\" TextColor=\"#FFC0C0C0\" AlignCol=\"LEFT\"/>\n";
      }
    }
    xml += "</Form>\n";
  }
  xml += "</Layer>\n</Ui>\n";
  return xml;
}

struct Scene {
  Scene() {
    mkdir_p(kTheme);
    WriteText(std::string(kTheme) + "Default/theme.xml",
              ui_stand_in::ThemeText(
                  "<Form Name=\"tplForm\" BackgroundColor=\"#E0202838\" TextColor=\"#FFF0E0B0\" AlignCol=\"CENTER\""
                  " MouseEvent=\"true\"><Border size=\"1\" color=\"#FF8090A0\"/></Form>"
                  "<Button Name=\"tplButton\" Size=\"22,11\" TextColor=\"#FFFFF0C0\" AlignCol=\"CENTER\""
                  " AlignLine=\"CENTER\" MouseEvent=\"true\"><Border size=\"1\" color=\"#FFA0B0C0\"/></Button>"
                  "<Label Name=\"tplLabel\" TextFont=\"normal\" AlignLine=\"CENTER\"/>"));
    WriteText(kStart, ui_stand_in::StartText());
    WriteText(kScript, "local clicks = 0\nfunction Bench_Click(b) clicks = clicks + 1 end\n");
    WriteText(kLayout, LayoutText());
    ok = EvUiGetDesktop().Init(new ui_stand_in::NullRenderDevice(), new ui_stand_in::NullImageFactory(), nullptr,
                               new ui_stand_in::NullFontManager(), "", "", kTheme, kStart);
  }
  static void mkdir_p(const char* dir) {
    const std::string d = dir;
    (void)!system(("mkdir -p '" + d + "Default'").c_str());
  }
  bool ok = false;
};

Scene& Shared() {
  static Scene scene;
  return scene;
}

// The baseline: the engine's parser on the same file, nothing more.
__attribute__((noinline)) bool ParseOnly(const char* path) {
  ev_base::EvXmlDoc doc;
  const bool ok = doc.LoadFile(path);
  benchmark::DoNotOptimize(doc.GetRoot());
  return ok;
}

void BM_LayoutLoad(benchmark::State& state) {
  if (!Shared().ok) {
    state.SkipWithError("desktop did not start");
    return;
  }
  EvUiDesktop& d = EvUiGetDesktop();
  const int before = d.GetWidgetFactory()->GetLiveCount();
  for (auto _ : state) {
    const char* path = kLayout;
    benchmark::DoNotOptimize(path);
    bool ok = d.GetLoader()->LoadFromFile(path, nullptr, nullptr);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    const int made = d.GetWidgetFactory()->GetLiveCount() - before;
    // Each form comes with its title bar and close button.
    const bool whole = ok && made == 1 + kForms * (3 + kChildren);
    d.RemoveLayerByName("layBench");
    d.CollectGarbage();
    if (!whole) {
      state.SkipWithError("the layout did not load whole");
      break;
    }
    state.ResumeTiming();
  }
}

void BM_XmlParseOnly(benchmark::State& state) {
  if (!Shared().ok) {
    state.SkipWithError("desktop did not start");
    return;
  }
  for (auto _ : state) {
    const char* path = kLayout;
    benchmark::DoNotOptimize(path);
    bool ok = ParseOnly(path);
    benchmark::DoNotOptimize(ok);
  }
}

BENCHMARK(BM_LayoutLoad)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_XmlParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n[script]\nlanguage = \"lua\"\nlog = false\n",
                  nullptr, nullptr))
    return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"Layout load of 2,000 widgets / XML parse of the same file", "BM_LayoutLoad", "BM_XmlParseOnly", 0, 1.0, true}},
      options);
  if (EvUiGetDesktop().GetState() == EvUiDesktop::dsRun) EvUiGetDesktop().Shutdown();
  evBaseExit();
  return rc;
}
