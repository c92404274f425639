// Text through the UI against FreeType with a cache of our own: each frame
// lays out and draws 1,000 lines of mixed GBK text (Chinese, Latin, digits)
// with an "ft" engine font, flushing its glyph pages into vertex batches on a
// device that only sums what it is given; the baseline renders the same
// glyphs, cached once as FreeType bitmaps in a flat table by character key,
// into a plain 1024 x 768 alpha buffer. Both start warm: every glyph is made
// before timing. Both reach FreeType through the table the UI fonts use.
#include <benchmark/benchmark.h>
#include <evplat/win32/text_libs.h>

#include <cstring>
#include <string>
#include <vector>

#include "../tests/sdk/ui/ui_draw_support.h"
#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "ev_bench_ratio.h"
#include "ui/evui_font_evimpl.h"

namespace {

const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const int kSize = 14;
const int kLines = 1000;

// A device that takes every batch and keeps only a sum of it.
class SumDevice : public uitest::RecordDevice {
 public:
  bool DrawPrimitive(ev_graph::EvgPrimitiveType, const void* v, int32_t count, int32_t) override {
    sum += count + static_cast<const float*>(v)[0];
    return true;
  }
  double sum = 0;
};

// The screen the font asks for its clip and depth; underlines are not drawn.
class Screen : public ui::IUiRenderDevice {
 public:
  double GetDepth() override { return 1.0; }
  ui::SUiRect& GetScreenRect(ui::SUiRect& out) override {
    out = ui::SUiRect(0, 0, 1023, 767);
    return out;
  }
  void BeginRender() override {}
  void EndRender() override {}
  void DrawImage(ui::IUiImage*, const ui::SUiRect&, uint32_t, const ui::SUiRect*, float) override {}
  void FillRect(const ui::SUiRect&, const uint32_t*) override {}
  void DrawRect(const ui::SUiRect&, const uint32_t*) override {}
  void DrawLine(const ui::SUiPoint&, const ui::SUiPoint&, const uint32_t*) override {}
  void FillTriangle(const ui::SUiPoint&, const ui::SUiPoint&, const ui::SUiPoint&, const uint32_t*) override {}
};

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  if (!lines.empty()) return lines;
  const char* parts[] = {"任务", "完成", "获得", "经验", "金币", "Level", " 12 ", "装备", "攻击力", "+35",
                         "玩家", "进入", "副本", "Boss", "击败", "物品", "背包", "已满", "!", "公会"};
  for (int i = 0; i < kLines; ++i) {
    std::string s;
    for (int k = 0; k < 8; ++k) s += parts[(i * 7 + k * 3) % 20];
    lines.push_back(s);
  }
  return lines;
}

struct Fixture {
  SumDevice device;
  uitest::MemoryTextures textures;
  FT_Library library = nullptr;
  ui::EvUiFontImpl_Ev* font = nullptr;
  ui::IUiRenderDevice* screen = nullptr;

  Fixture() {
    if (!evplat::LoadFreeType(nullptr)) return;
    evplat::g_freeType.FT_Init_FreeType(&library);
    font = new ui::EvUiFontImpl_Ev("ft", "bench", "WenQuanYi Zen Hei", kSize, kFontFile, 8, library);
    if (!font->Create(&device)) {
      delete font;
      font = nullptr;
      return;
    }
    static Screen plain;
    font->SetRenderDevice(&plain);
    for (const std::string& l : Lines()) font->GetTextWidth(l.c_str(), -1, 0);  // warm pages
  }
  ~Fixture() {
    delete font;
    if (library) evplat::g_freeType.FT_Done_FreeType(library);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_UiTextFrame(benchmark::State& state) {
  Fixture& f = F();
  if (!f.font) {
    state.SkipWithError("font file missing");
    return;
  }
  const std::vector<std::string>& lines = Lines();
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      const int y = (i % 48) * 16;
      f.font->DrawTextEx(lines[size_t(i)].c_str(), ui::SUiRect(0, y, 1023, y + 15), 0xFFFFFFFFu, false, 0, 0,
                         nullptr, 0);
      if (i % 48 == 47) f.font->Flush();  // a screen's worth per flush, as widgets flush theirs
    }
    f.font->Flush();
    benchmark::DoNotOptimize(f.device.sum);
  }
}

