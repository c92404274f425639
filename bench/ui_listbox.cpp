// One frame of a list box of many rows: the bar scrolls by one row (the
// list lays itself out again) and the list's content is drawn (its
// background, the selection, and the cells of the rows it shows, in the
// list's own pass over those rows: the pass its child walk makes too), against
// drawing the same visible rows by hand (the selection fill and each cell's
// text measured and drawn through the same font manager). The list is
// measured at 1,000 and 10,000 rows: a frame must not cost in proportion to
// all rows. The widget tree's own walk over every child is not part of this
// frame; it is measured apart (the list drawn as the desktop draws it) and
// reported per row count; see the list box's tests for what it draws.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetfactory.h"

using namespace ui;

namespace ui {
// Starts the desktop's core (factory, containers, script) without a theme.
class EvUiDesktopTestAccess {
 public:
  static bool InitCore(EvUiDesktop& d, IUiRenderDevice* r, IUiImageFactory* i, IUiFontManager* f) {
    return d.InitCore(r, i, nullptr, f, "", "");
  }
};
}  // namespace ui

namespace {

constexpr int kVisibleHeight = 300;
constexpr int kRowHeight = 15;

// Every call does a little real work on its arguments, so neither side's
// drawing can be dropped.
volatile uint32_t g_sink = 0;

class SinkDevice : public IUiRenderDevice {
 public:
  double GetDepth() override { return 1.0; }
  SUiRect& GetScreenRect(SUiRect& out) override {
    out = SUiRect(0, 0, 1023, 767);
    return out;
  }
  void BeginRender() override {}
  void EndRender() override {}
  void DrawImage(IUiImage*, const SUiRect& r, uint32_t, const SUiRect*, float) override { g_sink += r.top; }
  void FillRect(const SUiRect& r, const uint32_t* c) override { g_sink += r.top ^ *c; }
  void DrawRect(const SUiRect& r, const uint32_t*) override { g_sink += r.left; }
  void DrawLine(const SUiPoint&, const SUiPoint&, const uint32_t*) override {}
  void FillTriangle(const SUiPoint&, const SUiPoint&, const SUiPoint&, const uint32_t*) override {}
};

class NullImages : public IUiImageFactory {
 public:
  IUiImage* NewImage() override { return nullptr; }
};

// Eight pixels a byte; drawing sums the bytes.
class SinkFont : public IUiFont {
 public:
  void ReleaseResources() override {}
  void ResetCache() override {}
  void DrawText(const char* text, const SUiRect& r, const uint32_t* c, bool, uint32_t, bool, const SUiRect*,
                int32_t) override {
    uint32_t sum = r.top ^ *c;
    for (const char* p = text; *p; ++p) sum += static_cast<uint8_t>(*p);
    g_sink += sum;
  }
  void Flush() override {}
  int32_t GetTextWidth(const char* text, int32_t count, int32_t) override {
    int32_t n = 0;
    while (text[n] && (count < 0 || n < count)) ++n;
    return 8 * n;
  }
  bool GetCharIndexAtWidth(int32_t, int32_t*, bool*, bool*, const char*, int32_t, int32_t) override { return false; }
  bool GetCharIndexAtPoint(const SUiPoint&, int32_t*, bool*, bool*, const char*, const SUiRect&, int32_t,
                           int32_t) override {
    return false;
  }
};

class SinkFonts : public IUiFontManager {
 public:
  IUiFont* CreateFont(const char* name, const char* face, int32_t size, const char* file, int32_t) override {
    SinkFont* f = new SinkFont();
    f->m_strName = name;
    f->m_strFace = face;
    f->m_iSize = size;
    f->m_strFile = file;
    return f;
  }
};

struct Scene {
  Scene() {
    EvUiDesktop& d = EvUiGetDesktop();
    ok = EvUiDesktopTestAccess::InitCore(d, &device, &images, &fonts);
    if (!ok) return;
    fonts.LoadFont("normal", "sans", 12, 0, "", 1);
    fonts.SetDefaultFont("normal");
    EvUiWidgetFactory* f = d.GetWidgetFactory();
    // The system scroll bar every list copies.
    EvUiLayer* system = static_cast<EvUiLayer*>(f->CreateWidget(UITYPE_LAYER, "$laySystem"));
    d.AddLayer(system, false);
    EvUiWidget* bar = f->CreateWidget(UITYPE_SCROLLBARV, "$AutoSbv");
    system->AddChild(bar);
    bar->Release();
    system->Release();
    layer = static_cast<EvUiLayer*>(f->CreateWidget(UITYPE_LAYER, "L"));
    d.AddLayer(layer, false);
  }
  EvUiListBox* MakeList(int rows) {
    EvUiWidget* w = EvUiGetDesktop().GetWidgetFactory()->CreateWidget(UITYPE_LISTBOX, "list" + std::to_string(rows));
    layer->AddChild(w);
    w->Release();
    EvUiListBox* list = static_cast<EvUiListBox*>(w);
    list->SetRect(SUiRect(0, 0, 399, kVisibleHeight - 1), true, false, false);
    const uint32_t align = 0;
    list->InsertColumn("Name", 200, 0xFFFFFFFF, -1, align, false);
    list->InsertColumn("Level", 80, 0xFFFFFFFF, -1, align, false);
    for (int r = 0; r < rows; ++r) {
      list->InsertRow(-1, false, kRowHeight);
      list->SetItemText(r, 0, "player " + std::to_string(r), 0xFFE0E0E0);
      list->SetItemText(r, 1, std::to_string(r % 60 + 1), 0xFFE0E0E0);
    }
    list->Refresh();
    // Every seventh row selected.
    list->SetMultiSelect(true);
    for (int r = 0; r < rows; r += 7) list->AddToSelection(r);
    return list;
  }
  SinkDevice device;
  NullImages images;
  SinkFonts fonts;
  EvUiLayer* layer = nullptr;
  bool ok = false;
};

Scene& Shared() {
  static Scene scene;
  return scene;
}

EvUiListBox* ListOf(int rows) {
  static std::vector<std::pair<int, EvUiListBox*>> lists;
  for (auto& l : lists)
    if (l.first == rows) return l.second;
  EvUiListBox* list = Shared().MakeList(rows);
  lists.emplace_back(rows, list);
  return list;
}

// The list's frame: scroll one row on, then draw what it shows.
__attribute__((noinline)) void ListFrame(EvUiListBox* list, int top) {
  list->GetScrollBar()->SetScrollPos(top);
  list->DrawBackground(1.0f, nullptr);
  list->DrawText(1.0f, nullptr);
  list->DrawShownCells(1.0f, nullptr);
}

// The same rows by hand: the rectangle of each row from the top, the
// selection fill, and each cell's text measured for its cut and drawn.
struct HandRow {
  std::string text[2];
  bool selected;
};

__attribute__((noinline)) void HandFrame(const std::vector<HandRow>& rows, int top, IUiRenderDevice* device,
                                         IUiFontManager* fonts) {
  const int x[2] = {0, 200};
  const int w[2] = {200, 80};
  int y = 20;
  for (int r = top; r < static_cast<int>(rows.size()) && y <= kVisibleHeight; ++r, y += kRowHeight) {
    const HandRow& row = rows[static_cast<size_t>(r)];
    if (row.selected) {
      const uint32_t colour = 0xFF334499;
      device->FillRect(SUiRect(0, y, 382, y + kRowHeight - 1), &colour);
    }
    for (int c = 0; c < 2; ++c) {
      const SUiRect cell(x[c] + 2, y, x[c] + w[c] - 3, y + kRowHeight - 1);
      const uint32_t colour = 0xFFE0E0E0;
      if (fonts->GetTextWidth(row.text[c].c_str(), -1, 0, "") > cell.Width()) g_sink += 1;
      fonts->DrawText(row.text[c].c_str(), cell, &colour, false, 0x10000, false, nullptr, 0, "");
    }
  }
}

void BM_ListBoxFrame(benchmark::State& state) {
  if (!Shared().ok) {
    state.SkipWithError("desktop did not start");
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  EvUiListBox* list = ListOf(rows);
  int top = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list);
    ListFrame(list, top);
    top = (top + 1) % (rows - 20);
  }
  benchmark::DoNotOptimize(g_sink);
}

