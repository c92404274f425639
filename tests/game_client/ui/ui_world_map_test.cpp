// The world map window over the sample layout: the three map tables and
// their errors, the picture rectangle, placement on the shown picture, the
// navigation between continent and zone pictures, the walk requests, the
// marks, the arrow's vertices, the transparency and the start-up rule.
#include <algorithm>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_chat/chat_sink.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/user_operation.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_world_map.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"

namespace {

class WalkListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(WalkListener)

 public:
  void OnWalk(float x, float y) { walks.push_back({x, y}); }
  void OnClearNotes() { ++clears; }
  std::vector<std::pair<float, float>> walks;
  int clears = 0;
};
EV_OBJECT_IMPLEMENT(WalkListener, ev_base::EvObject, 0, nullptr)

// A picture row: full 800 x 540 picture whose corners are the given map points.
std::string Row(const std::string& head, int x0, int y0, int x1, int y1) {
  return head + ",0 0 800 540," + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
         std::to_string(y1) + ",800 540\n";
}

class UiWorldMapTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    // The walk's listener tells the player through the chat system.
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartSampleDesktop()) << All();
    world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr) << All();
    world->Show();
    map = &world->GetWorldMap();
    ASSERT_NE(map->GetForm(), nullptr) << All();
    GetEventBroadcast()->Subscribe(&g_evUserAutoWalkTo, &listener, EV_HANDLER(&WalkListener::OnWalk));
    GetEventBroadcast()->Subscribe(&g_evClearAllMapNote, &listener, EV_HANDLER(&WalkListener::OnClearNotes));
  }
  void TearDown() override {
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  // Writes a map table where the client reads it.
  static void PutTable(const char* name, const std::string& text) {
    clienttest::Put(GetLocalizeCommonFile((std::string("scene/") + name).c_str()), text);
  }
  bool Shown(const char* path) {
    ui::EvUiWidget* widget = clienttest::FindUiWidget(path);
    return widget && widget->getVisible();
  }

  UiLayerWorld* world = nullptr;
  CUiWorldMap* map = nullptr;
  WalkListener listener;
};

// ---- tables ----

TEST(MapPictureRectTest, DerivesTheMapRectangleOfAPictureAndRefusesEqualCorners) {
  struct Case {
    std::vector<int> ps, sn, scale;
    bool ok;
    SMapRect want;
  } const cases[] = {
      {{0, 0, 400, 270}, {100, 500, 300, 400}, {800, 540}, true, {100, 300, 500, 500}},
      {{0, 0, 800, 540}, {0, 512, 512, 0}, {800, 540}, true, {0, 0, 512, 512}},
      // Picture corners equal in x or in y give no scale.
      {{10, 0, 10, 270}, {100, 500, 300, 400}, {800, 540}, false, {}},
      {{0, 20, 400, 20}, {100, 500, 300, 400}, {800, 540}, false, {}},
  };
  for (const Case& c : cases) {
    SMapRect rect;
    ASSERT_EQ(MapPictureRect(c.ps, c.sn, c.scale, &rect), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(rect.left, c.want.left);
    EXPECT_EQ(rect.bottom, c.want.bottom);
    EXPECT_EQ(rect.right, c.want.right);
    EXPECT_EQ(rect.top, c.want.top);
  }
}

TEST_F(UiWorldMapTest, TheSampleTablesBuildTheirRecordsAndBindTheLayout) {
  ASSERT_EQ(map->GetContinents().size(), 1u);
  // The yard's zone and the meadow's, each of the area of its name.
  ASSERT_EQ(map->GetZones().size(), 2u);
  ASSERT_EQ(map->GetRegions().size(), 1u);
  CMapContinent* continent = map->FindContinent(1);
  ASSERT_NE(continent, nullptr);
  EXPECT_EQ(continent->m_worldRect.right, 512);
  // Zone 1 has two part buttons and its check box on the continent picture;
  // zone 2 neither.
  ASSERT_EQ(continent->m_nZoneCount, 2);
  EXPECT_NE(continent->m_zones[0].pParts[0], nullptr);
  EXPECT_NE(continent->m_zones[0].pParts[1], nullptr);
  EXPECT_EQ(continent->m_zones[0].pParts[2], nullptr);
  EXPECT_NE(continent->m_zones[0].pCheck, nullptr);
  EXPECT_EQ(continent->m_zones[1].pParts[0], nullptr);
  EXPECT_EQ(continent->m_zones[1].pCheck, nullptr);
  CMapZone* zone = map->FindZone(1);
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->m_nRegionCount, 1);
  // The meadow's zone shows the same picture of the whole map, with no
  // region of its own and no part on the continent's picture.
  CMapZone* meadow = map->FindZone(2);
  ASSERT_NE(meadow, nullptr);
  EXPECT_NE(meadow->m_strName, zone->m_strName);
  EXPECT_EQ(meadow->m_nRegionCount, 0);
  EXPECT_EQ(meadow->m_worldRect.left, zone->m_worldRect.left);
  EXPECT_EQ(meadow->m_worldRect.right, zone->m_worldRect.right);
  EXPECT_EQ(map->FindZone(3), nullptr);
  // Every picture starts hidden, the window too.
  EXPECT_FALSE(map->GetForm()->getVisible());
  EXPECT_FALSE(continent->m_pForm->getVisible());
}

