// The world map window: one continent or zone picture at a time from the
// three map tables ("scene/map_continent.csv", "map_zone.csv",
// "map_region.csv"), switched by its two combo boxes, the zone parts of a
// continent picture and the zoom button; marks for the player (with the
// facing arrow), the team and the walk target; a right click on a picture,
// a click on a mark or "AddMapNote" sends the player walking there.
//
// Map points are the scene's walk tiles; the picture on show is 800 x 540
// pixels, its y growing downwards while map y grows upwards.
//
// Failure rule: a table that cannot be read, a row with a wrong number of
// corners, equal picture corners or a duplicated id empties that table and
// fails Init with one line; a missing widget raises the finder's assertion.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_object.h"
#include "graph/evg_render_param.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvTable;
}
namespace ev_graph {
class EvgDevice;
}
namespace ui {
class EvUiWidget;
class EvUiComboBox;
class EvUiCheckButton;
class IUiModel;
}  // namespace ui
class CGameCreature;
class CGameUser;
class CUiWorldMap;

// A picture's map-point rectangle: x min, y min, x max, y max.
struct SMapRect {
  int32_t left = 0, bottom = 0, right = 0, top = 0;
};

// The map-point rectangle a picture covers, from its reference corners in
// picture pixels (psarea), the same corners as map points (snedtarea) and the
// picture size (scale). False when the picture corners are equal in x or y:
// such a row gives no rectangle.
bool MapPictureRect(const std::vector<int>& ps, const std::vector<int>& sn, const std::vector<int>& scale,
                    SMapRect* out);

// One named part of a zone.
class CMapRegion : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CMapRegion)

 public:
  bool Init(CUiWorldMap* owner, const ev_base::EvTable& table, int line);

  CUiWorldMap* m_pUiWorldMap = nullptr;
  int32_t m_nId = 0;
  int32_t m_nZoneId = 0;
  std::string m_strName;
};

// One zone picture with its region labels.
class CMapZone : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CMapZone)

 public:
  enum { MAX_REGIONS = 32 };
  struct SZoneRegion {
    CMapRegion* pRegion = nullptr;
    ui::EvUiWidget* pLabel = nullptr;
  };

  bool Init(CUiWorldMap* owner, const ev_base::EvTable& table, int line);
  void Show();
  // Gives back the region labels and the form.
  void ReleaseWidgets();

  void OnRegionEnter(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRegionLeave(ui::EvUiWidget* sender, ui::SUiEvent* event);

  CUiWorldMap* m_pUiWorldMap = nullptr;
  int32_t m_nId = 0;
  int32_t m_nContinentId = 0;
  std::string m_strName;
  SMapRect m_worldRect;
  std::string m_strBackground;
  ui::EvUiWidget* m_pForm = nullptr;
  int32_t m_nRegionCount = 0;
  SZoneRegion m_regions[MAX_REGIONS];
};

// One continent picture with the clickable parts of its zones.
class CMapContinent : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CMapContinent)

 public:
  enum { MAX_ZONES = 32, MAX_PARTS = 16 };
  struct SContinentZone {
    CMapZone* pMapZone = nullptr;
    ui::EvUiCheckButton* pCheck = nullptr;
    ui::EvUiWidget* pParts[MAX_PARTS] = {};
  };

  bool Init(CUiWorldMap* owner, const ev_base::EvTable& table, int line);
  void Show();
  void ReleaseWidgets();

  void OnZonePartEnter(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnZonePartLeave(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnZonePartClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  CUiWorldMap* m_pUiWorldMap = nullptr;
  int32_t m_nId = 0;
  std::string m_strName;
  SMapRect m_worldRect;
  std::string m_strBackground;
  ui::EvUiWidget* m_pForm = nullptr;
  int32_t m_nZoneCount = 0;
  SContinentZone m_zones[MAX_ZONES];

 private:
  SContinentZone* FindEntry(ui::EvUiWidget* part);
};

// One mark: a 32 x 32 top-level button with optional images and cover model;
// a click walks to its stored point.
class CMapWidget : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CMapWidget)

 public:
  bool Init(CUiWorldMap* owner, const char* image, const char* highlight, const char* model);
  void Show();
  void Hide();
  void SetCenter(int32_t x, int32_t y);
  void SetHint(const char* text);
  bool PlayPose(const char* pose, int32_t loop, float speed);
  void Release();
  void OnClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  CUiWorldMap* m_pUiWorldMap = nullptr;
  ui::EvUiWidget* m_pBtn_Widget = nullptr;
  int32_t m_nZoneId = 0;
  int32_t m_nX = 0, m_nY = 0;
  ui::IUiModel* m_pModel = nullptr;
};

