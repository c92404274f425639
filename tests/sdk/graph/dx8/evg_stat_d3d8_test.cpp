// Statistics and debug text on the record back end: the "gstat" switches,
// the statistics text built from known figures, the debug lines' pool and
// column layout, the counters of a known frame, the debug font's texture,
// batches and state handling; and mesh buffers kept in device buffers.
#include <evplat/d3d8/d3d8_record.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_engine.h"
#include "dx8_test_support.h"
#include "graph/dx8/evg_debug_font.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/evg_console.h"
#include "graph/evg_framework.h"
#include "graph/evg_geometry.h"
#include "graph/evg_graph.h"

using namespace dx8test;
using namespace ev_graph_dx8;
using Lines = std::vector<std::string>;

namespace {

int CallCount(const std::string& piece) {
  int n = 0;
  for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
    if (std::string(EvD3D8RecordCall(i)).find(piece) != std::string::npos) ++n;
  return n;
}

Lines Text(const EvgDebugLines& lines) {
  Lines out;
  for (int32_t i = 0; i < lines.Count(); ++i) out.push_back(lines.Line(i));
  return out;
}

// ---- switches ----

TEST(StatSwitches, SettingTexIsReadAsTexture) {
  uint8_t s[10] = {};
  EXPECT_TRUE(EvgEnableStat(s, "tex", true));
  EXPECT_TRUE(EvgIsStatEnabled(s, "texture"));
  EXPECT_FALSE(EvgIsStatEnabled(s, "tex"));
  EXPECT_EQ(s[EVGSTAT_ANY], 1);
}

TEST(StatSwitches, AllOffClearsEverySwitchAndUnknownNamesChangeNothing) {
  uint8_t s[10] = {};
  EXPECT_TRUE(EvgEnableStat(s, "all", true));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(s[k], 1) << k;
  EXPECT_FALSE(EvgEnableStat(s, "bogus", false));
  EXPECT_FALSE(EvgEnableStat(s, nullptr, false));
  EXPECT_FALSE(EvgEnableStat(s, "texture", false));  // the reading name does not set
  EXPECT_EQ(s[EVGSTAT_TEXTURE], 1);
  EXPECT_TRUE(EvgEnableStat(s, "all", false));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(s[k], 0) << k;
  EXPECT_FALSE(EvgIsStatEnabled(s, "bogus"));
}

TEST(StatSwitches, TheOverallSwitchFollowsTheNamedOnes) {
  const struct {
    const char* on;
    const char* off;
    uint8_t any;
  } cases[] = {{"fps", nullptr, 1}, {"coll", nullptr, 1}, {"fps", "fps", 0}, {"mem", "fps", 1}};
  for (const auto& c : cases) {
    uint8_t s[10] = {};
    EvgEnableStat(s, c.on, true);
    if (c.off) EvgEnableStat(s, c.off, false);
    EXPECT_EQ(s[EVGSTAT_ANY], c.any) << c.on;
  }
}

// ---- the text ----

TEST(StatText, NumbersGetThousandsSeparators) {
  uint8_t s[10] = {};
  EvgEnableStat(s, "file", true);
  EvgStatFigures f;
  f.fileReadBytes = 1234567;
  f.fileReadFiles = 12;
  f.fileWriteBytes = 999;
  f.fileCacheBytes = 1000;
  f.fileCacheFiles = 3;
  EvgDebugLines lines;
  EvgBuildStatText(s, f, lines);
  EXPECT_EQ(Text(lines), (Lines{"--------------", "Read Byte : 1,234,567", "Read File : 12", "Write Byte: 999",
                                "Cache Byte: 1,000", "Cache File: 3"}));
  f.openingKnown = true;
  f.openingFiles = 4;
  lines.Clear();
  EvgBuildStatText(s, f, lines);
  EXPECT_EQ(lines.Line(lines.Count() - 1), std::string("Opening   : 4"));
}

TEST(StatText, SectionsComeInTheDevicesOrder) {
  uint8_t s[10] = {};
  EvgEnableStat(s, "all", true);
  EvgStatFigures f;
  f.frameRateText = "60.00 fps";
  f.primitives = 42;
  f.texturesKnown = true;
  f.engines.push_back({1.5, "graph"});
  f.vertex = {2048, 1, 4096, 4, 512000, 3, 7};
  EvgDebugLines lines;
  EvgResetCounters();
  EvgBuildStatText(s, f, lines);
  const Lines t = Text(lines);
  auto at = [&](const std::string& line) {
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] == line) return static_cast<int>(i);
    return -1;
  };
  EXPECT_EQ(t[0], "--------------");
  EXPECT_EQ(t[1], "Available  : 0");
  const int vbuf = at("VB Upload: 2,048");
  const int render = at("    Draw:   0, 0.000");
  const int tex = at("VideoMem: 0");
  const int file = at("Read Byte : 0");
  const int fps = at("60.00 fps F: 42");
  const int engine = at("1.500 graph");
  EXPECT_GT(vbuf, 1);
  EXPECT_GT(render, vbuf);
  EXPECT_GT(tex, render);
  EXPECT_GT(file, tex);
  EXPECT_GT(fps, file);
  EXPECT_GT(engine, fps);
  EXPECT_EQ(t[fps - 1], "Cache File: 0") << "no separator before the frame rate";
  EXPECT_NE(at("VB Static: 1 4,096"), -1);
  EXPECT_NE(at("VBDynamic: 4 512,000 3 "), -1);
  EXPECT_NE(at("VB Entry : 7 "), -1);
  EXPECT_NE(at(" Present:      0.000"), -1);
}