TEST_F(UiWorldMapTest, BadZoneRowsEmptyTheTableWithTheirLine) {
  struct Case {
    std::string zones;
    std::string line;
  } const cases[] = {
      {"id,continentid,name,background,psarea,snedtarea,scale\n7,1,z,,0 0 400,0 0 10 10,800 540\n",
       "ERRO The map zone 7 table error.\r\n"},
      {"id,continentid,name,background,psarea,snedtarea,scale\n7,1,z,,0 0 0 270,0 0 10 10,800 540\n",
       "ERRO The map zone 7 table error.\r\n"},
      {"id,continentid,name,background,psarea,snedtarea,scale\n" + Row("1,1,a,", 0, 10, 10, 0) +
           Row("1,1,b,", 0, 10, 10, 0),
       "ERRO Duplicated map zone id 1"},
      {"name,psarea\nz,0 0 1 1\n", "ERRO LOG_PROCESS_ERROR(nTitleLine >= 0) at line "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    map->_ClearContinentMap();
    map->_ClearZoneMap();
    PutTable("map_zone.csv", c.zones);
    lines.clear();
    EXPECT_FALSE(map->_BuildZoneMap());
    EXPECT_TRUE(map->GetZones().empty());
    EXPECT_EQ(Count(c.line), 1) << All();
  }
  // Without the file at all.
  std::remove(GetLocalizeCommonFile("scene/map_zone.csv").c_str());
  lines.clear();
  EXPECT_FALSE(map->_BuildZoneMap());
  EXPECT_TRUE(Logged("ERRO Can not find the map_zone.csv file.")) << All();
}

TEST_F(UiWorldMapTest, ListColumnsSplitAtSpacesAndSemicolonsAndRegionsOfNoZoneStayUnbound) {
  map->_ClearContinentMap();
  map->_ClearZoneMap();
  map->_ClearRegionMap();
  PutTable("map_region.csv", "id,name,zoneid\n1,yard,1\n9,nowhere,44\n");
  PutTable("map_zone.csv", "id,continentid,name,background,psarea,snedtarea,scale\n"
                           "1,1,z,,0;0 400;270,100 500;300 400,800;540\n");
  ASSERT_TRUE(map->_BuildRegionMap()) << All();
  ASSERT_TRUE(map->_BuildZoneMap()) << All();
  EXPECT_EQ(map->GetRegions().size(), 2u);
  CMapZone* zone = map->FindZone(1);
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->m_worldRect.left, 100);
  EXPECT_EQ(zone->m_worldRect.bottom, 300);
  EXPECT_EQ(zone->m_worldRect.right, 500);
  EXPECT_EQ(zone->m_worldRect.top, 500);
  EXPECT_EQ(zone->m_nRegionCount, 1);
  EXPECT_EQ(zone->m_regions[0].pRegion->m_strName, "yard");
}

TEST_F(UiWorldMapTest, AMissingTableStopsTheWorldLayerWithItsLine) {
  std::remove(GetLocalizeCommonFile("scene/map_continent.csv").c_str());
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  lines.clear();
  EXPECT_FALSE(g_pUiMain->Init());
  EXPECT_TRUE(Logged("ERRO Can not find the map_continent.csv file.")) << All();
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(nWorldMapInitFlag) at line 182 in UiLayerWorld::Init")) << All();
}

// ---- placement and navigation ----

