// What the Direct3D 8 device measures in a frame and prints over it: one
// process-wide counter record per measured operation (calls and
// high-resolution ticks of this frame and of all earlier ones), the named
// switches of the "gstat" command, the statistics text built from a frame's
// figures, and the debug lines other parts add for one frame with their
// column layout. Nothing here draws: the device draws the laid-out lines.
//
// Failure rule: an unknown switch name is a false result and changes nothing;
// a debug line longer than its 255 characters is cut. Nothing here logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ev_graph_dx8 {

struct EvgFrameCounter {
  int32_t count;       // calls in the current frame
  int32_t totalCount;  // calls in earlier frames
  int64_t ticks;       // high-resolution ticks of the current frame
  int64_t totalTicks;  // ticks of earlier frames
};

enum EvgCounterId {
  EVGC_VB_LOCK, EVGC_VB_UNLOCK, EVGC_IB_LOCK, EVGC_IB_UNLOCK, EVGC_VB_SET, EVGC_IB_SET,
  EVGC_SET_STATE, EVGC_SET_STATE_REAL, EVGC_SET_SHADE, EVGC_USE_TEX,
  EVGC_DRAW, EVGC_DRAW_V, EVGC_DRAW_I, EVGC_DRAW_IV,
  EVGC_SET_LIGHT, EVGC_SET_MATRIX, EVGC_SET_MATERIAL,
  EVGC_FONT, EVGC_CLEAR, EVGC_PRESENT, EVGC_GTICK,
  EVGC_COUNT
};

// The record of one operation; its name ("VB Lock", "UFont", ...).
EvgFrameCounter& EvgCounter(EvgCounterId id);
const char* EvgCounterName(EvgCounterId id);
// Adds every counter's count and ticks to its totals and clears them.
void EvgRollCounters();
// Zeroes every record, totals included.
void EvgResetCounters();
// Milliseconds of a counter's ticks in the current frame.
double EvgCounterMs(EvgCounterId id);

// Times one operation: the ticks are taken off at the start and put back at
// the end, then the count grows by one; leaving by an exception still ends it.
class EvgTimedSection {
 public:
  explicit EvgTimedSection(EvgCounterId id);
  ~EvgTimedSection();
  EvgTimedSection(const EvgTimedSection&) = delete;
  EvgTimedSection& operator=(const EvgTimedSection&) = delete;

 private:
  EvgFrameCounter& m_counter;
};

// ---- switches ----
enum { EVG_STAT_NAMED_SWITCHES = 9 };
enum EvgStatSwitch {
  EVGSTAT_ANY = 0, EVGSTAT_FPS = 1, EVGSTAT_VMEM = 2, EVGSTAT_VBUF = 3, EVGSTAT_RENDER = 4, EVGSTAT_TEXTURE = 5,
  EVGSTAT_COLL = 6, EVGSTAT_MEM = 7, EVGSTAT_FILE = 8, EVGSTAT_ENGINE = 9
};
// The switch (1..9) of a name as read ("texture") or as set ("tex"); 0 for an
// unknown name.
int32_t EvgStatSwitchForRead(const char* name);
int32_t EvgStatSwitchForSet(const char* name);
// switches[0] is the overall switch, [1..9] the named ones.
bool EvgIsStatEnabled(const uint8_t* switches, const char* name);
// Sets one switch, or all nine for "all"; the overall switch follows. False
// (nothing changed) for an unknown name.
bool EvgEnableStat(uint8_t* switches, const char* name, bool on);

// ---- debug lines ----
class EvgDebugLines {
 public:
  enum { LINE_SIZE = 256, POOL_BLOCK = 20 };
  // Where one line is drawn.
  struct Placed {
    const char* text;
    float x, y;
  };

  EvgDebugLines();
  ~EvgDebugLines();
  EvgDebugLines(const EvgDebugLines&) = delete;
  EvgDebugLines& operator=(const EvgDebugLines&) = delete;

  void Add(const char* text);
  void AddSeparator() { Add("--------------"); }
  int32_t Count() const { return static_cast<int32_t>(m_lines.size()); }
  const char* Line(int32_t i) const { return m_lines[static_cast<size_t>(i)]; }
  // Lines made so far (the pool grows by whole blocks).
  int32_t PoolSize() const { return static_cast<int32_t>(m_blocks.size()) * POOL_BLOCK; }
  // The positions of every line for a display of that height: from (5, 15),
  // 13 pixels down while the next line still fits, else a new column to the
  // right of the longest line (8 pixels a character) at y = 2.
  std::vector<Placed> Layout(int32_t displayHeight) const;
  // Every line goes back to the pool.
  void Clear();

 private:
  typedef char Text[LINE_SIZE];
  std::vector<std::unique_ptr<Text[]>> m_blocks;
  std::vector<char*> m_free;
  std::vector<char*> m_lines;
};

// ---- the statistics text ----
struct EvgStatPoolFigures {
  uint32_t uploadBytes;
  uint32_t staticStreams, staticBytes;
  uint32_t dynamicStreams, dynamicBytes;
  uint32_t switches;
  uint32_t entries;
};

struct EvgStatFigures {
  uint32_t availableTextureMem = 0;
  uint32_t textureDeviceBytes = 0;
  EvgStatPoolFigures vertex = {}, index = {};
  float graphSeconds = 0.0f, renderSeconds = 0.0f;
  bool texturesKnown = false;  // the texture manager reports its figures
  uint32_t textureBudget = 0, textureUsedBytes = 0, textureUnusedBytes = 0;
  int32_t textureDeviceCount = 0, textureUsedCount = 0, textureUnusedCount = 0;
  uint32_t fileReadBytes = 0, fileWriteBytes = 0, fileCacheBytes = 0;
  int32_t fileReadFiles = 0, fileCacheFiles = 0;
  bool openingKnown = false;  // "opening_files" has been found
  int32_t openingFiles = 0;
  std::string frameRateText;
  int32_t primitives = 0;
  bool overdraw = false;
  float overdrawPercent = 0.0f;
  struct Engine {
    double ms;
    std::string name;
  };
  std::vector<Engine> engines;
};

// Adds the sections whose switches are on, in the device's order (memory,
// buffers, timing, textures, files, frame rate, engines).
void EvgBuildStatText(const uint8_t* switches, const EvgStatFigures& figures, EvgDebugLines& lines);

}  // namespace ev_graph_dx8