// The rows a caller keeps for drawing them by hand: made once per row count
// and held for the whole run, as the list's rows are, rather than made afresh
// (and so freshly cached) at the start of each repetition.
const std::vector<HandRow>& HandRowsOf(int rows) {
  static std::map<int, std::vector<HandRow>> kept;
  std::vector<HandRow>& hand = kept[rows];
  if (hand.empty()) {
    hand.resize(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      hand[static_cast<size_t>(r)].text[0] = "player " + std::to_string(r);
      hand[static_cast<size_t>(r)].text[1] = std::to_string(r % 60 + 1);
      hand[static_cast<size_t>(r)].selected = r % 7 == 0;
    }
  }
  return hand;
}

void BM_HandDrawnRows(benchmark::State& state) {
  if (!Shared().ok) {
    state.SkipWithError("desktop did not start");
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  const std::vector<HandRow>& hand = HandRowsOf(rows);
  IUiRenderDevice* device = &Shared().device;
  IUiFontManager* fonts = &Shared().fonts;
  int top = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(device);
    HandFrame(hand, top, device, fonts);
    top = (top + 1) % (rows - 20);
  }
  benchmark::DoNotOptimize(g_sink);
}

// The list drawn as the desktop draws it: the widget and its whole child
// tree (every cell is a child; the hidden ones are passed over). Reported
// per row count, so a walk that grows faster than the children shows.
void BM_ListBoxTreeDraw(benchmark::State& state) {
  if (!Shared().ok) {
    state.SkipWithError("desktop did not start");
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  EvUiListBox* list = ListOf(rows);
  int top = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list);
    list->GetScrollBar()->SetScrollPos(top);
    list->Draw(1.0f, nullptr, false);
    top = (top + 1) % (rows - 20);
  }
  benchmark::DoNotOptimize(g_sink);
}