TEST_F(UiWorldMapTest, PointsNearThePictureEdgeAreOffUntilATenthOfAPercentIn) {
  map->_ClearContinentMap();
  map->_ClearZoneMap();
  PutTable("map_zone.csv", "id,continentid,name,background,psarea,snedtarea,scale\n" + Row("1,1,z,", 0, 2000, 2000, 0));
  ASSERT_TRUE(map->_BuildZoneMap()) << All();
  ASSERT_TRUE(map->ShowContinentZone(1, 1));
  ASSERT_EQ(map->GetCurrentZoneId(), 1);
  const ui::SUiRect& form = map->FindZone(1)->m_pForm->GetRect();
  struct Case {
    int32_t mx, my;
    bool on;
  } const cases[] = {{0, 1000, false}, {1, 1000, false}, {2, 1000, true}, {1000, 2, true},
                     // 1998 / 2000 as a float lies just above the upper bound.
                     {1997, 1000, true}, {1998, 1000, false}, {1000, 2000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mx) + "," + std::to_string(c.my));
    int32_t sx = -1, sy = -1;
    ASSERT_EQ(map->MapToScreen(c.mx, c.my, &sx, &sy), c.on);
    if (!c.on) continue;
    const float u = float(double(c.mx) / 2000.0), v = float(double(c.my) / 2000.0);
    EXPECT_EQ(sx, int32_t(u * 800 + form.left));
    EXPECT_EQ(sy, int32_t(540 * (1.0f - v) + form.top));
  }
  // Back from the screen: the centre of the picture, and the form's edge pixel.
  int32_t mx = 0, my = 0;
  ASSERT_TRUE(map->ScreenToMap(form.left + 400, form.top + 270, &mx, &my));
  EXPECT_EQ(mx, 1000);
  EXPECT_EQ(my, 1000);
  const ui::SUiRect& outer = map->GetForm()->GetRect();
  EXPECT_TRUE(map->ScreenToMap(outer.right, outer.bottom, &mx, &my));
  EXPECT_FALSE(map->ScreenToMap(outer.right + 1, outer.bottom, &mx, &my));
}

