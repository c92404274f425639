// Frame counters, "gstat" switches, the statistics text and the debug lines.
#include "graph/dx8/evg_stat_d3d8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/ev_hardware_win32.h"
#include "base/core/ev_text_util.h"

namespace ev_graph_dx8 {
namespace {

EvgFrameCounter g_counters[EVGC_COUNT];

const char* const kCounterNames[EVGC_COUNT] = {
    "VB Lock", "VB Unlock", "IB Lock", "IB Unlock", "VB Set", "IB Set", "SetState", "SetStaRl", "SetShade", "UseTex",
    "Draw",    "DrawV",     "DrawI",   "DrawIV",    "SetLight", "SetMatx", "SetMater", "UFont", "Clear", "Present",
    "GTick"};

// Switch k + 1 is read by kReadNames[k] and set by kSetNames[k].
const char* const kReadNames[EVG_STAT_NAMED_SWITCHES] = {"fps",  "vmem", "vbuf", "render", "texture",
                                                        "coll", "mem",  "file", "engine"};
const char* const kSetNames[EVG_STAT_NAMED_SWITCHES] = {"fps",  "vmem", "vbuf", "render", "tex",
                                                       "coll", "mem",  "file", "engine"};

int32_t FindName(const char* const* names, const char* name) {
  if (!name) return 0;
  for (int32_t i = 0; i < EVG_STAT_NAMED_SWITCHES; ++i)
    if (std::strcmp(names[i], name) == 0) return i + 1;
  return 0;
}

// "label" followed by the value with thousands separators.
void AddNumber(EvgDebugLines& lines, const char* label, uint32_t value, const char* tail = "") {
  char number[32];
  EvFormatThousands(number, sizeof number, value);
  // Room for any label and tail: the line itself cuts at its size.
  char text[EvgDebugLines::LINE_SIZE * 3];
  std::snprintf(text, sizeof text, "%s%s%s", label, number, tail);
  lines.Add(text);
}

void AddCounter(EvgDebugLines& lines, const char* format, EvgCounterId id) {
  char text[EvgDebugLines::LINE_SIZE];
  std::snprintf(text, sizeof text, format, static_cast<int>(EvgCounter(id).count), EvgCounterMs(id));
  lines.Add(text);
}

void AddMs(EvgDebugLines& lines, const char* format, double ms) {
  char text[EvgDebugLines::LINE_SIZE];
  std::snprintf(text, sizeof text, format, ms);
  lines.Add(text);
}

// "label%d " with a count, then bytes with separators, then an optional tail.
void AddCountAndBytes(EvgDebugLines& lines, const char* label, uint32_t count, uint32_t bytes, const char* tail) {
  char head[64];
  std::snprintf(head, sizeof head, label, static_cast<int>(count));
  AddNumber(lines, head, bytes, tail);
}

void AddPool(EvgDebugLines& lines, const EvgStatPoolFigures& p, bool vertex) {
  const char* v = vertex ? "VB" : "IB";
  char label[64];
  AddCounter(lines, vertex ? "VB Lock  : %3d, %.3f" : "IB Lock  : %3d, %.3f", vertex ? EVGC_VB_LOCK : EVGC_IB_LOCK);
  AddCounter(lines, vertex ? "VB Unlock: %3d, %.3f" : "IB Unlock: %3d, %.3f", vertex ? EVGC_VB_UNLOCK : EVGC_IB_UNLOCK);
  AddCounter(lines, vertex ? "VB Set   : %3d, %.3f" : "IB Set   : %3d, %.3f", vertex ? EVGC_VB_SET : EVGC_IB_SET);
  std::snprintf(label, sizeof label, "%s Upload: ", v);
  AddNumber(lines, label, p.uploadBytes);
  std::snprintf(label, sizeof label, "%s Static: %%d ", v);
  AddCountAndBytes(lines, label, p.staticStreams, p.staticBytes, "");
  char tail[32];
  std::snprintf(tail, sizeof tail, " %d ", static_cast<int>(p.switches));
  std::snprintf(label, sizeof label, "%sDynamic: %%d ", v);
  AddCountAndBytes(lines, label, p.dynamicStreams, p.dynamicBytes, tail);
  std::snprintf(label, sizeof label, "%s Entry : %%d ", v);
  char text[64];
  std::snprintf(text, sizeof text, label, static_cast<int>(p.entries));
  lines.Add(text);
}

}  // namespace

EvgFrameCounter& EvgCounter(EvgCounterId id) { return g_counters[id]; }

const char* EvgCounterName(EvgCounterId id) { return id >= 0 && id < EVGC_COUNT ? kCounterNames[id] : ""; }

void EvgRollCounters() {
  for (EvgFrameCounter& c : g_counters) {
    c.totalCount += c.count;
    c.totalTicks += c.ticks;
    c.count = 0;
    c.ticks = 0;
  }
}

void EvgResetCounters() { std::memset(g_counters, 0, sizeof g_counters); }

double EvgCounterMs(EvgCounterId id) { return static_cast<double>(g_counters[id].ticks) * EvSecondsPerTick * 1000.0; }

EvgTimedSection::EvgTimedSection(EvgCounterId id) : m_counter(g_counters[id]) {
  m_counter.ticks -= static_cast<int64_t>(EvGetHighResTicks());
}

EvgTimedSection::~EvgTimedSection() {
  m_counter.ticks += static_cast<int64_t>(EvGetHighResTicks());
  ++m_counter.count;
}

int32_t EvgStatSwitchForRead(const char* name) { return FindName(kReadNames, name); }
int32_t EvgStatSwitchForSet(const char* name) { return FindName(kSetNames, name); }

bool EvgIsStatEnabled(const uint8_t* switches, const char* name) {
  int32_t k = EvgStatSwitchForRead(name);
  return k != 0 && switches[k] != 0;
}

bool EvgEnableStat(uint8_t* switches, const char* name, bool on) {
  if (name && std::strcmp(name, "all") == 0) {
    for (int32_t k = 1; k <= EVG_STAT_NAMED_SWITCHES; ++k) switches[k] = on ? 1 : 0;
  } else {
    int32_t k = EvgStatSwitchForSet(name);
    if (k == 0) return false;
    switches[k] = on ? 1 : 0;
  }
  switches[EVGSTAT_ANY] = 0;
  for (int32_t k = 1; k <= EVG_STAT_NAMED_SWITCHES; ++k)
    if (switches[k]) switches[EVGSTAT_ANY] = 1;
  return true;
}

// ---- debug lines ----

EvgDebugLines::EvgDebugLines() {}
EvgDebugLines::~EvgDebugLines() {}

void EvgDebugLines::Add(const char* text) {
  if (m_free.empty()) {
    m_blocks.emplace_back(new Text[POOL_BLOCK]);
    Text* block = m_blocks.back().get();
    for (int32_t i = POOL_BLOCK - 1; i >= 0; --i) m_free.push_back(block[i]);
  }
  char* line = m_free.back();
  m_free.pop_back();
  // Longer text is cut at the line's size.
  std::snprintf(line, LINE_SIZE, "%s", text ? text : "");
  m_lines.push_back(line);
}

void EvgDebugLines::Clear() {
  for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) m_free.push_back(*it);
  m_lines.clear();
}

