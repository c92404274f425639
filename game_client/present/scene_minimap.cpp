#include "present/scene_minimap.h"

#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_xml.h"
#include "graph/evg_device.h"
#include "local_user.h"
#include "present/camera.h"
#include "present/hud.h"
#include "present/map_mark_pass.h"
#include "present/present.h"
#include "present/present_damage.h"
#include "present/present_internal.h"
#include "present/present_scene.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_game_hint.h"
#include "ui/ui_hint_line.h"

namespace {

const uint32_t kDefaultColours[MINIMAP_COLOURS] = {
    0x80FFFFFF, 0xFF00CFFF, 0xFFFFFFFF, 0x80FFFFFF, 0xFF00FFFF, 0xFF008F8F, 0xFFFFFFFF,
    0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFFFFFF00, 0xFF61D8DE, 0xFFF0AB4F,
};
const char* const kMarkTextureNames[SMinimapMark::TEX_COUNT] = {"minimap_arrow.tga", "minimap_point.tga",
                                                                "minimap_team_dir.tga", "minimap_arrow_top.tga"};
uint32_t s_markTextures[SMinimapMark::TEX_COUNT] = {0, 0, 0, 0};
ev_graph::EvgDevice* s_pMarkDevice = nullptr;
bool s_bMarkTexturesTried = false;

// Tile pieces and marks are pre-transformed quads with one or two texture pairs.
const uint32_t kTileFormat = ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX2;
const uint32_t kMarkFormat = ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1;

// The widest tile name a cell holds, its terminator left out.
const size_t kTileNameMax = sizeof(SMinimapTile::file) - 1;

ev_base::EvLog* Log() { return present_detail::Log(); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void LoadMinimapMarkTextures(ev_graph::EvgDevice* device) {
  if (s_bMarkTexturesTried && s_pMarkDevice == device) return;
  // Ids another device made mean nothing to this one; that device may be
  // gone, so they are forgotten rather than given back to it.
  if (s_pMarkDevice != device)
    for (uint32_t& texture : s_markTextures) texture = 0;
  s_bMarkTexturesTried = true;
  s_pMarkDevice = device;
  for (int i = 0; i < SMinimapMark::TEX_COUNT; ++i) {
    if (!s_markTextures[i]) s_markTextures[i] = device->CreateTexture(kMarkTextureNames[i], 0, true, 1, 0, false);
  }
}

CGameCreature* NextCreature(CGameCreature* creature) { return creature->m_worldLink.pNext; }

// A member record names the creature: its role id when it has one, else its name.
bool SameMember(const CTeamMbr& member, CGameCreature* creature) {
  const CTeamMbr key = TeamKeyOf(creature);
  if (key.m_roleId != 0) return member.m_roleId == key.m_roleId;
  return member.GetName() == key.GetName();
}

bool IsTeamMember(CGameCreature* creature, const std::vector<CTeamMbr*>& team) {
  for (const CTeamMbr* member : team)
    if (member && SameMember(*member, creature)) return true;
  return false;
}

// An instance's entry (or exit) point for the faction, in world units; null
// without a definition or for a faction outside the two it lists.
const SEctypePoint* EctypePoint(int32_t kind, int32_t faction, bool entry) {
  const SEctypeInfo* info = GetEctypeInfo(kind);
  if (!info || faction < 0 || faction > 1) return nullptr;
  return entry ? &info->m_bornPos[faction] : &info->m_exitPos[faction];
}

}  // namespace

uint32_t* MinimapColours();

namespace {

// A task giver: a task the player may take now colours it; one the player
// may hand in here colours it more strongly, enlarges it and decides. The
// NPC's tasks are its accept list, then its hand-in list, in table order.
void MarkNpcTasks(SMinimapMark& mark, CGameCreature* npc, CGameCreature* player) {
  const SNpc* row = npc->GetNpcRes();
  CGameUser* user = dynamic_cast<CGameUser*>(player);
  if (!row || !user) return;
  const SHudNpcQueries& queries = HudNpcQueries();
  std::vector<int32_t> tasks = row->AcceptTask;
  tasks.insert(tasks.end(), row->FinishTask.begin(), row->FinishTask.end());
  for (int32_t task : tasks) {
    if (queries.canAcceptTask && queries.canAcceptTask(task, user)) mark.colour = MinimapColours()[11];
    if (queries.canFinishTask && queries.canFinishTask(task, user, row->ID)) {
      mark.colour = MinimapColours()[10];
      mark.width = mark.height = 12.0f;
      break;
    }
  }
}

}  // namespace

uint32_t* MinimapColours() {
  static uint32_t s_colours[MINIMAP_COLOURS];
  static bool s_set = false;
  if (!s_set) {
    std::copy(kDefaultColours, kDefaultColours + MINIMAP_COLOURS, s_colours);
    s_set = true;
  }
  return s_colours;
}

// ---- marks ------------------------------------------------------------------------------

SMinimapMark::SMinimapMark(float px, float py, const std::string& markName, uint32_t markColour, float size)
    : x(px), y(py), name(markName), hint(markName), displayColour(markColour), colour(markColour),
      texture(TEX_POINT), width(size), height(size), clampToEdge(true) {}

std::shared_ptr<SMinimapMark> SMinimapMark::FromCreature(CGameCreature* creature, CGameCreature* player, bool upper,
                                                         const std::vector<CTeamMbr*>* team) {
  auto mark = std::make_shared<SMinimapMark>();
  const uint32_t* colours = MinimapColours();
  mark->x = creature->m_position.x;
  mark->y = creature->m_position.y;
  mark->name = mark->hint = creature->GetData().m_name;
  mark->colour = colours[0];
  const int32_t playerId = player ? player->GetObjectId() : 0;
  if (creature == player) {
    mark->colour = colours[upper ? 3 : 2];
    mark->texture = upper ? TEX_ARROW_TOP : TEX_ARROW;
    mark->width = mark->height = 16.0f;
    const float dx = creature->m_direction.x, dy = creature->m_direction.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0f) {
      mark->rotC = dy / len;
      mark->rotS = dx / len;
    }
    mark->displayColour = colours[2];
    // The upper arrow lies on the player's own arrow: that one names him,
    // so the hint under the pointer does not name him twice.
    if (upper) mark->hint.clear();
    return mark;
  }
  if (player && creature->GetObjectId() != 0 && creature->GetObjectId() == player->GetPetId()) {
    mark->colour = colours[4];
    mark->width = mark->height = 12.0f;
  } else if (player && creature->GetObjectId() != 0 && creature->GetObjectId() == player->GetPet2Id()) {
    mark->colour = colours[5];
    mark->width = mark->height = 12.0f;
  } else if (creature->IsUser() && team && IsTeamMember(creature, *team)) {
    // Shown once, by the team pass, at the team's reported position.
    mark->visible = false;
  } else if (creature->IsUser()) {
    mark->colour = colours[6];
  } else if (creature->IsNpc()) {
    if (creature->IsDead()) {
      mark->visible = false;
    } else {
      const int32_t relation = creature->GetRelation(playerId);
      if (relation >= 1 && relation <= 3)
        mark->colour = colours[6 + relation];
      else
        mark->visible = false;
      if (mark->visible && (creature->GetInteractFlags(playerId) & 0x40)) MarkNpcTasks(*mark, creature, player);
    }
  } else if (creature->GetCreType() == 5 && (creature->GetInteractFlags(playerId) & 8)) {
    // A pick-up object keeps the first colour and size.
  } else {
    mark->visible = false;
  }
  mark->displayColour = mark->colour;
  return mark;
}

