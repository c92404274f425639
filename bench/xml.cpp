// Loading a 2 MB layout-like XML document into a tree, against tinyxml2
// building its own tree from the same text.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/data/ev_xml.h"

namespace {

// Windows of nested controls with many attributes, captions in GBK, a few
// entities, comments and text blocks, as the UI layouts are written.
const std::string& Layout() {
  static const std::string text = [] {
    std::string t = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<ui version=\"3\">\r\n";
    uint32_t x = 88172645u;
    auto next = [&x]() {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return x;
    };
    char line[512];
    for (int w = 0; t.size() < 2 * 1000 * 1000; ++w) {
      snprintf(line, sizeof line,
               "  <!-- window %d -->\r\n"
               "  <window name=\"wnd_%d\" x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\" "
               "visible=\"true\" movable=\"1\" skin=\"ui/skin/frame_%u.dds\">\r\n",
               w, w, next() % 1024, next() % 768, next() % 400 + 100, next() % 300 + 80,
               next() % 20);
      t += line;
      for (int c = 0; c < 12; ++c) {
        unsigned v = next();
        switch (v % 4) {
          case 0:
            snprintf(line, sizeof line,
                     "    <button name=\"btn_%d_%d\" x=\"%u\" y=\"%u\" width=\"80\" height=\"24\" "
                     "text=\"\xC8\xB7\xB6\xA8\" tip=\"&lt;%u&gt;\" sound=\"click\"/>\r\n",
                     w, c, v % 300, v % 200, v % 100);
            break;
          case 1:
            snprintf(line, sizeof line,
                     "    <label name=\"lbl_%d_%d\" x=\"%u\" y=\"%u\" color=\"0xFF%06X\" "
                     "font=\"\xCB\xCE\xCC\xE5\" size=\"12\">\xC3\xFB\xD7\xD6 %u &amp; more</label>\r\n",
                     w, c, v % 300, v % 200, v & 0xFFFFFF, v % 1000);
            break;
          case 2:
            snprintf(line, sizeof line,
                     "    <list name=\"lst_%d_%d\" x=\"%u\" y=\"%u\" rows=\"8\">\r\n"
                     "      <column title=\"A\" width=\"40\"/>\r\n"
                     "      <column title=\"B\" width=\"%u\"/>\r\n"
                     "    </list>\r\n",
                     w, c, v % 300, v % 200, v % 90);
            break;
          default:
            snprintf(line, sizeof line,
                     "    <edit name=\"ed_%d_%d\" x=\"%u\" y=\"%u\" maxlen=\"%u\" password=\"false\" "
                     "text=\"\"/>\r\n",
                     w, c, v % 300, v % 200, v % 64);
            break;
        }
        t += line;
      }
      t += "  </window>\r\n";
    }
    t += "</ui>\r\n";
    return t;
  }();
  return text;
}

void BM_XmlLoadEvXmlDoc(benchmark::State& state) {
  const std::string& text = Layout();
  ev_base::EvXmlDoc doc;
  for (auto _ : state) {
    bool ok = doc.LoadString(text.c_str());
    if (!ok) state.SkipWithError(doc.GetLastError());
    benchmark::DoNotOptimize(doc.GetRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_XmlLoadTinyxml2(benchmark::State& state) {
  const std::string& text = Layout();
  for (auto _ : state) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLError e = doc.Parse(text.c_str(), text.size());
    if (e != tinyxml2::XML_SUCCESS) state.SkipWithError("tinyxml2 failed");
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_XmlLoadEvXmlDoc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLoadTinyxml2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