TEST(StatText, CollAloneAddsNoSection) {
  uint8_t s[10] = {};
  EvgEnableStat(s, "coll", true);
  EvgDebugLines lines;
  EvgBuildStatText(s, EvgStatFigures(), lines);
  EXPECT_EQ(lines.Count(), 0);
}

// ---- debug lines ----

TEST(DebugLines, ASixHundredPixelScreenHoldsFortyFiveLinesAColumn) {
  EvgDebugLines lines;
  for (int i = 0; i < 50; ++i) lines.Add(i == 3 ? "twelve chars" : "x");
  const auto placed = lines.Layout(600);
  ASSERT_EQ(placed.size(), 50u);
  for (int i = 0; i < 45; ++i) {
    EXPECT_EQ(placed[i].x, 5.0f);
    EXPECT_EQ(placed[i].y, 15.0f + 13.0f * i);
  }
  EXPECT_EQ(placed[44].y, 587.0f);
  // The new column starts past the longest line of the first: 8 x 12 + 8.
  EXPECT_EQ(placed[45].x, 5.0f + 104.0f);
  EXPECT_EQ(placed[45].y, 2.0f);
  EXPECT_EQ(placed[46].y, 15.0f);
}

TEST(DebugLines, ThePoolGrowsByBlocksAndLongLinesAreCut) {
  EvgDebugLines lines;
  for (int i = 0; i < 21; ++i) lines.Add("line");
  EXPECT_EQ(lines.PoolSize(), 40);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  for (int i = 0; i < 40; ++i) lines.Add("again");
  EXPECT_EQ(lines.PoolSize(), 40);  // lines came back to the pool
  lines.Clear();
  const std::string longer(1000, 'a');
  lines.Add(longer.c_str());
  EXPECT_EQ(std::string(lines.Line(0)), longer.substr(0, 255));
  lines.Add(nullptr);
  EXPECT_STREQ(lines.Line(1), "");
}

// ---- counters ----