TEST_F(UiWorldMapTest, ZonePartsAndTheZoomSwitchBetweenContinentAndZonePictures) {
  ASSERT_TRUE(map->ShowContinentById(1));
  CMapContinent* continent = map->FindContinent(1);
  CMapZone* zone = map->FindZone(1);
  // Only the continent's picture is shown, with its image.
  EXPECT_TRUE(continent->m_pForm->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_NE(continent->m_pForm->GetBackgroundImage(), nullptr);
  EXPECT_FALSE(zone->m_pForm->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_EQ(map->GetCurrentContinentId(), 1);
  EXPECT_EQ(map->GetCurrentZoneId(), 0);
  EXPECT_FALSE(map->GetZoomButton()->getEnable());
  EXPECT_EQ(map->GetContinentBox()->getText(), continent->m_strName);
  // Hovering a zone part names the zone and lights its check box.
  ui::EvUiWidget* part = continent->m_zones[0].pParts[1];
  ui::SUiEvent event(0);
  part->m_OnMouseEnterList.Fire(part, &event);
  EXPECT_EQ(map->GetInfo()->getText(), zone->m_strName);
  EXPECT_TRUE(continent->m_zones[0].pCheck->GetChecked());
  part->m_OnMouseLeaveList.Fire(part, &event);
  EXPECT_EQ(map->GetInfo()->getText(), "");
  EXPECT_FALSE(continent->m_zones[0].pCheck->GetChecked());
  // Its click opens the zone.
  part->m_OnLClick.Fire(part, &event);
  EXPECT_EQ(map->GetCurrentZoneId(), 1);
  EXPECT_TRUE(map->GetZoomButton()->getEnable());
  EXPECT_EQ(map->GetZoneBox()->getText(), zone->m_strName);
  // The view is the zone's rectangle, which covers the sample world.
  EXPECT_EQ(map->GetViewRect().left, zone->m_worldRect.left);
  EXPECT_EQ(map->GetViewRect().bottom, zone->m_worldRect.bottom);
  EXPECT_EQ(map->GetViewRect().right, zone->m_worldRect.right);
  EXPECT_EQ(map->GetViewRect().top, zone->m_worldRect.top);
  EXPECT_EQ(zone->m_worldRect.right - zone->m_worldRect.left, 512);
  EXPECT_EQ(zone->m_worldRect.top - zone->m_worldRect.bottom, 512);
  EXPECT_FALSE(continent->m_pForm->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_EQ(continent->m_pForm->GetBackgroundImage(), nullptr);
  EXPECT_TRUE(zone->m_pForm->TestFlag(ui::UIFLAG_SHOW, false));
  // The region label names its region.
  ui::EvUiWidget* label = zone->m_regions[0].pLabel;
  label->m_OnMouseEnterList.Fire(label, &event);
  EXPECT_EQ(map->GetInfo()->getText(), zone->m_regions[0].pRegion->m_strName);
  // The zoom goes back to the continent.
  map->GetZoomButton()->m_OnLClick.Fire(map->GetZoomButton(), &event);
  EXPECT_EQ(map->GetCurrentZoneId(), 0);
  EXPECT_EQ(map->GetViewRect().bottom, 0);
  EXPECT_FALSE(map->GetZoomButton()->getEnable());
}

TEST_F(UiWorldMapTest, ToggleTwoChangesNothingAndAnOpenWindowClosesWithItsPicturesAndMarks) {
  map->ShowContinentById(1);
  map->GetForm()->Show();
  map->GetUserMark().Show();
  map->OnToggleWorldMap(2);
  EXPECT_TRUE(map->GetForm()->getVisible());
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleWorldMap, EvArg('i', 4));
  EXPECT_FALSE(map->GetForm()->getVisible());
  EXPECT_FALSE(map->GetUserMark().m_pBtn_Widget->getVisible());
  EXPECT_FALSE(map->FindContinent(1)->m_pForm->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_EQ(map->FindContinent(1)->m_pForm->GetBackgroundImage(), nullptr);
  // Opening without a player logs and stays closed.
  lines.clear();
  map->OnToggleWorldMap(1);
  EXPECT_FALSE(map->GetForm()->getVisible());
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(pUser) at line "), 1) << All();
}

// ---- walks, marks, arrow ----

TEST_F(UiWorldMapTest, AWalkOutsideAnyZoneBroadcastsTwentyTimesThePointAndLeavesTheTarget) {
  ASSERT_TRUE(map->AutoWalkTo(100, 200, true, nullptr));
  ASSERT_EQ(listener.walks.size(), 1u);
  EXPECT_FLOAT_EQ(listener.walks[0].first, 2000.0f);
  EXPECT_FLOAT_EQ(listener.walks[0].second, 4000.0f);
  EXPECT_EQ(map->GetTargetMark().m_nZoneId, 0);
  // A note without text is refused with its line; one with text walks.
  lines.clear();
  GetEventBroadcast()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', 5), EvArg('i', 6),
                                       EvArg('s', static_cast<const void*>(nullptr)));
  EXPECT_EQ(listener.walks.size(), 1u);
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(pszName) at line "), 1) << All();
  GetEventBroadcast()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', 5), EvArg('i', 6),
                                       EvArg('s', static_cast<const void*>("there")));
  ASSERT_EQ(listener.walks.size(), 2u);
  EXPECT_FLOAT_EQ(listener.walks[1].first, 100.0f);
  // A mark's click walks to its stored point.
  CMapWidget& mark = map->GetTeamMark(3);
  mark.m_nX = 7;
  mark.m_nY = 9;
  ui::SUiEvent event(0);
  mark.m_pBtn_Widget->m_OnRClick.Fire(mark.m_pBtn_Widget, &event);
  ASSERT_EQ(listener.walks.size(), 3u);
  EXPECT_FLOAT_EQ(listener.walks[2].second, 180.0f);
}

TEST_F(UiWorldMapTest, TheMarksAreTopLevelButtonsReleasedWithTheWindow) {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  std::vector<int32_t> ids = {map->GetUserMark().m_pBtn_Widget->getId(), map->GetTargetMark().m_pBtn_Widget->getId()};
  for (int k = 0; k < CUiWorldMap::TEAM_MARKS; ++k) ids.push_back(map->GetTeamMark(k).m_pBtn_Widget->getId());
  for (int32_t id : ids) EXPECT_TRUE(desktop.FindTopRenderWidget(id));
  EXPECT_NE(map->GetUserMark().m_pModel, nullptr);
  EXPECT_EQ(map->GetTargetMark().m_pModel, nullptr);
  // A mark without a model has no pose to play.
  lines.clear();
  EXPECT_FALSE(map->GetTargetMark().PlayPose("show", 0, 1.0f));
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(m_pModel) at line "), 1) << All();
  // Setting the user clears the target and the map notes.
  map->GetTargetMark().m_nZoneId = 3;
  map->OnSetUser(nullptr);
  EXPECT_EQ(map->GetTargetMark().m_nZoneId, 0);
  EXPECT_EQ(listener.clears, 1);
  map->UnInit();
  for (int32_t id : ids) EXPECT_FALSE(desktop.FindTopRenderWidget(id));
  EXPECT_EQ(map->GetForm(), nullptr);
  EXPECT_TRUE(map->GetZones().empty());
}

TEST(WorldMapArrowTest, TheArrowIsWhiteWithAlphaByOpacityAndTurnsWithTheFacing) {
  struct Case {
    float opacity;
    uint32_t alpha;
  } const cases[] = {{1.0f, 196}, {0.5f, 98}, {0.0f, 0}};
  for (const Case& c : cases) {
    CUiWorldMap::SArrowVertex quad[4];
    CUiWorldMap::BuildArrow(100.0f, 50.0f, 0.0f, 1.0f, c.opacity, quad);
    for (const auto& v : quad) EXPECT_EQ(v.colour, (c.alpha << 24) | 0xFFFFFFu);
  }
  // Facing (0, 1): upright, the image's top-left corner up and left.
  CUiWorldMap::SArrowVertex up[4], right[4], none[4];
  CUiWorldMap::BuildArrow(100.0f, 50.0f, 0.0f, 1.0f, 1.0f, up);
  EXPECT_FLOAT_EQ(up[0].x, 92.0f);
  EXPECT_FLOAT_EQ(up[0].y, 42.0f);
  EXPECT_FLOAT_EQ(up[2].x, 108.0f);
  EXPECT_FLOAT_EQ(up[2].y, 58.0f);
  // Facing (3, 0) (any length): a quarter turn clockwise on the screen.
  CUiWorldMap::BuildArrow(100.0f, 50.0f, 3.0f, 0.0f, 1.0f, right);
  EXPECT_FLOAT_EQ(right[0].x, 108.0f);
  EXPECT_FLOAT_EQ(right[0].y, 42.0f);
  EXPECT_FLOAT_EQ(right[1].x, 92.0f);
  EXPECT_FLOAT_EQ(right[1].y, 42.0f);
  // No facing counts as (0, 1).
  CUiWorldMap::BuildArrow(100.0f, 50.0f, 0.0f, 0.0f, 1.0f, none);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(none[k].x, up[k].x);
    EXPECT_FLOAT_EQ(none[k].y, up[k].y);
    EXPECT_FLOAT_EQ(none[k].u, up[k].u);
  }
}