bool SMinimapMark::HitTest(int32_t px, int32_t py) const {
  return std::abs(px - hitX) <= hitHalfW && std::abs(py - hitY) <= hitHalfH;
}

// ---- the minimap --------------------------------------------------------------------------

CSceneMinimap::CSceneMinimap() {
  // Tiles: the tile's colour, then the mask's alpha cuts the round shape.
  m_tileParam.blend = 1;
  m_tileParam.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  m_tileParam.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  m_tileParam.textureFactor = 0xFFFFFFFFu;
  m_tileParam.stageCount = 2;
  ev_graph::EvRenderStage& s0 = m_tileParam.stages[0];
  s0.colorOp = ev_graph::EVGTOP_SELECTARG1;
  s0.colorArg1 = ev_graph::EVGTA_TEXTURE;
  s0.alphaOp = ev_graph::EVGTOP_SELECTARG1;
  s0.alphaArg1 = ev_graph::EVGTA_CURRENT;
  ev_graph::EvRenderStage& s1 = m_tileParam.stages[1];
  s1.colorOp = ev_graph::EVGTOP_MODULATE;
  s1.colorArg1 = ev_graph::EVGTA_TEXTURE;
  s1.colorArg2 = ev_graph::EVGTA_CURRENT;
  s1.alphaOp = ev_graph::EVGTOP_SELECTARG1;
  s1.alphaArg1 = ev_graph::EVGTA_TEXTURE;
  s1.texCoordIndex = 1;
  SetMapMarkPass(m_markParam);
}