TEST(Counters, ATimedSectionCountsAndRollsIntoTheTotals) {
  EvgResetCounters();
  {
    EvgTimedSection a(EVGC_DRAW);
  }
  try {
    EvgTimedSection b(EVGC_DRAW);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(EvgCounter(EVGC_DRAW).count, 2);
  EXPECT_GE(EvgCounter(EVGC_DRAW).ticks, 0);
  EvgRollCounters();
  EXPECT_EQ(EvgCounter(EVGC_DRAW).count, 0);
  EXPECT_EQ(EvgCounter(EVGC_DRAW).ticks, 0);
  EXPECT_EQ(EvgCounter(EVGC_DRAW).totalCount, 2);
  EXPECT_STREQ(EvgCounterName(EVGC_FONT), "UFont");
  EXPECT_STREQ(EvgCounterName(EVGC_SET_STATE_REAL), "SetStaRl");
}

class StatDeviceTest : public Dx8Test {};

struct TL {
  float x, y, z, rhw;
  uint32_t colour;
};

void DrawKnownFrame(EvgDeviceD3D8* d) {
  TL v[6] = {};
  for (TL& t : v) t.rhw = 1.0f;
  const uint16_t idx[6] = {0, 1, 2, 3, 4, 5};
  d->SetVertexShader(10);
  d->DrawPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 3, 1);
  d->DrawPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 6, 2);
  d->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 6, idx, 6, 2);
}

TEST_F(StatDeviceTest, AKnownFrameIsCounted) {
  ASSERT_TRUE(Start());
  EventFramework::s_renderScene = DrawKnownFrame;
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Device()->m_iPrimitivesDrawn, 5);
  EXPECT_EQ(EvgCounter(EVGC_DRAW).count, 2);
  EXPECT_EQ(EvgCounter(EVGC_DRAW_I).count, 1);
  EXPECT_EQ(EvgCounter(EVGC_DRAW_V).count, 0);
  EXPECT_EQ(EvgCounter(EVGC_CLEAR).count, 1);
  EXPECT_EQ(EvgCounter(EVGC_PRESENT).count, 1);
  const int32_t before = EvgCounter(EVGC_DRAW).totalCount;
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(EvgCounter(EVGC_DRAW).count, 2);
  EXPECT_EQ(EvgCounter(EVGC_DRAW).totalCount, before + 2);
}

TEST_F(StatDeviceTest, TheDeviceSwitchesAndDrawsItsLinesTwice) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Device()->EnableStat("nothing", true));
  EXPECT_TRUE(Device()->EnableStat("coll", true));
  EXPECT_TRUE(Device()->IsStatEnabled("coll"));
  Device()->AddStatLine("AB");
  Device()->AddStatSeparator();
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  // Two lines, each drawn as a shadow and then in colour: four batches of
  // 2 and 14 characters' triangles.
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, 4)"), 2);
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, 28)"), 2);
  EXPECT_EQ(Device()->GetDebugLines()->Count(), 0);
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(CallCount("DrawPrimitive("), 0) << "lines live for one frame";
}

TEST_F(StatDeviceTest, TheFrameRateLineIsAddedWhenSwitchedOn) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Device()->EnableStat("fps", true));
  EventFramework::s_renderScene = DrawKnownFrame;
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), 2);
  ASSERT_TRUE(Device()->EnableStat("all", false));
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), 0);
}

TEST_F(StatDeviceTest, TheTextureSectionShowsTheTextureManagersFigures) {
  ASSERT_TRUE(Start());
  ASSERT_NE(Device()->GetTextureManager(), nullptr);
  ASSERT_TRUE(Device()->EnableStat("tex", true));
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  // A separator and four figure lines, each drawn as a shadow and in colour.
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), 10);
}

TEST_F(StatDeviceTest, TheOpeningFilesLineJoinsTheFileSectionFromTheNextFrame) {
  ASSERT_TRUE(Start());
  ASSERT_NE(EvBase::GetVarRoot().FindTop("opening_files"), nullptr);
  ASSERT_TRUE(Device()->EnableStat("file", true));
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  // A separator and five figure lines, each drawn as a shadow and in colour.
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), 12);
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), 14);  // "Opening   : %d" too
}

TEST_F(StatDeviceTest, TheDeviceRegistersItsTwoTimeFiguresAsStatisticsVariables) {
  ASSERT_TRUE(Start());
  for (const char* name : {"gstat_graph", "gstat_render"}) {
    EvVar* var = EvBase::GetVarRoot().FindTop(name);
    ASSERT_NE(var, nullptr) << name;
    EXPECT_EQ(var->GetFlags() & (EvVar::VF_STAT | EvVar::VF_FLOAT),
              uint32_t(EvVar::VF_STAT | EvVar::VF_FLOAT))
        << name;
  }
}

