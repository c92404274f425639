// The corner minimap of the current scene: the scene's overview cut into
// square image tiles, seen through a round mask and centred on the player,
// with marks for the player, other creatures and map notes, a hover hint that
// names the marks under the mouse, and a label with the area's name and the
// player's tile.
//
// A scene's description ("<scene>.xml", root attributes w, h, centerx,
// centery, bltile, blrate, blwidth, cnt, set, then "block" children with x, y,
// file) names 2 x 2 tiles per block ("<file>_0.bmp" .. "_3.bmp" under
// "minimap/<set>/"). Tiles load while drawn and go after 10 s unused. Blocks
// outside the grid, more blocks than "cnt" and tile names over 29 bytes are
// refused with a log line; the rest of the file still loads.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "graph/evg_render_param.h"
#include "ui/evui_event.h"
#include "ui/evui_richtext.h"

namespace ev_base {
class EvIni;
}
namespace ev_graph {
class EvgDevice;
}
namespace ui {
class EvUiWidget;
struct SUiEvent;
}  // namespace ui
class CGameCreature;
class CTeamMbr;
class CUiMinimapHint;

// One cell of the tile table.
struct SMinimapTile {
  char file[30] = {0};  // empty: the cell has no image
  uint32_t texture = 0;
  uint32_t lastUse = 0;  // engine milliseconds
};

// One mark of a tick, shared between the list and the drawing pass.
struct SMinimapMark {
  enum { TEX_ARROW, TEX_POINT, TEX_TEAM_DIR, TEX_ARROW_TOP, TEX_COUNT };
  SMinimapMark() = default;
  // A point mark: texture "minimap_point.tga", colour and hint colour the
  // given colour, the name as hint, size x size, unrotated, clamped to the edge.
  SMinimapMark(float x, float y, const std::string& name, uint32_t colour, float size);
  // The mark of a creature as the player sees it; upper makes the player's
  // upper arrow. Players among the team's members are left to the team pass.
  static std::shared_ptr<SMinimapMark> FromCreature(CGameCreature* creature, CGameCreature* player, bool upper,
                                                    const std::vector<CTeamMbr*>* team = nullptr);
  bool HitTest(int32_t x, int32_t y) const;

  float x = 0.0f, y = 0.0f;
  std::string name;
  std::string hint;
  uint32_t displayColour = 0xFFFFFFFF;
  uint32_t colour = 0xFFFFFFFF;
  int32_t texture = TEX_POINT;  // index into the mark textures
  float width = 9.0f, height = 9.0f;
  float rotC = 1.0f, rotS = 0.0f;
  bool visible = true;
  bool clampToEdge = false;
  int32_t hitX = 0, hitY = 0, hitHalfW = -1, hitHalfH = -1;
};

struct SMapNote {
  int32_t x = 0, y = 0;
  std::string name;
  bool operator==(const SMapNote& other) const { return x == other.x && y == other.y && name == other.name; }
};

// The process-wide mark colours ("MiniMapColors" of the special settings).
enum { MINIMAP_COLOURS = 13 };
uint32_t* MinimapColours();