// ---- the baseline: FreeType bitmaps cached by key, blitted into memory ----------------------

struct CachedGlyph {
  bool made = false;
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> alpha;
};

struct Baseline {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<CachedGlyph> cache = std::vector<CachedGlyph>(65536);
  std::vector<uint8_t> target = std::vector<uint8_t>(1024 * 768);
  int ascent = 0;

  Baseline() {
    if (!evplat::LoadFreeType(nullptr)) return;
    evplat::g_freeType.FT_Init_FreeType(&library);
    if (evplat::g_freeType.FT_New_Face(library, kFontFile, 0, &face) != 0) {
      face = nullptr;
      return;
    }
    evplat::g_freeType.FT_Set_Pixel_Sizes(face, 0, kSize);
    ascent = int(face->size->metrics.ascender >> 6);
    for (const std::string& l : Lines())
      for (size_t i = 0; i < l.size();) Glyph(Key(l, &i));
  }
  ~Baseline() {
    if (face) evplat::g_freeType.FT_Done_Face(face);
    if (library) evplat::g_freeType.FT_Done_FreeType(library);
  }
  static uint16_t Key(const std::string& s, size_t* i) {
    const uint8_t b = uint8_t(s[*i]);
    if (EvIsDBCSLeadByte(b) && *i + 1 < s.size()) {
      const uint16_t k = uint16_t(b | (uint8_t(s[*i + 1]) << 8));
      *i += 2;
      return k;
    }
    *i += 1;
    return b;
  }
  const CachedGlyph& Glyph(uint16_t key) {
    CachedGlyph& g = cache[key];
    if (g.made) return g;
    g.made = true;
    uint32_t code = key;
    if (key >> 8) {
      char in[2] = {char(key & 0xFF), char(key >> 8)};
      char16_t out[2] = {0, 0};
      const char* ip = in;
      size_t il = 2, ol = sizeof out;
      char* op = reinterpret_cast<char*>(out);
      EvToUcs2(&ip, &il, &op, &ol);
      code = out[0];
    }
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_LIGHT;
    if (evplat::g_freeType.FT_Load_Char(face, code, flags) != 0) return g;
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.advance = int(face->glyph->advance.x >> 6);
    g.alpha.resize(size_t(g.width) * size_t(g.rows));
    for (int r = 0; r < g.rows; ++r) std::memcpy(&g.alpha[size_t(r * g.width)], bm.buffer + r * bm.pitch, size_t(g.width));
    return g;
  }
};

__attribute__((noinline)) void BaselineFrame(Baseline& b, const std::vector<std::string>& lines) {
  for (int i = 0; i < kLines; ++i) {
    const std::string& l = lines[size_t(i)];
    const int y = (i % 48) * 16 + b.ascent;
    int x = 0;
    for (size_t k = 0; k < l.size();) {
      const CachedGlyph& g = b.Glyph(Baseline::Key(l, &k));
      for (int r = 0; r < g.rows; ++r) {
        const int ty = y - g.top + r;
        if (ty < 0 || ty >= 768) continue;
        for (int c = 0; c < g.width; ++c) {
          const int tx = x + g.left + c;
          if (tx < 0 || tx >= 1024) continue;
          uint8_t& p = b.target[size_t(ty) * 1024 + size_t(tx)];
          const uint8_t a = g.alpha[size_t(r * g.width + c)];
          if (a > p) p = a;
        }
      }
      x += g.advance;
    }
  }
}

void BM_FreeTypeCachedFrame(benchmark::State& state) {
  static Baseline b;
  if (!b.face) {
    state.SkipWithError("font file missing");
    return;
  }
  const std::vector<std::string>* lines = &Lines();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lines);
    BaselineFrame(b, *lines);
    benchmark::DoNotOptimize(b.target.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_UiTextFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeCachedFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  EvSetCodePage("GBK");
  if (!evBaseInit("+[base.localization]\nDefaultCodePage = \"GBK\"\n[base.engine]\n[base]\n", nullptr, nullptr)) return 1;
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"1,000 GBK lines: UI font / FreeType cached blit", "BM_UiTextFrame", "BM_FreeTypeCachedFrame", 1.5}});
  evBaseExit();
  return rc;
}