TEST_F(StatDeviceTest, TheEngineSectionHasALineForEveryStartedEngine) {
  ASSERT_TRUE(Start());
  int started = 0, ticking = 0;
  for (ev_base::EvEngineNode* n = EvGetBase()->GetEngines().FirstStarted(); n; n = n->pNextStart) {
    ++started;
    if (n->bWantsTick) ++ticking;
  }
  ASSERT_LT(ticking, started) << "the window engine does not tick";
  ASSERT_TRUE(Device()->EnableStat("engine", true));
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Device()->RenderScene(), 0);
  // A separator, then one line per engine, each drawn as a shadow and in colour.
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), 2 * (1 + started));
}

// ---- the debug font ----

TEST_F(StatDeviceTest, TheDeviceMakesABoldTenPointFontOnA256Texture) {
  ASSERT_TRUE(Start());
  EvgDebugFont* font = Device()->GetDebugFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetTextureWidth(), 256u);
  EXPECT_EQ(font->GetTextureHeight(), 256u);
  EXPECT_EQ(font->GetTextScale(), 1.0f);
  const float* a = font->GetTexCoords('A');
  ASSERT_NE(a, nullptr);
  // 10 points at 96 pixels an inch: a 13-pixel cell.
  EXPECT_FLOAT_EQ((a[3] - a[1]) * 256.0f, 13.0f);
  EXPECT_EQ(font->GetTexCoords(static_cast<char>(200)), nullptr);
}

TEST_F(StatDeviceTest, ASmallMaximumTextureScalesTheGlyphsBack) {
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.MaxTextureWidth = caps.MaxTextureHeight = 128;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  ASSERT_TRUE(Start());
  EvgDebugFont* font = Device()->GetDebugFont();
  EXPECT_EQ(font->GetTextureWidth(), 128u);
  EXPECT_EQ(font->GetTextScale(), 0.5f);
  float w = 0, h = 0;
  font->GetTextExtent("AB", &w, &h);
  // The glyphs were made at half the pixels an inch (a 7-pixel cell, 10 x 48
  // / 72 rounded) and are drawn back at twice their texture size.
  const float* tc = font->GetTexCoords('A');
  EXPECT_FLOAT_EQ((tc[3] - tc[1]) * 128.0f, 7.0f);
  EXPECT_FLOAT_EQ(h, 14.0f);
  EXPECT_FLOAT_EQ(w, 2 * (tc[2] - tc[0]) * 128.0f / 0.5f);
}

TEST_F(StatDeviceTest, ALongLineIsDrawnInBatchesAndControlCharactersAreSkipped) {
  ASSERT_TRUE(Start());
  EvgDebugFont* font = Device()->GetDebugFont();
  const std::string line(200, 'W');
  EvD3D8RecordClearCalls();
  ASSERT_EQ(font->DrawText(0, 0, 0xFFFFFFFFu, line.c_str(), 0), S_OK);
  EXPECT_EQ(font->GetLastBatchCount(), 4);
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, 100)"), 4);
  EXPECT_EQ(CallCount("CaptureStateBlock("), 1);
  EXPECT_EQ(CallCount("ApplyStateBlock("), 2);
  EvD3D8RecordClearCalls();
  ASSERT_EQ(font->DrawText(0, 0, 0xFFFFFFFFu, "A\x01\x7F\xC8 B", 0), S_OK);
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, 4)"), 1);  // A and B only
  EvD3D8RecordClearCalls();
  ASSERT_EQ(font->DrawText(0, 0, 0xFFFFFFFFu, "   ", 0), S_OK);
  EXPECT_EQ(CallCount("DrawPrimitive("), 0);
  EXPECT_EQ(font->DrawText(0, 0, 0, nullptr, 0), S_OK);
}

TEST_F(StatDeviceTest, AFontWithoutADeviceFails) {
  EvgDebugFont font("Courier New", 10, 0);
  EXPECT_EQ(font.DrawText(0, 0, 0, "x", 0), E_FAIL);
  EXPECT_EQ(font.InitDeviceObjects(nullptr), E_FAIL);
  EXPECT_EQ(font.RestoreDeviceObjects(), E_FAIL);
}

