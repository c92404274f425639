// Floating combat text: damage and heal numbers, avoid words, hit counts,
// battle and buff notices rise, sink, slide or arc from a world point and fade
// out in their last second. Glyph messages are camera-facing quads cut from one
// atlas texture and written into the device's dynamic vertex stream, all in
// one draw; the other kind is a rich-text edit box that follows the projected
// point. One process-wide CDynamicNumber holds a ring of 128 messages; a full
// ring drops its oldest message for a new one.
//
// The atlas rows come from "_client/number.csv" of the language folder (title
// row: the first row holding "character"); which categories show comes from
// the user settings' "interface.advanced.floatinfo" (every category is off
// until the first "ConfigChange").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_object.h"
#include "base/math/evm_vertex.h"
#include "graph/evg_render_param.h"

namespace ev_base {
class EvIni;
class EvCameraGame;
}  // namespace ev_base
namespace ev_graph {
class EvgDevice;
}
namespace ui {
class EvUiWidget;
}

// The category bits of a message; each is also the option bit that shows it.
enum EFloatInfoFlag : uint32_t {
  FIF_USER = 0x1,             // master switch of the player's own categories; damage and healing on the player
  FIF_HPMP_LOW = 0x2,
  FIF_EFFECT = 0x8,           // buff gained
  FIF_EFFECT_REMOVE = 0x10,   // buff lost
  FIF_COMBAT = 0x20,          // battle entered or left, race and honour points
  FIF_DODGE_PARRY_MISS = 0x40,
  FIF_DAMAGE_DERATE = 0x80,
  FIF_HEAL_USER_NAME = 0x100,
  FIF_HIT_POINT = 0x200,      // the player's hit count
  FIF_TARGET_DAMAGE = 0x400,  // master switch of the target categories; other targets' damage and avoids
  FIF_TARGET_PERIOD_DAMAGE = 0x800,
  FIF_TARGET_PET_DAMAGE = 0x1000,  // damage dealt by the player's pet
};

// One message as its producer fills it; AddMessage copies it.
struct FloatMessage {
  enum { KIND_GLYPH = 1 };
  enum { MOTION_RISE = 1, MOTION_SINK = 2, MOTION_RIGHT = 3, MOTION_LEFT = 4, MOTION_ARC = 5 };
  uint32_t category = 0;
  int32_t kind = KIND_GLYPH;  // anything else: rich text in a label
  int32_t motion = MOTION_RISE;
  float life = 2.0f;    // seconds
  float speed = 20.0f;  // world units per second
  uint32_t colour = 0xFFFFFFFF;
  EvVector3 position{0.0f, 0.0f, 0.0f};
  bool grow = false;
  float glyphWidth = 6.0f;
  float glyphHeight = 8.0f;
  std::string text;
  // Every field back to its start value but the position, which producers
  // set once for a run of messages at the same place.
  void Reset();
};

// The option bits (process-wide, 0 at start).
uint32_t& FloatInfoFlags();

class CDynamicNumber : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CDynamicNumber)

 public:
  enum { MAX_NODE = 128, VERTEX_SIZE = 24, GLYPH_BYTES = 6 * VERTEX_SIZE };
  // One glyph vertex: position, colour, texture pair.
  struct SVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  struct SGlyph {
    float uv[6][2];
  };
  struct SNode {
    FloatMessage msg;
    float remaining = 0.0f;
    std::vector<std::string> keys;
    // The keys' atlas entries, looked up once per atlas (generation).
    std::vector<const SGlyph*> glyphs;
    uint32_t atlasGeneration = 0;
    int32_t direction = 1;
    ui::EvUiWidget* label = nullptr;
  };

  CDynamicNumber();
  ~CDynamicNumber() override;

  // The special settings name the atlas texture ([float_message] "texture");
  // the device makes it (a run without a graph device has none and draws
  // nothing).
  bool Init(ev_base::EvIni* specialSettings, ev_graph::EvgDevice* device);
  bool AddMessage(const FloatMessage& message);
  bool Tick(uint32_t elapsedMs);
  bool Render(ev_graph::EvgDevice* device);
  bool Clear();
  // Every live message goes (labels included); the atlas and texture stay.
  void DropMessages();
  void OnConfigChange(const char* section);

  bool _LoadCharacter();
  bool _LoadFloatInfo();
  bool _CheckShowFlag(FloatMessage& message);
  // Writes the node's glyph quads; the number of vertices written.
  int32_t _WriteGlyphs(SNode& node, const EvMatrix4& billboard, SVertex* out);
  // The glyph keys of a text: a byte below 0x80 alone, a higher byte with
  // the byte after it; a lead byte at the very end is dropped.
  static std::vector<std::string> SplitKeys(const std::string& text);

  // Read-only views for the overlays and the tests.
  int32_t GetNodeCount() const { return m_nNodeCnt; }
  int32_t GetGlyphTotal() const { return m_nGlyphTotal; }
  int32_t GetSelfMotion() const { return m_nSelfMotion; }
  // The i-th live node, oldest first; null past the count.
  const SNode* GetNode(int32_t i) const;
  SNode* GetNode(int32_t i);
  const std::map<std::string, SGlyph>& GetAtlas() const { return m_mapGlyph; }
  uint32_t GetTexture() const { return m_pass.stages[0].texture; }
  bool IsReady() const { return m_pCamera != nullptr; }

  // The user settings the options are read from (the presentation core's).
  ev_base::EvIni* m_pUserSettings = nullptr;

 private:
  void _ReleaseNode(SNode& node);
  void _Release(ev_graph::EvgDevice* device);

  ev_graph::EvRenderParam m_pass;
  ev_graph::EvgDevice* m_pTextureDevice = nullptr;
  SNode m_aNode[MAX_NODE];
  int32_t m_nHead = 0;
  int32_t m_nTail = 0;
  int32_t m_nNodeCnt = 0;
  int32_t m_nGlyphTotal = 0;
  std::map<std::string, SGlyph> m_mapGlyph;
  uint32_t m_dwAtlasGeneration = 1;
  ev_base::EvCameraGame* m_pCamera = nullptr;
  int32_t m_nSelfMotion = FloatMessage::MOTION_ARC;
  int32_t m_nNextArcDirection = 1;
};
CDynamicNumber* GetDynamicNumber();

// The second registered number class: one instance for the run, nothing else.
class CStaticNumber : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CStaticNumber)
};
CStaticNumber* GetStaticNumber();
