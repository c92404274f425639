// Loading a 2 MB layout-like XML document into a tree, against tinyxml2
// building its own tree from the same text; and the same at 8 and 30 MB, to
// show that the cost a byte stays the same on large input.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "base/data/ev_xml.h"
#include "ev_bench_ratio.h"

namespace {

// Windows of nested controls with many attributes, captions in GBK, a few
// entities, comments and text blocks, as the UI layouts are written; at
// least `megabytes` million bytes.
std::string MakeLayout(int megabytes) {
  std::string t = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<ui version=\"3\">\r\n";
  uint32_t x = 88172645u;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  char line[512];
  for (int w = 0; t.size() < static_cast<size_t>(megabytes) * 1000 * 1000; ++w) {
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
}

const std::string& Layout(int megabytes) {
  static std::map<int, std::string> texts;
  std::string& text = texts[megabytes];
  if (text.empty()) text = MakeLayout(megabytes);
  return text;
}

void BM_XmlLoadEvXmlDoc(benchmark::State& state) {
  const std::string& text = Layout(static_cast<int>(state.range(0)));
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
  const std::string& text = Layout(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLError e = doc.Parse(text.c_str(), text.size());
    if (e != tinyxml2::XML_SUCCESS) state.SkipWithError("tinyxml2 failed");
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_XmlLoadEvXmlDoc)->Arg(2)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLoadTinyxml2)->Arg(2)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The cost a byte of a larger document against a smaller one's: 1.0 is a
  // linear cost. 8 MB and 30 MB documents both outgrow the processor's
  // caches; the 2 MB one does not, so against it the larger ones also pay
  // for memory.
  const double size2 = static_cast<double>(Layout(2).size());
  const double size8 = static_cast<double>(Layout(8).size());
  const double size30 = static_cast<double>(Layout(30).size());
  return ev_bench::RunWithRatios(
      argc, argv,
      {{"EvXmlDoc vs tinyxml2, 2 MB", "BM_XmlLoadEvXmlDoc/2", "BM_XmlLoadTinyxml2/2", 0},
       {"EvXmlDoc vs tinyxml2, 30 MB", "BM_XmlLoadEvXmlDoc/30", "BM_XmlLoadTinyxml2/30", 0},
       {"EvXmlDoc a byte, 30 MB vs 8 MB (linear)", "BM_XmlLoadEvXmlDoc/30", "BM_XmlLoadEvXmlDoc/8", 1.2,
        size30 / size8},
       {"EvXmlDoc a byte, 30 MB vs 2 MB (in cache)", "BM_XmlLoadEvXmlDoc/30", "BM_XmlLoadEvXmlDoc/2", 0,
        size30 / size2},
       {"tinyxml2 a byte, 30 MB vs 8 MB", "BM_XmlLoadTinyxml2/30", "BM_XmlLoadTinyxml2/8", 0, size30 / size8}});
}