CSceneMinimap::~CSceneMinimap() {
  ui::UiSafeRelease(m_pReviewButton);
  ui::UiSafeRelease(m_pPositionLabel);
  ui::UiSafeRelease(m_pMinimapForm);
  delete m_pHintPanel;
  m_pHintPanel = nullptr;
  if (m_dwMaskTexture && m_pDevice) m_pDevice->ReleaseTexture(m_dwMaskTexture);
  m_dwMaskTexture = 0;
  _ReleaseTiles();
}

bool CSceneMinimap::Init(ev_base::EvIni* specialSettings) {
  uint32_t* colours = MinimapColours();
  if (specialSettings) {
    for (int i = 0; i < MINIMAP_COLOURS; ++i) {
      char key[24];
      std::snprintf(key, sizeof key, "Color%02d", i);
      int value = 0;
      if (specialSettings->GetInt("MiniMapColors", key, value)) colours[i] = static_cast<uint32_t>(value);
    }
  }
  _BindWidgets();
  return true;
}

void CSceneMinimap::_BindWidgets() {
  // A run without a UI desktop (or before it runs) binds at a later tick.
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (m_bBound || desktop.GetState() != ui::EvUiDesktop::dsRun) return;
  m_bBound = true;
  struct {
    const char* path;
    ui::EvUiWidget** out;
  } const kWidgets[] = {{"layWorld.frmMiniMap", &m_pMinimapForm},
                        {"layWorld.frmMiniMap.btReview", &m_pReviewButton},
                        {"layWorld.frmMap.lbUserPos", &m_pPositionLabel}};
  // A layout without one of them leaves that part out, with a line.
  for (const auto& w : kWidgets) {
    ui::EvUiWidget* widget = nullptr;
    if (desktop.FindWidget(w.path, &widget) && widget) {
      *w.out = widget;
    } else if (ev_base::EvLog* log = Log()) {
      log->Error("Can't find widget [%s]\n", w.path);
    }
  }
  if (m_pReviewButton) m_pReviewButton->m_OnLClick.Add(ui::UiHandler(&CSceneMinimap::OnReviewClick, this));
  ui::EvUiWidget* hintEdit = nullptr;
  if (!m_pHintPanel && desktop.FindWidget("edtMinimapHintEdit", &hintEdit) && hintEdit) {
    hintEdit->Release();
    m_pHintPanel = new CUiMinimapHint();
    m_pHintPanel->Init();
  }
}

void CSceneMinimap::OnReviewClick(ui::EvUiWidget*, ui::SUiEvent*) { GetCamera()->Review(); }

void CSceneMinimap::SetMask(const char* name, float u0, float v0, float u1, float v1) {
  if (m_dwMaskTexture && m_pDevice) m_pDevice->ReleaseTexture(m_dwMaskTexture);
  m_dwMaskTexture = 0;
  m_tileParam.stages[1].texture = 0;
  m_strMaskName = name ? name : "";
  m_fMaskU0 = u0;
  m_fMaskV0 = v0;
  m_fMaskU1 = u1;
  m_fMaskV1 = v1;
}

SMinimapTile* CSceneMinimap::GetTile(int32_t col, int32_t row) {
  if (col < 0 || row < 0 || col >= m_nTileCols || row >= m_nTileRows) return nullptr;
  return &m_tiles[static_cast<size_t>(row) * m_nTileCols + col];
}

