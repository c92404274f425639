// One mouse move through a desktop of 2,000 widgets in 10 layers (20 windows
// of 9 children per layer), against a plain loop that finds the topmost of
// the same 2,000 rectangles under the same points. The move does the whole
// routing: the layers' broadcast, the hit test in the desktop's order, hover
// enter and leave, and hint tracking.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "support/ui_stand_ins.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

using namespace ui;

namespace ui {
// Starts the desktop's core (factory, containers, script) without a theme.
class EvUiDesktopTestAccess {
 public:
  static bool InitCore(EvUiDesktop& d, IUiRenderDevice* r, IUiImageFactory* i) {
    return d.InitCore(r, i, nullptr, nullptr, "", "");
  }
};
}  // namespace ui

namespace {

constexpr int kLayers = 10;
constexpr int kWindows = 20;
constexpr int kChildren = 9;
constexpr int kPoints = 256;

struct Scene {
  Scene() {
    EvUiDesktop& d = EvUiGetDesktop();
    ok = EvUiDesktopTestAccess::InitCore(d, &device, &images);
    if (!ok) return;
    EvUiWidgetFactory* f = d.GetWidgetFactory();
    for (int l = 0; l < kLayers; ++l) {
      EvUiLayer* layer = static_cast<EvUiLayer*>(f->CreateWidget(UITYPE_LAYER, "L" + std::to_string(l)));
      d.AddLayer(layer, false);
      for (int w = 0; w < kWindows; ++w) {
        const int x = (w % 5) * 200 + l * 3;
        const int y = (w / 5) * 190 + l * 2;
        EvUiWidget* window = f->CreateWidget(UITYPE_FORM, "W" + std::to_string(w));
        window->SetRect(SUiRect(x, y, x + 179, y + 169), true, false, false);
        layer->AddChild(window);
        for (int c = 0; c < kChildren; ++c) {
          EvUiWidget* child = f->CreateWidget(UITYPE_WIDGET, "C" + std::to_string(c));
          const int cx = x + 5 + (c % 3) * 58;
          const int cy = y + 5 + (c / 3) * 54;
          child->SetRect(SUiRect(cx, cy, cx + 49, cy + 44), true, false, false);
          child->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
          window->AddChild(child);
          child->Release();
        }
        window->Release();
      }
      layer->Release();
    }
    // The same rectangles in the order the desktop tests them: layers first
    // to last, windows and children top (last) first, a child before its window.
    for (int l = 0; l < kLayers; ++l) {
      EvUiLayer* layer = d.GetLayerAt(l);
      EvUiWidgetContainer* windows = layer->GetChildren();
      for (int w = windows->GetCount() - 1; w >= 0; --w) {
        EvUiWidget* window = windows->GetAt(w);
        EvUiWidgetContainer* children = window->GetChildren();
        for (int c = children->GetCount() - 1; c >= 0; --c) rects.push_back(children->GetAt(c)->GetRect());
        rects.push_back(window->GetRect());
      }
    }
    uint32_t seed = 12345;
    for (int i = 0; i < kPoints; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>((seed >> 8) % 1024);
      seed = seed * 1103515245u + 12345u;
      const int y = static_cast<int>((seed >> 8) % 768);
      points.emplace_back(x, y);
    }
    // Points below the last row of windows of every layer (y 758..767):
    // each move walks all 10 layers and misses.
    for (int i = 0; i < kPoints; ++i) misses.emplace_back((i * 41) % 1024, 758 + i % 10);
  }
  ui_stand_in::NullRenderDevice device;
  ui_stand_in::NullImageFactory images;
  std::vector<SUiRect> rects;
  std::vector<SUiPoint> points;
  std::vector<SUiPoint> misses;
  bool ok = false;
};

Scene& Shared() {
  static Scene scene;
  return scene;
}

// The plain form: the first of the rectangles (in hit order) under the point.
__attribute__((noinline)) int TopmostRect(const SUiRect* rects, int n, SUiPoint p) {
  for (int i = 0; i < n; ++i)
    if (rects[i].PtInRect(p)) return i;
  return -1;
}

void RunDesktop(benchmark::State& state, const std::vector<SUiPoint>& points) {
  Scene& s = Shared();
  if (!s.ok) {
    state.SkipWithError("desktop did not start");
    return;
  }
  EvUiDesktop& d = EvUiGetDesktop();
  size_t i = 0;
  for (auto _ : state) {
    const SUiPoint& p = points[i++ % points.size()];
    bool consumed = d.OnMouseMove(p.x, p.y);
    benchmark::DoNotOptimize(consumed);
  }
  benchmark::DoNotOptimize(d.GetHighlightWidget());
}

void RunPlain(benchmark::State& state, const std::vector<SUiPoint>& points) {
  Scene& s = Shared();
  const SUiRect* rects = s.rects.data();
  int n = static_cast<int>(s.rects.size());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rects);
    benchmark::DoNotOptimize(n);
    int hit = TopmostRect(rects, n, points[i++ % points.size()]);
    benchmark::DoNotOptimize(hit);
  }
}

void BM_DesktopMouseMove(benchmark::State& state) { RunDesktop(state, Shared().points); }
void BM_PlainRectLoop(benchmark::State& state) { RunPlain(state, Shared().points); }
void BM_DesktopMouseMoveMiss(benchmark::State& state) { RunDesktop(state, Shared().misses); }
void BM_PlainRectLoopMiss(benchmark::State& state) { RunPlain(state, Shared().misses); }

BENCHMARK(BM_DesktopMouseMove)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainRectLoop)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_DesktopMouseMoveMiss)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainRectLoopMiss)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n[script]\nlanguage = \"lua\"\nlog = false\n",
                  nullptr, nullptr))
    return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"Desktop mouse move / plain rectangle loop (2,000 widgets, 10 layers)", "BM_DesktopMouseMove",
        "BM_PlainRectLoop", 0},
       {"Same, every point in a gap of all 10 layers", "BM_DesktopMouseMoveMiss", "BM_PlainRectLoopMiss", 0}},
      options);
  evBaseExit();
  return rc;
}