BENCHMARK(BM_ListBoxFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_ListBoxTreeDraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_HandDrawnRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(7);

// Keeps the run on the core it started on. A move to another core leaves
// what the last frames read in the old core's caches: the list's shown cells
// are some hundreds of lines, the hand-drawn rows a few dozen, so a move
// costs the list's side many times more and the ratio follows the scheduler.
void StayOnThisCore() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) perror("sched_setaffinity");
}

}  // namespace

int main(int argc, char** argv) {
  StayOnThisCore();
  if (!evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n[script]\nlanguage = \"lua\"\nlog = false\n",
                  nullptr, nullptr))
    return 1;
  ev_bench::RunOptions options;
  options.notes = [](const ev_bench::RatioReporter& reporter) {
    const double small = reporter.Median("BM_ListBoxTreeDraw/1000"), large = reporter.Median("BM_ListBoxTreeDraw/10000");
    if (small > 0 && large > 0)
      printf("\nthe list drawn through its child tree (median): %.1f us at 1,000 rows (2,000 cells), %.1f us at "
             "10,000 rows (20,000 cells)\n",
             small / 1000, large / 1000);
  };
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"list frame / hand-drawn rows, 10,000 rows", "BM_ListBoxFrame/10000", "BM_HandDrawnRows/10000", 1.5},
       {"list frame / hand-drawn rows, 1,000 rows", "BM_ListBoxFrame/1000", "BM_HandDrawnRows/1000", 1.5},
       {"list frame, 10,000 rows / 1,000 rows", "BM_ListBoxFrame/10000", "BM_ListBoxFrame/1000", 1.5}},
      options);
  evBaseExit();
  return rc;
}