bool CSceneMinimap::Load(const char* fileName) {
  ev_base::EvXmlDoc doc;
  // A scene without a minimap is asked about first, so that the file system
  // does not report a failed open of its own.
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!fileName || (files && !files->Exists(fileName, true))) {
    if (ev_base::EvLog* log = Log()) log->Warn("载入小地图信息错误: %s\n", fileName ? fileName : "");
    return false;
  }
  if (!doc.LoadFile(fileName)) {
    if (ev_base::EvLog* log = Log()) log->Warn("载入小地图信息错误: %s\n", doc.GetLastError());
    return false;
  }
  EvXmlNode* root = doc.GetRoot();
  if (!root) return false;
  const int32_t wide = root->GetAttributeInt("w");
  const int32_t high = root->GetAttributeInt("h");
  // A grid the tile table cannot hold is refused before anything changes.
  if (wide <= 0 || high <= 0 || wide > 4096 || high > 4096) {
    if (ev_base::EvLog* log = Log()) log->Warn("载入小地图信息错误: %s\n", "w, h");
    return false;
  }
  Unload();
  m_nBlocksWide = wide;
  m_nBlocksHigh = high;
  m_nCenterX = root->GetAttributeInt("centerx");
  m_nCenterY = root->GetAttributeInt("centery");
  m_nBlockTiles = root->GetAttributeInt("bltile");
  m_nBlockRate = root->GetAttributeInt("blrate");
  m_fBlockWidth = root->GetAttributeFloat("blwidth");
  const int32_t blockCount = root->GetAttributeInt("cnt");
  const std::string set = root->GetAttribute("set");
  m_strFolder = "minimap/" + set + "/";
  m_nTileCols = 2 * m_nBlocksWide;
  m_nTileRows = 2 * m_nBlocksHigh;
  const float blockSpan = static_cast<float>(m_nBlockTiles) * m_fBlockWidth;
  m_fTileSize = blockSpan / 2.0f;
  m_fOriginX = blockSpan * static_cast<float>(m_nCenterX);
  m_fOriginY = blockSpan * static_cast<float>(m_nCenterY);
  m_fMapWidth = blockSpan * static_cast<float>(m_nBlocksWide);
  m_fMapHeight = blockSpan * static_cast<float>(m_nBlocksHigh);
  m_tiles.assign(static_cast<size_t>(m_nTileRows) * m_nTileCols, SMinimapTile());
  int32_t count = 0;
  for (EvXmlNode* block = root->GetFirstChild(); block; block = block->GetNextSibling()) {
    if (!block->IsElement() || std::strcmp(block->GetName(), "block") != 0) continue;
    if (count >= blockCount) {
      if (ev_base::EvLog* log = Log()) log->Warn("%s: more blocks than cnt=%d, the rest are skipped\n", fileName, blockCount);
      break;
    }
    ++count;
    const int32_t bx = block->GetAttributeInt("x");
    const int32_t by = block->GetAttributeInt("y");
    const std::string file = block->GetAttribute("file");
    if (bx < 0 || by < 0 || bx >= m_nBlocksWide || by >= m_nBlocksHigh) {
      if (ev_base::EvLog* log = Log()) log->Warn("%s: block (%d,%d) lies outside the grid\n", fileName, bx, by);
      continue;
    }
    // "<file>_3.bmp" must fit a cell and the folder with it a path.
    if (file.size() + 6 > kTileNameMax || m_strFolder.size() + file.size() + 6 >= 256) {
      if (ev_base::EvLog* log = Log()) log->Warn("%s: tile name '%s' is too long\n", fileName, file.c_str());
      continue;
    }
    for (int part = 0; part < 4; ++part) {
      SMinimapTile* tile = GetTile(2 * bx + (part & 1), 2 * by + (part >> 1));
      std::snprintf(tile->file, sizeof tile->file, "%s_%d.bmp", file.c_str(), part);
    }
  }
  return true;
}

void CSceneMinimap::_ReleaseTiles() {
  for (SMinimapTile& tile : m_tiles) {
    if (tile.texture && m_pDevice) m_pDevice->ReleaseTexture(tile.texture);
    tile.texture = 0;
  }
}

void CSceneMinimap::Unload() {
  _ReleaseTiles();
  m_tiles.clear();
  m_nBlocksWide = m_nBlocksHigh = m_nCenterX = m_nCenterY = 0;
  m_nTileCols = m_nTileRows = m_nBlockTiles = m_nBlockRate = 0;
  m_fBlockWidth = m_fTileSize = m_fOriginX = m_fOriginY = m_fMapWidth = m_fMapHeight = 0.0f;
  m_pDevice = nullptr;
}

