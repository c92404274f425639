// Stand-ins of the present system's single helpers until the presentation
// core and the overhead display bring them: the floating numbers and the
// scene minimap. Each offers exactly the
// operations the present system calls, writes each call to the stand-in call
// log and does the least; every Init has a switch that makes it fail, so that
// the present system's start-up can be failed at each step (the real cache
// and present events carry the same switch).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

namespace ev_base {
class EvIni;
}
namespace ev_graph {
class EvgDevice;
}
class CPresent;



// One floating text: what it looks like and where it rises from. Reset puts
// every field but the position back to its start value.
struct SDynamicNumberItem {
  enum : uint32_t {
    STYLE_SELF = 1,          // damage and healing on the player
    STYLE_SELF_MISS = 64,    // miss, dodge or parry of the player
    STYLE_HITS = 512,        // the player's hit count
    STYLE_OTHER = 1024,      // anything else the player is part of
    STYLE_OTHER_KIND2 = 2048,
    STYLE_PET = 4096,        // what the player's pet does
  };
  uint32_t dwStyle = 0;
  int32_t nSubKind = 0;
  int32_t nValue1 = 1;
  int32_t nValue2 = 1;
  float fValue3 = 2.0f;
  float fValue4 = 20.0f;
  uint32_t dwColor = 0xFFFFFFFF;
  uint8_t bEmphasis = 0;
  float fGlyphWidth = 6.0f;
  float fGlyphHeight = 8.0f;
  std::string strText;
  float fValue5 = 0.0f;
  int32_t nValue6 = 1;
  int32_t nValue7 = 0;
  EvVector3 vPos{0.0f, 0.0f, 0.0f};
  void Reset();
};

class CDynamicNumber {
 public:
  int32_t Init();
  void Shutdown();
  void Tick(uint32_t elapsedMs);
  void Render(ev_graph::EvgDevice* device);
  // Starts the item rising; the items added are kept in order for tests.
  void Add(const SDynamicNumberItem& item);
  std::vector<SDynamicNumberItem> m_vecItems;
  static bool s_bFailInit;
};
CDynamicNumber* GetDynamicNumber();

class CSceneMinimap {
 public:
  CSceneMinimap();
  ~CSceneMinimap();
  bool Init(ev_base::EvIni* userSettings, ev_base::EvIni* specialSettings);
  void SetMaskTexture(const char* file, float scaleU, float scaleV);
  void Tick();
  // Releases the data all minimaps share (at the present system's shut-down).
  static void ReleaseData();

  // A marked place on the map: two values (the cell) and its text.
  struct SMapNote {
    int32_t nValue1;
    int32_t nValue2;
    std::string strText;
    bool operator==(const SMapNote& other) const {
      return nValue1 == other.nValue1 && nValue2 == other.nValue2 && strText == other.strText;
    }
  };
  // A note equal to one already kept is not added again; a null text is empty.
  void AddMapNote(int32_t value1, int32_t value2, const char* text);
  void ClearAllMapNote();
  const std::vector<SMapNote>& GetMapNotes() const { return m_vecMapNote; }

  // The map frame's draw and mouse-over: the background's rectangle, the
  // zoom and the player's map position; the stand-in keeps the last of each
  // and counts them (the frame draws every frame: no call-log line).
  struct SView {
    int32_t x = 0, y = 0, width = 0, height = 0;
    float zoom = 0.0f, posX = 0.0f, posY = 0.0f;
    int32_t count = 0;
  };
  void Draw(ev_graph::EvgDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, float zoom,
            float posX, float posY);
  void MouseOver(int32_t x, int32_t y, int32_t width, int32_t height, float zoom, float posX, float posY);
  SView m_lastDraw, m_lastMouseOver;

 private:
  std::vector<SMapNote> m_vecMapNote;
};

// The order client's map-order markers.
void RenderOrderMarkers(ev_graph::EvgDevice* device, int32_t pass);

// Puts every fail switch of this file back to off, and the camera and the
// user operation back to their start state.
void ResetPresentPartsStandIns();