std::vector<EvgDebugLines::Placed> EvgDebugLines::Layout(int32_t displayHeight) const {
  std::vector<Placed> out;
  out.reserve(m_lines.size());
  float x = 5.0f, y = 15.0f;
  size_t width = 0;
  for (const char* line : m_lines) {
    out.push_back(Placed{line, x, y});
    width = std::max(width, std::strlen(line));
    if (static_cast<float>(displayHeight) >= y + 26.0f) {
      y += 13.0f;
    } else {
      x += 8.0f * static_cast<float>(width) + 8.0f;
      y = 2.0f;
      width = 0;
    }
  }
  return out;
}

// ---- the statistics text ----

void EvgBuildStatText(const uint8_t* s, const EvgStatFigures& f, EvgDebugLines& lines) {
  char text[EvgDebugLines::LINE_SIZE * 2];
  if (s[EVGSTAT_VMEM]) {
    lines.AddSeparator();
    AddNumber(lines, "Available  : ", f.availableTextureMem);
    AddNumber(lines, "TextureUsed: ", f.textureDeviceBytes);
    const uint64_t buffers = uint64_t(f.vertex.staticBytes) + f.vertex.dynamicBytes + f.index.staticBytes +
                             f.index.dynamicBytes;
    AddNumber(lines, "Buffer Used: ", static_cast<uint32_t>(std::min<uint64_t>(buffers, 0xFFFFFFFFu)));
  }
  if (s[EVGSTAT_VBUF]) {
    lines.AddSeparator();
    AddPool(lines, f.vertex, true);
    AddPool(lines, f.index, false);
  }
  if (s[EVGSTAT_RENDER]) {
    lines.AddSeparator();
    AddMs(lines, "   Graph:      %.3f", f.graphSeconds * 1000.0);
    AddMs(lines, "  Render:      %.3f", f.renderSeconds * 1000.0);
    AddMs(lines, "   GTick:      %.3f", EvgCounterMs(EVGC_GTICK));
    static const struct {
      const char* format;
      EvgCounterId id;
    } kTiming[] = {
        {"SetState: %3d, %.3f", EVGC_SET_STATE},   {"SetStaRl: %3d, %.3f", EVGC_SET_STATE_REAL},
        {"SetShade: %3d, %.3f", EVGC_SET_SHADE},   {"  UseTex: %3d, %.3f", EVGC_USE_TEX},
        {"    Draw: %3d, %.3f", EVGC_DRAW},        {"   DrawV: %3d, %.3f", EVGC_DRAW_V},
        {"   DrawI: %3d, %.3f", EVGC_DRAW_I},      {"  DrawIV: %3d, %.3f", EVGC_DRAW_IV},
        {"SetLight: %3d, %.3f", EVGC_SET_LIGHT},   {" SetMatx: %3d, %.3f", EVGC_SET_MATRIX},
        {"SetMater: %3d, %.3f", EVGC_SET_MATERIAL}, {"   UFont: %3d, %.3f", EVGC_FONT},
        {"   Clear: %3d, %.3f", EVGC_CLEAR},
    };
    for (const auto& t : kTiming) AddCounter(lines, t.format, t.id);
    AddMs(lines, " Present:      %.3f", EvgCounterMs(EVGC_PRESENT));
  }
  if (s[EVGSTAT_TEXTURE] && f.texturesKnown) {
    lines.AddSeparator();
    AddNumber(lines, "VideoMem: ", f.textureBudget);
    std::snprintf(text, sizeof text, " (%d)", static_cast<int>(f.textureDeviceCount));
    AddNumber(lines, "UsedVideo: ", f.textureDeviceBytes, text);
    std::snprintf(text, sizeof text, " (%d)", static_cast<int>(f.textureUsedCount));
    AddNumber(lines, "TexUsedMem: ", f.textureUsedBytes, text);
    std::snprintf(text, sizeof text, " (%d)", static_cast<int>(f.textureUnusedCount));
    AddNumber(lines, "TexUnuseMem: ", f.textureUnusedBytes, text);
  }
  if (s[EVGSTAT_FILE]) {
    lines.AddSeparator();
    AddNumber(lines, "Read Byte : ", f.fileReadBytes);
    std::snprintf(text, sizeof text, "Read File : %d", static_cast<int>(f.fileReadFiles));
    lines.Add(text);
    AddNumber(lines, "Write Byte: ", f.fileWriteBytes);
    AddNumber(lines, "Cache Byte: ", f.fileCacheBytes);
    std::snprintf(text, sizeof text, "Cache File: %d", static_cast<int>(f.fileCacheFiles));
    lines.Add(text);
    if (f.openingKnown) {
      std::snprintf(text, sizeof text, "Opening   : %d", static_cast<int>(f.openingFiles));
      lines.Add(text);
    }
  }
  if (s[EVGSTAT_FPS]) {
    if (f.overdraw)
      std::snprintf(text, sizeof text, "%s F: %d, %%%.2f", f.frameRateText.c_str(), static_cast<int>(f.primitives),
                    f.overdrawPercent);
    else
      std::snprintf(text, sizeof text, "%s F: %d", f.frameRateText.c_str(), static_cast<int>(f.primitives));
    lines.Add(text);
  }
  if (s[EVGSTAT_ENGINE]) {
    lines.AddSeparator();
    for (const EvgStatFigures::Engine& e : f.engines) {
      std::snprintf(text, sizeof text, "%.3f %s", e.ms, e.name.c_str());
      lines.Add(text);
    }
  }
}

}  // namespace ev_graph_dx8