void CSceneMinimap::Draw(ev_graph::EvgDevice*, const int32_t*, float, float, float) {}

void CSceneMinimap::MouseOver(ev_graph::EvgDevice*, const int32_t*, float, float, float) {
  // The marks of the last drawing are still in place: the hint follows the
  // pointer at once rather than at the next tick.
  if (GetUser()) _UpdateHint();
}

void CSceneMinimap::_UpdateHint() {
  m_hintText.Clear();
  const int32_t mouseX = ui::EvUiGetDesktop().GetMouseX(), mouseY = ui::EvUiGetDesktop().GetMouseY();
  for (const auto& mark : m_marks) {
    if (!mark->hint.empty() && mark->hitHalfW >= 0 && mark->HitTest(mouseX, mouseY)) AddHintLine(*mark);
  }
  ShowHint();
}

void CSceneMinimap::Render(ev_graph::EvgDevice* device, const int32_t rect[4], float viewWidth, float playerX,
                           float playerY) {
  if (!device || m_tiles.empty() || viewWidth <= 0.0f) return;
  const float width = static_cast<float>(rect[2] - rect[0]), height = static_cast<float>(rect[3] - rect[1]);
  if (width <= 0.0f || height <= 0.0f) return;
  m_pDevice = device;
  const uint32_t depthTest = device->GetRenderState(ev_graph::EVGRS_DEPTH_TEST);
  const uint32_t depthWrite = device->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE);
  const uint32_t lighting = device->GetRenderState(ev_graph::EVGRS_LIGHTING);
  const bool fog = device->m_dwFogEnabled != 0;
  device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  device->EnableFog(false);
  if (!m_dwMaskTexture && !m_strMaskName.empty()) {
    m_dwMaskTexture = device->CreateTexture(m_strMaskName.c_str(), 0, true, 1, 0, false);
    m_tileParam.stages[1].texture = m_dwMaskTexture;
  }

  const float mx = playerX + m_fOriginX, my = playerY + m_fOriginY;
  const float viewHeight = viewWidth * (height / width);
  const float x0 = mx - viewWidth / 2.0f, x1 = mx + viewWidth / 2.0f;
  const float y0 = my - viewHeight / 2.0f, y1 = my + viewHeight / 2.0f;
  int32_t left = rect[0], bottom = rect[3];
  float cx0 = x0, cx1 = x1, cy0 = y0, cy1 = y1;
  if (cx0 < 0.0f) {
    left += static_cast<int32_t>((0.0f - x0) * width / viewWidth);
    cx0 = 0.0f;
  }
  if (cx1 > m_fMapWidth) cx1 = m_fMapWidth;
  if (cy0 < 0.0f) {
    bottom -= static_cast<int32_t>((0.0f - y0) * height / viewHeight);
    cy0 = 0.0f;
  }
  if (cy1 > m_fMapHeight) cy1 = m_fMapHeight;

  const uint32_t now = timeGetTime();
  device->SetVertexShader(kTileFormat);
  int32_t rowBottom = bottom;
  if (m_fTileSize > 0.0f && cx0 < cx1 && cy0 < cy1) {
    for (int32_t row = static_cast<int32_t>(std::floor(cy0 / m_fTileSize));
         row < m_nTileRows && static_cast<float>(row) * m_fTileSize < cy1; ++row) {
      const float rowStart = static_cast<float>(row) * m_fTileSize;
      const float pieceY0 = std::max(cy0, rowStart), pieceY1 = std::min(cy1, rowStart + m_fTileSize);
      const int32_t pieceH = static_cast<int32_t>((pieceY1 - pieceY0) * height / viewHeight);
      int32_t pieceLeft = left;
      for (int32_t col = static_cast<int32_t>(std::floor(cx0 / m_fTileSize));
           col < m_nTileCols && static_cast<float>(col) * m_fTileSize < cx1; ++col) {
        const float colStart = static_cast<float>(col) * m_fTileSize;
        const float pieceX0 = std::max(cx0, colStart), pieceX1 = std::min(cx1, colStart + m_fTileSize);
        const int32_t pieceW = static_cast<int32_t>((pieceX1 - pieceX0) * width / viewWidth);
        SMinimapTile* tile = GetTile(col, row);
        const int32_t l = pieceLeft, r = pieceLeft + pieceW;
        pieceLeft = r;
        if (!tile || !tile->file[0]) continue;
        if (!tile->texture)
          tile->texture = device->CreateTexture((m_strFolder + tile->file).c_str(), 0, true, 1, 0, false);
        tile->lastUse = now;
        if (!tile->texture) continue;
        const float t = static_cast<float>(rowBottom - pieceH), b = static_cast<float>(rowBottom);
        auto tu = [&](float x) { return Clamp((x - colStart) / m_fTileSize, 0.002f, 0.998f); };
        auto tv = [&](float y) { return Clamp(1.0f - (y - rowStart) / m_fTileSize, 0.002f, 0.998f); };
        auto mu = [&](float x) { return m_fMaskU0 + Clamp((x - x0) / viewWidth, 0.0f, 1.0f) * (m_fMaskU1 - m_fMaskU0); };
        auto mv = [&](float y) {
          return m_fMaskV1 - Clamp((y - y0) / viewHeight, 0.0f, 1.0f) * (m_fMaskV1 - m_fMaskV0);
        };
        const STileVertex quad[4] = {
            {static_cast<float>(l), t, 0.0f, 1.0f, 0xFFFFFFFF, tu(pieceX0), tv(pieceY1), mu(pieceX0), mv(pieceY1)},
            {static_cast<float>(l), b, 0.0f, 1.0f, 0xFFFFFFFF, tu(pieceX0), tv(pieceY0), mu(pieceX0), mv(pieceY0)},
            {static_cast<float>(r), b, 0.0f, 1.0f, 0xFFFFFFFF, tu(pieceX1), tv(pieceY0), mu(pieceX1), mv(pieceY0)},
            {static_cast<float>(r), t, 0.0f, 1.0f, 0xFFFFFFFF, tu(pieceX1), tv(pieceY1), mu(pieceX1), mv(pieceY1)},
        };
        m_tileParam.stages[0].texture = tile->texture;
        device->BeginRenderParam(m_tileParam);
        device->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, quad, 4, 2);
        device->EndRenderParam(m_tileParam);
      }
      rowBottom -= pieceH;
    }
  }
  m_tileParam.stages[0].texture = 0;

  device->EnableFog(fog);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, depthTest);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, depthWrite);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, lighting);

  if (++m_dwFrameCounter % 20 == 0) {
    for (SMinimapTile& tile : m_tiles) {
      if (tile.texture && now - tile.lastUse > 10000) {
        device->ReleaseTexture(tile.texture);
        tile.texture = 0;
      }
    }
  }
  _UpdateLabel(playerX, playerY);
  DrawMarks(device, rect, viewWidth, viewHeight, mx, my);
}