TEST_F(StatDeviceTest, TheFontFollowsDeviceLossAndReset) {
  ASSERT_TRUE(Start());
  EvD3D8RecordLoseDevice(Platform());
  Device()->RenderScene();
  EvD3D8RecordAllowReset(Platform());
  ASSERT_EQ(Device()->RenderScene(), 0);
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->DrawText(1, 1, 0xFFFFFFFFu, "ok", 0), S_OK);
  EXPECT_EQ(CallCount("DrawPrimitive(4, 0, 4)"), 1);
}

// A glyph source of the test: every character a 3 x 5 cell, full of ink.
class BlockSource : public EvgGlyphSource {
 public:
  int begun = 0;
  int32_t height = 0;
  bool Begin(const char*, int32_t pixelHeight, bool, bool) override {
    ++begun;
    height = pixelHeight;
    return true;
  }
  bool Measure(char, int32_t* w, int32_t* h) override {
    *w = 3;
    *h = 5;
    return true;
  }
  void Draw(char, EvgGlyphBitmap& b, int32_t x, int32_t y) override {
    for (int32_t j = 0; j < 5; ++j)
      for (int32_t i = 0; i < 3; ++i) b.pixels[(y + j) * b.width + x + i] = 0x00FFFFFFu;
  }
  void End() override {}
};

TEST_F(StatDeviceTest, AConnectedGlyphSourceFillsTheTexture) {
  BlockSource source;
  EvgSetGlyphSource(&source);
  const bool started = Start();
  EvgSetGlyphSource(nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(source.begun, 1);
  EXPECT_EQ(source.height, 13);
  const float* a = Device()->GetDebugFont()->GetTexCoords(' ');
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_FLOAT_EQ(a[2], 3.0f / 256.0f);
  const float* b = Device()->GetDebugFont()->GetTexCoords('!');
  EXPECT_FLOAT_EQ(b[0], 4.0f / 256.0f);  // one pixel apart
  // 95 glyphs of 4 pixels: 64 to a row, the 65th starts the next row.
  const float* row2 = Device()->GetDebugFont()->GetTexCoords(static_cast<char>(32 + 64));
  EXPECT_EQ(row2[0], 0.0f);
  EXPECT_FLOAT_EQ(row2[1], 6.0f / 256.0f);
}

// ---- mesh buffers in device buffers ----

TEST_F(StatDeviceTest, AMeshBufferInDeviceBuffersKeepsItsData) {
  ASSERT_TRUE(Start());
  ev_graph::EvgMeshBuffer sys(Device()), dev(Device()), back(Device());
  sys.SetVertexFormat(29);
  dev.SetVertexFormat(29);
  ASSERT_TRUE(sys.CreateBox(1, 2, 3));
  dev.SetStorage(1);
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(dev.CreateBox(1, 2, 3));
  EXPECT_EQ(dev.GetStorage(), 1);
  EXPECT_EQ(CallCount("CreateVertexBuffer(864, 8"), 1);
  EXPECT_EQ(CallCount("CreateIndexBuffer(72, 8"), 1);
  // A copy takes the source's storage; set back to system memory before
  // its next allocation, it moves the data out of the device buffers.
  dev.CopyTo(back);
  EXPECT_EQ(back.GetStorage(), 1);
  ev_graph::EvgMeshBuffer target(Device());
  back.CopyTo(target);
  target.SetStorage(0);
  ev_graph::EvgMeshBuffer moved(Device());
  moved.SetStorage(0);
  target.CopyTo(moved);
  EXPECT_EQ(moved.GetStorage(), 0);
  EXPECT_EQ(moved.Vertices().DataStorage(), 0);
  ASSERT_TRUE(sys.Vertices().Lock());
  std::vector<uint8_t> want(static_cast<uint8_t*>(sys.Vertices().Lock()),
                            static_cast<uint8_t*>(sys.Vertices().Lock()) + 864);
  sys.Vertices().Unlock();
  for (ev_graph::EvgMeshBuffer* b : {&back, &target, &moved}) {
    void* got = b->Vertices().Lock();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got, want.data(), 864), 0);
    b->Vertices().Unlock();
  }
  EXPECT_NE(Thrown([&] { dev.Draw(0); }).find("DrawIndexPrimitiveVB失败"), std::string::npos);
  dev.Release();
  EXPECT_EQ(dev.GetVertexCount(), 0u);
}