class CUiWorldMap : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CUiWorldMap)

 public:
  enum { TEAM_MARKS = 20, PICTURE_WIDTH = 800, PICTURE_HEIGHT = 540 };
  // One pre-transformed vertex of the arrow.
  struct SArrowVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  };

  CUiWorldMap();
  ~CUiWorldMap() override;

  // The live world map (the last one made), or null.
  static CUiWorldMap* GetLive();

  bool Init();
  bool UnInit();
  bool Tick(uint32_t elapsedMs);
  bool DrawUserArrow();

  bool Show();
  void OnToggleWorldMap(int32_t value);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormShow(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnZoneSelected(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnContinentSelected(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnZoomClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPassThroughClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPictureRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSetUser(CGameUser* user);
  void OnUserEnterArea(const void* area);
  void Event_AddMapNote(int32_t x, int32_t y, const char* text);
  void OnConfigChange(const char* section);

  bool ShowZone(CMapZone* zone);
  bool ShowContinent(CMapContinent* continent);
  bool ShowContinentZone(int32_t continentId, int32_t zoneId);
  bool ShowContinentById(int32_t continentId);
  void HideAllZones();
  void HideAllContinents();
  void HideAllMarks();
  void SetInfoText(const char* text);
  bool SetVisible(float opacity);
  bool AutoWalkTo(int32_t x, int32_t y, bool showMark, const char* text);
  CMapZone* GetContinentZone(int32_t x, int32_t y);

  CMapContinent* FindContinent(int32_t id) const;
  CMapZone* FindZone(int32_t id) const;
  bool CollectZonesOfContinent(int32_t continentId, std::vector<CMapZone*>& out) const;
  bool CollectRegionsOfZone(int32_t zoneId, std::vector<CMapRegion*>& out) const;

  // The shown picture's placement: the screen point of a map point, false
  // when it lies off the picture; the map point under a screen point, false
  // outside the form.
  bool MapToScreen(int32_t mx, int32_t my, int32_t* sx, int32_t* sy) const;
  bool ScreenToMap(int32_t x, int32_t y, int32_t* mx, int32_t* my) const;
  // The arrow's four vertices around a centre for a facing and an opacity.
  static void BuildArrow(float cx, float cy, float facingX, float facingY, float opacity, SArrowVertex out[4]);
  // Makes the arrow's texture ("minimap_arrow.tga") on the device.
  bool LoadArrowTexture(ev_graph::EvgDevice* device);
  // Draws the arrow with the world map's drawing parameters, the render
  // states and fog saved and restored around it.
  void DrawArrow(ev_graph::EvgDevice* device, float cx, float cy, float facingX, float facingY);

  bool _BuildRegionMap();
  bool _BuildZoneMap();
  bool _BuildContinentMap();
  bool _ClearRegionMap();
  bool _ClearZoneMap();
  bool _ClearContinentMap();
  bool _CreateWidget();
  void _ReleaseMarks();

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiComboBox* GetContinentBox() const { return m_pContinentBox; }
  ui::EvUiComboBox* GetZoneBox() const { return m_pZoneBox; }
  ui::EvUiWidget* GetInfo() const { return m_pInfo; }
  ui::EvUiWidget* GetMousePosLabel() const { return m_pMousePos; }
  ui::EvUiWidget* GetUserPosLabel() const { return m_pUserPos; }
  ui::EvUiWidget* GetZoomButton() const { return m_pZoomIn; }
  // "layWorld.btClose"; null before Init.
  ui::EvUiWidget* GetCloseButton() const { return m_pClose; }
  CMapWidget& GetUserMark() { return m_userMark; }
  CMapWidget& GetTeamMark(int index) { return m_teamMarks[index]; }
  CMapWidget& GetTargetMark() { return m_targetMark; }
  int32_t GetUserMarkX() const { return m_nUserX; }
  int32_t GetUserMarkY() const { return m_nUserY; }
  int32_t GetCurrentContinentId() const { return m_nContinentId; }
  int32_t GetCurrentZoneId() const { return m_nZoneId; }
  float GetOpacity() const { return m_fOpacity; }
  const SMapRect& GetViewRect() const { return m_viewRect; }
  const std::map<int32_t, CMapContinent*>& GetContinents() const { return m_continents; }
  const std::map<int32_t, CMapZone*>& GetZones() const { return m_zones; }
  const std::map<int32_t, CMapRegion*>& GetRegions() const { return m_regions; }
  uint32_t GetArrowTexture() const { return m_arrowParam.stages[0].texture; }

  // A switch for tests: Init answers false while it is set.
  static bool s_bFailInit;

 private:
  // Places the view on a picture form: its world rect and screen corner.
  void _SetView(const SMapRect& rect, ui::EvUiWidget* form);
  bool _UserMapPoint(CGameCreature* user, int32_t* mx, int32_t* my);
  void _ReleaseWidgets();

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiComboBox* m_pContinentBox = nullptr;
  ui::EvUiComboBox* m_pZoneBox = nullptr;
  ui::EvUiWidget* m_pInfo = nullptr;
  ui::EvUiWidget* m_pMousePos = nullptr;
  ui::EvUiWidget* m_pUserPos = nullptr;
  ui::EvUiWidget* m_pZoomIn = nullptr;
  ui::EvUiWidget* m_pClose = nullptr;
  ui::EvUiWidget* m_pTitleClose = nullptr;
  std::map<int32_t, CMapContinent*> m_continents;
  std::map<int32_t, CMapZone*> m_zones;
  std::map<int32_t, CMapRegion*> m_regions;
  SMapRect m_viewRect;
  int32_t m_viewLeft = 0, m_viewTop = 0;
  CMapWidget m_userMark;
  int32_t m_nUserX = 0, m_nUserY = 0;
  bool m_userMarkLogged = false;  // the mark's place has been logged once
  ev_graph::EvRenderParam m_arrowParam;
  ev_graph::EvgDevice* m_pArrowDevice = nullptr;
  CMapWidget m_teamMarks[TEAM_MARKS];
  int32_t m_nContinentId = 0;
  int32_t m_nZoneId = 0;
  float m_fOpacity = 1.0f;
  CMapWidget m_targetMark;
  bool m_bSubscribed = false;
};