void CSceneMinimap::_UpdateLabel(float playerX, float playerY) {
  if (!m_pPositionLabel) return;
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  CSceneAreaMgr* areas = scene ? scene->GetSceneAreaMgr() : nullptr;
  if (!areas) return;
  const SSceneArea* current = scene->GetCurArea();
  std::string text = current ? current->name : std::string(LanFind("msg_minimap_unknow_area"));
  CGameUser* user = GetUser();
  int32_t tx = 0, ty = 0;
  if (user && CurrentSceneWorldToTile(playerX, playerY, &tx, &ty))
    text += " [" + std::to_string(tx) + "," + std::to_string(ty) + "]";
  m_pPositionLabel->SetText(text.c_str());
  int32_t textWidth = static_cast<int32_t>(text.size()) * 6;
  if (ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager()) {
    const std::string& font = m_pPositionLabel->GetFontName();
    textWidth = fonts->GetTextWidth(text.c_str(), static_cast<int32_t>(text.size()), m_pPositionLabel->getTextSize(),
                                    font.c_str());
  }
  // The label's rectangle is the screen's: it is set back as such, else
  // each frame would move it by its parent's place once more.
  ui::SUiRect r = m_pPositionLabel->GetRect();
  const int32_t widthWanted = std::max(170, textWidth + 12);
  r.left = r.right - widthWanted;
  m_pPositionLabel->SetRect(r, true, false, false);
  uint32_t colour = 0xFFE01111;
  if (user) {
    if (user->IsInWar())
      colour = 0xFFC09901;
    else if (user->m_pkAreaKind == 1 || user->IsInEctype())
      colour = 0xFF33EE33;
    else if (user->m_pkAreaKind == 2)
      colour = 0xFFC09901;
  }
  m_pPositionLabel->SetTextColorValue(colour);
}