TEST_F(StatDeviceTest, AMeshBufferWithoutDeviceBuffersFallsBackToSystemMemory) {
  ASSERT_TRUE(Start());
  ev_graph::EvgMeshBuffer b(Device());
  b.SetStorage(1);
  EvD3D8RecordFailNext("CreateIndexBuffer", E_OUTOFMEMORY, 1);
  ASSERT_TRUE(b.CreateQuad(1, 1));
  EXPECT_EQ(b.GetStorage(), 0);
  EXPECT_EQ(b.Vertices().storage, 0);
  EXPECT_EQ(b.Indices().storage, 0);
  ASSERT_TRUE(Device()->BeginScene());
  EvD3D8RecordClearCalls();
  b.Draw(0);
  EXPECT_EQ(CallCount("DrawIndexedPrimitiveUP(4, 0, 4, 2"), 1);
  b.DrawRange(0, 1, 3, 3, 3, 1);
  EXPECT_EQ(CallCount("DrawIndexedPrimitiveUP(4, 0, 3, 1"), 1);
  b.DrawRange(0, 3, 3, 0, 6, 2);  // past the vertices: nothing
  EXPECT_EQ(CallCount("DrawIndexedPrimitiveUP("), 2);
  Device()->EndScene();
}

TEST_F(StatDeviceTest, AMeshRecordDrawsFromMemory) {
  ASSERT_TRUE(Start());
  ASSERT_NE(Device()->GetGeometry(), nullptr);
  EXPECT_EQ(Device()->GetGeometry()->GetSlices(), 20);
  EXPECT_EQ(Device()->GetGeometry()->GetStacks(), 20);
  ev_graph::EvgGeometry g;
  ev_graph::EvgMesh* m = g.CreateBoxMesh(0x1D, 1, 1, 1, 0xFFFFFFFFu);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(Device()->BeginScene());
  EvD3D8RecordClearCalls();
  m->Draw(Device());
  EXPECT_EQ(CallCount("DrawIndexedPrimitiveUP(4, 0, 24, 12"), 1);
  EXPECT_EQ(Device()->GetVertexShader(), 0x1Du);
  EvD3D8RecordFailNext("DrawIndexedPrimitiveUP", E_FAIL, 1);
  EXPECT_NE(Thrown([&] { m->Draw(Device()); }).find("DrawIndexPrimitive失败"), std::string::npos);
  Device()->EndScene();
  ev_graph::EvgMesh::Free(m);
}

// ---- the in-game console drawn by the device ----

TEST_F(StatDeviceTest, TheConsoleDrawsItsTextOnlyOnceThePanelIsOut) {
  ASSERT_TRUE(Start());
  ev_graph::EvResetConsoleState();
  auto* fw = static_cast<ev_graph::EvGraph*>(EvGetBase()->FindEngine("Graph"))->GetFramework();
  fw->m_bConsoleEnabled = true;
  fw->m_bConsoleOpen = true;
  fw->PrintConsole("hello");
  for (int frame = 1; frame <= 6; ++frame) {
    EvD3D8RecordClearCalls();
    ASSERT_EQ(Device()->RenderScene(), 0);
    EXPECT_EQ(CallCount("DrawPrimitiveUP(6, 2, "), 1) << frame;
    // "> _" and "hello": one batch each.
    EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), frame >= 5 ? 2 : 0) << frame;
  }
  fw->m_bConsoleOpen = false;
  for (int frame = 1; frame <= 6; ++frame) {
    EvD3D8RecordClearCalls();
    ASSERT_EQ(Device()->RenderScene(), 0);
    EXPECT_EQ(CallCount("DrawPrimitiveUP(6, 2, "), frame <= 5 ? 1 : 0) << frame;
    EXPECT_EQ(CallCount("DrawPrimitive(4, 0, "), 0) << frame;
  }
  ev_graph::EvResetConsoleState();
}

}  // namespace