// ---- transparency ----

TEST_F(UiWorldMapTest, TheOpacityIsClampedAndFollowsTheMapVisibleSetting) {
  struct Case {
    float in, stored;
  } const clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}};
  for (const Case& c : clamps) {
    ASSERT_TRUE(map->SetVisible(c.in));
    EXPECT_FLOAT_EQ(map->GetOpacity(), c.stored);
    EXPECT_FLOAT_EQ(map->GetForm()->GetAlpha(), c.stored);
    EXPECT_FLOAT_EQ(map->GetTeamMark(19).m_pBtn_Widget->GetAlpha(), c.stored);
  }
  ev_base::EvIni& settings = client->GetUserSettings();
  settings.SetInt("interface.basic.misc", "MapVisible", 60, true);
  map->OnConfigChange("interface.basic.misc");
  EXPECT_FLOAT_EQ(map->GetOpacity(), 0.6f);
  settings.SetInt("interface.basic.misc", "MapVisible", 90, true);
  map->OnConfigChange("Graph");
  EXPECT_FLOAT_EQ(map->GetOpacity(), 0.6f);
  map->OnConfigChange(nullptr);
  EXPECT_FLOAT_EQ(map->GetOpacity(), 0.6f);
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("")));
  EXPECT_FLOAT_EQ(map->GetOpacity(), 0.9f);
  // A missing key makes the map fully transparent.
  settings.DeleteItem("interface.basic.misc", "MapVisible");
  map->OnConfigChange("");
  EXPECT_FLOAT_EQ(map->GetOpacity(), 0.0f);
}

}  // namespace