// ---- marks: tick, hint and drawing -------------------------------------------------------------

void CSceneMinimap::AddHintLine(const SMinimapMark& mark) {
  ui::SUiRichTextLine line;
  ui::SUiRichTextItem item;
  HintLine_Reset(item);
  item.text = mark.hint;
  item.font = LanFind("font_title");
  item.fontSize = std::atoi(LanFind("font_s_17"));
  item.color = mark.displayColour;
  line.items.push_back(item);
  m_hintText.AddLine(line);
}

void CSceneMinimap::ShowHint() {
  if (!m_pHintPanel) return;
  if (m_hintText.GetLineCount() > 0 && m_pHintPanel->GetHintEdit()) {
    m_pHintPanel->ShowText(m_hintText);
  } else {
    m_pHintPanel->Hide();
  }
}

void CSceneMinimap::Tick() {
  _BindWidgets();
  CGameUser* player = GetUser();
  if (!player) return;
  _UpdateHint();
  m_marks.clear();
  CTeamBase* group = nullptr;
  std::vector<CTeamMbr*> team;
  if (GetCreatureTeam(player, &group) && group) CollectTeamMembers(group, team);
  if (CGameWorld* world = GetGameWorld()) {
    for (CGameCreature* creature = world->GetFirstCreature(); creature; creature = NextCreature(creature)) {
      if (creature == player) {
        auto upper = SMinimapMark::FromCreature(creature, player, true, &team);
        if (upper->visible) m_marks.push_back(upper);
      }
      auto mark = SMinimapMark::FromCreature(creature, player, false, &team);
      if (mark->visible) m_marks.push_back(mark);
    }
  }
  // Team members wherever they are, at the positions the team reports.
  const CTeamMbr* own = nullptr;
  for (const CTeamMbr* member : team)
    if (member && SameMember(*member, player)) own = member;
  const int32_t ownInstance = own ? own->m_instanceId : player->GetInstance();
  const uint16_t ownKind = own ? own->m_instanceKind : static_cast<uint16_t>(player->m_instanceKind);
  const int32_t faction = player->GetData().m_faction;
  for (const CTeamMbr* member : team) {
    if (!member || member->GetName() == player->GetData().m_name || !member->IsOnline()) continue;
    float mx = static_cast<float>(member->m_x), my = static_cast<float>(member->m_y);
    if (member->m_instanceId != ownInstance || member->m_instanceKind != ownKind) {
      // Elsewhere: inside an instance the member is beyond its entry point;
      // outside, the member is in an instance that leaves through its exit.
      const bool inside = ownInstance != 0;
      const SEctypePoint* at = EctypePoint(inside ? ownKind : member->m_instanceKind, faction, inside);
      if (!at) continue;
      mx = static_cast<float>(at->x);
      my = static_cast<float>(at->y);
    }
    m_marks.push_back(std::make_shared<SMinimapMark>(mx, my, member->GetName(), MinimapColours()[1], 12.0f));
  }
  // Notes at their tiles of the player's scene (no scene: no note marks);
  // inside an instance at its entry point.
  for (const SMapNote& note : m_notes) {
    float wx = 0.0f, wy = 0.0f;
    if (player->IsInEctype()) {
      const SEctypePoint* at = EctypePoint(player->m_instanceKind, faction, true);
      if (!at) continue;
      wx = static_cast<float>(at->x);
      wy = static_cast<float>(at->y);
    } else if (!CurrentSceneTileToWorld(note.x, note.y, &wx, &wy)) {
      continue;
    }
    m_marks.push_back(std::make_shared<SMinimapMark>(wx, wy, note.name, MinimapColours()[12], 12.0f));
  }
  std::stable_sort(m_marks.begin(), m_marks.end(), MinimapMarkTextureLess);
}

bool MinimapMarkTextureLess(const std::shared_ptr<SMinimapMark>& a, const std::shared_ptr<SMinimapMark>& b) {
  return CSceneMinimap::GetMarkTexture(a->texture) < CSceneMinimap::GetMarkTexture(b->texture);
}