// A UI event receiver only for the review button's click.
class CSceneMinimap : public ui::IUiEventReceiver {
 public:
  // One pre-transformed vertex of the tile pass: two texture pairs.
  struct STileVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u0, v0, u1, v1;
  };
  struct SMarkVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  };

  CSceneMinimap();
  ~CSceneMinimap() override;

  bool Init(ev_base::EvIni* specialSettings);
  void SetMask(const char* name, float u0, float v0, float u1, float v1);
  bool Load(const char* fileName);
  void Unload();
  void Tick();
  void Render(ev_graph::EvgDevice* device, const int32_t rect[4], float viewWidth, float playerX, float playerY);
  void Draw(ev_graph::EvgDevice* device, const int32_t rect[4], float viewWidth, float playerX, float playerY);
  // The mouse moving over the minimap (the same arguments as drawing): the
  // hint of the marks under the pointer.
  void MouseOver(ev_graph::EvgDevice* device, const int32_t rect[4], float viewWidth, float playerX, float playerY);
  void DrawMarks(ev_graph::EvgDevice* device, const int32_t rect[4], float viewWidth, float viewHeight, float mapX,
                 float mapY);
  // One mark; a texture change ends the current pass and begins the next.
  void DrawMark(ev_graph::EvgDevice* device, SMinimapMark& mark, const int32_t rect[4], float viewWidth,
                float viewHeight, float mapX, float mapY, int32_t& currentTexture);
  void AddMapNote(int32_t x, int32_t y, const char* name);
  void ClearMapNotes();
  // Releases the mark textures all minimaps share (at the presentation's end).
  static void ReleaseData();

  // Read-only views for the tests and the overlays.
  bool IsLoaded() const { return !m_tiles.empty(); }
  int32_t GetTileCols() const { return m_nTileCols; }
  int32_t GetTileRows() const { return m_nTileRows; }
  float GetTileSize() const { return m_fTileSize; }
  float GetOriginX() const { return m_fOriginX; }
  float GetOriginY() const { return m_fOriginY; }
  float GetMapWidth() const { return m_fMapWidth; }
  float GetMapHeight() const { return m_fMapHeight; }
  const std::string& GetFolder() const { return m_strFolder; }
  SMinimapTile* GetTile(int32_t col, int32_t row);
  const std::vector<SMapNote>& GetMapNotes() const { return m_notes; }
  const std::vector<std::shared_ptr<SMinimapMark>>& GetMarks() const { return m_marks; }
  const ui::EvUiRichText& GetHintText() const { return m_hintText; }
  uint32_t GetFrameCounter() const { return m_dwFrameCounter; }
  uint32_t GetMaskTexture() const { return m_dwMaskTexture; }
  const std::string& GetMaskName() const { return m_strMaskName; }
  static uint32_t GetMarkTexture(int32_t index);

  void OnReviewClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  void _BindWidgets();
  void _ReleaseTiles();
  void _UpdateLabel(float playerX, float playerY);
  void AddHintLine(const SMinimapMark& mark);
  // The hint of the marks under the desktop's pointer, shown or hidden.
  void _UpdateHint();
  void ShowHint();

  ev_graph::EvgDevice* m_pDevice = nullptr;
  int32_t m_nBlocksWide = 0, m_nBlocksHigh = 0;
  int32_t m_nCenterX = 0, m_nCenterY = 0;
  int32_t m_nTileCols = 0, m_nTileRows = 0;
  int32_t m_nBlockTiles = 0, m_nBlockRate = 0;
  float m_fBlockWidth = 0.0f, m_fTileSize = 0.0f;
  float m_fOriginX = 0.0f, m_fOriginY = 0.0f;
  float m_fMapWidth = 0.0f, m_fMapHeight = 0.0f;
  std::vector<SMinimapTile> m_tiles;
  uint32_t m_dwMaskTexture = 0;
  std::string m_strMaskName;
  float m_fMaskU0 = 0.0f, m_fMaskV0 = 0.0f, m_fMaskU1 = 1.0f, m_fMaskV1 = 1.0f;
  uint32_t m_dwFrameCounter = 0;
  ev_graph::EvRenderParam m_tileParam;
  ev_graph::EvRenderParam m_markParam;
  std::string m_strFolder;
  ui::EvUiWidget* m_pReviewButton = nullptr;
  ui::EvUiWidget* m_pPositionLabel = nullptr;
  ui::EvUiWidget* m_pMinimapForm = nullptr;
  CUiMinimapHint* m_pHintPanel = nullptr;
  bool m_bBound = false;
  std::vector<std::shared_ptr<SMinimapMark>> m_marks;
  std::vector<SMapNote> m_notes;
  ui::EvUiRichText m_hintText;
};

// The marks' drawing order: by texture handle, so that marks of one texture
// are drawn in a row.
bool MinimapMarkTextureLess(const std::shared_ptr<SMinimapMark>& a, const std::shared_ptr<SMinimapMark>& b);