uint32_t CSceneMinimap::GetMarkTexture(int32_t index) {
  return index >= 0 && index < SMinimapMark::TEX_COUNT ? s_markTextures[index] : 0;
}

void CSceneMinimap::DrawMarks(ev_graph::EvgDevice* device, const int32_t rect[4], float viewWidth, float viewHeight,
                              float mapX, float mapY) {
  if (!device) return;
  LoadMinimapMarkTextures(device);
  device->SetVertexShader(kMarkFormat);
  int32_t current = -1;
  // The list may hold a mark twice only by sharing; each draws once a pass.
  const std::vector<std::shared_ptr<SMinimapMark>> marks = m_marks;
  for (const auto& mark : marks) DrawMark(device, *mark, rect, viewWidth, viewHeight, mapX, mapY, current);
  if (current >= 0) device->EndRenderParam(m_markParam);
  m_markParam.stages[0].texture = 0;
}

void CSceneMinimap::DrawMark(ev_graph::EvgDevice* device, SMinimapMark& mark, const int32_t rect[4], float viewWidth,
                              float viewHeight, float mapX, float mapY, int32_t& current) {
  float px = mark.x + m_fOriginX, py = mark.y + m_fOriginY;
  const float dx = px - mapX, dy = py - mapY;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float radius = static_cast<float>(static_cast<int32_t>(viewWidth * 0.5f * 0.9f));
  bool atEdge = false;
  if (len > radius) {
    if (!mark.clampToEdge) return;
    px = mapX + dx * radius / len;
    py = mapY + dy * radius / len;
    atEdge = true;
  }
  const float width = static_cast<float>(rect[2] - rect[0]), height = static_cast<float>(rect[3] - rect[1]);
  const int32_t sx = rect[0] + static_cast<int32_t>(width * ((px - mapX) / viewWidth + 0.5f));
  const int32_t sy = rect[1] + static_cast<int32_t>(height * (0.5f - (py - mapY) / viewHeight));
  const float w = atEdge ? 16.0f : mark.width, h = atEdge ? 16.0f : mark.height;
  if (!mark.hint.empty()) {
    mark.hitX = sx;
    mark.hitY = sy;
    mark.hitHalfW = static_cast<int32_t>(w / 2.0f);
    mark.hitHalfH = static_cast<int32_t>(h / 2.0f);
  }
  const int32_t texture = atEdge ? SMinimapMark::TEX_TEAM_DIR : mark.texture;
  if (texture != current) {
    if (current >= 0) device->EndRenderParam(m_markParam);
    m_markParam.stages[0].texture = GetMarkTexture(texture);
    device->BeginRenderParam(m_markParam);
    current = texture;
  }
  float c = mark.rotC, s = mark.rotS;
  if (atEdge) {
    c = 1.0f;
    s = 0.0f;
    if (len > 0.0f) {
      c = dy / len;
      s = dx / len;
    }
  }
  static const float kCorners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  static const float kUv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  SMarkVertex quad[4];
  for (int k = 0; k < 4; ++k) {
    const float lx = kCorners[k][0] * w, ly = kCorners[k][1] * h;
    quad[k] = SMarkVertex{static_cast<float>(sx) + lx * c - ly * s, static_cast<float>(sy) + lx * s + ly * c, 0.0f,
                          1.0f, mark.colour, kUv[k][0], kUv[k][1]};
  }
  device->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, quad, 4, 2);
}

void CSceneMinimap::AddMapNote(int32_t x, int32_t y, const char* name) {
  SMapNote note;
  note.x = x;
  note.y = y;
  note.name = name ? name : "";
  if (std::find(m_notes.begin(), m_notes.end(), note) != m_notes.end()) return;
  m_notes.push_back(note);
  if (m_notes.size() > 2) m_notes.erase(m_notes.begin());
}

void CSceneMinimap::ClearMapNotes() { m_notes.clear(); }

void CSceneMinimap::ReleaseData() {
  for (uint32_t& texture : s_markTextures) {
    if (texture && s_pMarkDevice) s_pMarkDevice->ReleaseTexture(texture);
    texture = 0;
  }
  s_pMarkDevice = nullptr;
  s_bMarkTexturesTried = false;
}
